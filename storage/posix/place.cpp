#include "storage/posix/posix.h"

#include <QFile>

#include <climits>
#include <fcntl.h>

namespace dotwren::filesystem {

namespace {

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

// The place's data is in posix.h, where the jobs that work in its folder
// read it.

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

} // namespace dotwren::filesystem
