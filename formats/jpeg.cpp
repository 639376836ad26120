#include "formats/jpeg.h"

#include "formats/decodejob.h"
#include "formats/other.h"
#include "storage/loadreasons.h"
#include "storage/picturefile.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace dotwren {

namespace {

bool isRestartOrStuffing(int next)
{
    return next == 0x00 || (next >= 0xD0 && next <= 0xD7);
}

/// Counts the scans of a JPEG stream from its bytes, given in order in
/// pieces of any length, by walking its marker segments and skipping each
/// scan's coded data; so it can count what another reader reads anyway.
class ScanCounter
{
public:
    int scans() const { return m_scans; }
    /// The end of the image, or what does not start like a JPEG.
    bool ended() const { return m_state == State::Ended; }

    void feed(const uchar *bytes, qint64 length)
    {
        const uchar *end = bytes + length;
        while (bytes < end && m_state != State::Ended) {
            if (m_state == State::Coded) {
                const void *ff = std::memchr(bytes, 0xFF, size_t(end - bytes));
                if (!ff)
                    return;
                bytes = static_cast<const uchar *>(ff) + 1;
                m_state = State::CodedFF;
                continue;
            }
            if (m_state == State::Skip) {
                const qint64 n = std::min<qint64>(m_skip, end - bytes);
                bytes += n;
                m_skip -= n;
                if (m_skip == 0)
                    segmentDone();
                continue;
            }
            take(*bytes++);
        }
    }

private:
    enum class State { First, Second, Seek, Marker, LengthHigh, LengthLow, Skip, Coded, CodedFF, Ended };

    void take(int byte)
    {
        switch (m_state) {
        case State::First: m_state = byte == 0xFF ? State::Second : State::Ended; break;
        case State::Second: m_state = byte == 0xD8 ? State::Seek : State::Ended; break;
        case State::Seek:
            if (byte == 0xFF)
                m_state = State::Marker;
            break;
        case State::CodedFF:
            // Coded data runs to the next marker that is neither a stuffed
            // zero nor a restart.
            if (isRestartOrStuffing(byte)) {
                m_state = State::Coded;
                break;
            }
            [[fallthrough]];
        case State::Marker:
            if (byte == 0xFF) // fill byte
                m_state = State::Marker;
            else if (byte == 0xD9) // end of image
                m_state = State::Ended;
            else if (byte == 0x01 || isRestartOrStuffing(byte))
                m_state = State::Seek;
            else {
                m_marker = byte;
                m_state = State::LengthHigh;
            }
            break;
        case State::LengthHigh:
            m_skip = qint64(byte) << 8;
            m_state = State::LengthLow;
            break;
        case State::LengthLow:
            m_skip |= byte;
            if (m_skip < 2) {
                m_state = State::Ended;
                break;
            }
            m_skip -= 2;
            m_state = State::Skip;
            if (m_skip == 0)
                segmentDone();
            break;
        case State::Skip:
        case State::Coded:
        case State::Ended: break;
        }
    }

    void segmentDone()
    {
        if (m_marker == 0xDA) {
            ++m_scans;
            m_state = State::Coded;
        } else {
            m_state = State::Seek;
        }
    }

    State m_state = State::First;
    int m_marker = 0;
    qint64 m_skip = 0;
    int m_scans = 0;
};

/// Feeds `counter` the bytes of `source` from `at` up to `to`, a block at a
/// time, until `enough` says so or the source ends (a file that shrinks while
/// it is read); `at` is left where it stopped. False, with `reason` set, when
/// reading fails.
template<typename Enough>
bool feedCounter(ScanCounter &counter, const ByteSource &source, qint64 &at, qint64 to, QString &reason, Enough enough)
{
    constexpr qint64 BlockBytes = 64 * 1024;
    QByteArray block(qsizetype(std::min(to - at, BlockBytes)), Qt::Uninitialized);
    while (at < to && !enough()) {
        const qint64 wanted = std::min<qint64>(block.size(), to - at);
        const std::optional<qint64> n = source.readAt(at, block.data(), wanted, reason);
        if (!n)
            return false;
        if (*n == 0)
            break;
        counter.feed(reinterpret_cast<const uchar *>(block.constData()), *n);
        at += *n;
    }
    return true;
}

/// Qt's reader reads the file through this, which counts the scans of the
/// bytes as they pass, so the file is read once; the head that the loader
/// has read already is not read again, which for a small file is all of it.
/// Past the last scan allowed it gives nothing more: a file of many scans
/// costs no more to refuse than one of as many as allowed costs to open.
class ScanCountingDevice final : public QIODevice
{
public:
    ScanCountingDevice(QIODevice &file, const PictureFile &source)
        : m_file(file)
        , m_source(source)
        , m_head(source.head())
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.size(); }

    bool tooManyScans() const { return m_counter.scans() > MaxJpegScans; }
    /// Where reading the file failed, or -1.
    qint64 failedAt() const { return m_failedAt; }
    /// Every scan of the file: the count goes on from where the reader
    /// stopped. Nothing, with `reason` set, when reading fails.
    std::optional<int> allScans(QString &reason)
    {
        if (!feedCounter(m_counter, m_source, m_counted, m_source.size(), reason, [&] { return m_counter.ended(); }))
            return std::nullopt;
        return m_counter.scans();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 at = pos();
        if (tooManyScans() || !countUpTo(at))
            return -1;
        qint64 n = 0;
        if (at < m_head.size()) {
            n = std::min(maxSize, m_head.size() - at);
            std::memcpy(data, m_head.data() + at, size_t(n));
        } else if (at >= m_source.size()) {
            return 0;
        } else {
            if (m_file.pos() != at && !m_file.seek(at))
                return -1;
            n = m_file.read(data, maxSize);
            if (n < 0) {
                m_failedAt = at;
                return -1;
            }
        }
        if (at + n > m_counted) {
            m_counter.feed(reinterpret_cast<const uchar *>(data) + (m_counted - at), at + n - m_counted);
            m_counted = at + n;
        }
        return tooManyScans() ? -1 : n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Bytes the reader skips over are counted too.
    bool countUpTo(qint64 at)
    {
        if (at <= m_counted || m_counter.ended())
            return true;
        QString unused;
        if (!feedCounter(m_counter, m_source, m_counted, at, unused, [&] { return tooManyScans(); })
            || (m_counted < at && !tooManyScans())) {
            m_failedAt = m_counted;
            return false;
        }
        return !tooManyScans();
    }

    QIODevice &m_file;
    const PictureFile &m_source;
    const QByteArrayView m_head;
    ScanCounter m_counter;
    qint64 m_counted = 0;
    qint64 m_failedAt = -1;
};

} // namespace

std::optional<int> jpegScanCount(const ByteSource &source, QString &reason)
{
    ScanCounter counter;
    qint64 at = 0;
    if (!feedCounter(counter, source, at, source.size(), reason, [&] { return counter.ended(); }))
        return std::nullopt;
    return counter.scans();
}

int jpegScanCount(QByteArrayView bytes)
{
    QString unused;
    return jpegScanCount(ByteArraySource(bytes), unused).value_or(0);
}

QByteArray jpegSignature(QByteArrayView head)
{
    return head.startsWith("\xFF\xD8") ? QByteArray("jpeg") : QByteArray();
}

LoadedPicture decodeJpeg(DecodeJob &job)
{
    job.reader = job.file.reader(job.format);
    ScanCountingDevice counting(*job.reader->device(), job.file);
    job.reader->setDevice(&counting);
    LoadedPicture decoded = decodeOther(job);
    // The reader goes before the device it reads.
    job.reader.reset();
    if (counting.tooManyScans()) {
        QString reason;
        const std::optional<int> scans = counting.allScans(reason);
        return {QImage(), scans ? loadreason::tooManyScans(*scans) : reason};
    }
    if (counting.failedAt() >= 0) {
        // The device under Qt's reader keeps no reason; reading there again gives it.
        QString reason;
        char byte = 0;
        if (!job.file.readAt(counting.failedAt(), &byte, 1, reason))
            return {QImage(), reason};
    }
    // Qt's reader (6.4.2) writes every row of a colour JPEG through its
    // converters, alpha 255 (libjpeg makes up the rows a cut file lacks), and
    // fails on any other error: there is nothing to look at.
    decoded.opaque = decoded.image.format() == QImage::Format_RGB32;
    return decoded;
}

} // namespace dotwren
