// Saves that meet a full disk, a folder or file the user may not write, or a
// name that is not a plain file. Every row checks the message and that the
// old file keeps each of its bytes.
//
// Some rows need a small disk (a tmpfs: mounted here when running as root, or
// handed over in DOTWREN_SMALL_DISK), some need permissions that bind (not
// root; CI runs this program a second time as an unprivileged user), and the
// device row needs root to make a device node. Rows that cannot run here skip.

#include "core/brush.h"
#include "document/document.h"
#include "document/filecommands.h"
#include "formats/bitmap.h"
#include "formats/icon.h"
#include "storage/savefile.h"
#include "support/childprocess.h"
#include "support/filecommand.h"
#include "support/filefixtures.h"
#include "support/leftovers.h"
#include "support/savecase.h"
#include "support/scriptedprompts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

using namespace dotwren;
using namespace fixtures;

using namespace savecase;

using Result = FileCommands::Result;
using namespace std::chrono_literals;

namespace {

enum class Fault {
    None,
    DiskFull,
    ReadOnlyFolder,
    ReadOnlyFolderDiskFull,
    ReadOnlyFile,
    ReadOnlyFileAndFolder,
    FolderInTheWay,
    MissingFolder,
    ParentIsAFile,
    Fifo,
    FifoInReadOnlyFolder,
    DeviceNode,
    LinkToDevice,
    LinkToFile,
    NameTooLong,
    PathTooLong,
};

// Who owns a link in the folder a save goes to.
enum class LinkOwner { Saver, Planter, FolderOwner };

// Whether the saved file is still the old inode (written in place) or a new
// one (renamed over the old).
enum class Inode { Unchecked, Same, New };

bool needsSmallDisk(Fault f)
{
    return f == Fault::DiskFull || f == Fault::ReadOnlyFolderDiskFull;
}

bool needsBindingPermissions(Fault f)
{
    switch (f) {
    case Fault::ReadOnlyFolder:
    case Fault::ReadOnlyFolderDiskFull:
    case Fault::ReadOnlyFile:
    case Fault::ReadOnlyFileAndFolder:
    case Fault::FifoInReadOnlyFolder: return true;
    default: return false;
    }
}

bool locksFolder(Fault f)
{
    switch (f) {
    case Fault::ReadOnlyFolder:
    case Fault::ReadOnlyFolderDiskFull:
    case Fault::ReadOnlyFileAndFolder:
    case Fault::FifoInReadOnlyFolder: return true;
    default: return false;
    }
}

// Whether this user is kept out of a folder without write permission.
bool permissionsBind()
{
    QTemporaryDir dir;
    if (!dir.isValid() || ::chmod(QFile::encodeName(dir.path()).constData(), 0555) != 0)
        return false;
    const QByteArray probe = QFile::encodeName(dir.filePath(QStringLiteral("probe")));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    const bool refused = fd < 0;
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
    }
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    return refused;
}

/// A folder on a small file system that the test may fill.
class SmallDisk
{
public:
    SmallDisk()
    {
        const QByteArray given = qgetenv("DOTWREN_SMALL_DISK");
        if (!given.isEmpty()) {
            m_root = QString::fromLocal8Bit(given);
            m_folder = std::make_unique<QTemporaryDir>(m_root + QStringLiteral("/row-XXXXXX"));
            return;
        }
        if (::geteuid() != 0)
            return;
        m_mountPoint = std::make_unique<QTemporaryDir>();
        const QByteArray at = QFile::encodeName(m_mountPoint->path());
        if (::mount("tmpfs", at.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0777") != 0) {
            qWarning("cannot mount a tmpfs: %s", strerror(errno));
            m_mountPoint.reset();
            return;
        }
        m_mounted = true;
        m_root = m_mountPoint->path();
        m_folder = std::make_unique<QTemporaryDir>(m_root + QStringLiteral("/row-XXXXXX"));
    }
    ~SmallDisk()
    {
        m_folder.reset();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint->path()).constData(), MNT_DETACH);
    }

    bool isValid() const { return m_folder && m_folder->isValid(); }
    QString path() const { return m_folder->path(); }

    /// Takes every free block with a file of its own, so the next write fails.
    bool fill() const
    {
        const QByteArray filler = QFile::encodeName(m_folder->filePath(QStringLiteral("filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        for (;;) {
            if (::write(fd, block.constData(), size_t(block.size())) < 0)
                break;
        }
        const bool full = errno == ENOSPC;
        // Single bytes for whatever is left of the last block.
        while (::write(fd, "f", 1) == 1) {
        }
        ::close(fd);
        return full;
    }

private:
    QString m_root;
    std::unique_ptr<QTemporaryDir> m_mountPoint;
    std::unique_ptr<QTemporaryDir> m_folder;
    bool m_mounted = false;
};

struct FileState
{
    bool exists = false;
    mode_t type = 0;
    ino_t inode = 0;
    QByteArray bytes;
};

FileState stateOf(const QString &path)
{
    FileState s;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.type = st.st_mode & S_IFMT;
    s.inode = st.st_ino;
    if (S_ISREG(st.st_mode))
        s.bytes = readBytes(path);
    return s;
}

QString kindOf(bool bitmap)
{
    return bitmap ? QStringLiteral("ビットマップ") : QStringLiteral("アイコン");
}

// Users that exist nowhere but in these tests, for files root hands to others.
constexpr uid_t Planter = 4242;
constexpr uid_t SharedFolderOwner = 4343;

/// Turns on the kernel's rule for links in shared folders (Debian's default)
/// for as long as it lives, and puts the old value back.
class ProtectedSymlinks
{
public:
    ProtectedSymlinks()
    {
        m_old = readBytes(QString::fromLatin1(Setting)).trimmed();
        if (m_old == "1") {
            m_on = true;
            return;
        }
        m_on = write("1");
        m_changed = m_on;
    }
    ~ProtectedSymlinks()
    {
        if (m_changed)
            write(m_old);
    }
    bool isOn() const { return m_on; }

private:
    static constexpr const char *Setting = "/proc/sys/fs/protected_symlinks";
    static bool write(const QByteArray &value)
    {
        QFile f(QString::fromLatin1(Setting));
        return f.open(QIODevice::WriteOnly) && f.write(value + '\n') == value.size() + 1 && f.flush();
    }

    QByteArray m_old;
    bool m_on = false;
    bool m_changed = false;
};

bool isSymLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Two members of a team, whose group owns the team's folder; only root can
// become them.
constexpr uid_t TeamMateA = 4601;
constexpr uid_t TeamMateB = 4602;
constexpr gid_t Team = 4600;

/// Runs `body` in a child as `uid`, with the team's group as its own and its
/// only one, as setpriv would start it. The child's code, or 90 when it could
/// not become that user.
int asTeamMate(uid_t uid, const std::function<int()> &body)
{
    const childprocess::End end = childprocess::run(
        [&] {
            const gid_t groups[] = {Team};
            if (::setgroups(1, groups) != 0 || ::setresgid(Team, Team, Team) != 0 || ::setresuid(uid, uid, uid) != 0) {
                return 90;
            }
            ::umask(022);
            return body();
        },
        20s);
    return end.exited ? end.code : 91;
}

/// Makes every attempt to set an extended attribute fail as a file system
/// without them does (EOPNOTSUPP), for the rest of the calling process's life.
bool refuseSettingAttributes()
{
#if defined(__x86_64__)
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsetxattr, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_setxattr, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_lsetxattr, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
    };
    struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    return false;
#endif
}

/// What a tool of Debian's acl and attr packages prints; empty with `ok`
/// false when it fails.
QString toolOutput(const QString &program, const QStringList &arguments, bool &ok)
{
    QProcess tool;
    tool.start(program, arguments);
    ok = tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!ok)
        qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
                 tool.readAllStandardError().constData());
    return ok ? QString::fromLocal8Bit(tool.readAllStandardOutput()) : QString();
}

bool hasAttributeTools()
{
    for (const char *tool : {"setfacl", "getfacl", "setfattr", "getfattr"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return false;
    }
    return true;
}

/// The file's access list and its user.* attributes as the tools print them,
/// with numeric ids, and its permission bits.
struct Access
{
    QString acl;
    QString attributes;
    mode_t mode = 0;
    ino_t inode = 0;
};

Access accessOf(const QString &path)
{
    Access a;
    bool ok = false;
    a.acl = toolOutput(QStringLiteral("getfacl"),
                       {QStringLiteral("--omit-header"), QStringLiteral("--numeric"), QStringLiteral("--"), path}, ok);
    a.attributes = toolOutput(QStringLiteral("getfattr"),
                              {QStringLiteral("--absolute-names"), QStringLiteral("--dump"),
                               QStringLiteral("--match=^user\\."), QStringLiteral("--encoding=hex"),
                               QStringLiteral("--"), path},
                              ok);
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        a.mode = st.st_mode & 07777;
        a.inode = st.st_ino;
    }
    return a;
}

/// What a row gives the old file (and its folder) before the save.
enum class Extra { NamedUserAndNarrowMask, UserAttributes, Both, NoneUnderDefaultAcl, Nothing };

/// Gives `file` in `folder` what `extra` says; false where a tool failed.
bool giveExtra(Extra extra, const QString &folder, const QString &file)
{
    bool ok = true;
    auto run = [&](const char *program, const QStringList &arguments) {
        bool ran = false;
        toolOutput(QLatin1String(program), arguments, ran);
        ok = ok && ran;
    };
    const QString named = QStringLiteral("u:%1:r--").arg(Planter);
    if (extra == Extra::NamedUserAndNarrowMask || extra == Extra::Both)
        // The group may read nothing, the named user may read.
        run("setfacl", {QStringLiteral("-m"), QStringLiteral("g::---,%1,m::r--").arg(named), file});
    if (extra == Extra::UserAttributes || extra == Extra::Both) {
        run("setfattr",
            {QStringLiteral("-n"), QStringLiteral("user.note"), QStringLiteral("-v"), QStringLiteral("team icon"),
             file});
        run("setfattr",
            {QStringLiteral("-n"), QStringLiteral("user.raw"), QStringLiteral("-v"), QStringLiteral("0x00ff0010"),
             file});
    }
    if (extra == Extra::NoneUnderDefaultAcl) {
        // A default that new files inherit, which the old file does not have.
        run("setfacl", {QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:%1:rwx").arg(Planter), folder});
        run("setfacl", {QStringLiteral("-b"), file});
    }
    return ok;
}

/// The old file of an attribute row: an icon in a folder of its own, on the
/// work disk or a tmpfs, with the permission bits and the access list or
/// attributes the row gives it.
class AttributedFile
{
public:
    /// Sets `skip` where the row cannot run here; a failed check fails it.
    void make(bool tmpfs, Extra extra, mode_t mode, QString &skip)
    {
        if (!hasAttributeTools()) {
            skip = QStringLiteral("Needs setfacl, getfacl, setfattr and getfattr (Debian's acl and attr).");
            return;
        }
        QVERIFY(m_scratch.isValid());
        if (tmpfs) {
            m_disk = std::make_unique<SmallDisk>();
            if (!m_disk->isValid()) {
                skip = QStringLiteral("No tmpfs: needs root, or DOTWREN_SMALL_DISK.");
                return;
            }
        }
        folder = (m_disk ? m_disk->path() : m_scratch.path()) + QStringLiteral("/place");
        QVERIFY(QDir().mkpath(folder));
        path = folder + QStringLiteral("/kept.ico");
        QVERIFY(writeBytes(path, encodeIcon(makeIcon(filledImage(32, 32, rgbColor(0, 0, 255))))));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
        QVERIFY(giveExtra(extra, folder, path));
    }

    /// After the save of `picture`: the file holds it and keeps what it had,
    /// still the old file or a new one as `inPlace` says, alone in its folder.
    void compareKept(const Access &before, const Access &after, const QByteArray &bytes, const QImage &picture,
                     bool inPlace) const
    {
        QCOMPARE(after.inode == before.inode, inPlace);
        QCOMPARE(after.acl, before.acl);
        QCOMPARE(after.attributes, before.attributes);
        QCOMPARE(QString::number(after.mode, 8), QString::number(before.mode, 8));
        QCOMPARE(bytes, encodeIcon(makeIcon(picture)));
        QCOMPARE(listing(folder), QStringList{QStringLiteral("kept.ico")});
    }

    QString folder;
    QString path;

private:
    QTemporaryDir m_scratch;
    std::unique_ptr<SmallDisk> m_disk;
};

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Inode)
Q_DECLARE_METATYPE(LinkOwner)
Q_DECLARE_METATYPE(Extra)

class TestSaveFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void faults_data();
    void faults();
    void replaceKeepsPermissions();
    void contentOfAnotherSizeFails_data();
    void contentOfAnotherSizeFails();
    void replaceKeepsOwnerAndGroup();
    void savesNeverGiveSetIdBits_data();
    void savesNeverGiveSetIdBits();
    void replaceKeepsAccessListAndAttributes_data();
    void replaceKeepsAccessListAndAttributes();
    void attributesThatCannotBeSetKeepTheFile_data();
    void attributesThatCannotBeSetKeepTheFile();
    void savesBackAtLongPaths_data();
    void savesBackAtLongPaths();
    void plantedLinks_data();
    void plantedLinks();
    void leftoversOfEarlierSaves_data();
    void leftoversOfEarlierSaves();
    void emptyPicturesAreRefused_data();
    void emptyPicturesAreRefused();

private:
    bool m_permissionsBind = false;
};

void TestSaveFaults::initTestCase()
{
    m_permissionsBind = permissionsBind();
    qInfo("running as uid %d; permissions %s", int(::geteuid()), m_permissionsBind ? "bind" : "do not bind");
}

void TestSaveFaults::faults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<FileCommand>("command");
    QTest::addColumn<OldFile>("old");
    QTest::addColumn<QString>("reason"); // empty: the save succeeds
    QTest::addColumn<Inode>("inode");

    const FileCommand Icon = Command::SaveIcon, Bitmap = Command::SaveBitmap, Overwrite = Command::Overwrite;
    const auto U = Inode::Unchecked;

    // Under Qt's 16 KB write buffer the disk-full error came only when the
    // buffer was flushed, and was lost there.
    QTest::newRow("disk full, small icon, overwrite")
        << Fault::DiskFull << Overwrite << OldFile::SmallIcon << DiskFull << U;
    QTest::newRow("disk full, small icon, save as icon")
        << Fault::DiskFull << Icon << OldFile::SmallIcon << DiskFull << U;
    QTest::newRow("disk full, small bitmap, save as bitmap")
        << Fault::DiskFull << Bitmap << OldFile::SmallBitmap << DiskFull << U;
    QTest::newRow("disk full, large bitmap, overwrite")
        << Fault::DiskFull << Overwrite << OldFile::LargeBitmap << DiskFull << U;
    QTest::newRow("disk full, large bitmap, save as bitmap")
        << Fault::DiskFull << Bitmap << OldFile::LargeBitmap << DiskFull << U;
    QTest::newRow("disk full, new file") << Fault::DiskFull << Bitmap << OldFile::None << DiskFull << U;
    QTest::newRow("disk full, bitmap written in pieces")
        << Fault::DiskFull << Bitmap << OldFile::TinyBeforeHuge << DiskFull << U;

    QTest::newRow("read-only folder, writable file: written in place")
        << Fault::ReadOnlyFolder << Overwrite << OldFile::SmallBitmap << QString() << Inode::Same;
    QTest::newRow("read-only folder, writable file, disk full")
        << Fault::ReadOnlyFolderDiskFull << Bitmap << OldFile::TinyBitmap << DiskFull << U;
    QTest::newRow("read-only folder, writable file: a bitmap in pieces written in place")
        << Fault::ReadOnlyFolder << Bitmap << OldFile::TinyBeforeHuge << QString() << Inode::Same;
    // The old file's tail must go, or the icon is followed by what is left of the bitmap.
    QTest::newRow("read-only folder, writable file: a smaller file written in place")
        << Fault::ReadOnlyFolder << Icon << OldFile::LargeBitmap << QString() << Inode::Same;
    QTest::newRow("read-only folder, new file")
        << Fault::ReadOnlyFolder << Icon << OldFile::None << ReadOnlyFolder << U;
    QTest::newRow("read-only file") << Fault::ReadOnlyFile << Overwrite << OldFile::SmallIcon << ReadOnlyFile << U;
    QTest::newRow("read-only file in a read-only folder")
        << Fault::ReadOnlyFileAndFolder << Bitmap << OldFile::SmallBitmap << ReadOnlyFile << U;

    QTest::newRow("path is a folder") << Fault::FolderInTheWay << Icon << OldFile::None << FolderInTheWay << U;
    QTest::newRow("folder missing") << Fault::MissingFolder << Bitmap << OldFile::None << FolderMissing << U;
    QTest::newRow("folder removed under the opened file")
        << Fault::MissingFolder << Overwrite << OldFile::SmallIcon << FolderMissing << U;
    QTest::newRow("parent is a file") << Fault::ParentIsAFile << Icon << OldFile::None << ParentIsAFile << U;

    QTest::newRow("FIFO") << Fault::Fifo << Overwrite << OldFile::SmallIcon << NotAFile << U;
    QTest::newRow("FIFO, save as bitmap") << Fault::Fifo << Bitmap << OldFile::None << NotAFile << U;
    QTest::newRow("FIFO in a read-only folder")
        << Fault::FifoInReadOnlyFolder << Icon << OldFile::None << NotAFile << U;
    QTest::newRow("device node") << Fault::DeviceNode << Bitmap << OldFile::None << NotAFile << U;
    QTest::newRow("link to a device") << Fault::LinkToDevice << Icon << OldFile::None << NotAFile << U;

    QTest::newRow("link to a file: the target is replaced")
        << Fault::LinkToFile << Icon << OldFile::SmallBitmap << QString() << Inode::New;
    QTest::newRow("plain replace gives a new inode")
        << Fault::None << Overwrite << OldFile::SmallIcon << QString() << Inode::New;
    QTest::newRow("long name that the system allows") << Fault::None << Bitmap << OldFile::None << QString() << U;

    QTest::newRow("name longer than the system allows")
        << Fault::NameTooLong << Icon << OldFile::None << NameTooLong << U;
    QTest::newRow("path longer than the system allows")
        << Fault::PathTooLong << Bitmap << OldFile::None << NameTooLong << U;
}

void TestSaveFaults::faults()
{
    QFETCH(Fault, fault);
    QFETCH(FileCommand, command);
    QFETCH(OldFile, old);
    QFETCH(QString, reason);
    QFETCH(Inode, inode);

    if (needsBindingPermissions(fault) && !m_permissionsBind)
        QSKIP("Permissions do not bind for this user (root); the unprivileged run covers this row.");
    if (fault == Fault::DeviceNode && ::geteuid() != 0)
        QSKIP("Only root makes device nodes.");

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    std::unique_ptr<SmallDisk> disk;
    if (needsSmallDisk(fault)) {
        disk = std::make_unique<SmallDisk>();
        if (!disk->isValid())
            QSKIP("No small disk to fill: needs root, or DOTWREN_SMALL_DISK.");
    }
    const QString base = disk ? disk->path() : scratch.path();
    const QString folder = base + QStringLiteral("/place");
    QVERIFY(QDir().mkpath(folder));

    const bool bitmapName = savecase::bitmapName(old, command);
    QString name = bitmapName ? QStringLiteral("target.bmp") : QStringLiteral("target.ico");
    if (QTest::currentDataTag() == QByteArrayLiteral("long name that the system allows"))
        name = QString(250, QLatin1Char('n')) + QStringLiteral(".bmp");
    QString target = folder + QLatin1Char('/') + name;
    // Where the bytes end up: the link's target for the link rows.
    QString written = target;

    // The old file, and the picture the image is taken from.
    const Before start = before(old);
    const QByteArray &oldBytes = start.oldBytes;
    if (fault == Fault::LinkToFile) {
        written = scratch.filePath(QStringLiteral("real.bmp"));
        QVERIFY(writeBytes(written, oldBytes));
        QVERIFY(QFile::link(written, target));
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
    const QByteArray folderPath = QFile::encodeName(folder);
    const QByteArray targetPath = QFile::encodeName(target);
    const QString fifoTarget = folder + QStringLiteral("/fifo-or-device");
    switch (fault) {
    case Fault::None:
    case Fault::LinkToFile:
    case Fault::ReadOnlyFolder:
    case Fault::ReadOnlyFolderDiskFull:
    case Fault::DiskFull: break;
    case Fault::ReadOnlyFile:
    case Fault::ReadOnlyFileAndFolder: QVERIFY(::chmod(targetPath.constData(), 0444) == 0); break;
    case Fault::FolderInTheWay: QVERIFY(QDir().mkpath(target)); break;
    case Fault::MissingFolder: QVERIFY(QDir(folder).removeRecursively()); break;
    case Fault::ParentIsAFile:
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(writeBytes(folder, "a file where the folder was"));
        break;
    case Fault::Fifo:
    case Fault::FifoInReadOnlyFolder:
        if (old != OldFile::None)
            QVERIFY(QFile::remove(target));
        QVERIFY(::mkfifo(targetPath.constData(), 0666) == 0);
        break;
    case Fault::DeviceNode:
        // The same device as /dev/null, made where a mistaken save could only
        // replace the node.
        QVERIFY2(::mknod(targetPath.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0, strerror(errno));
        break;
    case Fault::LinkToDevice:
        if (::geteuid() == 0)
            QVERIFY(::mknod(QFile::encodeName(fifoTarget).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0);
        // Not root: /dev is not writable, so even a mistaken save cannot replace /dev/null.
        QVERIFY(QFile::link(::geteuid() == 0 ? fifoTarget : QStringLiteral("/dev/null"), target));
        break;
    case Fault::NameTooLong:
        target = folder + QLatin1Char('/') + QString(300, QLatin1Char('n')) + QStringLiteral(".ico");
        written = target;
        break;
    case Fault::PathTooLong:
        target = folder;
        for (int i = 0; i < 25; ++i)
            target += QLatin1Char('/') + QString(200, QLatin1Char('d'));
        target += QStringLiteral("/x.bmp");
        written = target;
        break;
    }
    if (locksFolder(fault))
        QVERIFY(::chmod(folderPath.constData(), 0555) == 0);
    auto unlock = qScopeGuard([&] { ::chmod(folderPath.constData(), 0755); });
    if (disk && fault != Fault::None)
        QVERIFY(disk->fill());

    const FileState before = stateOf(written);
    const QStringList folderBefore = listing(folder);
    const QStringList baseBefore = listing(base);

    if (command != Command::Overwrite)
        prompts.answer(target);
    const Result result = command.runOn(commands);
    const FileState after = stateOf(written);

    if (reason.isEmpty()) {
        QVERIFY2(prompts.messages.isEmpty(), prompts.messages.isEmpty() ? "" : qPrintable(prompts.messages[0].text));
        QCOMPARE(result, Result::Done);
        QVERIFY(after.exists);
        QCOMPARE(after.type, mode_t(S_IFREG));
        QCOMPARE(after.bytes, newBytes);
        if (inode == Inode::Same)
            QCOMPARE(after.inode, before.inode);
        else if (inode == Inode::New)
            QVERIFY(after.inode != before.inode);
        if (fault == Fault::LinkToFile)
            QVERIFY(QFileInfo(target).isSymLink());
        return;
    }

    QCOMPARE(result, Result::Failed);
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].icon, MessageIcon::Critical);
    QCOMPARE(prompts.messages[0].text,
             QStringLiteral("%1として保存できませんでした。\n\n保存先: %2\n理由: %3")
                 .arg(kindOf(writesBitmap), QDir::toNativeSeparators(target), reason));
    // Nothing written, nothing left behind: the old file, or its absence, stays.
    QCOMPARE(after.exists, before.exists);
    QCOMPARE(after.type, before.type);
    QCOMPARE(after.inode, before.inode);
    QCOMPARE(after.bytes, before.bytes);
    if (old != OldFile::None && before.type == S_IFREG)
        QCOMPARE(after.bytes, oldBytes);
    QCOMPARE(listing(folder), folderBefore);
    QCOMPARE(listing(base), baseBefore);
}

void TestSaveFaults::replaceKeepsPermissions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kept.bmp"));
    QVERIFY(writeBytes(path, bitmap24(patternImage(8, 8))));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);

    Document document;
    ScriptedPrompts prompts;
    FileCommands commands(document, prompts, dir.path());
    prompts.answer(path);
    QCOMPARE(Command::SaveBitmap.runOn(commands), Result::Done);
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(readBytes(path), encodeBitmap(document.picMonitor().raster()));
}

void TestSaveFaults::contentOfAnotherSizeFails_data()
{
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("handed");
    QTest::newRow("fewer bytes than announced") << 3000 << 2000;
    QTest::newRow("more bytes than announced") << 2000 << 3000;
}

// Written in place, a short content would leave the old file's tail behind.
void TestSaveFaults::contentOfAnotherSizeFails()
{
    QFETCH(int, announced);
    QFETCH(int, handed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kept.bmp"));
    const QByteArray old = bitmap24(patternImage(30, 30));
    QVERIFY(writeBytes(path, old));

    const QByteArray content(handed, 'n');
    const WriteOutcome outcome = writeFileAtomically(path, announced, [&](const PieceSink &put) {
        return put(content.constData(), content.size() / 2)
            && put(content.constData() + content.size() / 2, content.size() - content.size() / 2);
    });
    QVERIFY(!outcome.written);
    QVERIFY(!outcome.reason.isEmpty());
    QCOMPARE(readBytes(path), old);
    QCOMPARE(listing(dir.path()), QStringList{QStringLiteral("kept.bmp")});
}

// Root may save another user's file; it must stay that user's.
void TestSaveFaults::replaceKeepsOwnerAndGroup()
{
    if (::geteuid() != 0)
        QSKIP("Only root can give a file to another user.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("theirs.ico"));
    const QByteArray encodedPath = QFile::encodeName(path);
    QVERIFY(writeBytes(path, encodeIcon(makeIcon(filledImage(32, 32, rgbColor(0, 0, 255))))));
    QVERIFY(::chown(encodedPath.constData(), Planter, SharedFolderOwner) == 0);
    QVERIFY(::chmod(encodedPath.constData(), 0604) == 0);
    struct stat before;
    QVERIFY(::stat(encodedPath.constData(), &before) == 0);

    const QImage picture = patternImage(32, 32);
    const WriteOutcome outcome = WriteIconFile(picture, path);
    QVERIFY2(outcome.written, qPrintable(outcome.reason));
    struct stat after;
    QVERIFY(::stat(encodedPath.constData(), &after) == 0);
    QVERIFY(after.st_ino != before.st_ino); // replaced, not written in place
    QCOMPARE(after.st_uid, Planter);
    QCOMPARE(after.st_gid, gid_t(SharedFolderOwner));
    QCOMPARE(after.st_mode & 07777, mode_t(0604));
    QCOMPARE(readBytes(path), encodeIcon(makeIcon(picture)));
}

void TestSaveFaults::savesNeverGiveSetIdBits_data()
{
    QTest::addColumn<int>("mode");         // of the file saved over
    QTest::addColumn<int>("folderMode");   // of the team's folder
    QTest::addColumn<bool>("swapped");     // B swaps A's own file for one of that mode just before the save
    QTest::addColumn<bool>("savedByRoot"); // else by A
    QTest::addColumn<uid_t>("owner");      // of the saved file

    QTest::newRow("B's 4777 file saved by A") << 04777 << 0770 << false << false << TeamMateA;
    QTest::newRow("B's 2777 file saved by A, in a set-group-ID folder")
        << 02777 << 02770 << false << false << TeamMateA;
    QTest::newRow("B's 6777 file saved by A") << 06777 << 0770 << false << false << TeamMateA;
    QTest::newRow("A's own file swapped by B for a 6777 one") << 06777 << 0770 << true << false << TeamMateA;
    QTest::newRow("B's sticky 1777 file saved by A") << 01777 << 0770 << false << false << TeamMateA;
    QTest::newRow("B's 6755 file saved by root: B's still, without the bits")
        << 06755 << 0770 << false << true << TeamMateB;
}

// A save over a file that another member of the team owns makes the file the
// saver's; a set-ID bit taken over with the permissions would make it a
// program that runs as the saver and that the other may rewrite.
void TestSaveFaults::savesNeverGiveSetIdBits()
{
    QFETCH(int, mode);
    QFETCH(int, folderMode);
    QFETCH(bool, swapped);
    QFETCH(bool, savedByRoot);
    QFETCH(uid_t, owner);
    if (::geteuid() != 0)
        QSKIP("Only root can become two members of a team; the run as root covers this row.");

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
    const QString folder = scratch.filePath(QStringLiteral("team"));
    QVERIFY(QDir().mkdir(folder));
    const QByteArray folderPath = QFile::encodeName(folder);
    QVERIFY(::chown(folderPath.constData(), 0, Team) == 0);
    QVERIFY(::chmod(folderPath.constData(), mode_t(folderMode)) == 0);
    const QString path = folder + QStringLiteral("/team.ico");
    const QByteArray filePath = QFile::encodeName(path);
    const QByteArray oldBytes = encodeIcon(makeIcon(filledImage(32, 32, rgbColor(0, 0, 255))));

    if (swapped) {
        QCOMPARE(asTeamMate(TeamMateA, [&] { return writeBytes(path, oldBytes) ? 0 : 1; }), 0);
    }
    // B's file, with its bits set once its bytes are written, as B can.
    const QByteArray planted = swapped ? filePath + ".b" : filePath;
    QCOMPARE(asTeamMate(TeamMateB,
                        [&] {
                            const int fd = ::open(planted.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                            const bool made = fd >= 0
                                && ::write(fd, oldBytes.constData(), size_t(oldBytes.size()))
                                    == ssize_t(oldBytes.size())
                                && ::fchmod(fd, mode_t(mode)) == 0;
                            if (fd >= 0)
                                ::close(fd);
                            if (made && swapped)
                                return ::rename(planted.constData(), filePath.constData()) == 0 ? 0 : 2;
                            return made ? 0 : 1;
                        }),
             0);
    struct stat before;
    QVERIFY(::stat(filePath.constData(), &before) == 0);
    QCOMPARE(before.st_uid, TeamMateB);
    QCOMPARE(int(before.st_mode & 07777), mode);

    const QImage picture = patternImage(32, 32);
    auto save = [&] {
        const WriteOutcome outcome = WriteIconFile(picture, path);
        if (!outcome.written)
            qWarning("%s", qPrintable(outcome.reason));
        return outcome.written ? 0 : 1;
    };
    QCOMPARE(savedByRoot ? save() : asTeamMate(TeamMateA, save), 0);

    struct stat after;
    QVERIFY(::stat(filePath.constData(), &after) == 0);
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(QString::number(after.st_mode & 07777, 8), QString::number(mode & 0777, 8));
    QCOMPARE(after.st_uid, owner);
    QCOMPARE(after.st_gid, Team);
    QCOMPARE(readBytes(path), encodeIcon(makeIcon(picture)));
    QCOMPARE(listing(folder), QStringList{QStringLiteral("team.ico")});
}

void TestSaveFaults::replaceKeepsAccessListAndAttributes_data()
{
    QTest::addColumn<bool>("tmpfs"); // else the work disk (ext4 here)
    QTest::addColumn<Extra>("extra");
    QTest::addColumn<QString>("aclHolds"); // a line the old file's list must show
    QTest::addColumn<bool>("writeOnly");   // its owner may write it but not read it

    const QString named = QStringLiteral("user:%1:r--").arg(Planter);
    const QString group = QStringLiteral("group::r--");
    for (const bool tmpfs : {false, true}) {
        const char *disk = tmpfs ? "tmpfs" : "work disk";
        QTest::addRow("%s: 0640 with a named user and a mask narrower than the group", disk)
            << tmpfs << Extra::NamedUserAndNarrowMask << named << false;
        QTest::addRow("%s: user attributes, one of them binary", disk)
            << tmpfs << Extra::UserAttributes << group << false;
        QTest::addRow("%s: an access list and user attributes", disk) << tmpfs << Extra::Both << named << false;
        QTest::addRow("%s: no access list, in a folder whose default gives one", disk)
            << tmpfs << Extra::NoneUnderDefaultAcl << group << false;
    }
    // Where permissions bind, the list of a file the user cannot read is
    // still read; its user attributes are not, so it is written in place.
    QTest::newRow("work disk: a write-only file with an access list")
        << false << Extra::NamedUserAndNarrowMask << named << true;
    QTest::newRow("work disk: a write-only file with user attributes")
        << false << Extra::UserAttributes << QStringLiteral("group::---") << true;
}

// Who may read the file stays as it was, and so do the user's attributes,
// though the save puts a new file in its place.
void TestSaveFaults::replaceKeepsAccessListAndAttributes()
{
    QFETCH(bool, tmpfs);
    QFETCH(Extra, extra);
    QFETCH(QString, aclHolds);
    QFETCH(bool, writeOnly);
    AttributedFile old;
    QString skip;
    old.make(tmpfs, extra, writeOnly ? 0200 : 0640, skip);
    if (QTest::currentTestFailed())
        return;
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const QString &path = old.path;
    const QByteArray filePath = QFile::encodeName(path);
    // The tools and the test read what the user may not: readable meanwhile.
    auto look = [&](QByteArray *bytes) {
        struct stat st;
        if (writeOnly && (::stat(filePath.constData(), &st) != 0 || ::chmod(filePath.constData(), st.st_mode | 0400)))
            return Access{};
        const Access access = accessOf(path);
        if (bytes)
            *bytes = readBytes(path);
        if (writeOnly)
            ::chmod(filePath.constData(), st.st_mode & 07777);
        return access;
    };
    const Access before = look(nullptr);
    QVERIFY2(before.acl.contains(aclHolds), qPrintable(before.acl));
    QCOMPARE(before.attributes.isEmpty(), extra != Extra::UserAttributes && extra != Extra::Both);

    const QImage picture = patternImage(32, 32);
    const WriteOutcome outcome = WriteIconFile(picture, path);
    QVERIFY2(outcome.written, qPrintable(outcome.reason));
    QByteArray bytes;
    const Access after = look(&bytes);
    // A new file, not the old one written in place.
    const bool inPlace = writeOnly && extra == Extra::UserAttributes && m_permissionsBind;
    old.compareKept(before, after, bytes, picture, inPlace);
}

void TestSaveFaults::attributesThatCannotBeSetKeepTheFile_data()
{
    QTest::addColumn<bool>("tmpfs");
    QTest::addColumn<Extra>("extra");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("work disk: an access list") << false << Extra::NamedUserAndNarrowMask << true;
    QTest::newRow("tmpfs: an access list") << true << Extra::NamedUserAndNarrowMask << true;
    QTest::newRow("work disk: user attributes") << false << Extra::UserAttributes << true;
    QTest::newRow("work disk: neither, still replaced") << false << Extra::Nothing << false;
}

// Where the new file cannot be given the old one's access list (a file system
// that takes none on new files, simulated by a system call filter), the old
// file is written in place and keeps it, rather than a new file that lets in
// whom the list kept out.
void TestSaveFaults::attributesThatCannotBeSetKeepTheFile()
{
    QFETCH(bool, tmpfs);
    QFETCH(Extra, extra);
    QFETCH(bool, inPlace);
    AttributedFile old;
    QString skip;
    old.make(tmpfs, extra, 0640, skip);
    if (QTest::currentTestFailed())
        return;
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const QString &path = old.path;
    const Access before = accessOf(path);

    const QImage picture = patternImage(32, 32);
    const childprocess::End end = childprocess::run(
        [&] {
            if (!refuseSettingAttributes())
                return 90;
            const WriteOutcome outcome = WriteIconFile(picture, path);
            if (!outcome.written)
                qWarning("%s", qPrintable(outcome.reason));
            return outcome.written ? 0 : 1;
        },
        20s);
    if (end.exitedWith(90))
        QSKIP("No system call filter here.");
    QVERIFY2(end.exitedWith(0), qPrintable(QStringLiteral("the save ") + end.describe()));
    old.compareKept(before, accessOf(path), readBytes(path), picture, inPlace);
}

void TestSaveFaults::savesBackAtLongPaths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<FileCommand>("command");
    // Short names in deep folders: the name of a temporary file beside them is
    // longer than the file's own.
    QTest::newRow("4085 characters, icon") << 4085 << Command::Overwrite;
    QTest::newRow("4090 characters, bitmap") << 4090 << Command::Overwrite;
    QTest::newRow("4095 characters, the longest the system opens, icon") << 4095 << Command::Overwrite;
    QTest::newRow("4095 characters, bitmap") << 4095 << Command::Overwrite;
    QTest::newRow("4095 characters, a new file saved with a name") << 4095 << Command::SaveBitmap;
}

// Any file that opens saves back to itself.
void TestSaveFaults::savesBackAtLongPaths()
{
    QFETCH(int, length);
    QFETCH(FileCommand, command);
    const bool icon = QByteArray(QTest::currentDataTag()).contains("icon");
    const QString name = icon ? QStringLiteral("a.ico") : QStringLiteral("a.bmp");

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // Made one folder at a time from the one before, since mkdir -p cannot
    // take a path this long.
    QString folder = scratch.path();
    const int folderLength = length - 1 - int(name.size());
    int at = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(at >= 0);
    auto closeLast = qScopeGuard([&] { ::close(at); });
    while (folderLength - folder.size() > 1) {
        const int left = folderLength - int(folder.size()) - 1;
        const QByteArray part(left > 255 ? 200 : left, 'd');
        QVERIFY2(::mkdirat(at, part.constData(), 0700) == 0, strerror(errno));
        const int next = ::openat(at, part.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(next >= 0);
        ::close(at);
        at = next;
        folder += QLatin1Char('/') + QString::fromLatin1(part);
    }
    const QString path = folder + QLatin1Char('/') + name;
    QCOMPARE(path.size(), length);
    QCOMPARE(QFile::encodeName(path).size(), length);

    Document document;
    ScriptedPrompts prompts;
    FileCommands commands(document, prompts, scratch.path());
    if (command == Command::Overwrite) {
        QVERIFY(writeBytes(path,
                           icon ? encodeIcon(makeIcon(filledImage(32, 32, rgbColor(0, 0, 255))))
                                : bitmap24(patternImage(40, 30))));
        prompts.answer(path);
        QCOMPARE(commands.open(), Result::Done);
        QVERIFY(
            document.paint(MouseButton::Left, QPointF(6, 6), rgbColor(255, 255, 0), TransparentColor, BrushSize::Thin));
    }
    if (command != Command::Overwrite)
        prompts.answer(path);
    const Result result = command.runOn(commands);
    QVERIFY2(prompts.messages.isEmpty(), prompts.messages.isEmpty() ? "" : qPrintable(prompts.messages[0].text));
    QCOMPARE(result, Result::Done);
    const QImage image = document.picMonitor().raster();
    QCOMPARE(readBytes(path), icon ? encodeIcon(makeIcon(image)) : encodeBitmap(image));
    QCOMPARE(listing(folder), QStringList{name});
}

void TestSaveFaults::plantedLinks_data()
{
    QTest::addColumn<bool>("sticky"); // a shared folder like /tmp
    QTest::addColumn<LinkOwner>("owner");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("throughOwnLink"); // the user saves to an own link that leads to this one
    QTest::addColumn<bool>("followed");

    const auto Saver = LinkOwner::Saver, Planter = LinkOwner::Planter, FolderOwner = LinkOwner::FolderOwner;
    QTest::newRow("another user's link in a shared folder") << true << Planter << true << false << false;
    QTest::newRow("another user's link to no file yet") << true << Planter << false << false << false;
    QTest::newRow("one's own link leading to another user's") << true << Planter << true << true << false;
    QTest::newRow("one's own link in a shared folder") << true << Saver << true << false << true;
    QTest::newRow("one's own link to no file yet") << true << Saver << false << false << true;
    QTest::newRow("the shared folder's owner's link") << true << FolderOwner << true << false << true;
    QTest::newRow("another user's link in a folder that is not sticky") << false << Planter << true << false << true;
}

// The kernel decides which links a save follows, as for any open: in a
// sticky, world-writable folder it follows a link only for its owner or the
// folder's owner.
void TestSaveFaults::plantedLinks()
{
    QFETCH(bool, sticky);
    QFETCH(LinkOwner, owner);
    QFETCH(bool, targetExists);
    QFETCH(bool, throughOwnLink);
    QFETCH(bool, followed);

    if (::geteuid() != 0)
        QSKIP("Planting another user's link and setting fs.protected_symlinks need root.");
    ProtectedSymlinks rule;
    if (!rule.isOn())
        QSKIP("Cannot turn on fs.protected_symlinks here.");

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString shared = scratch.filePath(QStringLiteral("shared"));
    const QString home = scratch.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(QDir().mkpath(home));
    const QByteArray sharedPath = QFile::encodeName(shared);
    QVERIFY(::chown(sharedPath.constData(), SharedFolderOwner, SharedFolderOwner) == 0);
    QVERIFY(::chmod(sharedPath.constData(), sticky ? 01777 : 0777) == 0);

    // What the link leads to: a file of the user's that must not be touched.
    const QString victim = home + QStringLiteral("/.profile");
    const QByteArray precious("export PATH=/usr/bin\n");
    if (targetExists)
        QVERIFY(writeBytes(victim, precious));
    const QString link = shared + QStringLiteral("/picture.ico");
    QVERIFY(QFile::link(victim, link));
    const uid_t linkOwner = owner == LinkOwner::Saver ? ::geteuid()
        : owner == LinkOwner::Planter                 ? Planter
                                                      : SharedFolderOwner;
    QVERIFY(::fchownat(AT_FDCWD, QFile::encodeName(link).constData(), linkOwner, linkOwner, AT_SYMLINK_NOFOLLOW) == 0);
    const QString target = throughOwnLink ? home + QStringLiteral("/mine.ico") : link;
    if (throughOwnLink)
        QVERIFY(QFile::link(link, target));
    const QStringList sharedBefore = listing(shared);

    const QImage picture = patternImage(32, 32);
    const WriteOutcome outcome = WriteIconFile(picture, target);
    QVERIFY(isSymLink(link));
    QCOMPARE(listing(shared), sharedBefore);
    if (followed) {
        QVERIFY2(outcome.written, qPrintable(outcome.reason));
        QCOMPARE(readBytes(victim), encodeIcon(makeIcon(picture)));
        return;
    }
    QVERIFY(!outcome.written);
    QCOMPARE(outcome.reason,
             QStringLiteral("保存先は、ほかのユーザーが共有のフォルダに置いたリンクです。"
                            "安全のため、システムはこのリンクをたどりません。"));
    QCOMPARE(QFileInfo::exists(victim), targetExists);
    if (targetExists)
        QCOMPARE(readBytes(victim), precious);
    QStringList inHome;
    if (targetExists)
        inHome << QStringLiteral(".profile");
    if (throughOwnLink)
        inHome << QStringLiteral("mine.ico");
    QCOMPARE(listing(home), inHome);
}

/// Leftovers as Linux has them: a live save holds an flock on its file, from
/// a process of its own here.
class PosixLeftovers final : public leftovers::System
{
public:
    bool has(leftovers::Plant plant) const override { return plant != leftovers::Plant::ReadOnly; }

    void make(leftovers::Plant plant, const QString &path, const QString &second, QString &skip) override
    {
        const QByteArray file = QFile::encodeName(path);
        if (plant == leftovers::Plant::SecondLink) {
            QVERIFY(::link(file.constData(), QFile::encodeName(second).constData()) == 0);
        } else if (plant == leftovers::Plant::AnotherUsers) {
            if (::geteuid() != 0)
                skip = QStringLiteral("Giving a file to another user needs root.");
            else
                QVERIFY(::chown(file.constData(), Planter, Planter) == 0);
        } else if (plant == leftovers::Plant::HeldByLiveSave) {
            hold(file);
        } else {
            skip = QStringLiteral("Linux has no such file.");
        }
    }

    void release() override
    {
        if (m_live <= 0)
            return;
        ::close(m_release);
        const bool ended = childprocess::wait(std::exchange(m_live, 0), std::chrono::seconds(10)).exitedWith(0);
        QVERIFY2(ended, "the live save did not end as it should");
    }

private:
    void hold(const QByteArray &file)
    {
        int ready[2], release[2];
        QVERIFY(::pipe(ready) == 0 && ::pipe(release) == 0);
        m_live = childprocess::start([&] {
            const int fd = ::open(file.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                return 1;
            char c = 'r';
            if (::write(ready[1], &c, 1) != 1)
                return 1;
            ::close(release[1]);
            return ::read(release[0], &c, 1) == 0 ? 0 : 1; // until the test closes its end
        });
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        QVERIFY(m_live > 0);
        char c = 0;
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
        ::close(ready[0]);
    }

    pid_t m_live = 0;
    int m_release = -1;
};

void TestSaveFaults::leftoversOfEarlierSaves_data()
{
    leftovers::addRows(PosixLeftovers());
}

void TestSaveFaults::leftoversOfEarlierSaves()
{
    PosixLeftovers system;
    leftovers::run(system);
}

void TestSaveFaults::emptyPicturesAreRefused_data()
{
    QTest::addColumn<int>("writer"); // 0 bitmap, 1 icon, 2 the bytes alone
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("reason");
    const QString empty = QStringLiteral("保存する画像が空です（幅か高さが 0 です）。");
    QTest::newRow("bitmap of a surface of 0 x 0") << 0 << QSize(0, 0) << empty;
    QTest::newRow("bitmap of a surface of 0 x 20") << 0 << QSize(0, 20) << empty;
    QTest::newRow("icon of a null image") << 1 << QSize(0, 0) << empty;
    QTest::newRow("icon of a 20 x 0 image") << 1 << QSize(20, 0) << empty;
    QTest::newRow("no bytes at all") << 2 << QSize(0, 0) << QStringLiteral("保存する中身が空です。");
}

// A picture that failed to take its place elsewhere must not come out as an
// empty file over the user's.
void TestSaveFaults::emptyPicturesAreRefused()
{
    QFETCH(int, writer);
    QFETCH(QSize, size);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kept.bmp"));
    const QByteArray old = bitmap24(patternImage(30, 30));
    QVERIFY(writeBytes(path, old));

    WriteOutcome outcome;
    if (writer == 0) {
        const Surface surface(size, TransparentColor, Surface::Sizing::AutoSize);
        QVERIFY(surface.raster().isNull());
        outcome = WriteBitmapFile(surface.raster(), path);
    } else if (writer == 1) {
        outcome = WriteIconFile(QImage(size, QImage::Format_RGB32), path);
    } else {
        outcome = writeFileAtomically(path, QByteArray());
    }
    QVERIFY(!outcome.written);
    QCOMPARE(outcome.reason, reason);
    QCOMPARE(readBytes(path), old);
    QCOMPARE(listing(dir.path()), QStringList{QStringLiteral("kept.bmp")});
}

QTEST_GUILESS_MAIN(TestSaveFaults)
#include "tst_savefaults.moc"
