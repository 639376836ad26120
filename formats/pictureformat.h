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

/// Each format's decoder, in a file of its own. Every one refuses what would
/// exceed the allocation limit before decoding it.
LoadedPicture decodeBitmap(DecodeJob &job);
LoadedPicture decodeIcon(DecodeJob &job);
LoadedPicture decodeJpeg(DecodeJob &job);
LoadedPicture decodeGif(DecodeJob &job);
/// PNG through Qt's reader, within the limits of the PNG library under it.
LoadedPicture decodePng(DecodeJob &job);
/// Any other format Qt reads.
LoadedPicture decodeOther(DecodeJob &job);

} // namespace dotwren
