#include "formats/gif.h"

#include "core/color.h"
#include "core/imagememory.h"

#include "formats/decodejob.h"
#include "storage/blockcursor.h"
#include "storage/checkedsize.h"
#include "storage/loadreasons.h"
#include "storage/outofmemory.h"
#include "storage/picturefile.h"

#include <QScopeGuard>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace dotwren {

namespace {

// Where giflib has got to in the source. It asks for a few bytes at a time,
// a sub-block or less, so the source is read a block ahead.
struct Reading
{
    const ByteSource &source;
    qint64 at = 0;    ///< where giflib's next read starts
    QString reason;   ///< set when reading failed
    QByteArray block; ///< the source from blockStart on
    qint64 blockStart = 0;
    bool ranOut = false; ///< giflib asked for bytes beyond the source's end
};

constexpr qint64 ReadAheadBytes = 64 * 1024;

int readSome(GifFileType *gif, GifByteType *out, int length)
{
    auto &r = *static_cast<Reading *>(gif->UserData);
    int done = 0;
    while (done < length) {
        const qint64 inBlock = r.blockStart + r.block.size() - r.at;
        if (inBlock <= 0 || r.at < r.blockStart) {
            r.block.resize(qsizetype(ReadAheadBytes));
            const std::optional<qint64> n = r.source.readAt(r.at, r.block.data(), ReadAheadBytes, r.reason);
            r.block.truncate(n ? qsizetype(*n) : 0);
            r.blockStart = r.at;
            if (!n)
                return -1;
            if (*n == 0)
                break; // the end, or a file that shrank
            continue;
        }
        const int n = int(std::min<qint64>(length - done, inBlock));
        std::memcpy(out + done, r.block.constData() + (r.at - r.blockStart), size_t(n));
        done += n;
        r.at += n;
    }
    if (done < length)
        r.ranOut = true;
    return done;
}

struct CloseGif
{
    void operator()(GifFileType *gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, CloseGif>;

LoadedPicture failed(const Reading &reading, int error)
{
    if (!reading.reason.isEmpty())
        return {QImage(), reading.reason};
    if (error == D_GIF_ERR_NOT_ENOUGH_MEM)
        return {QImage(), outOfMemoryReason()};
    return {QImage(), loadreason::damaged()};
}

// Rows in the order an interlaced frame stores them: every eighth from 0,
// every eighth from 4, every fourth from 2, every second from 1.
std::vector<int> rowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    constexpr int Start[] = {0, 4, 2, 1}, Step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = Start[pass]; y < height; y += Step[pass])
            rows.push_back(y);
    return rows;
}

// A file cut short inside a sub-block of the first frame's pixel data.
// giflib reads a sub-block whole or not at all, so the rows whose bytes did
// arrive would be lost with it.
struct CutSubBlock
{
    qint64 countAt = 0; ///< where its length byte is
    int available = 0;  ///< how many of its bytes the file holds
};

// Walks the blocks up to the end of the first frame's data; nothing where
// they are whole or cut anywhere else.
std::optional<CutSubBlock> cutInFirstFrame(const ByteSource &source)
{
    BlockCursor b(source);
    const auto colourTable = [](int flags) { return flags & 0x80 ? 3 * (2 << (flags & 7)) : 0; };
    const int screenFlags = b.at(10);
    if (b.size() < 13 || screenFlags < 0)
        return std::nullopt;
    qint64 pos = 13 + colourTable(screenFlags); // header, screen, global colours
    for (;;) {
        const int introducer = pos < b.size() ? b.at(pos) : -1;
        bool frame = false;
        if (introducer == 0x21) { // extension: introducer, label, sub-blocks
            pos += 2;
        } else if (introducer == 0x2C) { // frame: descriptor, colours, code size, sub-blocks
            const int flags = pos + 9 < b.size() ? b.at(pos + 9) : -1;
            if (flags < 0)
                return std::nullopt;
            pos += 10 + colourTable(flags) + 1;
            frame = true;
        } else {
            return std::nullopt;
        }
        for (;;) {
            const int count = pos < b.size() ? b.at(pos) : -1;
            if (count <= 0)
                break;
            if (pos + 1 + count > b.size())
                return frame ? std::optional(CutSubBlock{pos, int(b.size() - pos - 1)}) : std::nullopt;
            pos += 1 + count;
        }
        if (frame || pos >= b.size())
            return std::nullopt;
        ++pos; // the terminator
    }
}

/// The source with its cut sub-block shortened to what it holds and the
/// frame and the file ended after it, as if it had been written so.
class RepairedSource final : public ByteSource
{
public:
    RepairedSource(const ByteSource &source, CutSubBlock cut)
        : m_source(source)
        , m_cut(cut)
        , m_end(cut.countAt + 1 + cut.available)
    {
    }
    qint64 size() const override { return m_end + 2; }
    std::optional<qint64> readAt(qint64 offset, char *out, qint64 length, QString &reason) const override
    {
        const qint64 fromFile = std::clamp<qint64>(m_end - offset, 0, length);
        const std::optional<qint64> read = fromFile > 0 ? m_source.readAt(offset, out, fromFile, reason) : 0;
        if (!read || *read < fromFile)
            return read;
        if (m_cut.countAt >= offset && m_cut.countAt < offset + fromFile)
            out[m_cut.countAt - offset] = char(m_cut.available);
        qint64 done = fromFile;
        for (const char ending : {'\0', ';'}) { // the frame's last sub-block, the trailer
            if (offset + done == m_end + (ending == ';') && done < length)
                out[done++] = ending;
        }
        return done;
    }

private:
    const ByteSource &m_source;
    CutSubBlock m_cut;
    qint64 m_end;
};

} // namespace

namespace {

LoadedPicture decodeFrom(const ByteSource &source, const std::function<void(bool isLong)> &beforeDecode, bool &ranOut)
{
    Reading reading{source, 0, QString(), QByteArray(), 0, false};
    const auto setRanOut = qScopeGuard([&] { ranOut = reading.ranOut; });
    int error = 0;
    const GifFile gif(DGifOpen(&reading, readSome, &error));
    if (!gif)
        return failed(reading, error);

    // Extensions until the first frame; of them only the graphic control
    // block, which names the transparent index, matters.
    int transparentIndex = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return failed(reading, gif->Error);
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
        if (type != EXTENSION_RECORD_TYPE)
            return {QImage(), loadreason::damaged()}; // the end, and no frame
        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
            return failed(reading, gif->Error);
        if (code == GRAPHICS_EXT_FUNC_CODE && block) {
            GraphicsControlBlock control;
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparentIndex = control.TransparentColor;
        }
        while (block) {
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                return failed(reading, gif->Error);
        }
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
        return failed(reading, gif->Error);

    const GifImageDesc frame = gif->Image;
    qint64 width = gif->SWidth, height = gif->SHeight;
    if (width <= 0 || height <= 0) {
        width = qint64(frame.Left) + frame.Width;
        height = qint64(frame.Top) + frame.Height;
    }
    if (width <= 0 || height <= 0 || frame.Width <= 0 || frame.Height <= 0)
        return {QImage(), loadreason::damaged()};
    // The frame is decoded row by row whatever part of it shows.
    if (exceedsAllocationLimit(width, height) || exceedsAllocationLimit(frame.Width, frame.Height)) {
        const bool screen = exceedsAllocationLimit(width, height);
        return {QImage(), loadreason::tooLarge(screen ? width : frame.Width, screen ? height : frame.Height)};
    }
    if (beforeDecode)
        beforeDecode(takesLong(width, height));

    // Opaque pixels as the loader takes them, written here once: what no
    // row of the frame covers is filled with TransparentColor below.
    const QSize screen{int(width), int(height)};
    const bool covers = frame.Left == 0 && frame.Top == 0 && frame.Width >= width && frame.Height >= height;
    QImage image = unzeroedImage(screen, QImage::Format_RGB32);
    if (image.isNull())
        return {QImage(), outOfMemoryReason()};
    const QRgb transparent = toQRgb(TransparentColor);
    if (!covers)
        image.fill(transparent);
    const ColorMapObject *map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    QRgb colours[256];
    std::fill(std::begin(colours), std::end(colours), transparent); // beyond the map: transparent
    for (int i = 0; map && i < std::min(map->ColorCount, 256); ++i) {
        const GifColorType &c = map->Colors[i];
        colours[i] = qRgb(c.Red, c.Green, c.Blue);
    }
    if (transparentIndex >= 0 && transparentIndex < 256)
        colours[transparentIndex] = transparent;

    std::vector<GifPixelType> line(size_t(frame.Width));
    const int firstColumn = frame.Left, columns = int(std::min<qint64>(frame.Width, width - frame.Left));
    uchar *bits = image.bits();
    const std::vector<int> rows = rowOrder(frame.Height, frame.Interlace);
    const int lastRow = int(std::min<qint64>(frame.Height, height - frame.Top)) - 1;
    size_t decoded = 0;
    for (; decoded < rows.size(); ++decoded) {
        // A frame that ends early keeps the rows it held.
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
            break;
        const qint64 y = qint64(frame.Top) + rows[decoded];
        if (y < height && columns > 0) {
            QRgb *out = reinterpret_cast<QRgb *>(bits + y * image.bytesPerLine()) + firstColumn;
            for (int x = 0; x < columns; ++x)
                out[x] = colours[line[size_t(x)]];
        }
        // What follows in a frame stored top to bottom lies below the screen.
        if (!frame.Interlace && rows[decoded] >= lastRow) {
            decoded = rows.size();
            break;
        }
    }
    // The rows a frame that covers the screen never reached.
    if (covers) {
        for (size_t i = decoded; i < rows.size(); ++i) {
            if (rows[i] < height) {
                QRgb *out = reinterpret_cast<QRgb *>(bits + rows[i] * image.bytesPerLine());
                std::fill(out, out + width, transparent);
            }
        }
    }
    return {std::move(image), QString(), true};
}

} // namespace

LoadedPicture decodeGifFrame(const ByteSource &file, const std::function<void(bool isLong)> &beforeDecode)
{
    bool ranOut = false;
    LoadedPicture picture = decodeFrom(file, beforeDecode, ranOut);
    // Only a file that ends too soon needs the walk over its blocks, which
    // reads all of it once more.
    if (!ranOut)
        return picture;
    const std::optional<CutSubBlock> cut = cutInFirstFrame(file);
    if (!cut)
        return picture;
    picture = LoadedPicture();
    const RepairedSource repaired(file, *cut);
    return decodeFrom(repaired, beforeDecode, ranOut);
}

QByteArray gifSignature(QByteArrayView head)
{
    return head.startsWith("GIF87a") || head.startsWith("GIF89a") ? QByteArray("gif") : QByteArray();
}

LoadedPicture decodeGif(DecodeJob &job)
{
    return decodeGifFrame(job.file, [&](bool isLong) { job.notice.before(isLong); });
}

} // namespace dotwren
