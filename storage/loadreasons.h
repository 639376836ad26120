#pragma once

#include <QString>

namespace dotwren::loadreason {

/// Why a picture file could not be opened, in Japanese, for the message box.
QString notFound();
QString nameTooLong();
QString isFolder();
/// A FIFO, a device or a socket.
QString notRegularFile();
QString empty();
QString fileTooLarge(qint64 megabytes);
/// With the system's own words for what went wrong.
QString unreadable(const QString &systemWords);
QString notAPicture();
QString damaged();
QString cutShort();
QString iconDamaged();
QString tooLarge(qint64 width, qint64 height);
QString tooManyScans(int scans);
/// A PNG with a side longer than the PNG library decodes, however few its pixels.
QString pngSideTooLong(qint64 width, qint64 height, qint64 longestSide);

} // namespace dotwren::loadreason
