/*
 * Holds the table of file formats to its rules and runs what its rows provide. The dialog texts
 * are spelled out here and change only together with the table. The other tests walk fileFormats()
 * or take a row by its index, so a format added there is covered without a new test. Several
 * checks compare the address of a row, so the lookups must give back the table's own entry and not
 * a copy.
 */
#include "core/color.h"
#include "core/surface.h"
#include "document/overwritechoice.h"
#include "formats/fileformats.h"
#include "formats/pictureloader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace dotwren;

namespace {

/// Every standard colour, TransparentColor among them, each in cells of
/// its own, and a corner that differs: what both formats keep exactly.
QImage standardColourPicture()
{
    QImage picture(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            picture.setPixel(x, y, toQRgb(StandardColors[std::size_t((x / 3 + 5 * y) % 16)]));
    picture.setPixel(0, 0, toQRgb(StandardColors[12]));
    return picture;
}

} // namespace

class TestFileFormats : public QObject
{
    Q_OBJECT
private slots:
    void openListAsTheUserSeesIt();
    void savesAsTheUserSeesThem_data();
    void savesAsTheUserSeesThem();
    void rowsAreDistinct();
    void readsAreQtReaders();
    void everyWriterRoundTrips_data();
    void everyWriterRoundTrips();
    void everyExtensionGivesItsRowsOverwriteRule_data();
    void everyExtensionGivesItsRowsOverwriteRule();
};

void TestFileFormats::openListAsTheUserSeesIt()
{
    // The whole string is compared, so the order of the formats counts as much as their labels,
    // and the entry for all files stays last.
    QCOMPARE(openFilterList(), QStringLiteral("アイコン(*.ico)|*.ico|ビットマップ(*.bmp)|*.bmp|すべて(*.*)|*.*"));
}

void TestFileFormats::savesAsTheUserSeesThem_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("filters");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("entryName");
    // Entry names are compared with their capitals, and the two rows differ there: mnufile in this
    // one, mnuFile in the next.
    QTest::newRow("icon") << "icon"
                          << "アイコン(*.ico)|*.ico|すべて(*.*)|*.*"
                          << "アイコンで保存"
                          << "mnufileSaveIco";
    QTest::newRow("bitmap") << "bitmap"
                            << "ビットマップ(*.bmp)|*.bmp|すべて(*.*)|*.*"
                            << "ビットマップで保存"
                            << "mnuFileSaveBmp";
}

void TestFileFormats::savesAsTheUserSeesThem()
{
    QFETCH(QString, id);
    QFETCH(QString, filters);
    QFETCH(QString, caption);
    QFETCH(QString, entryName);
    // Begin and end come from separate calls, which works only because fileFormats() gives the
    // same container each time.
    const auto row = std::find_if(fileFormats().begin(), fileFormats().end(),
                                  [&](const FileFormat &format) { return format.id == id; });
    // Stops the slot before the end iterator could be dereferenced below.
    QVERIFY(row != fileFormats().end());
    QCOMPARE(saveFilterList(*row), filters);
    QCOMPARE(row->saveCaption, caption);
    QCOMPARE(row->saveEntryName, entryName);
}

// What the table says once must not be said twice: an extension of two
// formats would leave the overwrite save to the order of the rows.
void TestFileFormats::rowsAreDistinct()
{
    // Filled as the loop goes, so each row is checked against the rows before it.
    QSet<QString> ids, extensions, entries;
    QSet<QByteArray> reads;
    for (const FileFormat &format : fileFormats()) {
        QVERIFY2(!ids.contains(format.id), qPrintable(format.id));
        ids << format.id;
        for (const QString &e : format.extensions) {
            QVERIFY2(!extensions.contains(e), qPrintable(e));
            // Lower case is what makes the check above enough: BMP and bmp would otherwise pass as
            // two extensions.
            QCOMPARE(e, e.toLower());
            extensions << e;
        }
        // Its dialog filter matches files of its own extensions.
        for (const QString &pattern : format.patterns.split(QLatin1Char(';')))
            QVERIFY2(pattern.startsWith(QLatin1String("*.")) && format.extensions.contains(pattern.mid(2)),
                     qPrintable(pattern));
        // A caption means the format is offered for saving, so it also needs a writer and a menu
        // entry that no other row uses.
        if (!format.saveCaption.isEmpty()) {
            QVERIFY2(format.write, qPrintable(format.id));
            QVERIFY(!format.saveEntryName.isEmpty() && !entries.contains(format.saveEntryName));
            entries << format.saveEntryName;
        }
        // Reads as "overwrite implies write". The signature and wantsQtReader checks below have
        // the same form.
        QVERIFY2(!format.overwrite || format.write, qPrintable(format.id));
        // Each Qt reader's files go to one decoder, which the loader finds.
        QVERIFY2(format.reads.isEmpty() == !format.decode, qPrintable(format.id));
        QVERIFY2(!format.signature || format.decode, qPrintable(format.id));
        QVERIFY2(!format.wantsQtReader || format.decode, qPrintable(format.id));
        for (const QByteArray &name : format.reads) {
            QVERIFY2(!reads.contains(name), name.constData());
            QCOMPARE(name, name.toLower());
            reads << name;
            QCOMPARE(formatReading(name), &format);
        }
    }
    QCOMPARE(formatReading("no-such-reader"), nullptr);
}

// A name Qt does not know would leave the row's files to Qt's reader under
// another name, or to none.
void TestFileFormats::readsAreQtReaders()
{
    for (const FileFormat &format : fileFormats()) {
        for (const QByteArray &name : format.reads) {
            QBuffer notAPicture;
            // The data must be set before the buffer is opened, as QBuffer ignores setData while
            // open.
            notAPicture.setData("x");
            QVERIFY(notAPicture.open(QIODevice::ReadOnly));
            QImageReader reader(&notAPicture, name);
            // Without this Qt could try other readers on the content, and the error would no
            // longer tell whether the given name is known.
            reader.setAutoDetectImageFormat(false);
            QVERIFY(reader.read().isNull());
            // A reader of that name tried, and found no picture.
            QVERIFY2(reader.error() == QImageReader::InvalidDataError, name.constData());
        }
    }
}

void TestFileFormats::everyWriterRoundTrips_data()
{
    QTest::addColumn<int>("row");
    // Formats that can only be read get no row. The index is passed on, not a copy of the format.
    for (int i = 0; i < int(fileFormats().size()); ++i)
        if (fileFormats()[size_t(i)].write)
            QTest::newRow(qPrintable(fileFormats()[size_t(i)].id)) << i;
}

void TestFileFormats::everyWriterRoundTrips()
{
    QFETCH(int, row);
    const FileFormat &format = fileFormats()[size_t(row)];
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Surface image(QSize(32, 32), TransparentColor, Surface::Sizing::AutoSize);
    const QImage picture = standardColourPicture();
    QVERIFY(image.placePicture(picture));
    const QString path = dir.filePath(QStringLiteral("picture.") + format.extensions.first());
    QVERIFY(format.write(image.raster(), path));
    // A file of this format, by what it holds, not by its name.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // The first extension doubles as the name Qt gives the format, so a row whose first extension
    // is only an alias would fail here.
    QCOMPARE(QString::fromLatin1(reader.format()), format.extensions.first());
    // And so by its own signature, where the row has one.
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The signature function sees just the first 64 bytes and answers with a reader name, which
    // must be one the row lists.
    if (format.signature)
        QVERIFY(format.reads.contains(format.signature(written.read(64))));
    const LoadedPicture loaded = loadPicture(path);
    QVERIFY2(loaded, qPrintable(loaded.reason));
    // Equality includes the pixel format, so the loader must return RGB32 with TransparentColor as
    // an ordinary colour and not as alpha.
    QCOMPARE(loaded.image, picture);
}

void TestFileFormats::everyExtensionGivesItsRowsOverwriteRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(fileFormats().size()); ++i) {
        for (const QString &e : fileFormats()[size_t(i)].extensions) {
            // The dot in the folder name would mislead code that took the extension from the first
            // dot of the path.
            const QString path = QStringLiteral("/home/u/my.pictures/smile.") + e;
            QTest::newRow(qPrintable(path)) << path << i;
            // Adds a row ending in .BMP for bmp, since the rule must not depend on case. Only the
            // extension is raised in the path itself; the row's name is upper case throughout. An
            // extension without letters would only repeat the row above.
            if (e != e.toUpper())
                QTest::newRow(qPrintable(path.toUpper())) << path.left(path.size() - e.size()) + e.toUpper() << i;
        }
    }
}

void TestFileFormats::everyExtensionGivesItsRowsOverwriteRule()
{
    QFETCH(QString, path);
    QFETCH(int, row);
    const FileFormat &format = fileFormats()[size_t(row)];
    const OverwriteChoice choice = overwriteChoiceFor(path);
    // A row that allows overwriting must be found as itself. For the others only the refusal is
    // checked, not the format field.
    if (format.overwrite) {
        QCOMPARE(choice.kind, OverwriteChoice::Kind::Write);
        QCOMPARE(choice.format, &format);
    } else {
        QCOMPARE(choice.kind, OverwriteChoice::Kind::Unsupported);
    }
}

QTEST_GUILESS_MAIN(TestFileFormats)
#include "tst_fileformats.moc"
