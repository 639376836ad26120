#pragma once

#include "formats/pictureloader.h"

#include <QByteArray>
#include <QImageReader>

#include <memory>

namespace dotwren {

class PictureFile;

/// Tells the caller once, however many images are tried.
class LongDecodeNotice
{
public:
    explicit LongDecodeNotice(const BeforeLongDecode &hook)
        : m_hook(hook)
    {
    }
    void before(bool isLong)
    {
        if (isLong && !m_told && m_hook) {
            m_told = true;
            m_hook();
        }
    }

private:
    const BeforeLongDecode &m_hook;
    bool m_told = false;
};

/// What a format's decoder is given: the open file, whose head has been read,
/// and the name of the Qt reader that reads its content (one of the row's
/// FileFormat::reads). Every decoder refuses what would exceed the allocation
/// limit before decoding it.
struct DecodeJob
{
    PictureFile &file;
    /// Qt's reader of the file under `format`, for a row that asks for it
    /// (FileFormat::wantsQtReader) and for a format that has no row; null for
    /// the rest, which read the file themselves. One reader at a time reads
    /// the file, so a decoder drops it before making another.
    std::unique_ptr<QImageReader> reader;
    QByteArray format;
    LongDecodeNotice &notice;
};

} // namespace dotwren
