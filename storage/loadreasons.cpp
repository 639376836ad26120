/*
 * Builds the sentences shown when a picture will not open. Those without parameters return a fixed
 * text; the others put sizes, counts or the system's words into numbered places. No state is
 * shared, so they can be called in any order.
 */
#include "storage/loadreasons.h"

namespace dotwren::loadreason {

QString notFound()
{
    return QStringLiteral("ファイルが見つかりません。");
}

QString nameTooLong()
{
    return QStringLiteral("名前が長すぎます。");
}

QString isFolder()
{
    return QStringLiteral("フォルダなので開けません。");
}

QString notRegularFile()
{
    return QStringLiteral("デバイスや FIFO など、普通のファイルではないので開けません。");
}

QString empty()
{
    return QStringLiteral("ファイルが空です。");
}

QString fileTooLarge(qint64 megabytes)
{
    // PictureFile::open passes whole megabytes, rounded down.
    return QStringLiteral("ファイルが大きすぎて開けません（%1 MB）。").arg(megabytes);
}

QString unreadable(const QString &systemWords)
{
    // With a single arg() call, a "%1" inside the system's words stays as it is.
    return QStringLiteral("ファイルを読み込めません（%1）。").arg(systemWords);
}

QString notAPicture()
{
    return QStringLiteral("画像のファイルではないか、読めない形式です。");
}

QString damaged()
{
    return QStringLiteral("画像のデータが壊れているか、途中で切れています。");
}

QString cutShort()
{
    return QStringLiteral("ファイルが途中で切れています。");
}

QString iconDamaged()
{
    return QStringLiteral("アイコンのファイルが壊れています。");
}

QString tooLarge(qint64 width, qint64 height)
{
    return QStringLiteral("画像が大きすぎて開けません（%1 × %2 ピクセル）。").arg(width).arg(height);
}

QString tooManyScans(int scans)
{
    return QStringLiteral("JPEG のスキャンが多すぎて開けません（%1 個）。").arg(scans);
}

QString pngSideTooLong(qint64 width, qint64 height, qint64 longestSide)
{
    // Each arg() fills the lowest number left, so the order must stay width, height, limit.
    return QStringLiteral(
               "画像が大きすぎて開けません（%1 × %2 ピクセル）。PNG は幅も高さも %3 ピクセルまでしか開けません。")
        .arg(width)
        .arg(height)
        .arg(longestSide);
}

} // namespace dotwren::loadreason
