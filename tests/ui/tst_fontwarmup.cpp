#include "ui/fontwarmup.h"
#include "ui/japanesefont.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace dotwren;

class TestFontWarmUp : public QObject
{
    Q_OBJECT
private slots:
    void faceIsDroppedAndStillDraws();
};

#ifdef Q_OS_LINUX
namespace {

// Resident kilobytes of the font files this process maps.
long fontFilesResident()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    long total = 0;
    bool inFont = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.startsWith("Rss:")) {
            if (inFont)
                total += line.mid(4).trimmed().split(' ').constFirst().toLong();
        } else if (!line.isEmpty() && !line.contains(":  ") && line.contains('-')) {
            // A mapping's first line: start-end perms offset device inode path.
            const QByteArray name = line.toLower();
            inFont = name.endsWith(".ttf") || name.endsWith(".otf") || name.endsWith(".ttc");
        }
    }
    return total;
}

QImage drawn(const QFont &font, const QString &text)
{
    QImage image(240, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

} // namespace
#endif

void TestFontWarmUp::faceIsDroppedAndStillDraws()
{
#ifndef Q_OS_LINUX
    QSKIP("only Linux drops the face's file");
#else
    if (japaneseFaceAmong(QFontDatabase::families()).isEmpty())
        QSKIP("this machine has none of the Japanese faces");
    const QFont font = proportionalJapaneseFont(9);
    QApplication::setFont(font);
    const QString text = QStringLiteral("ファイル 太筆 256色 パレット");
    // The same face at the same size by another engine, whose glyphs are
    // read from the file anew.
    QFont again = font;
    again.setStyleStrategy(QFont::PreferAntialias);

    const QImage before = drawn(font, text);
    QVERIFY(before != drawn(font, QString()));
    QVERIFY(fontFilesResident() > 0);

    analyseFaceThenDropItsFile();
    QCOMPARE(fontFilesResident(), 0L);
    const QImage after = drawn(again, text);
    QVERIFY(fontFilesResident() > 0); // read back where the glyphs lie
    QCOMPARE(after, before);
#endif
}

QTEST_MAIN(TestFontWarmUp)
#include "tst_fontwarmup.moc"
