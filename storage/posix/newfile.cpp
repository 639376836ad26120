#include "storage/posix/posix.h"

#include "storage/temporaryname.h"

#include <fcntl.h>
#include <sys/file.h>

// The new content's file. Where the file system has unnamed files
// (O_TMPFILE) it has no name until it is complete, so a save killed while
// writing leaves nothing; elsewhere it is a named file, locked for as long as
// it has its name, which the leftover sweep (leftovers.cpp) leaves alone.

namespace dotwren::filesystem {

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

    QByteArray procPath() const { return procPathOf(lock.isOpen() ? lock.get() : -1); }

    static bool linkable(int fd)
    {
        struct stat viaProc, direct;
        return ::stat(procPathOf(fd).constData(), &viaProc) == 0 && ::fstat(fd, &direct) == 0
            && sameFile(viaProc, direct);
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
    Descriptor fd;       // for writing
    Descriptor lock;     // holds the lock (and the unnamed file) once fd is closed
    QByteArray name;     // the name it has in the folder, while it has one
    qint64 written = 0;  // and where the next byte goes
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
    if (!writeAllAt(d->fd.get(), d->written, data, size, error))
        return false;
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

} // namespace dotwren::filesystem
