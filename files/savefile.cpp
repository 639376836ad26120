#include "files/savefile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dotwren {

namespace {

// The reasons a save is refused, as the message box shows them.
QString diskFull()
{
    return QStringLiteral("ディスクの空きが足りません。");
}
QString nameTooLong()
{
    return QStringLiteral("名前が長すぎます。短い名前を付けてください。");
}
QString folderMissing()
{
    return QStringLiteral("保存先のフォルダがありません。");
}
QString parentIsAFile()
{
    return QStringLiteral("保存先がフォルダではなくファイルです。");
}
QString folderInTheWay()
{
    return QStringLiteral("同じ名前のフォルダがあるので保存できません。");
}
QString notAFile()
{
    return QStringLiteral("同じ名前のデバイスや FIFO などがあるので保存できません。");
}
QString readOnlyFile()
{
    return QStringLiteral("ファイルが書き込み禁止になっています。");
}
QString readOnlyFolder()
{
    return QStringLiteral("保存先のフォルダに書き込む権限がありません。");
}
QString readOnlyPlace()
{
    return QStringLiteral("保存先は読み取り専用です。");
}
QString plantedLink()
{
    return QStringLiteral("保存先は、ほかのユーザーが共有のフォルダに置いたリンクです。"
                          "安全のため、システムはこのリンクをたどりません。");
}

QString withSystemWords(const QString &sentence, int error)
{
    return QStringLiteral("%1（%2）").arg(sentence, qt_error_string(error));
}

// For the steps after the checks, where any of these may still happen.
QString reasonFor(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return diskFull();
    case ENAMETOOLONG: return nameTooLong();
    case EROFS: return readOnlyPlace();
    case EACCES:
    case EPERM: return readOnlyFolder();
    default: return withSystemWords(QStringLiteral("ファイルに書き込めませんでした。"), error);
    }
}

// Why the folder, or a link on the way, cannot be looked into.
QString lookupReason(int error)
{
    switch (error) {
    case ENOENT: return folderMissing();
    case ENOTDIR: return parentIsAFile();
    case ENAMETOOLONG: return nameTooLong();
    case ELOOP: return withSystemWords(QStringLiteral("リンクをたどれません。"), error);
    case EACCES: return withSystemWords(QStringLiteral("保存先のフォルダに入れません。"), error);
    default: return withSystemWords(QStringLiteral("保存先を調べられませんでした。"), error);
    }
}

// The system refuses such names with ENAMETOOLONG; catching them first keeps
// them from passing for a missing folder.
bool tooLongForTheSystem(const QByteArray &path)
{
    if (path.size() >= PATH_MAX)
        return true;
    for (const QByteArray &part : path.split('/')) {
        if (part.size() > NAME_MAX)
            return true;
    }
    return false;
}

// Linux closes the descriptor even when close() is interrupted.
bool closeChecked(int fd)
{
    return ::close(fd) == 0 || errno == EINTR;
}

class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    bool close()
    {
        const int fd = std::exchange(m_fd, -1);
        return closeChecked(fd);
    }

private:
    int m_fd = -1;
};

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// ---------------------------------------------------------------------------
// The place: a name in a folder held open. Every step after the look-up works
// relative to that folder, so no full path is put together again: the name of
// a temporary file fits beside any file that opens, and what the name means
// cannot change between the checks and the rename.

constexpr int MostLinksFollowed = 40; // the kernel's own limit

struct Place
{
    Descriptor folder; // O_PATH: enough to look up, create and rename in
    QByteArray name;
    bool exists = false;
    struct stat st = {};
    QString refusal; // set when there is no place to save to
};

Place refused(QString why)
{
    Place p;
    p.refusal = std::move(why);
    return p;
}

// The folder part and the last name of a path; a path that ends in "/"
// names the folder itself.
std::pair<QByteArray, QByteArray> splitPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), path};
    QByteArray name = path.mid(slash + 1);
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash),
            name.isEmpty() ? QByteArrayLiteral(".") : std::move(name)};
}

// The kernel's rule for a sticky, world-writable folder such as /tmp: a link
// there is followed only for its owner or the folder's. Asked only once the
// kernel has refused, to say why.
bool plantedByAnother(int folder, const struct stat &link)
{
    struct stat f;
    if (::fstat(folder, &f) != 0)
        return false;
    const bool shared = (f.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return shared && link.st_uid != ::geteuid() && link.st_uid != f.st_uid;
}

// Finds the file `path` names, following links to a file that need not exist
// yet. Each link is followed only if the kernel follows it for an ordinary
// open, so its rules (fs.protected_symlinks) decide, not ours.
Place locate(const QByteArray &path)
{
    auto [folderPath, name] = splitPath(path);
    Descriptor folder(::open(folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return refused(lookupReason(errno));

    // Once the kernel has refused to follow a link, the rest of the way is
    // walked only to find the link it refused, and say so.
    int kernelRefused = 0;
    for (int hops = 0; hops <= MostLinksFollowed; ++hops) {
        struct stat st;
        if (::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || kernelRefused)
                return refused(lookupReason(kernelRefused ? kernelRefused : errno));
            Place p;
            p.folder = std::move(folder);
            p.name = std::move(name);
            return p;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (kernelRefused)
                return refused(lookupReason(kernelRefused));
            Place p;
            p.folder = std::move(folder);
            p.name = std::move(name);
            p.exists = true;
            p.st = st;
            return p;
        }

        if (!kernelRefused) {
            // ENOENT: the link, or one it leads to, names a file not made yet;
            // every link up to there may be followed.
            const int probe = ::openat(folder.get(), name.constData(), O_PATH | O_CLOEXEC);
            if (probe >= 0)
                ::close(probe);
            else if (errno != ENOENT)
                kernelRefused = errno;
            if (kernelRefused && kernelRefused != EACCES)
                return refused(lookupReason(kernelRefused));
        }
        if (kernelRefused && plantedByAnother(folder.get(), st))
            return refused(plantedLink());

        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(folder.get(), name.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return refused(lookupReason(kernelRefused ? kernelRefused : errno));
        if (n >= target.size())
            return refused(kernelRefused ? lookupReason(kernelRefused) : nameTooLong());
        target.truncate(n);
        auto [nextFolder, nextName] = splitPath(target);
        // An absolute folder ignores the descriptor it is looked up from.
        Descriptor next(::openat(folder.get(), nextFolder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next.isOpen())
            return refused(lookupReason(kernelRefused ? kernelRefused : errno));
        folder = std::move(next);
        name = std::move(nextName);
    }
    return refused(lookupReason(kernelRefused ? kernelRefused : ELOOP));
}

// ---------------------------------------------------------------------------
// The new content's file while it is written: beside the target, with a short
// unique name whatever the target's, removed unless it takes the target's
// place.

class Temporary
{
public:
    explicit Temporary(int folder)
        : m_folder(folder)
    {
    }
    ~Temporary()
    {
        if (!m_name.isEmpty())
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    // 0, or why no temporary file could be made.
    int create(mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = ".dotwren-" + QByteArray::number(QRandomGenerator::global()->generate(), 16)
                + ".tmp";
            Descriptor fd(
                ::openat(m_folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
            if (fd.isOpen()) {
                m_fd = std::move(fd);
                m_name = name;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int fd() const { return m_fd.get(); }

    int finishWriting()
    {
        if (::fdatasync(m_fd.get()) != 0)
            return errno;
        return m_fd.close() ? 0 : errno;
    }

    // Takes the place of `target` in the folder (or makes it, if there is none).
    int replace(const QByteArray &target)
    {
        if (::renameat(m_folder, m_name.constData(), m_folder, target.constData()) != 0)
            return errno;
        m_name.clear();
        return 0;
    }

private:
    const int m_folder;
    Descriptor m_fd;
    QByteArray m_name; // the name it has in the folder, while it has one
};

// ---------------------------------------------------------------------------
// Writing the content.

// At `*offset` (which it advances) when given one, else where the file stands.
bool writeAll(int fd, const char *data, qsizetype left, off_t *offset)
{
    while (left > 0) {
        const ssize_t n = offset ? ::pwrite(fd, data, size_t(left), *offset) : ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
        if (offset)
            *offset += n;
    }
    return true;
}

// Every piece written, and exactly as many bytes as announced.
bool writeContent(int fd, qint64 size, const ContentWriter &produce, off_t *offset)
{
    qint64 total = 0;
    int failure = 0;
    const PieceSink put = [&](const char *data, qsizetype n) {
        total += n;
        if (writeAll(fd, data, n, offset))
            return true;
        failure = errno;
        return false;
    };
    if (!produce(put)) {
        // Whatever the writer did after the failed piece may have set errno again.
        errno = failure ? failure : EIO;
        return false;
    }
    if (total != size) {
        errno = EIO;
        return false;
    }
    return true;
}

// The folder refuses new files, so there is no place for a copy: the file is
// overwritten where it is. Its old bytes are touched only once the disk has
// room for every new byte.
WriteOutcome writeInPlace(const Place &place, qint64 size, const ContentWriter &produce)
{
    // O_NONBLOCK: if a FIFO took the file's place since it was looked at, the
    // open must not wait for a reader.
    Descriptor fd(::openat(place.folder.get(), place.name.constData(),
                           O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!fd.isOpen())
        return WriteOutcome::failure(errno == EACCES || errno == EPERM ? readOnlyFile() : reasonFor(errno));
    struct stat now;
    if (::fstat(fd.get(), &now) != 0)
        return WriteOutcome::failure(reasonFor(errno));
    if (!S_ISREG(now.st_mode) || !sameFile(now, place.st))
        return WriteOutcome::failure(notAFile());

    if (size > now.st_size) {
        const int error = ::posix_fallocate(fd.get(), 0, off_t(size));
        if (error != 0)
            return WriteOutcome::failure(reasonFor(error));
    }
    off_t offset = 0;
    const bool written = writeContent(fd.get(), size, produce, &offset)
        && (size >= now.st_size || ::ftruncate(fd.get(), off_t(size)) == 0) && ::fdatasync(fd.get()) == 0;
    if (!written) {
        return WriteOutcome::failure(withSystemWords(
            QStringLiteral("書き込みの途中で失敗しました。ファイルが壊れているかもしれません。"), errno));
    }
    if (!fd.close())
        return WriteOutcome::failure(reasonFor(errno));
    return WriteOutcome::success();
}

WriteOutcome replaceThroughCopy(const Place &place, qint64 size, const ContentWriter &produce, Temporary &temp)
{
    const int fd = temp.fd();
    if (!writeContent(fd, size, produce, nullptr))
        return WriteOutcome::failure(reasonFor(errno));
    if (place.exists) {
        // Keeping the owner takes privileges the user may not have, so the new
        // file may stay the user's; the permissions are the user's own to set.
        // Set after the writes, which would clear the set-user-ID bits.
        const bool ownerKept = ::fchown(fd, place.st.st_uid, place.st.st_gid) == 0
            || ::fchown(fd, uid_t(-1), place.st.st_gid) == 0;
        Q_UNUSED(ownerKept)
        if (::fchmod(fd, place.st.st_mode & 07777) != 0)
            return WriteOutcome::failure(reasonFor(errno));
    }
    if (const int error = temp.finishWriting())
        return WriteOutcome::failure(reasonFor(error));
    if (const int error = temp.replace(place.name))
        return WriteOutcome::failure(reasonFor(error));

    // The file is in place now; a folder that cannot be synced only makes the
    // rename less certain to survive a crash, which is no reason to call the
    // save failed.
    const Descriptor folder(::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen())
        (void)::fsync(folder.get());
    return WriteOutcome::success();
}

WriteOutcome save(const QString &path, qint64 size, const ContentWriter &produce)
{
    if (path.isEmpty())
        return WriteOutcome::failure(QStringLiteral("ファイルの名前がありません。"));
    const QByteArray encoded = QFile::encodeName(path);
    if (tooLongForTheSystem(encoded))
        return WriteOutcome::failure(nameTooLong());

    const Place place = locate(encoded);
    if (!place.refusal.isEmpty())
        return WriteOutcome::failure(place.refusal);
    if (place.exists) {
        if (S_ISDIR(place.st.st_mode))
            return WriteOutcome::failure(folderInTheWay());
        // Never opened: a FIFO would wait for a reader, and a device would
        // take the bytes or be replaced by a plain file.
        if (!S_ISREG(place.st.st_mode))
            return WriteOutcome::failure(notAFile());
        if (::faccessat(place.folder.get(), place.name.constData(), W_OK, AT_EACCESS) != 0)
            return WriteOutcome::failure(errno == EROFS ? readOnlyPlace() : readOnlyFile());
    }

    Temporary temp(place.folder.get());
    const int error = temp.create(place.exists ? (place.st.st_mode & 0777) | 0600 : 0666);
    if (error != 0) {
        if (place.exists && (error == EACCES || error == EPERM))
            return writeInPlace(place, size, produce);
        return WriteOutcome::failure(reasonFor(error));
    }
    return replaceThroughCopy(place, size, produce, temp);
}

} // namespace

WriteOutcome writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    return writeFileAtomically(path, bytes.size(),
                               [&bytes](const PieceSink &put) { return put(bytes.constData(), bytes.size()); });
}

WriteOutcome writeFileAtomically(const QString &path, qint64 size, const ContentWriter &produce)
{
    return save(path, size, produce);
}

} // namespace dotwren
