// The tree that `cmake --install` leaves: what a desktop needs to list,
// start and show Dotwren, in a prefix of the user's and under DESTDIR.

#include "installlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace dotwren;

namespace {

const QString DesktopId = QString::fromLatin1(installlayout::desktopId);
const QString Trees = QStringLiteral(DOTWREN_INSTALL_TREES);

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString sourceFile(const QString &relative)
{
    return QStringLiteral(DOTWREN_SOURCE_DIR "/") + relative;
}

/// The keys of a desktop entry's main group, with their locale suffixes.
QMap<QString, QString> readDesktopEntry(const QString &path)
{
    QMap<QString, QString> keys;
    const QStringList lines = QString::fromUtf8(contentsOf(path)).split(QLatin1Char('\n'));
    bool inMainGroup = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('[')))
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        else if (inMainGroup && line.contains(QLatin1Char('=')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void installedFiles_data();
    void installedFiles();
    void desktopEntry_data();
    void desktopEntry();
    void dataFolderIsWhereTheEntryStartsTheProgram();
    void icons_data();
    void icons();
    void metadata();
    void manualPage();
    void readmePicturesBesideIt();

private:
    QString m_root;   // where the files are
    QString m_prefix; // the prefix the files name
};

void TestInstall::initTestCase_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("own prefix") << Trees + QStringLiteral("/prefix") << Trees + QStringLiteral("/prefix");
    QTest::newRow("DESTDIR") << Trees + QStringLiteral("/destdir/opt/dotwren") << QStringLiteral("/opt/dotwren");
}

void TestInstall::init()
{
    QFETCH_GLOBAL(QString, root);
    QFETCH_GLOBAL(QString, prefix);
    m_root = root;
    m_prefix = prefix;
}

void TestInstall::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("source"); // the same bytes, when not empty
    QTest::addColumn<bool>("executable");

    const QString data = QStringLiteral(DOTWREN_DATADIR);
    const QString doc = QStringLiteral(DOTWREN_DOCDIR);
    QTest::newRow("program") << QStringLiteral(DOTWREN_BINDIR "/dotwren") << QString() << true;
    QTest::newRow("desktop entry") << data + QStringLiteral("/applications/") + DesktopId + QStringLiteral(".desktop")
                                   << QString() << false;
    QTest::newRow("metadata") << data + QStringLiteral("/metainfo/") + DesktopId + QStringLiteral(".metainfo.xml")
                              << QString() << false;
    QTest::newRow("manual page") << QStringLiteral(DOTWREN_MANDIR "/man1/dotwren.1") << QString() << false;
    QTest::newRow("pointer file") << data + QStringLiteral("/dotwren/private/Lgbarrow.cur")
                                  << QStringLiteral("private/Lgbarrow.cur") << false;
    QTest::newRow("README") << doc + QStringLiteral("/README.md") << QStringLiteral("README.md") << false;
    QTest::newRow("LICENSE") << doc + QStringLiteral("/LICENSE") << QStringLiteral("LICENSE") << false;
}

void TestInstall::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, source);
    QFETCH(bool, executable);
    const QFileInfo info(QDir(m_root).filePath(path));
    QVERIFY2(info.isFile(), qPrintable(info.filePath()));
    QVERIFY(info.size() > 0);
    QCOMPARE(info.isExecutable(), executable);
    if (!source.isEmpty())
        QCOMPARE(contentsOf(info.filePath()), contentsOf(sourceFile(source)));
}

void TestInstall::desktopEntry_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // empty: must be absent
    QTest::newRow("Type") << "Type"
                          << "Application";
    QTest::newRow("Name") << "Name"
                          << "Dotwren ドットレン";
    QTest::newRow("GenericName") << "GenericName"
                                 << "Pixel Icon Editor";
    QTest::newRow("GenericName[ja]") << "GenericName[ja]"
                                     << "ドット絵アイコンエディター";
    QTest::newRow("Comment") << "Comment"
                             << "Paint 32 × 32 pixel icons with a transparent background";
    QTest::newRow("Comment[ja]") << "Comment[ja]"
                                 << "透明な背景の 32 × 32 ドットのアイコンを描きます";
    QTest::newRow("Categories") << "Categories"
                                << "Graphics;2DGraphics;RasterGraphics;";
    QTest::newRow("Icon") << "Icon" << DesktopId;
    QTest::newRow("Exec") << "Exec"
                          << "dotwren";
    // Qt's X11 window class is the application name.
    QTest::newRow("StartupWMClass") << "StartupWMClass"
                                    << "Dotwren";
    // Files are opened through the program's own dialog only.
    QTest::newRow("MimeType") << "MimeType" << QString();
}

void TestInstall::desktopEntry()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const auto keys = readDesktopEntry(QDir(m_root).filePath(QStringLiteral(DOTWREN_DATADIR "/applications/")
                                                             + DesktopId + QStringLiteral(".desktop")));
    QVERIFY(!keys.isEmpty());
    QCOMPARE(keys.value(key), value);
}

void TestInstall::dataFolderIsWhereTheEntryStartsTheProgram()
{
    // The pointer file is looked up relative to the working directory, which
    // Path= sets; the program finds the same folder from its own.
    const auto keys = readDesktopEntry(QDir(m_root).filePath(QStringLiteral(DOTWREN_DATADIR "/applications/")
                                                             + DesktopId + QStringLiteral(".desktop")));
    const QString path = keys.value(QStringLiteral("Path"));
    QCOMPARE(path, QDir(m_prefix).filePath(QStringLiteral(DOTWREN_DATADIR "/dotwren")));
    const QString shown = QDir(m_root).filePath(QDir(m_prefix).relativeFilePath(path));
    const QString fromProgram = QDir::cleanPath(QDir(m_root).filePath(QStringLiteral(DOTWREN_BINDIR "/"))
                                                + QLatin1Char('/')
                                                + QString::fromLatin1(installlayout::dataFolderFromProgram));
    QVERIFY2(QFileInfo(shown).isDir(), qPrintable(shown));
    QCOMPARE(QFileInfo(shown).canonicalFilePath(), QFileInfo(fromProgram).canonicalFilePath());
    QCOMPARE(contentsOf(QDir(shown).filePath(QStringLiteral("private/Lgbarrow.cur"))),
             contentsOf(sourceFile(QStringLiteral("private/Lgbarrow.cur"))));
}

void TestInstall::icons_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("down"); // the 32 x 32 icon is reduced by this ...
    QTest::addColumn<int>("up");   // ... and then enlarged by this
    QTest::newRow("16") << 16 << 2 << 1;
    QTest::newRow("32") << 32 << 1 << 1;
    QTest::newRow("48") << 48 << 2 << 3;
    QTest::newRow("64") << 64 << 1 << 2;
    QTest::newRow("128") << 128 << 1 << 4;
    QTest::newRow("256") << 256 << 1 << 8;
}

void TestInstall::icons()
{
    QFETCH(int, size);
    QFETCH(int, down);
    QFETCH(int, up);
    const QString path = QDir(m_root).filePath(QStringLiteral(DOTWREN_DATADIR "/icons/hicolor/%1x%1/apps/").arg(size)
                                               + DesktopId + QStringLiteral(".png"));
    const QImage installed = QImage(path).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!installed.isNull(), qPrintable(path));
    QCOMPARE(installed.size(), QSize(size, size));

    // The program's own icon file, read by Qt's icon reader.
    const QImage icon =
        QImage(sourceFile(QStringLiteral("pictures/program.ico"))).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(32, 32));
    // Scaled back: every up x up block is one pixel of the icon (no smoothing
    // mixes colours), taken from each down x down block of the icon.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QPoint from((x / up) * down + down - 1, (y / up) * down + down - 1);
            if (installed.pixel(x, y) != icon.pixel(from))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is #%3, the icon's (%4, %5) is #%6")
                                     .arg(x)
                                     .arg(y)
                                     .arg(installed.pixel(x, y), 8, 16, QLatin1Char('0'))
                                     .arg(from.x())
                                     .arg(from.y())
                                     .arg(icon.pixel(from), 8, 16, QLatin1Char('0'))));
        }
    }
}

void TestInstall::metadata()
{
    const QString path = QDir(m_root).filePath(QStringLiteral(DOTWREN_DATADIR "/metainfo/") + DesktopId
                                               + QStringLiteral(".metainfo.xml"));
    QXmlStreamReader xml(contentsOf(path));
    // Each element's text under its name, its language and its type:
    // "summary[ja]", "launchable/desktop-id".
    QMap<QString, QStringList> seen;
    QStringList names;
    QStringList texts;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            QString name = xml.name().toString();
            const QStringView lang = xml.attributes().value(QStringLiteral("xml:lang"));
            if (!lang.isEmpty())
                name += QLatin1Char('[') + lang.toString() + QLatin1Char(']');
            const QStringView type = xml.attributes().value(QStringLiteral("type"));
            if (!type.isEmpty())
                name += QLatin1Char('/') + type.toString();
            names.append(name);
            texts.append(QString());
            break;
        }
        case QXmlStreamReader::Characters:
            if (!texts.isEmpty())
                texts.last() += xml.text();
            break;
        case QXmlStreamReader::EndElement: seen[names.takeLast()].append(texts.takeLast().simplified()); break;
        default: break;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(seen.value(QStringLiteral("id")), QStringList{DesktopId});
    QCOMPARE(seen.value(QStringLiteral("launchable/desktop-id")), QStringList{DesktopId + QStringLiteral(".desktop")});
    QCOMPARE(seen.value(QStringLiteral("project_license")), QStringList{QStringLiteral("MIT")});
    QCOMPARE(seen.value(QStringLiteral("content_rating/oars-1.1")).size(), 1);
    QCOMPARE(seen.value(QStringLiteral("summary")).size(), 1);
    QCOMPARE(seen.value(QStringLiteral("summary[ja]")).size(), 1);
    QVERIFY(seen.value(QStringLiteral("p")).size() >= 1);
    QCOMPARE(seen.value(QStringLiteral("p[ja]")).size(), seen.value(QStringLiteral("p")).size());
    QVERIFY(seen.value(QStringLiteral("category")).contains(QStringLiteral("Graphics")));
}

void TestInstall::manualPage()
{
    const QString page = QString::fromUtf8(
        contentsOf(QDir(m_root).filePath(QStringLiteral(DOTWREN_MANDIR "/man1/dotwren.1"))));
    QVERIFY(page.contains(QStringLiteral("\n.TH DOTWREN 1 ")));
    for (const char *section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES"})
        QVERIFY2(page.contains(QStringLiteral("\n.SH ") + QLatin1String(section)), section);
    // It names the data folder of this install, not of the build's prefix.
    QVERIFY(page.contains(QDir(m_prefix).filePath(QStringLiteral(DOTWREN_DATADIR "/dotwren/private/Lgbarrow.cur"))));
}

void TestInstall::readmePicturesBesideIt()
{
    // The installed README shows its screenshots from the folder beside it.
    const QDir doc(QDir(m_root).filePath(QStringLiteral(DOTWREN_DOCDIR)));
    const QString readme = QString::fromUtf8(contentsOf(doc.filePath(QStringLiteral("README.md"))));
    static const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
    QStringList linked;
    for (const QRegularExpressionMatch &m : picture.globalMatch(readme))
        linked.append(m.captured(1));
    QVERIFY(linked.size() >= 3);
    for (const QString &path : linked) {
        QVERIFY2(!QImage(doc.filePath(path)).isNull(), qPrintable(path));
        QCOMPARE(contentsOf(doc.filePath(path)), contentsOf(sourceFile(path)));
    }
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
