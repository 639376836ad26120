#pragma once

#include "core/icondirectory.h"

#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

namespace dotwren {

/// One image of an icon or cursor file, with the size Qt's reader will give it.
struct IconEntry
{
    int index = 0;
    qint64 width = 0;
    qint64 height = 0;
    int bitCount = 0;
    bool png = false;
    quint32 offset = 0;
    /// Qt's icon reader (6.4.2) makes its own image and fills only the pixels
    /// that the headers lead it to; for some headers it leaves them as the
    /// heap had them.
    bool fillsEveryPixel = true;
};

/// Every entry of `directory`, its size and depth taken from its image's own
/// header where `bytes` (the file from its start) holds that.
QList<IconEntry> describeIconEntries(const IconDirectory &directory, QByteArrayView bytes);

/// The 32 x 32 images by greatest depth (ties in file order), then the others
/// in file order: the first is the one to show, the rest are tried in turn
/// when it cannot be read.
QList<IconEntry> candidateOrder(QList<IconEntry> entries);

} // namespace dotwren
