#include "storage/posix/posix.h"

#include "storage/temporaryname.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <vector>

// The leftover sweep. Where the file system has unnamed files (O_TMPFILE) the new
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

namespace dotwren::filesystem {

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

} // namespace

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

} // namespace dotwren::filesystem
