#include "files/bitmapfile.h"

#include "core/surface.h"
#include "files/bandconvert.h"
#include "files/bytewriter.h"
#include "files/outofmemory.h"
#include "files/rowbands.h"

#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace dotwren {

namespace {

constexpr quint32 FileHeaderSize = 14;
constexpr quint32 InfoHeaderSize = 40;
constexpr quint32 PixelOffset = FileHeaderSize + InfoHeaderSize;

// Rows go to the file in pieces of about this size, so a big picture is never
// held twice in memory and encoding overlaps the writing.
constexpr qint64 PieceBytes = qint64(1) << 20;
// Encoding a piece takes a fraction of the time its write does, so two
// helpers keep ahead of the writer. More would only wait, and on a busy
// machine one that is put aside holds up every piece after its own.
constexpr int PieceHelpers = 2;

// The picture as Format_RGB32, converted a band at a time so that no part of
// it depends on a thread that may not start. A null image for a picture that
// is not: there was no memory for the copy.
QImage rgb32Of(const QImage &picture)
{
    if (picture.format() == QImage::Format_RGB32 || picture.isNull())
        return picture;
    QImage out(picture.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const size_t rowBytes = size_t(picture.width()) * 4;
    const bool converted = forEachConvertedBand(picture, QImage::Format_RGB32, [&](int top, const QImage &band) {
        for (int r = 0; r < band.height(); ++r)
            std::memcpy(out.scanLine(top + r), band.constScanLine(r), rowBytes);
    });
    return converted ? out : QImage();
}

struct Layout
{
    int width = 0;
    int height = 0;
    qint64 rowSize = 0; // 3 bytes a pixel, padded to a multiple of 4

    explicit Layout(const QImage &image)
        : width(image.width())
        , height(image.height())
        , rowSize((3 * qint64(width) + 3) / 4 * 4)
    {
    }
    qint64 pixelBytes() const { return rowSize * height; }
};

QByteArray headers(const Layout &l)
{
    const quint32 pixelBytes = quint32(l.pixelBytes());
    ByteWriter out(PixelOffset);

    // BITMAPFILEHEADER
    out.u8('B');                       // bfType, first letter
    out.u8('M');                       // bfType, second letter
    out.u32(PixelOffset + pixelBytes); // bfSize: the whole file
    out.u16(0);                        // bfReserved1
    out.u16(0);                        // bfReserved2
    out.u32(PixelOffset);              // bfOffBits: where the pixels start

    // BITMAPINFOHEADER
    out.u32(InfoHeaderSize);    // biSize
    out.u32(quint32(l.width));  // biWidth
    out.u32(quint32(l.height)); // biHeight: positive, so rows run bottom-up
    out.u16(1);                 // biPlanes
    out.u16(24);                // biBitCount
    out.u32(0);                 // biCompression: BI_RGB, none
    out.u32(pixelBytes);        // biSizeImage
    out.u32(0);                 // biXPelsPerMeter
    out.u32(0);                 // biYPelsPerMeter
    out.u32(0);                 // biClrUsed: no colour table
    out.u32(0);                 // biClrImportant
    return out.bytes();
}

// File rows [first, first + count) (file row 0 is the bottom row of the
// picture) into `out`, rowSize bytes each.
void encodeRows(const QImage &image, const Layout &l, int first, int count, uchar *out)
{
    const int w = l.width;
    for (int r = first; r < first + count; ++r, out += l.rowSize) {
        const QRgb *in = reinterpret_cast<const QRgb *>(image.constScanLine(l.height - 1 - r));
        uchar *o = out;
        int x = 0;
        // Four pixels make three whole little-endian words of blue, green, red.
        for (; x + 4 <= w; x += 4, o += 12) {
            const quint32 p0 = in[x], p1 = in[x + 1], p2 = in[x + 2], p3 = in[x + 3];
            qToLittleEndian<quint32>((p0 & 0xFFFFFF) | (p1 << 24), o);
            qToLittleEndian<quint32>(((p1 >> 8) & 0xFFFF) | (p2 << 16), o + 4);
            qToLittleEndian<quint32>(((p2 >> 16) & 0xFF) | (p3 << 8), o + 8);
        }
        for (; x < w; ++x, o += 3) {
            o[0] = uchar(qBlue(in[x]));
            o[1] = uchar(qGreen(in[x]));
            o[2] = uchar(qRed(in[x]));
        }
        std::memset(o, 0, size_t(out + l.rowSize - o));
    }
}

// All rows into one buffer, in bands on several threads for a big picture.
void encodeAllRows(const QImage &image, const Layout &l, uchar *out)
{
    forEachRowBand(l.height, l.width,
                   [&](int first, int end) { encodeRows(image, l, first, end - first, out + l.rowSize * first); });
}

// Encodes the rows piece by piece on helper threads while the calling thread
// writes the finished pieces in order; at most `slots` pieces wait at a time.
// Every buffer is taken when it is made, so running out of memory ends the
// save before its first byte; where no helper thread can start, the calling
// thread encodes each piece before it writes it.
class PieceWriter
{
public:
    PieceWriter(const QImage &image, const Layout &l)
        : m_image(image)
        , m_layout(l)
        , m_rowsPerPiece(int(std::clamp<qint64>(PieceBytes / std::max<qint64>(l.rowSize, 1), 1, l.height)))
        , m_pieces((l.height + m_rowsPerPiece - 1) / m_rowsPerPiece)
        , m_helpers(std::min({m_pieces, PieceHelpers, threadsFor(qint64(l.width) * l.height)}))
        , m_slots(std::max(1, std::min(m_pieces, 2 * m_helpers)))
        , m_ready(size_t(m_slots), -1)
    {
        m_buffers.reserve(size_t(m_slots));
        for (int i = 0; i < m_slots; ++i)
            m_buffers.emplace_back(m_rowsPerPiece * m_layout.rowSize, Qt::Uninitialized);
    }

    bool writeTo(const PieceSink &put)
    {
        std::vector<std::jthread> helpers;
        // Runs before the helpers are joined, however this ends.
        auto stopHelpers = qScopeGuard([this] {
            {
                std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            m_changed.notify_all();
        });
        try {
            helpers.reserve(size_t(m_helpers));
            for (int i = 0; i < m_helpers; ++i)
                helpers.emplace_back([this] { encodePieces(); });
        } catch (const std::system_error &) {
            // A thread limit, or no memory for a stack: the helpers that did
            // start are enough, and with none this thread does it all.
        } catch (const std::bad_alloc &) {
        }
        if (helpers.empty())
            return writeAlone(put);

        bool ok = true;
        for (int piece = 0; piece < m_pieces && ok; ++piece) {
            const size_t slot = size_t(piece % m_slots);
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_ready[slot] == piece; });
            }
            const QByteArray &bytes = m_buffers[slot];
            ok = put(bytes.constData(), rowsIn(piece) * m_layout.rowSize);
            {
                std::lock_guard lock(m_mutex);
                m_written = piece + 1;
                m_stop = !ok;
            }
            m_changed.notify_all();
        }
        return ok;
    }

private:
    int rowsIn(int piece) const { return std::min(m_rowsPerPiece, m_layout.height - piece * m_rowsPerPiece); }

    void encode(int piece, QByteArray &buffer) const
    {
        encodeRows(m_image, m_layout, piece * m_rowsPerPiece, rowsIn(piece), reinterpret_cast<uchar *>(buffer.data()));
    }

    bool writeAlone(const PieceSink &put)
    {
        for (int piece = 0; piece < m_pieces; ++piece) {
            encode(piece, m_buffers[0]);
            if (!put(m_buffers[0].constData(), rowsIn(piece) * m_layout.rowSize))
                return false;
        }
        return true;
    }

    void encodePieces()
    {
        for (;;) {
            const int piece = m_next.fetch_add(1);
            if (piece >= m_pieces)
                return;
            const size_t slot = size_t(piece % m_slots);
            {
                // The slot is free once the piece that used it before is written.
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || piece < m_written + m_slots; });
                if (m_stop)
                    return;
            }
            encode(piece, m_buffers[slot]);
            {
                std::lock_guard lock(m_mutex);
                m_ready[slot] = piece;
            }
            m_changed.notify_all();
        }
    }

    const QImage &m_image;
    const Layout m_layout;
    const int m_rowsPerPiece;
    const int m_pieces;
    const int m_helpers;
    const int m_slots;
    std::vector<QByteArray> m_buffers;

    std::atomic<int> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_ready; // which piece each slot holds, once encoded
    int m_written = 0;
    bool m_stop = false;
};

} // namespace

QByteArray encodeBitmap(const QImage &raster)
{
    const QImage image = rgb32Of(raster);
    if (image.isNull() && !raster.isNull())
        throw std::bad_alloc();
    const Layout layout(image);
    QByteArray out(PixelOffset + layout.pixelBytes(), Qt::Uninitialized);
    std::memcpy(out.data(), headers(layout).constData(), PixelOffset);
    encodeAllRows(image, layout, reinterpret_cast<uchar *>(out.data()) + PixelOffset);
    return out;
}

WriteOutcome WriteBitmapFile(const Surface &surface, const QString &path)
{
    try {
        if (surface.size().isEmpty())
            return WriteOutcome::failure(emptyPictureReason());
        // A surface that keeps no raster makes one here, once.
        const QImage image = rgb32Of(surface.raster());
        if (image.isNull())
            return WriteOutcome::failure(outOfMemoryReason());
        const Layout layout(image);
        // A small picture is written whole, with no threads to start.
        if (layout.pixelBytes() <= PieceBytes)
            return writeFileAtomically(path, encodeBitmap(image));
        return writeFileAtomically(path, PixelOffset + layout.pixelBytes(), [&](const PieceSink &put) {
            PieceWriter pieces(image, layout);
            const QByteArray head = headers(layout);
            return put(head.constData(), head.size()) && pieces.writeTo(put);
        });
    } catch (const std::bad_alloc &) {
        return WriteOutcome::failure(outOfMemoryReason());
    }
}

} // namespace dotwren
