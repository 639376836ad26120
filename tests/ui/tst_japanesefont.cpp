/*
 * Checks that a Japanese font face is picked from a list of installed families, with expectations
 * that differ between Windows and other platforms. The table rows feed fixed lists to the chooser,
 * so they give the same result whatever fonts the machine has. The last test instead asks the real
 * font database and checks that the built font agrees with the chooser.
 */
#include "ui/japanesefont.h"

#include <QFontDatabase>
#include <QTest>

using namespace dotwren;

class TestJapaneseFont : public QObject
{
    Q_OBJECT
private slots:
    void faceAmong_data();
    void faceAmong();
    void fontTakesThatFace();
};

void TestJapaneseFont::faceAmong_data()
{
    // The names and types here must match the QFETCH calls in faceAmong, and each row streams its
    // values in this order.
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
    // An empty face stands for no match.
    QTest::newRow("the fixed-width MS Gothic does not fit")
        << QStringList{QStringLiteral("MS Gothic"), QStringLiteral("Tahoma")} << QString();
#else
    QTest::newRow("IPAPGothic before every other")
        << QStringList{QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic")}
        << QStringLiteral("IPAPGothic");
    // Preference decides, not list position: Noto Sans CJK JP comes first in the list, yet VL
    // PGothic is expected.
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
    // family() gives the requested name, not the face the system finally resolved.
    QCOMPARE(font.family(), face);
    QCOMPARE(font.pointSize(), 9);
}

QTEST_MAIN(TestJapaneseFont)
#include "tst_japanesefont.moc"
