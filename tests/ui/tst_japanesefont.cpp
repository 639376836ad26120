#include "ui/japanesefont.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>

using namespace dotwren;

class TestJapaneseFont : public QObject
{
    Q_OBJECT
private slots:
    void faceAmong_data();
    void faceAmong();
    void fontTakesThatFace();
    void mappedFaceDrawsTheSame();
};

void TestJapaneseFont::faceAmong_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QString>("face");

#ifdef Q_OS_WIN
    QTest::newRow("MS PGothic before every other")
        << QStringList{QStringLiteral("Meiryo UI"), QStringLiteral("IPAPGothic"), QStringLiteral("MS PGothic")}
        << QStringLiteral("MS PGothic");
    QTest::newRow("MS PGothic by its Japanese name")
        << QStringList{QStringLiteral("Yu Gothic UI"), QStringLiteral("ＭＳ Ｐゴシック")}
        << QStringLiteral("ＭＳ Ｐゴシック");
    QTest::newRow("a later face of Windows")
        << QStringList{QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo UI")} << QStringLiteral("Meiryo UI");
    QTest::newRow("a face of the machine under Wine")
        << QStringList{QStringLiteral("Tahoma"), QStringLiteral("IPAPGothic")} << QStringLiteral("IPAPGothic");
    QTest::newRow("the fixed-width MS Gothic does not fit")
        << QStringList{QStringLiteral("MS Gothic"), QStringLiteral("Tahoma")} << QString();
#else
    QTest::newRow("IPAPGothic before every other")
        << QStringList{QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic")}
        << QStringLiteral("IPAPGothic");
    QTest::newRow("the next face when it is missing")
        << QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic")}
        << QStringLiteral("VL PGothic");
    QTest::newRow("a Windows face counts for nothing here")
        << QStringList{QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP")}
        << QStringLiteral("Noto Sans CJK JP");
#endif
    QTest::newRow("no Japanese face") << QStringList{QStringLiteral("DejaVu Sans")} << QString();
}

void TestJapaneseFont::faceAmong()
{
    QFETCH(QStringList, families);
    QFETCH(QString, face);
    QCOMPARE(japaneseFaceAmong(families), face);
}

void TestJapaneseFont::fontTakesThatFace()
{
    const QString face = japaneseFaceAmong(QFontDatabase::families());
    if (face.isEmpty())
        QSKIP("this machine has none of the Japanese faces");
    const QFont font = proportionalJapaneseFont(9);
    QCOMPARE(font.family(), face);
    QCOMPARE(font.pointSize(), 9);
}

namespace {

// Latin and Japanese glyphs at two sizes, smoothed, as the windows draw them.
QImage sample(const QString &family)
{
    QImage image(480, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(QFont(family, 9));
    p.drawText(4, 20, QStringLiteral("Dotwren 0123 Wgy") + QString::fromUtf8(" ドット絵の色を選ぶ"));
    p.setFont(QFont(family, 14));
    p.drawText(4, 60, QString::fromUtf8("保存しますか？ (Yes/No)"));
    return image;
}

// Lengths of the ranges of this process's address space that map `file`.
QList<qint64> mappingsOf(const QByteArray &file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QList<qint64> lengths;
    if (!maps.open(QIODevice::ReadOnly))
        return lengths;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (!line.endsWith(' ' + file))
            continue;
        const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
        lengths.append(range.at(1).toLongLong(nullptr, 16) - range.at(0).toLongLong(nullptr, 16));
    }
    return lengths;
}

} // namespace

// The face drawn from the program's own mapping of its file draws what the
// installed face does, to the pixel; and the file is then mapped in pieces
// only, none of them the whole file as the font engine would map it.
void TestJapaneseFont::mappedFaceDrawsTheSame()
{
    const MappedFace face = mapJapaneseFace();
    if (face.data.isEmpty())
        QSKIP("no Japanese face found through fontconfig here");
    QCOMPARE(face.family, japaneseFaceAmong(QFontDatabase::families()));
    const QImage installed = sample(face.family);
    useMappedFace(face);
    const QImage mapped = sample(face.family);
    QCOMPARE(mapped, installed);
    QVERIFY(mapped != sample(QStringLiteral("DejaVu Sans"))); // a sample that tells faces apart

    const QList<qint64> pieces = mappingsOf(face.file);
    QVERIFY2(pieces.size() > face.data.size() / (64 * 1024), qPrintable(QString::number(pieces.size())));
    QVERIFY2(*std::max_element(pieces.begin(), pieces.end()) <= 64 * 1024, face.file.constData());
}

QTEST_MAIN(TestJapaneseFont)
#include "tst_japanesefont.moc"
