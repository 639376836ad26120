#pragma once

// The leftover sweep's table, one for every system: a save killed before its
// new file took its place leaves that file, and the next save in the folder
// removes it, and only what is surely such a file. Each row puts one file (or
// what only has such a name) in a folder of its own, beside a leftover that
// must go, so a row that keeps its file also shows that the sweep ran. What
// only a system's own calls can make, each system's test program makes.

#include "core/surface.h"
#include "formats/bitmap.h"
#include "support/filefixtures.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>

namespace leftovers {

/// What a row puts in the folder under its name.
enum class Plant {
    File,           ///< a plain file of this user's
    LinkToFile,     ///< a symbolic link to a file elsewhere in the folder
    Folder,         ///< a folder
    SecondLink,     ///< a file with a second hard link
    AnotherUsers,   ///< a file another user owns
    ReadOnly,       ///< a file with its read-only attribute
    HeldByLiveSave, ///< a file that a save in progress holds
};

/// The system's side of the rows: it gives an existing plain file what makes
/// it the row's plant, and lets go of it once the save is done.
class System
{
public:
    virtual ~System() = default;
    /// Whether the system has such a file at all; rows it has not are left out.
    virtual bool has(Plant plant) const = 0;
    /// Makes the plain file at `path` the `plant` (SecondLink: with `second`
    /// as its other name), or sets `skip` to why that cannot be done here. A
    /// failed check fails the row.
    virtual void make(Plant plant, const QString &path, const QString &second, QString &skip) = 0;
    /// Lets go of what make() holds; called once, when the save is done and
    /// before anything is checked, or when the row ends early.
    virtual void release() = 0;
};

struct Row
{
    const char *tag;
    const char *name;
    Plant plant;
    bool removed;
};

inline constexpr Row rows[] = {
    // Our own kind: hidden, "dotwren-", one to eight hex digits, ".tmp".
    {"ours, eight digits", ".dotwren-1a2b3c4d.tmp", Plant::File, true},
    {"ours, one digit", ".dotwren-0.tmp", Plant::File, true},
    {"ours, four digits", ".dotwren-ffff.tmp", Plant::File, true},
    // Names that only look like ours.
    {"not hidden", "dotwren-1a2b.tmp", Plant::File, false},
    {"another ending after ours", ".dotwren-1a2b.tmp.bak", Plant::File, false},
    {"no digits", ".dotwren-.tmp", Plant::File, false},
    {"not hex digits", ".dotwren-xyz.tmp", Plant::File, false},
    {"upper-case digits", ".dotwren-ABCD.tmp", Plant::File, false},
    {"nine digits", ".dotwren-123456789.tmp", Plant::File, false},
    // Our name on what is not such a file.
    {"a link with our name", ".dotwren-11.tmp", Plant::LinkToFile, false},
    {"a folder with our name", ".dotwren-22.tmp", Plant::Folder, false},
    {"a file with a second link", ".dotwren-33.tmp", Plant::SecondLink, false},
    {"another user's", ".dotwren-44.tmp", Plant::AnotherUsers, false},
    {"read-only", ".dotwren-44.tmp", Plant::ReadOnly, false},
    {"one a live save is writing", ".dotwren-55.tmp", Plant::HeldByLiveSave, false},
};

/// The leftover beside every row's file, which the save must remove.
inline constexpr const char *Beside = ".dotwren-beef.tmp";

inline void addRows(const System &system)
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(rows)); ++i) {
        if (system.has(rows[i].plant))
            QTest::newRow(rows[i].tag) << i;
    }
}

/// The body of the test, for the row of addRows().
inline void run(System &system)
{
    using namespace fixtures;
    QFETCH(int, row);
    const Row &r = rows[row];
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    const auto at = [&](const char *name) { return folder + QLatin1Char('/') + QLatin1String(name); };
    const QByteArray stale(200000, 's');

    QVERIFY(writeBytes(at(Beside), stale));
    QStringList kept{QStringLiteral("saved.bmp")};
    if (!r.removed)
        kept << QLatin1String(r.name);
    const QString path = at(r.name);
    auto letGo = qScopeGuard([&] { system.release(); });
    if (r.plant == Plant::Folder) {
        QVERIFY(QDir().mkdir(path));
    } else if (r.plant == Plant::LinkToFile) {
        QVERIFY(writeBytes(at("elsewhere.bin"), stale));
        kept << QStringLiteral("elsewhere.bin");
        QVERIFY(QFile::link(at("elsewhere.bin"), path));
    } else {
        QVERIFY(writeBytes(path, stale));
    }
    if (r.plant == Plant::SecondLink)
        kept << QStringLiteral("also-33");
    if (r.plant != Plant::File && r.plant != Plant::Folder && r.plant != Plant::LinkToFile) {
        QString skip;
        system.make(r.plant, path, at("also-33"), skip);
        if (QTest::currentTestFailed())
            return;
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
    }

    const QImage picture = patternImage(32, 32);
    dotwren::Surface surface(QSize(32, 32), dotwren::TransparentColor, dotwren::Surface::Sizing::AutoSize);
    surface.placePicture(picture);
    const dotwren::WriteOutcome outcome = dotwren::WriteBitmapFile(surface.raster(), at("saved.bmp"));
    letGo.dismiss();
    system.release();
    QVERIFY2(outcome.written, qPrintable(outcome.reason));

    kept.sort();
    QCOMPARE(listing(folder), kept);
    for (const QString &name : kept) {
        if (name != QLatin1String("saved.bmp") && QFileInfo(folder + QLatin1Char('/') + name).isFile())
            QCOMPARE(readBytes(folder + QLatin1Char('/') + name), stale);
    }
    QCOMPARE(readBytes(at("saved.bmp")), dotwren::encodeBitmap(picture));
}

} // namespace leftovers
