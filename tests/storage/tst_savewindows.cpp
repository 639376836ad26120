// Saves on Windows that meet a file another program holds open, a read-only
// or hidden file, a device's name, a character Windows forbids, a full disk or
// a folder that takes no new files. Every failing row checks the message, that
// the old file keeps each of its bytes and that nothing is left beside it.
//
// Under Wine, what only Linux can make is made by this machine's shell (as
// root): the full disk is a small tmpfs, the folder that takes no new files
// one made immutable (chattr +i), the link a symbolic link. Rows that cannot
// run here skip.

#include "core/brush.h"
#include "document/document.h"
#include "document/filecommands.h"
#include "formats/bitmap.h"
#include "formats/icon.h"
#include "storage/outofmemory.h"
#include "storage/savefile.h"
#include "support/filecommand.h"
#include "support/filefixtures.h"
#include "support/leftovers.h"
#include "support/savecase.h"
#include "support/scriptedprompts.h"
#include "support/winehost.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <windows.h>

#include <aclapi.h>

using namespace dotwren;
using namespace fixtures;

using namespace savecase;

using Result = FileCommands::Result;

namespace {

enum class Fault {
    None,
    HeldSharingReading, // a viewer: others may read
    HeldSharingWriting, // others may read and write, but not remove or replace it
    HeldSharingNothing, // an editor that keeps it to itself
    HeldOnAFullDisk,    // a viewer's file, on a full disk
    ReadOnlyAttribute,
    FolderInTheWay,
    MissingFolder,
    ParentIsAFile,
    NameTooLong,
    SpecialName, // a device's name, or a character Windows forbids: `name` holds it
    DiskFull,
    NoNewFiles,         // the folder takes no new files
    NoNewFilesReadOnly, // ... and the file has its read-only attribute
    NoNewFilesDiskFull,
    LinkToFile,
};

// Whether the saved file is still the old one (written in place) or a new one.
enum class Identity { Unchecked, Same, New };

const QString InUse = QStringLiteral("ほかのプログラムがこのファイルを開いているので保存できません。"
                                     "そのプログラムでファイルを閉じてから、もう一度保存してください。");
const QString InvalidName = QStringLiteral(
    "名前に使えない文字（: * ? \" < > |）が入っています。別の名前を付けてください。");

const wchar_t *wide(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool isRoot()
{
    const winehost::Answer id = winehost::run(QStringLiteral("id -u"));
    return id.ran && id.output.trimmed() == QLatin1String("0");
}

/// A folder on a small file system of its own (a tmpfs), which the test may fill.
class SmallDisk
{
public:
    SmallDisk()
    {
        static int count = 0;
        m_unix = QStringLiteral("/tmp/dotwren-small-disk-%1-%2").arg(GetCurrentProcessId()).arg(++count);
        const QString at = winehost::quoted(m_unix);
        if (winehost::run(QStringLiteral("mkdir %1 && mount -t tmpfs -o size=256k,mode=0777 tmpfs %1").arg(at)).status
            != 0) {
            return;
        }
        m_mounted = true;
        m_path = winehost::windowsPath(m_unix);
    }
    ~SmallDisk()
    {
        if (m_mounted)
            winehost::run(QStringLiteral("chattr -R -i %1; umount -l %1").arg(winehost::quoted(m_unix)));
        winehost::run(QStringLiteral("rmdir %1").arg(winehost::quoted(m_unix)));
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isValid() const { return m_mounted && !m_path.isEmpty(); }
    QString path() const { return m_path; }

    /// Takes every free block with a file of its own, so the next write fails.
    bool fill() const
    {
        const QString filler = m_path + QStringLiteral("/filler");
        const HANDLE h = CreateFileW(wide(native(filler)), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        const QByteArray block(4096, 'f');
        DWORD written = 0;
        while (WriteFile(h, block.constData(), DWORD(block.size()), &written, nullptr) && written > 0) {
        }
        const bool full = GetLastError() == ERROR_DISK_FULL;
        // Single bytes for whatever is left of the last block.
        while (WriteFile(h, "f", 1, &written, nullptr) && written == 1) {
        }
        CloseHandle(h);
        return full;
    }

private:
    QString m_unix;
    QString m_path;
    bool m_mounted = false;
};

/// Makes a folder take no new files (nor lose any) while it lives; its files
/// stay writable.
class NoNewFiles
{
public:
    explicit NoNewFiles(const QString &folder)
        : m_folder(winehost::quoted(winehost::unixPath(folder)))
    {
        m_set = winehost::run(QStringLiteral("chattr +i %1").arg(m_folder)).status == 0;
    }
    ~NoNewFiles()
    {
        if (m_set)
            winehost::run(QStringLiteral("chattr -i %1").arg(m_folder));
    }
    NoNewFiles(const NoNewFiles &) = delete;
    NoNewFiles &operator=(const NoNewFiles &) = delete;
    bool isSet() const { return m_set; }

private:
    QString m_folder;
    bool m_set = false;
};

struct FileState
{
    bool exists = false;
    quint64 identity = 0; // the file's index on its volume
    DWORD attributes = 0;
    QByteArray bytes;
};

FileState stateOf(const QString &path)
{
    FileState s;
    const HANDLE h = CreateFileW(wide(native(path)), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return s;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info)) {
        s.exists = true;
        s.identity = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        s.attributes = info.dwFileAttributes;
    }
    CloseHandle(h);
    if (s.exists && !(s.attributes & FILE_ATTRIBUTE_DIRECTORY))
        s.bytes = readBytes(path);
    return s;
}

QString kindOf(bool bitmap)
{
    return bitmap ? QStringLiteral("ビットマップ") : QStringLiteral("アイコン");
}

/// A handle that stands for another program holding the file: the system
/// checks sharing handle by handle, whichever process holds them.
class Holder
{
public:
    Holder(const QString &path, DWORD access, DWORD sharing)
        : m_h(CreateFileW(wide(native(path)), access, sharing, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~Holder()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    bool isOpen() const { return m_h != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_h;
};

bool needsRoot(Fault f)
{
    switch (f) {
    case Fault::DiskFull:
    case Fault::HeldOnAFullDisk:
    case Fault::NoNewFiles:
    case Fault::NoNewFilesReadOnly:
    case Fault::NoNewFilesDiskFull:
    case Fault::LinkToFile: return true;
    default: return false;
    }
}

bool needsSmallDisk(Fault f)
{
    return f == Fault::DiskFull || f == Fault::NoNewFilesDiskFull || f == Fault::HeldOnAFullDisk;
}

bool locksFolder(Fault f)
{
    return f == Fault::NoNewFiles || f == Fault::NoNewFilesReadOnly || f == Fault::NoNewFilesDiskFull;
}

/// Whether the file's owner, as Windows reports it, is this process's user.
/// Wine takes a call that gives a file to another SID (SetNamedSecurityInfoW)
/// but goes on reporting the Linux owner, so another user's file is made on
/// the Linux side.
std::optional<bool> ownedByMe(const QString &path)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::nullopt;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    const bool known = size && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!known
        || GetNamedSecurityInfoW(wide(native(path)), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                 nullptr, nullptr, &descriptor)
            != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const bool mine = owner && EqualSid(owner, reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid);
    LocalFree(descriptor);
    return mine;
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Identity)

class TestSaveWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void faults_data();
    void faults();
    void keepsAttributes_data();
    void keepsAttributes();
    void failedWritersLeaveTheOldFile_data();
    void failedWritersLeaveTheOldFile();
    void savesBackAtLongPaths_data();
    void savesBackAtLongPaths();
    void leftoversOfEarlierSaves_data();
    void leftoversOfEarlierSaves();

private:
    bool m_root = false;
};

void TestSaveWindows::initTestCase()
{
    if (winehost::underWine())
        m_root = isRoot();
    qInfo("under Wine: %s; the Linux side runs as root: %s", winehost::underWine() ? "yes" : "no",
          m_root ? "yes" : "no");
}

void TestSaveWindows::faults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<FileCommand>("command");
    QTest::addColumn<OldFile>("old");
    QTest::addColumn<QString>("name");   // of the file saved to; empty for the usual
    QTest::addColumn<QString>("reason"); // empty: the save succeeds
    QTest::addColumn<Identity>("identity");

    const auto Icon = Command::SaveIcon, Bitmap = Command::SaveBitmap, Overwrite = Command::Overwrite;
    const auto U = Identity::Unchecked;
    const QString usual;

    QTest::newRow("plain replace gives a new file")
        << Fault::None << Overwrite << OldFile::SmallIcon << usual << QString() << Identity::New;
    QTest::newRow("new file") << Fault::None << Bitmap << OldFile::None << usual << QString() << U;
    QTest::newRow("long name that the system allows")
        << Fault::None << Icon << OldFile::None << QString(250, QLatin1Char('n')) + QStringLiteral(".ico") << QString()
        << U;
    QTest::newRow("Japanese name") << Fault::None << Bitmap << OldFile::SmallBitmap
                                   << QStringLiteral("ドット絵の練習.bmp") << QString() << Identity::New;

    QTest::newRow("held open by a viewer that shares only reading")
        << Fault::HeldSharingReading << Overwrite << OldFile::SmallIcon << usual << InUse << U;
    QTest::newRow("held open sharing reading and writing, not replacing")
        << Fault::HeldSharingWriting << Bitmap << OldFile::SmallBitmap << usual << InUse << U;
    QTest::newRow("held open for writing, shared with no one")
        << Fault::HeldSharingNothing << Icon << OldFile::SmallIcon << usual << InUse << U;
    // Found out before a byte is written, so that is what the message says.
    QTest::newRow("held open by a viewer, on a full disk")
        << Fault::HeldOnAFullDisk << Overwrite << OldFile::SmallIcon << usual << InUse << U;

    QTest::newRow("read-only file") << Fault::ReadOnlyAttribute << Overwrite << OldFile::SmallIcon << usual
                                    << ReadOnlyFile << U;
    QTest::newRow("path is a folder") << Fault::FolderInTheWay << Icon << OldFile::None << usual << FolderInTheWay << U;
    QTest::newRow("folder missing") << Fault::MissingFolder << Bitmap << OldFile::None << usual << FolderMissing << U;
    QTest::newRow("folder removed under the opened file")
        << Fault::MissingFolder << Overwrite << OldFile::SmallIcon << usual << FolderMissing << U;
    QTest::newRow("parent is a file") << Fault::ParentIsAFile << Icon << OldFile::None << usual << ParentIsAFile << U;
    QTest::newRow("name longer than the system allows")
        << Fault::NameTooLong << Icon << OldFile::None << usual << NameTooLong << U;

    // Device names stand for the device in every folder.
    for (const char *device : {"NUL", "CON", "COM1", "AUX", "PRN"}) {
        QTest::addRow("device name %s", device)
            << Fault::SpecialName << Bitmap << OldFile::None << QString::fromLatin1(device) << NotAFile << U;
    }
    for (const char *name : {"a*b.ico", "a?b.ico", "a<b.ico", "a>b.ico", "a|b.ico", "a\"b.ico", "tab\there.ico"}) {
        QTest::addRow("forbidden character in %s", name)
            << Fault::SpecialName << Icon << OldFile::None << QString::fromLatin1(name) << InvalidName << U;
    }
    // On NTFS the part after a colon names a stream of the file before it.
    QTest::newRow("a colon, which would name a stream")
        << Fault::SpecialName << Icon << OldFile::None << QStringLiteral("picture.ico:hidden") << InvalidName << U;

    // Under a 16 KB write buffer the disk-full error would come only when the
    // buffer was flushed.
    QTest::newRow("disk full, small icon, overwrite")
        << Fault::DiskFull << Overwrite << OldFile::SmallIcon << usual << DiskFull << U;
    QTest::newRow("disk full, large bitmap, save as bitmap")
        << Fault::DiskFull << Bitmap << OldFile::LargeBitmap << usual << DiskFull << U;
    QTest::newRow("disk full, new file") << Fault::DiskFull << Bitmap << OldFile::None << usual << DiskFull << U;
    QTest::newRow("disk full, bitmap written in pieces")
        << Fault::DiskFull << Bitmap << OldFile::TinyBeforeHuge << usual << DiskFull << U;

    QTest::newRow("folder takes no new files, writable file: written in place")
        << Fault::NoNewFiles << Overwrite << OldFile::SmallBitmap << usual << QString() << Identity::Same;
    QTest::newRow("folder takes no new files: a smaller file written in place")
        << Fault::NoNewFiles << Icon << OldFile::LargeBitmap << usual << QString() << Identity::Same;
    QTest::newRow("folder takes no new files: a bitmap in pieces written in place")
        << Fault::NoNewFiles << Bitmap << OldFile::TinyBeforeHuge << usual << QString() << Identity::Same;
    QTest::newRow("folder takes no new files, new file")
        << Fault::NoNewFiles << Icon << OldFile::None << usual << ReadOnlyFolder << U;
    QTest::newRow("folder takes no new files, read-only file")
        << Fault::NoNewFilesReadOnly << Bitmap << OldFile::SmallBitmap << usual << ReadOnlyFile << U;
    // The room is taken before an old byte is touched, and given back.
    QTest::newRow("folder takes no new files, disk full")
        << Fault::NoNewFilesDiskFull << Bitmap << OldFile::TinyBeforeHuge << usual << DiskFull << U;

    QTest::newRow("link to a file: the target is replaced")
        << Fault::LinkToFile << Icon << OldFile::SmallBitmap << usual << QString() << Identity::New;
}

void TestSaveWindows::faults()
{
    QFETCH(Fault, fault);
    QFETCH(FileCommand, command);
    QFETCH(OldFile, old);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(Identity, identity);

    if (needsRoot(fault) && !m_root)
        QSKIP("Needs Wine, with its Linux side running as root, to make the disk, folder or link.");

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    std::unique_ptr<SmallDisk> disk;
    if (needsSmallDisk(fault)) {
        disk = std::make_unique<SmallDisk>();
        if (!disk->isValid())
            QSKIP("Could not mount a small disk.");
    }
    const QString base = disk ? disk->path() : scratch.path();
    const QString folder = base + QStringLiteral("/place");
    QVERIFY(QDir().mkpath(folder));

    const bool bitmapName = savecase::bitmapName(old, command);
    if (name.isEmpty())
        name = bitmapName ? QStringLiteral("target.bmp") : QStringLiteral("target.ico");
    QString target = folder + QLatin1Char('/') + name;
    // Where the bytes end up: the link's target for the link row.
    QString written = target;

    // The old file, and the picture the image is taken from.
    const Before start = before(old);
    const QByteArray &oldBytes = start.oldBytes;
    // Windows cannot remove a Linux link; the shell that made it does.
    const QString link = winehost::quoted(winehost::unixPath(folder) + QLatin1Char('/') + name);
    auto unlink = qScopeGuard([&] {
        if (fault == Fault::LinkToFile)
            winehost::run(QStringLiteral("rm -f %1").arg(link));
    });
    if (fault == Fault::LinkToFile) {
        written = scratch.filePath(QStringLiteral("real.bmp"));
        QVERIFY(writeBytes(written, oldBytes));
        QCOMPARE(winehost::run(QStringLiteral("ln -s %1 %2").arg(winehost::quoted(winehost::unixPath(written)), link))
                     .status,
                 0);
    } else if (old != OldFile::None) {
        QVERIFY(writeBytes(target, oldBytes));
    }

    Document document;
    ScriptedPrompts prompts;
    FileCommands commands(document, prompts, scratch.path());
    const QByteArray newBytes = openToSave(document, prompts, commands, command, target,
                                           scratch.filePath(QStringLiteral("source.bmp")), start.picture, bitmapName);
    if (QTest::currentTestFailed())
        return;
    const bool writesBitmap = savecase::writesBitmap(command, bitmapName);

    // Now break the place.
    switch (fault) {
    case Fault::None:
    case Fault::SpecialName:
    case Fault::DiskFull:
    case Fault::NoNewFiles:
    case Fault::NoNewFilesDiskFull:
    case Fault::LinkToFile:
    case Fault::HeldSharingReading:
    case Fault::HeldSharingWriting:
    case Fault::HeldSharingNothing:
    case Fault::HeldOnAFullDisk: break;
    case Fault::ReadOnlyAttribute:
    case Fault::NoNewFilesReadOnly: QVERIFY(SetFileAttributesW(wide(native(target)), FILE_ATTRIBUTE_READONLY)); break;
    case Fault::FolderInTheWay: QVERIFY(QDir().mkpath(target)); break;
    case Fault::MissingFolder: QVERIFY(QDir(folder).removeRecursively()); break;
    case Fault::ParentIsAFile:
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(writeBytes(folder, "a file where the folder was"));
        break;
    case Fault::NameTooLong:
        target = folder + QLatin1Char('/') + QString(300, QLatin1Char('n')) + QStringLiteral(".ico");
        written = target;
        break;
    }
    auto writable = qScopeGuard([&] { SetFileAttributesW(wide(native(target)), FILE_ATTRIBUTE_NORMAL); });
    if (disk && fault != Fault::None)
        QVERIFY(disk->fill());
    std::unique_ptr<NoNewFiles> locked;
    if (locksFolder(fault)) {
        locked = std::make_unique<NoNewFiles>(folder);
        if (!locked->isSet())
            QSKIP("This file system cannot make a folder immutable.");
    }

    const FileState before = stateOf(written);
    const QStringList folderBefore = listing(folder);
    const QStringList baseBefore = listing(base);
    // Opened last: one that shares nothing keeps even the test from reading.
    std::unique_ptr<Holder> holder;
    if (fault == Fault::HeldSharingReading || fault == Fault::HeldOnAFullDisk)
        holder = std::make_unique<Holder>(target, GENERIC_READ, FILE_SHARE_READ);
    else if (fault == Fault::HeldSharingWriting)
        holder = std::make_unique<Holder>(target, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    else if (fault == Fault::HeldSharingNothing)
        holder = std::make_unique<Holder>(target, GENERIC_READ | GENERIC_WRITE, 0);
    if (holder)
        QVERIFY(holder->isOpen());

    if (command != Command::Overwrite)
        prompts.answer(target);
    const Result result = command.runOn(commands);
    holder.reset();
    const FileState after = stateOf(written);
    locked.reset();

    if (reason.isEmpty()) {
        QVERIFY2(prompts.messages.isEmpty(), prompts.messages.isEmpty() ? "" : qPrintable(prompts.messages[0].text));
        QCOMPARE(result, Result::Done);
        QVERIFY(after.exists);
        QCOMPARE(after.bytes, newBytes);
        if (identity == Identity::Same)
            QCOMPARE(after.identity, before.identity);
        else if (identity == Identity::New)
            QVERIFY(after.identity != before.identity);
        QStringList expected = folderBefore;
        if (!expected.contains(QFileInfo(target).fileName())) {
            expected << QFileInfo(target).fileName();
            expected.sort();
        }
        QCOMPARE(listing(folder), expected); // no temporary file left behind
        if (fault == Fault::LinkToFile) {
            QCOMPARE(
                winehost::run(QStringLiteral("test -L %1").arg(winehost::quoted(winehost::unixPath(target)))).status,
                0);
        }
        return;
    }

    QCOMPARE(result, Result::Failed);
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, MessageIcon::Critical);
    QCOMPARE(prompts.messages[0].text,
             QStringLiteral("%1として保存できませんでした。\n\n保存先: %2\n理由: %3")
                 .arg(kindOf(writesBitmap), native(target), reason));
    // Nothing written, nothing left behind: the old file, or its absence, stays.
    QCOMPARE(after.exists, before.exists);
    QCOMPARE(after.identity, before.identity);
    QCOMPARE(after.bytes, before.bytes);
    if (old != OldFile::None && fault != Fault::FolderInTheWay && fault != Fault::MissingFolder
        && fault != Fault::ParentIsAFile) {
        QCOMPARE(after.bytes, oldBytes);
    }
    QCOMPARE(listing(folder), folderBefore);
    QCOMPARE(listing(base), baseBefore);
}

void TestSaveWindows::keepsAttributes_data()
{
    QTest::addColumn<DWORD>("old"); // 0: no old file
    QTest::addColumn<DWORD>("expected");
    // The new file is written hidden, until it takes its place.
    QTest::newRow("a new file is not hidden") << DWORD(0) << DWORD(FILE_ATTRIBUTE_ARCHIVE);
    QTest::newRow("a plain file stays plain") << DWORD(FILE_ATTRIBUTE_NORMAL) << DWORD(FILE_ATTRIBUTE_ARCHIVE);
    QTest::newRow("a hidden file stays hidden")
        << DWORD(FILE_ATTRIBUTE_HIDDEN) << DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    QTest::newRow("a hidden system file stays both")
        << DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)
        << DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
}

void TestSaveWindows::keepsAttributes()
{
    QFETCH(DWORD, old);
    QFETCH(DWORD, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kept.ico"));
    if (old) {
        QVERIFY(writeBytes(path, bitmap24(patternImage(8, 8))));
        QVERIFY(SetFileAttributesW(wide(native(path)), old));
    }
    const QImage picture = patternImage(32, 32);
    const WriteOutcome outcome = WriteIconFile(picture, path);
    QVERIFY2(outcome.written, qPrintable(outcome.reason));
    QCOMPARE(readBytes(path), encodeIcon(makeIcon(picture)));
    constexpr DWORD Shown = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY
        | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY;
    QCOMPARE(GetFileAttributesW(wide(native(path))) & Shown, expected);
    QCOMPARE(listing(dir.path()), QStringList{QStringLiteral("kept.ico")});
}

void TestSaveWindows::failedWritersLeaveTheOldFile_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("reason"); // empty: any
    QTest::newRow("fewer bytes than announced") << "fewer" << QString();
    QTest::newRow("more bytes than announced") << "more" << QString();
    QTest::newRow("a writer that gives up after its first piece") << "gives up" << QString();
    QTest::newRow("a writer that runs out of memory") << "out of memory" << outOfMemoryReason();
}

// Written through a copy, none of these touches the old file.
void TestSaveWindows::failedWritersLeaveTheOldFile()
{
    QFETCH(QString, writer);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kept.bmp"));
    const QByteArray old = bitmap24(patternImage(30, 30));
    QVERIFY(writeBytes(path, old));

    const QByteArray content(3000, 'n');
    const qint64 announced = writer == QLatin1String("fewer") ? 4000 : writer == QLatin1String("more") ? 2000 : 3000;
    const WriteOutcome outcome = writeFileAtomically(path, announced, [&](const PieceSink &put) {
        if (!put(content.constData(), 1500))
            return false;
        if (writer == QLatin1String("gives up"))
            return false;
        if (writer == QLatin1String("out of memory"))
            throw std::bad_alloc();
        return put(content.constData() + 1500, content.size() - 1500);
    });
    QVERIFY(!outcome.written);
    QVERIFY(!outcome.reason.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(outcome.reason, reason);
    QCOMPARE(readBytes(path), old);
    QCOMPARE(listing(dir.path()), QStringList{QStringLiteral("kept.bmp")});
}

void TestSaveWindows::savesBackAtLongPaths_data()
{
    QTest::addColumn<int>("length");
    // Past the 260 characters of the old calls' limit, which the long form of
    // a path does not know.
    QTest::newRow("259 characters") << 259;
    QTest::newRow("261 characters") << 261;
    QTest::newRow("1000 characters") << 1000;
    QTest::newRow("2000 characters") << 2000;
}

// Any file that opens saves back to itself.
void TestSaveWindows::savesBackAtLongPaths()
{
    QFETCH(int, length);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString name = QStringLiteral("a.bmp");
    QString folder = scratch.path();
    const int folderLength = length - 1 - int(name.size());
    QVERIFY(folder.size() < folderLength - 1);
    while (folderLength - folder.size() > 1) {
        const int left = folderLength - int(folder.size()) - 1;
        folder += QLatin1Char('/') + QString(left > 255 ? 200 : left, QLatin1Char('d'));
        const QString long_ = QStringLiteral("\\\\?\\") + native(folder);
        QVERIFY(CreateDirectoryW(wide(long_), nullptr));
    }
    const QString path = folder + QLatin1Char('/') + name;
    QCOMPARE(path.size(), length);
    const QString longPath = QStringLiteral("\\\\?\\") + native(path);
    auto writeLong = [&](const QByteArray &bytes) {
        const HANDLE h = CreateFileW(wide(longPath), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD done = 0;
        const bool ok = h != INVALID_HANDLE_VALUE
            && WriteFile(h, bytes.constData(), DWORD(bytes.size()), &done, nullptr) && done == DWORD(bytes.size());
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        return ok;
    };
    QVERIFY(writeLong(bitmap24(patternImage(40, 30))));

    Document document;
    ScriptedPrompts prompts;
    FileCommands commands(document, prompts, scratch.path());
    prompts.answer(path);
    QCOMPARE(commands.open(), Result::Done);
    QVERIFY(document.paint(MouseButton::Left, QPointF(6, 6), rgbColor(255, 255, 0), TransparentColor, BrushSize::Thin));
    QCOMPARE(commands.overwriteSave(), Result::Done);
    QVERIFY2(prompts.messages.isEmpty(), prompts.messages.isEmpty() ? "" : qPrintable(prompts.messages[0].text));
    QCOMPARE(readBytes(path), encodeBitmap(document.picMonitor().raster()));
    QCOMPARE(listing(folder), QStringList{name});
}

/// Leftovers as Windows has them: a live save holds its file open, sharing
/// only its renaming, and a read-only file is never removed. Another user's
/// file is made on the Linux side.
class WindowsLeftovers final : public leftovers::System
{
public:
    explicit WindowsLeftovers(bool linuxSideIsRoot)
        : m_root(linuxSideIsRoot)
    {
    }

    // A link QFile makes here is a shortcut, a file like any other.
    bool has(leftovers::Plant plant) const override { return plant != leftovers::Plant::LinkToFile; }

    void make(leftovers::Plant plant, const QString &path, const QString &second, QString &skip) override
    {
        if (plant == leftovers::Plant::SecondLink) {
            QVERIFY(CreateHardLinkW(wide(native(second)), wide(native(path)), nullptr));
        } else if (plant == leftovers::Plant::ReadOnly) {
            QVERIFY(SetFileAttributesW(wide(native(path)), FILE_ATTRIBUTE_READONLY));
            m_readOnly = path;
        } else if (plant == leftovers::Plant::HeldByLiveSave) {
            m_live = CreateFileW(wide(native(path)), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
            QVERIFY(m_live != INVALID_HANDLE_VALUE);
        } else if (plant == leftovers::Plant::AnotherUsers) {
            if (!winehost::underWine() || !m_root) {
                skip = QStringLiteral(
                    "Needs Wine with a Linux side that runs as root, to give the file to another user.");
                return;
            }
            const winehost::Answer chown = winehost::run(
                QStringLiteral("chown 4242:4242 %1").arg(winehost::quoted(winehost::unixPath(path))));
            QVERIFY2(chown.ran && chown.status == 0, qPrintable(chown.output));
            const std::optional<bool> mine = ownedByMe(path);
            QVERIFY2(mine.has_value(), "the file's owner cannot be read");
            QVERIFY2(!*mine, "Wine still reports this user as the owner");
        } else {
            skip = QStringLiteral("Windows has no such file.");
        }
    }

    void release() override
    {
        if (m_live != INVALID_HANDLE_VALUE)
            CloseHandle(std::exchange(m_live, INVALID_HANDLE_VALUE));
        if (!m_readOnly.isEmpty())
            SetFileAttributesW(wide(native(std::exchange(m_readOnly, QString()))), FILE_ATTRIBUTE_NORMAL);
    }

private:
    bool m_root;
    HANDLE m_live = INVALID_HANDLE_VALUE;
    QString m_readOnly;
};

void TestSaveWindows::leftoversOfEarlierSaves_data()
{
    leftovers::addRows(WindowsLeftovers(m_root));
}

// Another user's file may be one that user's save is writing: in a shared
// folder it is kept like a live save's.
void TestSaveWindows::leftoversOfEarlierSaves()
{
    WindowsLeftovers system(m_root);
    leftovers::run(system);
}

QTEST_GUILESS_MAIN(TestSaveWindows)
#include "tst_savewindows.moc"
