#include "storage/filesystem.h"

#include "storage/temporaryname.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dotwren::filesystem {

namespace {

Cause causeOf(int error)
{
    switch (error) {
    case ENOENT: return Cause::NotFound;
    case ENOTDIR: return Cause::NotAFolder;
    case ENAMETOOLONG: return Cause::NameTooLong;
    case ENOSPC:
    case EDQUOT: return Cause::NoSpace;
    case EROFS: return Cause::ReadOnlyFileSystem;
    case EACCES: return Cause::AccessDenied;
    case EPERM: return Cause::NotPermitted;
    case ENOMEM: return Cause::OutOfMemory;
    case ELOOP: return Cause::TooManyLinks;
    default: return Cause::Other;
    }
}

Error errorOf(int error)
{
    return {causeOf(error), qt_error_string(error)};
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

constexpr int MostLinksFollowed = 40; // the kernel's own limit

// The old file, to read its extended attributes from: opened for reading
// where the user may, else (a file the user may only write) held by an
// O_PATH descriptor and read through its name in /proc.
class AttributeSource
{
public:
    // 0, or why the file that was located cannot be read from.
    int open(int folder, const QByteArray &name, const struct stat &located)
    {
        m_fd = Descriptor(
            ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!m_fd.isOpen()) {
            m_fd = Descriptor(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!m_fd.isOpen())
                return errno;
            m_path = "/proc/self/fd/" + QByteArray::number(m_fd.get());
        }
        struct stat st;
        if (::fstat(m_fd.get(), &st) != 0)
            return errno;
        // Another file took the name since it was looked up.
        return S_ISREG(st.st_mode) && sameFile(st, located) ? 0 : ESTALE;
    }

    ssize_t list(char *out, size_t size) const
    {
        return m_path.isEmpty() ? ::flistxattr(m_fd.get(), out, size) : ::listxattr(m_path.constData(), out, size);
    }
    ssize_t get(const char *name, char *out, size_t size) const
    {
        return m_path.isEmpty() ? ::fgetxattr(m_fd.get(), name, out, size)
                                : ::getxattr(m_path.constData(), name, out, size);
    }

private:
    Descriptor m_fd;
    QByteArray m_path;
};

// Reads a list or a value that may grow between asking its size and reading
// it. 0, or the error.
template<typename Read>
int readWhole(QByteArray &out, const Read &read)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return errno;
        out.resize(qsizetype(size));
        if (size == 0)
            return 0;
        const ssize_t n = read(out.data(), size_t(size));
        if (n >= 0) {
            out.truncate(qsizetype(n));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
    return ERANGE;
}

constexpr const char *AccessList = "system.posix_acl_access";

// Gives the file `to` the old file's access list (ACL) and its user's own
// extended attributes (user.*). Nothing else is copied: a file's
// capabilities (security.*) would make it a program of the saver's, as a
// set-ID bit would. 0, or the error that kept one back.
int takeOverExtendedAttributes(int folder, const QByteArray &name, const struct stat &located, int to)
{
    AttributeSource from;
    if (const int error = from.open(folder, name, located))
        return error;

    QByteArray acl;
    int error = readWhole(acl, [&](char *out, size_t size) { return from.get(AccessList, out, size); });
    if (error == 0) {
        if (::fsetxattr(to, AccessList, acl.constData(), size_t(acl.size()), 0) != 0)
            return errno;
    } else if (error == ENODATA || error == EOPNOTSUPP) {
        // Nor may the new file keep one it inherited from the folder's default.
        if (::fremovexattr(to, AccessList) != 0 && errno != ENODATA && errno != EOPNOTSUPP)
            return errno;
    } else {
        return error;
    }

    QByteArray names;
    error = readWhole(names, [&](char *out, size_t size) { return from.list(out, size); });
    if (error == EOPNOTSUPP)
        return 0;
    if (error)
        return error;
    for (qsizetype at = 0; at < names.size();) {
        const char *attribute = names.constData() + at;
        at += qsizetype(std::strlen(attribute)) + 1;
        if (std::strncmp(attribute, "user.", 5) != 0)
            continue;
        QByteArray value;
        error = readWhole(value, [&](char *out, size_t size) { return from.get(attribute, out, size); });
        if (error == ENODATA) // removed since it was listed
            continue;
        if (error)
            return error;
        if (::fsetxattr(to, attribute, value.constData(), size_t(value.size()), 0) != 0)
            return errno;
    }
    return 0;
}

} // namespace

std::optional<Cause> refusedName(const QString &path)
{
    // The system refuses such names with ENAMETOOLONG; catching them first
    // keeps them from passing for a missing folder.
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.size() >= PATH_MAX)
        return Cause::NameTooLong;
    for (const QByteArray &part : encoded.split('/')) {
        if (part.size() > NAME_MAX)
            return Cause::NameTooLong;
    }
    return std::nullopt;
}

Error contentMismatch()
{
    return errorOf(EIO);
}

// ---------------------------------------------------------------------------
// The place: a name in a folder held open. Every step after the look-up works
// relative to that folder, so no full path is put together again: the name of
// a temporary file fits beside any file that opens, and what the name means
// cannot change between the checks and the rename.

struct Place::Data
{
    Descriptor folder; // O_PATH: enough to look up, create and rename in
    QByteArray name;
    bool exists = false;
    struct stat st = {};
    mutable bool leftoversRemoved = false; // by this save
};

Place::Place(std::unique_ptr<Data> data)
    : d(std::move(data))
{
}
Place::Place(Place &&) noexcept = default;
Place &Place::operator=(Place &&) noexcept = default;
Place::~Place() = default;

// Finds the file `path` names, following links to a file that need not exist
// yet. Each link is followed only if the kernel follows it for an ordinary
// open, so its rules (fs.protected_symlinks) decide, not ours.
std::optional<Place> Place::locate(const QString &path, Error &error)
{
    const auto refused = [&error](Error why) -> std::optional<Place> {
        error = std::move(why);
        return std::nullopt;
    };
    const auto found = [](Descriptor folder, QByteArray name, const struct stat *st) {
        auto data = std::make_unique<Data>();
        data->folder = std::move(folder);
        data->name = std::move(name);
        if (st) {
            data->exists = true;
            data->st = *st;
        }
        return std::optional<Place>(Place(std::move(data)));
    };

    auto [folderPath, name] = splitPath(QFile::encodeName(path));
    Descriptor folder(::open(folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return refused(errorOf(errno));

    // Once the kernel has refused to follow a link, the rest of the way is
    // walked only to find the link it refused, and say so.
    int kernelRefused = 0;
    for (int hops = 0; hops <= MostLinksFollowed; ++hops) {
        struct stat st;
        if (::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || kernelRefused)
                return refused(errorOf(kernelRefused ? kernelRefused : errno));
            return found(std::move(folder), std::move(name), nullptr);
        }
        if (!S_ISLNK(st.st_mode)) {
            if (kernelRefused)
                return refused(errorOf(kernelRefused));
            return found(std::move(folder), std::move(name), &st);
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
                return refused(errorOf(kernelRefused));
        }
        if (kernelRefused && plantedByAnother(folder.get(), st))
            return refused({Cause::PlantedLink, qt_error_string(kernelRefused)});

        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(folder.get(), name.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return refused(errorOf(kernelRefused ? kernelRefused : errno));
        if (n >= target.size())
            return refused(errorOf(kernelRefused ? kernelRefused : ENAMETOOLONG));
        target.truncate(n);
        auto [nextFolder, nextName] = splitPath(target);
        // An absolute folder ignores the descriptor it is looked up from.
        Descriptor next(::openat(folder.get(), nextFolder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next.isOpen())
            return refused(errorOf(kernelRefused ? kernelRefused : errno));
        folder = std::move(next);
        name = std::move(nextName);
    }
    return refused(errorOf(kernelRefused ? kernelRefused : ELOOP));
}

Kind Place::kind() const
{
    if (!d->exists)
        return Kind::Missing;
    if (S_ISDIR(d->st.st_mode))
        return Kind::Folder;
    // A FIFO would wait for a reader, and a device would take the bytes or be
    // replaced by a plain file.
    return S_ISREG(d->st.st_mode) ? Kind::File : Kind::Other;
}

std::optional<Error> Place::checkWritable() const
{
    if (::faccessat(d->folder.get(), d->name.constData(), W_OK, AT_EACCESS) != 0)
        return errorOf(errno);
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Temporary files. Where the file system has unnamed files (O_TMPFILE) the new
// content has no name until it is complete, so a save killed while writing
// leaves nothing. Elsewhere it goes to a named file, and a save killed before
// its rename leaves that file behind; so a save that needs a named file first
// removes the ones earlier saves left in its folder. A save holds an flock on
// its temporary file for as long as the file has a name, and only a file
// whose lock can be taken is removed.
//
// Reading a folder takes time in proportion to what it holds (about 4 ms for
// 10 000 files), so a save with an unnamed file reads its folder only the
// first time this run saves there, for what other programs, or runs without
// unnamed files, may have left.

namespace {

// A folder as it was made: the device, the inode and, so that a folder made
// anew on a freed inode is not taken for the old one, its birth time and the
// file system's generation number of the inode, where these are known.
struct FolderIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornSeconds = 0;
    quint32 bornNanoseconds = 0;
    quint32 generation = 0;

    bool operator==(const FolderIdentity &) const = default;
};

// False where the folder cannot tell a new folder from an old one on the same
// inode: it is then read at every save.
bool identify(int folder, FolderIdentity &identity)
{
    struct statx st;
    if (::statx(folder, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &st) != 0
        || !(st.stx_mask & STATX_BTIME)) {
        return false;
    }
    identity.device = (quint64(st.stx_dev_major) << 32) | st.stx_dev_minor;
    identity.inode = st.stx_ino;
    identity.bornSeconds = st.stx_btime.tv_sec;
    identity.bornNanoseconds = st.stx_btime.tv_nsec;
    // Not every file system has generations; the birth time alone then tells.
    const Descriptor opened(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int generation = 0;
    if (opened.isOpen() && ::ioctl(opened.get(), FS_IOC_GETVERSION, &generation) == 0)
        identity.generation = quint32(generation);
    return true;
}

// The folders this run has read for leftovers, the most recent last.
class ReadFolders
{
public:
    bool contains(const FolderIdentity &folder)
    {
        const std::lock_guard lock(m_mutex);
        return std::find(m_folders.begin(), m_folders.end(), folder) != m_folders.end();
    }
    void add(const FolderIdentity &folder)
    {
        const std::lock_guard lock(m_mutex);
        if (std::find(m_folders.begin(), m_folders.end(), folder) != m_folders.end())
            return;
        // A folder forgotten is only read once more.
        if (m_folders.size() >= MostFolders)
            m_folders.erase(m_folders.begin());
        m_folders.push_back(folder);
    }

private:
    static constexpr size_t MostFolders = 64;
    std::mutex m_mutex;
    std::vector<FolderIdentity> m_folders;
};

ReadFolders &readFolders()
{
    static ReadFolders folders;
    return folders;
}

// Removes the temporary files that saves killed before their rename left in
// the folder: only regular files of this user, with our kind of name and one
// link, whose lock no live save holds. A folder that cannot be read or
// written is left alone. True once the folder has been read.
bool removeLeftoversIn(int folder)
{
    if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const int listingFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0)
        return false;
    DIR *listing = ::fdopendir(listingFd);
    if (!listing) {
        ::close(listingFd);
        return false;
    }
    const uid_t me = ::geteuid();
    while (const struct dirent *entry = ::readdir(listing)) {
        if (!isTemporaryName(QByteArrayView(entry->d_name))
            || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)) {
            continue;
        }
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
    return true;
}

} // namespace

void Place::removeLeftovers() const
{
    FolderIdentity folder;
    const bool known = identify(d->folder.get(), folder);
    if (known && readFolders().contains(folder))
        return;
    d->leftoversRemoved = true;
    if (removeLeftoversIn(d->folder.get()) && known)
        readFolders().add(folder);
}

// An unnamed file goes with its descriptor, a named one is removed.
struct NewFile::Data
{
    explicit Data(const Place::Data &place)
        : place(place)
        , folder(place.folder.get())
    {
    }
    ~Data() { discard(); }

    void discard()
    {
        if (!name.isEmpty())
            ::unlinkat(folder, name.constData(), 0);
        name.clear();
        fd = Descriptor();
        lock = Descriptor();
    }

    // 0, or why no temporary file could be made.
    int create(mode_t mode)
    {
        Descriptor unnamed(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (unnamed.isOpen() && linkable(unnamed.get())) {
            fd = std::move(unnamed);
            ::flock(fd.get(), LOCK_EX);
            return keepLock();
        }
        // No unnamed files here (EOPNOTSUPP, EISDIR on old kernels), or no
        // /proc to link one by: a named file, whose errors then decide. It
        // could be left behind like those before it, which go first.
        if (!std::exchange(place.leftoversRemoved, true))
            removeLeftoversIn(folder);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray candidate = newTemporaryName();
            Descriptor opened(
                ::openat(folder, candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
            if (!opened.isOpen()) {
                if (errno == EEXIST)
                    continue;
                return errno;
            }
            name = candidate;
            if (lockedAndStillNamed(opened.get())) {
                fd = std::move(opened);
                return keepLock();
            }
            // Taken for a leftover by another save before it was locked, or
            // locked by someone else: not ours to write.
            if (stillNamed(opened.get()))
                ::unlinkat(folder, name.constData(), 0);
            name.clear();
        }
        return EEXIST;
    }

    // Takes the place of `target` in the folder (or makes it, if there is none).
    int replace(const QByteArray &target, bool targetExists)
    {
        if (name.isEmpty()) {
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
                const QByteArray candidate = newTemporaryName();
                error = linkAs(candidate) == 0 ? 0 : errno;
                if (error == 0)
                    name = candidate;
            }
            if (error != 0)
                return error;
        }
        if (::renameat(folder, name.constData(), folder, target.constData()) != 0)
            return errno;
        name.clear();
        return 0;
    }

    QByteArray procPath() const { return "/proc/self/fd/" + QByteArray::number(lock.isOpen() ? lock.get() : -1); }

    static bool linkable(int fd)
    {
        struct stat viaProc, direct;
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
        return ::stat(path.constData(), &viaProc) == 0 && ::fstat(fd, &direct) == 0 && sameFile(viaProc, direct);
    }

    int linkAs(const QByteArray &target) const
    {
        return ::linkat(AT_FDCWD, procPath().constData(), folder, target.constData(), AT_SYMLINK_FOLLOW);
    }

    bool stillNamed(int opened) const
    {
        struct stat named, st;
        return ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(opened, &st) == 0
            && sameFile(named, st);
    }

    // A file system without flock leaves the file unlocked; then no save can
    // lock it either, and none takes it for a leftover.
    bool lockedAndStillNamed(int opened) const
    {
        if (::flock(opened, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            return false;
        return stillNamed(opened);
    }

    int keepLock()
    {
        lock = Descriptor(::dup(fd.get()));
        return lock.isOpen() ? 0 : errno;
    }

    const Place::Data &place;
    const int folder;
    Descriptor fd;   // for writing
    Descriptor lock; // holds the lock (and the unnamed file) once fd is closed
    QByteArray name; // the name it has in the folder, while it has one
    qint64 written = 0;
    qint64 sentUpTo = 0; // the bytes the disk was asked to take before the data sync
};

NewFile::NewFile(const Place &place)
    : d(std::make_unique<Data>(*place.d))
{
}

NewFile::~NewFile() = default;

std::optional<Error> NewFile::create()
{
    const Place::Data &place = d->place;
    if (const int error = d->create(place.exists ? (place.st.st_mode & 0777) | 0600 : 0666))
        return errorOf(error);
    // Settled before the first byte is written, so the content is never
    // readable by anyone the old file's access list kept out.
    if (place.exists) {
        if (const int error = takeOverExtendedAttributes(place.folder.get(), place.name, place.st, d->fd.get())) {
            d->discard();
            return Error{Cause::AttributesNotKept, qt_error_string(error)};
        }
    }
    return std::nullopt;
}

bool NewFile::write(const char *data, qsizetype size, Error &error)
{
    while (size > 0) {
        const ssize_t n = ::write(d->fd.get(), data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errorOf(errno);
            return false;
        }
        data += n;
        size -= n;
        d->written += n;
    }
    // The disk starts on each megabyte while the next is made, instead of
    // on all of them at the data sync. Only a start: the data sync still
    // waits for every byte and says whether it got there.
    constexpr qint64 SendEvery = qint64(1) << 20;
    if (d->written - d->sentUpTo >= SendEvery) {
        (void)::sync_file_range(d->fd.get(), d->sentUpTo, d->written - d->sentUpTo, SYNC_FILE_RANGE_WRITE);
        d->sentUpTo = d->written;
    }
    return true;
}

std::optional<Error> NewFile::takeOverAttributes()
{
    const Place::Data &place = d->place;
    if (!place.exists)
        return std::nullopt;
    // Keeping the owner takes privileges the user may not have, so the new
    // file may stay the user's; the permission bits are the user's own to
    // set. The set-ID and sticky bits never are taken over: on a file that is
    // now the saver's they would make a program that runs as the saver.
    const int fd = d->fd.get();
    const bool ownerKept = ::fchown(fd, place.st.st_uid, place.st.st_gid) == 0
        || ::fchown(fd, uid_t(-1), place.st.st_gid) == 0;
    Q_UNUSED(ownerKept)
    if (::fchmod(fd, place.st.st_mode & 0777) != 0)
        return errorOf(errno);
    return std::nullopt;
}

// The lock stays with a copy of the descriptor until the file takes the
// target's place.
std::optional<Error> NewFile::finishWriting()
{
    if (::fdatasync(d->fd.get()) != 0)
        return errorOf(errno);
    if (!d->fd.close())
        return errorOf(errno);
    return std::nullopt;
}

std::optional<Error> NewFile::replace()
{
    const Place::Data &place = d->place;
    if (const int error = d->replace(place.name, place.exists))
        return errorOf(error);
    // The file is in place now; a folder that cannot be synced only makes the
    // rename less certain to survive a crash, which is no reason to call the
    // save failed.
    const Descriptor folder(::openat(d->folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen())
        (void)::fsync(folder.get());
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Writing in place.

struct FileInPlace::Data
{
    explicit Data(const Place::Data &place)
        : place(place)
    {
    }
    const Place::Data &place;
    Descriptor fd;
    struct stat now = {};
};

FileInPlace::FileInPlace(const Place &place)
    : d(std::make_unique<Data>(*place.d))
{
}

FileInPlace::~FileInPlace() = default;

std::optional<Error> FileInPlace::open()
{
    // O_NONBLOCK: if a FIFO took the file's place since it was looked at, the
    // open must not wait for a reader.
    d->fd = Descriptor(::openat(d->place.folder.get(), d->place.name.constData(),
                                O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!d->fd.isOpen() || ::fstat(d->fd.get(), &d->now) != 0)
        return errorOf(errno);
    return std::nullopt;
}

bool FileInPlace::isTheFileLocated() const
{
    return S_ISREG(d->now.st_mode) && sameFile(d->now, d->place.st);
}

qint64 FileInPlace::oldLength() const
{
    return d->now.st_size;
}

std::optional<Error> FileInPlace::reserve(qint64 length)
{
    if (const int error = ::posix_fallocate(d->fd.get(), 0, off_t(length)))
        return errorOf(error);
    return std::nullopt;
}

bool FileInPlace::writeAt(qint64 &offset, const char *data, qsizetype size, Error &error)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(d->fd.get(), data, size_t(size), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errorOf(errno);
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

std::optional<Error> FileInPlace::truncate(qint64 length)
{
    if (::ftruncate(d->fd.get(), off_t(length)) != 0)
        return errorOf(errno);
    return std::nullopt;
}

std::optional<Error> FileInPlace::flush()
{
    if (::fdatasync(d->fd.get()) != 0)
        return errorOf(errno);
    return std::nullopt;
}

std::optional<Error> FileInPlace::close()
{
    if (!d->fd.close())
        return errorOf(errno);
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Reading.

struct ReadableFile::Data
{
    Descriptor fd;
    qint64 size = 0;
};

ReadableFile::ReadableFile(std::unique_ptr<Data> data)
    : d(std::move(data))
{
}

ReadableFile::~ReadableFile() = default;

std::unique_ptr<ReadableFile> ReadableFile::open(const QString &path, Kind &found, Error &error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (name.isEmpty()) {
        found = Kind::Missing;
        return nullptr;
    }
    if (::stat(name.constData(), &st) != 0) {
        const int e = errno;
        found = e == ENOENT || e == ENOTDIR ? Kind::Missing : Kind::File;
        error = errorOf(e);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        found = Kind::Folder;
        return nullptr;
    }
    // A FIFO would wait for a writer, a device may never end.
    if (!S_ISREG(st.st_mode)) {
        found = Kind::Other;
        return nullptr;
    }

    auto data = std::make_unique<Data>();
    data->fd = Descriptor(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!data->fd.isOpen() || ::fstat(data->fd.get(), &st) != 0) {
        found = Kind::File;
        error = errorOf(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        found = Kind::Other;
        return nullptr;
    }
    found = Kind::File;
    data->size = st.st_size;
    return std::unique_ptr<ReadableFile>(new ReadableFile(std::move(data)));
}

qint64 ReadableFile::size() const
{
    return d->size;
}

std::optional<qint64> ReadableFile::readAt(qint64 offset, char *out, qint64 length, Error &error) const
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(d->fd.get(), out + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errorOf(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace dotwren::filesystem
