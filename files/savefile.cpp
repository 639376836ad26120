#include "files/savefile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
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

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

struct Resolved
{
    QByteArray path;
    int error = 0;
};

// Follows links to the file they name, which need not exist yet.
Resolved followLinks(QByteArray path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return {path, 0};
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), target.size());
        if (n < 0)
            return {path, errno};
        if (n >= target.size())
            return {path, ENAMETOOLONG};
        target.truncate(n);
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
    return {path, ELOOP};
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

// Why a file that does not exist cannot be made at `path`.
QString missingTargetReason(const QByteArray &path, int statError)
{
    switch (statError) {
    case ENOENT: {
        struct stat folder;
        if (::stat(folderOf(path).constData(), &folder) != 0)
            return errno == ENOTDIR ? parentIsAFile() : folderMissing();
        return S_ISDIR(folder.st_mode) ? QString() : parentIsAFile();
    }
    case ENOTDIR: return parentIsAFile();
    case ENAMETOOLONG: return nameTooLong();
    case ELOOP: return withSystemWords(QStringLiteral("リンクをたどれません。"), statError);
    case EACCES: return withSystemWords(QStringLiteral("保存先のフォルダに入れません。"), statError);
    default: return withSystemWords(QStringLiteral("保存先を調べられませんでした。"), statError);
    }
}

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

// Linux closes the descriptor even when close() is interrupted.
bool closeChecked(int fd)
{
    return ::close(fd) == 0 || errno == EINTR;
}

class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool close()
    {
        const int fd = std::exchange(m_fd, -1);
        return closeChecked(fd);
    }

private:
    int m_fd;
};

// The folder refuses new files, so there is no place for a copy: the file is
// overwritten where it is. Its old bytes are touched only once the disk has
// room for every new byte.
WriteOutcome writeInPlace(const QByteArray &path, qint64 size, const ContentWriter &produce, const struct stat &before)
{
    // O_NONBLOCK: if a FIFO took the file's place since it was looked at, the
    // open must not wait for a reader.
    Descriptor fd(::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return WriteOutcome::failure(errno == EACCES || errno == EPERM ? readOnlyFile() : reasonFor(errno));
    struct stat now;
    if (::fstat(fd.get(), &now) != 0)
        return WriteOutcome::failure(reasonFor(errno));
    if (!S_ISREG(now.st_mode) || now.st_dev != before.st_dev || now.st_ino != before.st_ino)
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

// A new file beside the target, unique and short whatever the target's name.
struct TemporaryFile
{
    QByteArray path;
    int fd = -1;
    int error = 0;
};

TemporaryFile createTemporary(const QByteArray &folder, mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = folder + "/.dotwren-" + QByteArray::number(QRandomGenerator::global()->generate(), 16)
            + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0)
            return {name, fd, 0};
        if (errno != EEXIST)
            return {{}, -1, errno};
    }
    return {{}, -1, EEXIST};
}

WriteOutcome replaceThroughCopy(const QByteArray &path, qint64 size, const ContentWriter &produce,
                                const struct stat *existing, TemporaryFile temp)
{
    Descriptor fd(temp.fd);
    auto fail = [&](int error) {
        ::unlink(temp.path.constData());
        return WriteOutcome::failure(reasonFor(error));
    };
    if (existing) {
        // Keeping the owner takes privileges the user may not have, so the new
        // file may stay the user's; the permissions are the user's own to set.
        const bool ownerKept = ::fchown(fd.get(), existing->st_uid, existing->st_gid) == 0
            || ::fchown(fd.get(), uid_t(-1), existing->st_gid) == 0;
        Q_UNUSED(ownerKept)
        if (::fchmod(fd.get(), existing->st_mode & 07777) != 0)
            return fail(errno);
    }
    if (!writeContent(fd.get(), size, produce, nullptr) || ::fdatasync(fd.get()) != 0)
        return fail(errno);
    if (!fd.close())
        return fail(errno);
    if (::rename(temp.path.constData(), path.constData()) != 0)
        return fail(errno);

    // The file is in place now; a folder that cannot be synced only makes the
    // rename less certain to survive a crash, which is no reason to call the
    // save failed.
    const int folder = ::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return WriteOutcome::success();
}

} // namespace

WriteOutcome writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    return writeFileAtomically(path, bytes.size(),
                               [&bytes](const PieceSink &put) { return put(bytes.constData(), bytes.size()); });
}

WriteOutcome writeFileAtomically(const QString &path, qint64 size, const ContentWriter &produce)
{
    if (path.isEmpty())
        return WriteOutcome::failure(QStringLiteral("ファイルの名前がありません。"));

    const Resolved target = followLinks(QFile::encodeName(path));
    if (target.error == ENAMETOOLONG || tooLongForTheSystem(target.path))
        return WriteOutcome::failure(nameTooLong());
    if (target.error != 0)
        return WriteOutcome::failure(missingTargetReason(target.path, target.error));

    struct stat st;
    const bool exists = ::stat(target.path.constData(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return WriteOutcome::failure(folderInTheWay());
        // Never opened: a FIFO would wait for a reader, and a device would
        // take the bytes or be replaced by a plain file.
        if (!S_ISREG(st.st_mode))
            return WriteOutcome::failure(notAFile());
        if (::faccessat(AT_FDCWD, target.path.constData(), W_OK, AT_EACCESS) != 0)
            return WriteOutcome::failure(errno == EROFS ? readOnlyPlace() : readOnlyFile());
    } else {
        const QString reason = missingTargetReason(target.path, errno);
        if (!reason.isEmpty())
            return WriteOutcome::failure(reason);
    }

    TemporaryFile temp = createTemporary(folderOf(target.path), exists ? (st.st_mode & 0777) | 0600 : 0666);
    if (temp.fd < 0) {
        if (exists && (temp.error == EACCES || temp.error == EPERM))
            return writeInPlace(target.path, size, produce, st);
        return WriteOutcome::failure(reasonFor(temp.error));
    }
    return replaceThroughCopy(target.path, size, produce, exists ? &st : nullptr, std::move(temp));
}

} // namespace dotwren
