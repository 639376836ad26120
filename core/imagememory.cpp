#include "core/imagememory.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace dotwren {

namespace {

constexpr qint64 HugePage = qint64(2) << 20;

#if defined(__linux__)
struct Mapping
{
    void *start;
    size_t length;
};

// QImage calls this when the last copy sharing the pixels goes; munmap() needs the length, so
// Mapping carries it.
void unmap(void *info)
{
    auto *m = static_cast<Mapping *>(info);
    ::munmap(m->start, m->length);
    delete m;
}

// Aligned to a huge page, so that the kernel can back all of it with them.
QImage mappedImage(QSize size, QImage::Format format, qsizetype bytesPerLine, qint64 bytes)
{
    const size_t length = size_t((bytes + HugePage - 1) / HugePage * HugePage);
    // One huge page extra leaves room to slide the start up to a boundary. If base lies 0.5 MiB
    // past one, 1.5 MiB is trimmed in front and 0.5 MiB behind.
    void *whole = ::mmap(nullptr, length + size_t(HugePage), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                         0);
    if (whole == MAP_FAILED)
        return QImage();
    const auto base = reinterpret_cast<std::uintptr_t>(whole);
    const std::uintptr_t aligned = (base + HugePage - 1) / HugePage * HugePage;
    if (aligned > base)
        ::munmap(whole, aligned - base);
    if (const size_t tail = size_t(base + length + HugePage - (aligned + length)))
        ::munmap(reinterpret_cast<void *>(aligned + length), tail);
    void *start = reinterpret_cast<void *>(aligned);
    ::madvise(start, length, MADV_HUGEPAGE);
    // With nothrow a failure comes back as null, so the mapping can be released first.
    auto *mapping = new (std::nothrow) Mapping{start, length};
    if (!mapping) {
        ::munmap(start, length);
        return QImage();
    }
    return QImage(static_cast<uchar *>(start), size.width(), size.height(), bytesPerLine, format, unmap, mapping);
}
#endif

} // namespace

namespace {

QImage allocatedImage(QSize size, QImage::Format format, bool zeroed)
{
    const qint64 depth = QImage::toPixelFormat(format).bitsPerPixel();
    qint64 bits = 0, bytes = 0;
    if (size.isEmpty() || __builtin_mul_overflow(qint64(size.width()), depth, &bits))
        return QImage();
    const qint64 bytesPerLine = (bits + 31) / 32 * 4;
    if (__builtin_mul_overflow(bytesPerLine, qint64(size.height()), &bytes) || bytes > INT_MAX)
        return QImage();
#if defined(__linux__)
    if (bytes >= 4 * HugePage)
        return mappedImage(size, format, qsizetype(bytesPerLine), bytes);
#endif
    // Memory from calloc() comes zeroed, for a big block straight from the
    // system, with no pass over it.
    void *data = zeroed ? std::calloc(size_t(bytes), 1) : std::malloc(size_t(bytes));
    if (!data)
        return QImage();
    return QImage(static_cast<uchar *>(data), size.width(), size.height(), qsizetype(bytesPerLine), format, std::free,
                  data);
}

} // namespace

QImage zeroedImage(QSize size, QImage::Format format)
{
    return allocatedImage(size, format, true);
}

QImage unzeroedImage(QSize size, QImage::Format format)
{
    return allocatedImage(size, format, false);
}

void setUpHeap()
{
#if defined(__GLIBC__)
    // Blocks below a megabyte (a band of converted rows, a reader's buffer)
    // are reused from the heap; at most 4 MB of it stays free at the top.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 4 << 20);
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace dotwren
