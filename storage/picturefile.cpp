#include "storage/picturefile.h"

#include "storage/checkedsize.h"
#include "storage/loadreasons.h"

#include <algorithm>
#include <cstring>

namespace dotwren {

namespace {

// Every header the checks look at lies well within this many bytes.
constexpr qint64 HeadBytes = 64 * 1024;

/// A read-only device over a ByteSource for Qt's readers. They read a few
/// bytes at a time, so it keeps one block of the source at hand, starting
/// with `start`, the source's first bytes, which were read already.
/// Unbuffered, like QBuffer, so pos() is where each read starts.
class SourceDevice final : public QIODevice
{
public:
    SourceDevice(const ByteSource &source, const QByteArray &start)
        : m_source(source)
        , m_start(start)
    {
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_source.size(); }
    bool open(OpenMode mode) override
    {
        m_block = m_start;
        m_blockStart = 0;
        return QIODevice::open(mode | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 at = pos();
        qint64 done = 0;
        while (done < maxSize) {
            if (at < m_blockStart || at >= m_blockStart + m_block.size()) {
                // A large read goes straight into the caller's memory.
                if (maxSize - done >= BlockBytes) {
                    QString reason;
                    const std::optional<qint64> n = m_source.readAt(at, data + done, maxSize - done, reason);
                    if (!n)
                        return done > 0 ? done : -1;
                    return done + *n;
                }
                if (!fill(at))
                    return done > 0 ? done : -1;
                if (m_block.isEmpty())
                    break;
            }
            const qint64 n = std::min(maxSize - done, m_blockStart + m_block.size() - at);
            std::memcpy(data + done, m_block.constData() + (at - m_blockStart), size_t(n));
            done += n;
            at += n;
        }
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    static constexpr qint64 BlockBytes = 64 * 1024;

    bool fill(qint64 at)
    {
        m_block.resize(BlockBytes);
        QString reason;
        const std::optional<qint64> n = m_source.readAt(at, m_block.data(), BlockBytes, reason);
        if (!n) {
            m_block.truncate(0);
            return false;
        }
        m_block.truncate(qsizetype(*n));
        m_blockStart = at;
        return true;
    }

    const ByteSource &m_source;
    const QByteArray &m_start;
    QByteArray m_block;
    qint64 m_blockStart = 0;
};

} // namespace

std::unique_ptr<PictureFile> PictureFile::open(const QString &path, QString &reason)
{
    filesystem::Kind found = filesystem::Kind::Missing;
    filesystem::Error error;
    std::unique_ptr<filesystem::ReadableFile> readable = filesystem::ReadableFile::open(path, found, error);
    if (!readable) {
        switch (found) {
        case filesystem::Kind::Missing: reason = loadreason::notFound(); break;
        case filesystem::Kind::Folder: reason = loadreason::isFolder(); break;
        // A FIFO would wait for a writer, a device may never end.
        case filesystem::Kind::Other: reason = loadreason::notRegularFile(); break;
        case filesystem::Kind::File:
            reason = error.cause == filesystem::Cause::NameTooLong ? loadreason::nameTooLong()
                                                                   : loadreason::unreadable(error.words);
            break;
        }
        return nullptr;
    }
    return open(std::move(readable), reason);
}

std::unique_ptr<PictureFile> PictureFile::open(std::unique_ptr<filesystem::FileContent> content, QString &reason)
{
    const qint64 size = content->size();
    if (size == 0) {
        reason = loadreason::empty();
        return nullptr;
    }
    // No picture within the allocation limit needs a file much larger than
    // its 32-bit pixels.
    const qint64 limit = allocationLimitBytes();
    if (limit > 0 && size > 2 * limit) {
        reason = loadreason::fileTooLarge(size / (1024 * 1024));
        return nullptr;
    }
    std::unique_ptr<PictureFile> file(new PictureFile(std::move(content)));
    if (!file->readHead(reason))
        return nullptr;
    // Emptied since it was looked at.
    if (file->m_size == 0) {
        reason = loadreason::empty();
        return nullptr;
    }
    return file;
}

PictureFile::PictureFile(std::unique_ptr<filesystem::FileContent> file)
    : m_file(std::move(file))
    , m_size(m_file->size())
    , m_device(std::make_unique<SourceDevice>(*this, m_head))
{
}

PictureFile::~PictureFile()
{
    m_device.reset();
}

std::optional<qint64> PictureFile::readAt(qint64 offset, char *out, qint64 length, QString &reason) const
{
    filesystem::Error error;
    const std::optional<qint64> read = m_file->readAt(offset, out, length, error);
    if (!read)
        reason = loadreason::unreadable(error.words);
    return read;
}

std::unique_ptr<QImageReader> PictureFile::reader(const QByteArray &format)
{
    m_device->close();
    if (!m_device->open(QIODevice::ReadOnly))
        return std::make_unique<QImageReader>();
    return std::make_unique<QImageReader>(m_device.get(), format);
}

bool PictureFile::readHead(QString &reason)
{
    const qint64 length = std::min(m_size, HeadBytes);
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    const std::optional<qint64> read = readAt(0, bytes.data(), length, reason);
    if (!read)
        return false;
    // Shorter than it was a moment ago: what is there is the file now.
    if (*read < length)
        m_size = *read;
    bytes.truncate(qsizetype(*read));
    m_head = std::move(bytes);
    return true;
}

} // namespace dotwren
