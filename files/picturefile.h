#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QImageReader>
#include <QString>

#include <memory>
#include <optional>

namespace dotwren {

/// The file being opened, and the one place that reads it. Its first bytes
/// hold every header the checks read; formats whose checks need all of the
/// file read it whole, and the rest are decoded straight from the open file,
/// so a big picture is not held in memory as its file's bytes as well as its
/// pixels.
class PictureFile
{
public:
    /// Opens `path` if it is a regular file (or a link to one), so a FIFO or a
    /// device never blocks; nothing, with `reason` set, otherwise.
    static std::unique_ptr<PictureFile> open(const QString &path, QString &reason);
    ~PictureFile();
    PictureFile(const PictureFile &) = delete;
    PictureFile &operator=(const PictureFile &) = delete;

    bool readHead(QString &reason);
    bool readWhole(QString &reason);

    /// The head, or the whole file once it has been read.
    QByteArrayView bytes() const { return m_bytes; }
    qint64 size() const { return m_size; }

    /// Up to `size` bytes from `offset` on; fewer where the file ends first.
    std::optional<qint64> readAt(qint64 offset, char *out, qint64 size, QString &reason) const;

    /// A reader over the bytes in memory once the file has been read whole,
    /// else over the file from its start. One at a time: they share the file.
    std::unique_ptr<QImageReader> reader(const QByteArray &format = {});

private:
    PictureFile(int fd, qint64 size);
    bool readPrefix(qint64 length, QString &reason);

    int m_fd;
    qint64 m_size;
    QByteArray m_bytes;
    bool m_whole = false;
    QFile m_file;
    QBuffer m_buffer;
};

} // namespace dotwren
