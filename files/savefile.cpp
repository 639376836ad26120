#include "files/savefile.h"

#include "files/outofmemory.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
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
QString nothingToWrite()
{
    return QStringLiteral("保存する中身が空です。");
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
    case ENOMEM: return outOfMemoryReason();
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
    case ENOMEM: return outOfMemoryReason();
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
// Temporary files. Where the file system has unnamed files (O_TMPFILE) the new
// content has no name until it is complete, so a save killed while writing
// leaves nothing. Elsewhere it goes to a named file, and a save killed before
// its rename leaves that file behind; so every save first removes the ones
// earlier saves left in its folder. A save holds an flock on its temporary
// file for as long as the file has a name, and only a file whose lock can be
// taken is removed.

constexpr char TemporaryPrefix[] = ".dotwren-";
constexpr char TemporarySuffix[] = ".tmp";

QByteArray newTemporaryName()
{
    return TemporaryPrefix + QByteArray::number(QRandomGenerator::global()->generate(), 16) + TemporarySuffix;
}

// ".dotwren-", one to eight lower-case hex digits, ".tmp": what
// newTemporaryName() gives, and nothing else.
bool isTemporaryName(const char *name)
{
    const size_t prefix = sizeof TemporaryPrefix - 1, suffix = sizeof TemporarySuffix - 1;
    const size_t length = std::strlen(name);
    if (length <= prefix + suffix || length > prefix + 8 + suffix)
        return false;
    if (std::strncmp(name, TemporaryPrefix, prefix) != 0 || std::strcmp(name + length - suffix, TemporarySuffix) != 0)
        return false;
    for (size_t i = prefix; i < length - suffix; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Removes the temporary files that saves killed before their rename left in
// `folder`: only regular files of this user, with our kind of name and one
// link, whose lock no live save holds. Best effort; a folder that cannot be
// read or written is left alone.
void removeLeftovers(int folder)
{
    if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return;
    const int listingFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0)
        return;
    DIR *listing = ::fdopendir(listingFd);
    if (!listing) {
        ::close(listingFd);
        return;
    }
    const uid_t me = ::geteuid();
    while (const struct dirent *entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name) || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
            continue;
        struct stat before;
        if (::fstatat(folder, entry->d_name, &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode)
            || before.st_uid != me || before.st_nlink != 1) {
            continue;
        }
        Descriptor file(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!file.isOpen())
            file = Descriptor(
                ::openat(folder, entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened, now;
        if (!file.isOpen() || ::fstat(file.get(), &opened) != 0 || !sameFile(opened, before)
            || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        // Still the file that was looked at, now that no one else may have it.
        if (::fstatat(folder, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, opened))
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(listing);
}

// The new content's file while it is written. Until it takes the target's
// place it leaves nothing behind: an unnamed file goes with its descriptor,
// a named one is removed.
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
        Descriptor unnamed(::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (unnamed.isOpen() && linkable(unnamed.get())) {
            m_fd = std::move(unnamed);
            ::flock(m_fd.get(), LOCK_EX);
            return keepLock();
        }
        // No unnamed files here (EOPNOTSUPP, EISDIR on old kernels), or no
        // /proc to link one by: a named file, whose errors then decide.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = newTemporaryName();
            Descriptor fd(
                ::openat(m_folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
            if (!fd.isOpen()) {
                if (errno == EEXIST)
                    continue;
                return errno;
            }
            m_name = name;
            if (lockedAndStillNamed(fd.get())) {
                m_fd = std::move(fd);
                return keepLock();
            }
            // Taken for a leftover by another save before it was locked, or
            // locked by someone else: not ours to write.
            if (stillNamed(fd.get()))
                ::unlinkat(m_folder, m_name.constData(), 0);
            m_name.clear();
        }
        return EEXIST;
    }

    int fd() const { return m_fd.get(); }

    // Flushed and closed, with its errors: the lock stays with a copy of the
    // descriptor until the file takes the target's place.
    int finishWriting()
    {
        if (::fdatasync(m_fd.get()) != 0)
            return errno;
        return m_fd.close() ? 0 : errno;
    }

    // Takes the place of `target` in the folder (or makes it, if there is none).
    int replace(const QByteArray &target, bool targetExists)
    {
        if (m_name.isEmpty()) {
            // A new name can be the unnamed file's own; an existing one cannot
            // be linked over, so the file gets a short name to rename.
            if (!targetExists) {
                if (linkAs(target) == 0)
                    return 0;
                if (errno != EEXIST)
                    return errno;
            }
            int error = EEXIST;
            for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
                const QByteArray name = newTemporaryName();
                error = linkAs(name) == 0 ? 0 : errno;
                if (error == 0)
                    m_name = name;
            }
            if (error != 0)
                return error;
        }
        if (::renameat(m_folder, m_name.constData(), m_folder, target.constData()) != 0)
            return errno;
        m_name.clear();
        return 0;
    }

private:
    QByteArray procPath() const { return "/proc/self/fd/" + QByteArray::number(m_lock.isOpen() ? m_lock.get() : -1); }

    static bool linkable(int fd)
    {
        struct stat viaProc, direct;
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
        return ::stat(path.constData(), &viaProc) == 0 && ::fstat(fd, &direct) == 0 && sameFile(viaProc, direct);
    }

    int linkAs(const QByteArray &name) const
    {
        return ::linkat(AT_FDCWD, procPath().constData(), m_folder, name.constData(), AT_SYMLINK_FOLLOW);
    }

    bool stillNamed(int fd) const
    {
        struct stat named, opened;
        return ::fstatat(m_folder, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0
            && sameFile(named, opened);
    }

    // A file system without flock leaves the file unlocked; then no save can
    // lock it either, and none takes it for a leftover.
    bool lockedAndStillNamed(int fd) const
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            return false;
        return stillNamed(fd);
    }

    int keepLock()
    {
        m_lock = Descriptor(::dup(m_fd.get()));
        return m_lock.isOpen() ? 0 : errno;
    }

    const int m_folder;
    Descriptor m_fd;   // for writing
    Descriptor m_lock; // holds the lock (and the unnamed file) once m_fd is closed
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
// room for every new byte, and a writer that fails before its first byte
// (out of memory) leaves the file as it was.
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

    const bool grows = size > now.st_size;
    if (grows) {
        const int error = ::posix_fallocate(fd.get(), 0, off_t(size));
        if (error != 0)
            return WriteOutcome::failure(reasonFor(error));
    }
    off_t offset = 0;
    bool done = false;
    // Space reserved past the old end is given back while no byte is written.
    auto restoreLength = [&] {
        if (!done && grows && offset == 0)
            (void)::ftruncate(fd.get(), now.st_size);
    };
    bool written = false;
    try {
        written = writeContent(fd.get(), size, produce, &offset);
    } catch (...) {
        restoreLength();
        throw;
    }
    written = written && (size >= now.st_size || ::ftruncate(fd.get(), off_t(size)) == 0) && ::fdatasync(fd.get()) == 0;
    if (!written) {
        const int error = errno;
        restoreLength();
        if (offset == 0)
            return WriteOutcome::failure(reasonFor(error));
        return WriteOutcome::failure(withSystemWords(
            QStringLiteral("書き込みの途中で失敗しました。ファイルが壊れているかもしれません。"), error));
    }
    done = true;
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
    if (const int error = temp.replace(place.name, place.exists))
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
    if (size <= 0)
        return WriteOutcome::failure(nothingToWrite());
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

    // Before the new file takes its room: what killed saves left may be what
    // fills the disk.
    removeLeftovers(place.folder.get());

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
    try {
        return writeFileAtomically(path, bytes.size(),
                                   [&bytes](const PieceSink &put) { return put(bytes.constData(), bytes.size()); });
    } catch (const std::bad_alloc &) {
        return WriteOutcome::failure(outOfMemoryReason());
    }
}

WriteOutcome writeFileAtomically(const QString &path, qint64 size, const ContentWriter &produce)
{
    // Whatever the save had begun is undone on the way out: the temporary
    // file goes with the objects that hold it.
    try {
        return save(path, size, produce);
    } catch (const std::bad_alloc &) {
        return WriteOutcome::failure(outOfMemoryReason());
    }
}

} // namespace dotwren
