#pragma once

#include "storage/bytesource.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>

namespace dotwren {

/// A source read one block at a time, for a walk over a file's structure
/// that mostly goes forward.
class BlockCursor
{
public:
    explicit BlockCursor(const ByteSource &source)
        : m_source(source)
        , m_size(source.size())
    {
    }
    qint64 size() const { return m_size; }
    bool failed() const { return m_failed; }
    const QString &reason() const { return m_reason; }

    /// The byte at `pos` (below size()), or -1 when it cannot be read.
    int at(qint64 pos)
    {
        if (!holds(pos) && !load(pos))
            return -1;
        return uchar(m_block[qsizetype(pos - m_start)]);
    }

    /// The first 0xFF at or after `pos` and before `end`, or `end` when none.
    qint64 findFF(qint64 pos, qint64 end)
    {
        while (pos < end) {
            if (!holds(pos) && !load(pos))
                return end;
            const qint64 blockEnd = std::min(end, m_start + m_block.size());
            const char *from = m_block.constData() + (pos - m_start);
            const void *ff = std::memchr(from, 0xFF, size_t(blockEnd - pos));
            if (ff)
                return pos + (static_cast<const char *>(ff) - from);
            pos = blockEnd;
        }
        return end;
    }

private:
    static constexpr qint64 BlockBytes = 64 * 1024;

    bool holds(qint64 pos) const { return pos >= m_start && pos < m_start + m_block.size(); }
    bool load(qint64 pos)
    {
        m_block.resize(qsizetype(BlockBytes));
        const std::optional<qint64> n = m_source.readAt(pos, m_block.data(), BlockBytes, m_reason);
        m_block.truncate(n ? qsizetype(*n) : 0);
        m_start = pos;
        // A file that shrinks while it is read ends here.
        if (!n || *n == 0) {
            m_failed = !n;
            m_size = std::min(m_size, pos);
            return false;
        }
        return true;
    }

    const ByteSource &m_source;
    qint64 m_size;
    QByteArray m_block;
    qint64 m_start = 0;
    bool m_failed = false;
    QString m_reason;
};

} // namespace dotwren
