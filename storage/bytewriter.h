#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace dotwren {

/// Appends little-endian numbers to a byte buffer, in the order the fields of
/// a file header are written.
class ByteWriter
{
public:
    explicit ByteWriter(qsizetype reserve = 0) { m_bytes.reserve(reserve); }

    void u8(quint8 v) { m_bytes.append(char(v)); }
    void u16(quint16 v)
    {
        u8(quint8(v));
        u8(quint8(v >> 8));
    }
    void u32(quint32 v)
    {
        u16(quint16(v));
        u16(quint16(v >> 16));
    }
    void zeros(qsizetype count) { m_bytes.append(count, '\0'); }

    qsizetype size() const { return m_bytes.size(); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace dotwren
