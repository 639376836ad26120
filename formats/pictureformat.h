#pragma once

#include "formats/pictureloader.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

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

/// What one format's decoder is given: the open file, whose head has been
/// read, and the Qt reader that recognised it, under the name it goes by.
struct DecodeJob
{
    PictureFile &file;
    std::unique_ptr<QImageReader> reader;
    QByteArray format;
    LongDecodeNotice &notice;
};

/// The picture in the pixel format its reader gave, or why there is none.
struct Decoded
{
    QImage image;
    QString reason;
    /// Format_RGB32 with every pixel written opaque by the decoder itself,
    /// so the loader has nothing to look at.
    bool opaque = false;
};

/// Each format's decoder, in a file of its own. Every one refuses what would
/// exceed the allocation limit before decoding it.
Decoded decodeBitmap(DecodeJob &job);
Decoded decodeIcon(DecodeJob &job);
Decoded decodeJpeg(DecodeJob &job);
Decoded decodeGif(DecodeJob &job);
/// PNG through Qt's reader, within the limits of the PNG library under it.
Decoded decodePng(DecodeJob &job);
/// Any other format Qt reads.
Decoded decodeOther(DecodeJob &job);

} // namespace dotwren
