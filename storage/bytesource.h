#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <optional>

namespace dotwren {

/// Bytes read where they lie, so that a format takes only the parts it
/// needs: the file being opened, or bytes already in memory.
class ByteSource
{
public:
    virtual qint64 size() const = 0;
    /// Up to `length` bytes from `offset` on into `out`; fewer where the
    /// source ends first. Nothing, with `reason` set, when reading fails.
    virtual std::optional<qint64> readAt(qint64 offset, char *out, qint64 length, QString &reason) const = 0;

protected:
    ~ByteSource() = default;
};

/// Bytes in memory, which must outlive it.
class ByteArraySource final : public ByteSource
{
public:
    explicit ByteArraySource(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }
    qint64 size() const override { return m_bytes.size(); }
    std::optional<qint64> readAt(qint64 offset, char *out, qint64 length, QString &) const override
    {
        if (offset < 0 || length < 0 || offset >= m_bytes.size())
            return 0;
        const qint64 n = std::min(length, m_bytes.size() - offset);
        std::memcpy(out, m_bytes.data() + offset, size_t(n));
        return n;
    }

private:
    QByteArrayView m_bytes;
};

} // namespace dotwren
