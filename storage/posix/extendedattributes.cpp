#include "storage/posix/posix.h"

#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>

namespace dotwren::filesystem {

namespace {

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
            m_path = procPathOf(m_fd.get());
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

} // namespace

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

} // namespace dotwren::filesystem
