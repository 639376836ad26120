// The tree that `cmake --install` leaves: what a desktop needs to list,
// start and show Dotwren, in a prefix of the user's and under DESTDIR.

#include "buildinfo.h"
#include "document/dialogfolder.h"
#include "installlayout.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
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

/// The README's pictures: the targets of its image links.
QStringList readmePictures(const QString &readme)
{
    static const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
    QStringList linked;
    for (const QRegularExpressionMatch &m : picture.globalMatch(readme))
        linked.append(m.captured(1));
    return linked;
}

/// Each element's text, its whitespace collapsed as a software centre shows
/// it, under its name, its language and its type: "summary[ja]",
/// "launchable/desktop-id". Other attributes under "name@attribute".
QMap<QString, QStringList> readMetainfo(const QString &path, QString *error)
{
    QXmlStreamReader xml(contentsOf(path));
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
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                if (attribute.qualifiedName() != QLatin1String("xml:lang")
                    && attribute.qualifiedName() != QLatin1String("type"))
                    seen[name + QLatin1Char('@') + attribute.qualifiedName().toString()].append(
                        attribute.value().toString());
            }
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
    if (xml.hasError())
        *error = xml.errorString();
    return seen;
}

/// Spaces between two Japanese characters, which Japanese text never has:
/// what a line break inside a Japanese paragraph becomes on the way to the
/// reader. Each is shown with a character either side.
QStringList strayJapaneseSpaces(const QString &text)
{
    static const QRegularExpression stray(
        QStringLiteral("[\\p{Han}\\p{Hiragana}\\p{Katakana}\\x{3000}-\\x{303F}\\x{FF01}-\\x{FF60}]\\s+"
                       "[\\p{Han}\\p{Hiragana}\\p{Katakana}\\x{3000}-\\x{303F}\\x{FF01}-\\x{FF60}]"));
    QStringList found;
    for (const QRegularExpressionMatch &m : stray.globalMatch(text))
        found.append(m.captured());
    return found;
}

/// The day of the newest entry of the changelog, as YYYY-MM-DD.
QString changelogDay()
{
    const QStringList lines = QString::fromUtf8(contentsOf(QStringLiteral(DOTWREN_CHANGELOG))).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String(" -- ")))
            return QDateTime::fromString(line.section(QLatin1String(">  "), 1), Qt::RFC2822Date)
                .toString(QStringLiteral("yyyy-MM-dd"));
    }
    return QString();
}

/// The environment of a process started from a terminal without a desktop
/// session: no display of any kind named.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    return environment;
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
    void dialogsStartInThePicturesFolder();
    void icons_data();
    void icons();
    void metadata();
    void metadataWithAddresses();
    void manualPage_data();
    void manualPage();
    void renderedManualPage_data();
    void renderedManualPage();
    void whatisLine();
    void displayFromTheOptions_data();
    void displayFromTheOptions();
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
    QTest::newRow("Japanese manual page") << QStringLiteral(DOTWREN_MANDIR "/ja/man1/dotwren.1") << QString() << false;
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

void TestInstall::dialogsStartInThePicturesFolder()
{
    // Wherever it is installed, the user's own writable prefix included, the
    // program's folder is not a build folder, so the dialogs start among the
    // user's pictures.
    const QString bin = QDir(m_root).filePath(QStringLiteral(DOTWREN_BINDIR));
    QVERIFY(QFileInfo(bin).isDir());
    QVERIFY(!QFileInfo::exists(QDir(bin).filePath(QString::fromLatin1(installlayout::buildTreeMarker))));
    QVERIFY(!isBuildTree(bin));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString pictures = home.filePath(QStringLiteral("Pictures"));
    QVERIFY(QDir().mkpath(pictures));
    QCOMPARE(dialogStartFolder(bin, isBuildTree(bin), pictures, home.path(), userCanWriteIn), pictures);
}

void TestInstall::icons_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("halved"); // from the icon's pixels at odd column and row, else from all of them
    QTest::addColumn<int>("up");      // ... each then enlarged to an up x up block
    // Pixels of the installed picture and the icon pixel each must show, worked
    // out by hand where the neighbours differ: the icon is red at (13, 1) and
    // dark red at (12, 0) and (12, 1), so a block taken one pixel off shows.
    QTest::addColumn<QList<QPoint>>("at");
    QTest::addColumn<QList<QPoint>>("from");
    QTest::newRow("16") << 16 << true << 1 << QList<QPoint>{{6, 0}, {0, 15}, {15, 15}}
                        << QList<QPoint>{{13, 1}, {1, 31}, {31, 31}};
    QTest::newRow("32") << 32 << false << 1 << QList<QPoint>{{13, 1}, {12, 0}, {0, 31}}
                        << QList<QPoint>{{13, 1}, {12, 0}, {0, 31}};
    QTest::newRow("48") << 48 << true << 3 << QList<QPoint>{{18, 0}, {20, 2}, {47, 0}, {0, 47}}
                        << QList<QPoint>{{13, 1}, {13, 1}, {31, 1}, {1, 31}};
    QTest::newRow("64") << 64 << false << 2 << QList<QPoint>{{27, 3}, {24, 0}, {1, 63}}
                        << QList<QPoint>{{13, 1}, {12, 0}, {0, 31}};
    QTest::newRow("128") << 128 << false << 4 << QList<QPoint>{{55, 7}, {51, 3}, {127, 0}}
                         << QList<QPoint>{{13, 1}, {12, 0}, {31, 0}};
    QTest::newRow("256") << 256 << false << 8 << QList<QPoint>{{111, 15}, {104, 8}, {103, 7}, {255, 255}}
                         << QList<QPoint>{{13, 1}, {13, 1}, {12, 0}, {31, 31}};
}

void TestInstall::icons()
{
    QFETCH(int, size);
    QFETCH(bool, halved);
    QFETCH(int, up);
    QFETCH(QList<QPoint>, at);
    QFETCH(QList<QPoint>, from);
    const QString path = QDir(m_root).filePath(QStringLiteral(DOTWREN_DATADIR "/icons/hicolor/%1x%1/apps/").arg(size)
                                               + DesktopId + QStringLiteral(".png"));
    const QImage installed = QImage(path).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!installed.isNull(), qPrintable(path));
    QCOMPARE(installed.size(), QSize(size, size));

    // The program's own icon file, read by Qt's icon reader.
    const QImage icon =
        QImage(sourceFile(QStringLiteral("pictures/program.ico"))).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(at.size(), from.size());
    for (qsizetype i = 0; i < at.size(); ++i)
        QCOMPARE(installed.pixel(at[i]), icon.pixel(from[i]));

    // All of it: the icon, or the 16 x 16 of its odd columns and rows, made
    // larger by Qt's own scaling without smoothing, which at a whole factor
    // repeats each pixel as a block and mixes no colours.
    constexpr int Odd[16] = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31};
    QImage kept = icon;
    if (halved) {
        kept = QImage(16, 16, QImage::Format_ARGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                kept.setPixel(x, y, icon.pixel(Odd[x], Odd[y]));
    }
    QCOMPARE(kept.width() * up, size);
    const QImage expected = kept.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (installed.pixel(x, y) != expected.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is #%3, not #%4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(installed.pixel(x, y), 8, 16, QLatin1Char('0'))
                                     .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'))));
        }
    }
}

void TestInstall::metadata()
{
    const QString path = QDir(m_root).filePath(QStringLiteral(DOTWREN_DATADIR "/metainfo/") + DesktopId
                                               + QStringLiteral(".metainfo.xml"));
    QString error;
    const auto seen = readMetainfo(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(seen.value(QStringLiteral("id")), QStringList{DesktopId});
    QCOMPARE(seen.value(QStringLiteral("launchable/desktop-id")), QStringList{DesktopId + QStringLiteral(".desktop")});
    QCOMPARE(seen.value(QStringLiteral("project_license")), QStringList{QStringLiteral("MIT")});
    QCOMPARE(seen.value(QStringLiteral("content_rating/oars-1.1")).size(), 1);
    QCOMPARE(seen.value(QStringLiteral("summary")).size(), 1);
    QCOMPARE(seen.value(QStringLiteral("summary[ja]")).size(), 1);
    QVERIFY(seen.value(QStringLiteral("p")).size() >= 1);
    QCOMPARE(seen.value(QStringLiteral("p[ja]")).size(), seen.value(QStringLiteral("p")).size());
    QVERIFY(seen.value(QStringLiteral("category")).contains(QStringLiteral("Graphics")));

    // The release is the changelog's newest entry.
    const QString version = QStringLiteral("%1.%2.%3")
                                .arg(buildinfo::versionMajor)
                                .arg(buildinfo::versionMinor)
                                .arg(buildinfo::versionPatch);
    QCOMPARE(seen.value(QStringLiteral("release@version")), QStringList{version});
    QVERIFY(!changelogDay().isEmpty());
    QCOMPARE(seen.value(QStringLiteral("release@date")), QStringList{changelogDay()});

    // Addresses only where this build names them.
    const QString homepage = QStringLiteral(DOTWREN_HOMEPAGE_URL);
    const QString mail = QStringLiteral(DOTWREN_MAIL_ADDRESS);
    QCOMPARE(seen.value(QStringLiteral("url/homepage")), homepage.isEmpty() ? QStringList() : QStringList{homepage});
    QCOMPARE(seen.value(QStringLiteral("update_contact")), mail.isEmpty() ? QStringList() : QStringList{mail});
    QCOMPARE(seen.value(QStringLiteral("screenshots")).size(),
             QStringLiteral(DOTWREN_SCREENSHOTS_URL).isEmpty() ? 0 : 1);

    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (!it.key().contains(QLatin1String("[ja]")))
            continue;
        for (const QString &text : it.value())
            QVERIFY2(
                strayJapaneseSpaces(text).isEmpty(),
                qPrintable(it.key() + QStringLiteral(": ") + strayJapaneseSpaces(text).join(QStringLiteral(", "))));
    }
}

void TestInstall::metadataWithAddresses()
{
    // Written by the fixture as a build that names every address would.
    QString error;
    const auto seen = readMetainfo(Trees + QStringLiteral("/addressed/") + DesktopId + QStringLiteral(".metainfo.xml"),
                                   &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(seen.value(QStringLiteral("url/homepage")),
             QStringList{QStringLiteral("https://dotwren.invalid/home?lang=ja&v=2")});
    QCOMPARE(seen.value(QStringLiteral("update_contact")), QStringList{QStringLiteral("developers@dotwren.invalid")});

    // The README's pictures, each under the configured address, with the
    // size of the picture itself; the first is the default.
    QStringList pictures = readmePictures(QString::fromUtf8(contentsOf(sourceFile(QStringLiteral("README.md")))));
    pictures.removeDuplicates(); // each language shows them
    QCOMPARE(pictures.size(), 3);
    QStringList images;
    QStringList widths;
    QStringList heights;
    for (const QString &picture : pictures) {
        images.append(QStringLiteral("https://dotwren.invalid/pictures/") + QFileInfo(picture).fileName());
        const QImage image(sourceFile(picture));
        QVERIFY2(!image.isNull(), qPrintable(picture));
        widths.append(QString::number(image.width()));
        heights.append(QString::number(image.height()));
    }
    QCOMPARE(seen.value(QStringLiteral("image/source")), images);
    QCOMPARE(seen.value(QStringLiteral("image/source@width")), widths);
    QCOMPARE(seen.value(QStringLiteral("image/source@height")), heights);
    QCOMPARE(seen.value(QStringLiteral("screenshot/default")).size(), 1);
    QCOMPARE(seen.value(QStringLiteral("screenshot")).size(), 2);
    QCOMPARE(seen.value(QStringLiteral("caption")).size(), 3);
    QCOMPARE(seen.value(QStringLiteral("caption[ja]")).size(), 3);
}

void TestInstall::manualPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("sections");
    QTest::newRow("English") << QStringLiteral(DOTWREN_MANDIR "/man1/dotwren.1")
                             << QStringList{"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "FILES"};
    QTest::newRow("Japanese") << QStringLiteral(DOTWREN_MANDIR "/ja/man1/dotwren.1")
                              << QStringList{"名前", "書式", "説明", "オプション", "環境変数", "ファイル"};
}

void TestInstall::manualPage()
{
    QFETCH(QString, page);
    QFETCH(QStringList, sections);
    const QString text = QString::fromUtf8(contentsOf(QDir(m_root).filePath(page)));
    QVERIFY(text.contains(QStringLiteral("\n.TH DOTWREN 1 \"") + changelogDay() + QLatin1Char('"')));
    for (const QString &section : sections)
        QVERIFY2(text.contains(QStringLiteral("\n.SH ") + section + QLatin1Char('\n')), qPrintable(section));
    // It names the data folder of this install, not of the build's prefix.
    QVERIFY(text.contains(QDir(m_prefix).filePath(QStringLiteral(DOTWREN_DATADIR "/dotwren/private/Lgbarrow.cur"))));
}

void TestInstall::renderedManualPage_data()
{
    QTest::addColumn<QString>("language"); // empty: the English page
    QTest::addColumn<QString>("nameLine");
    QTest::addColumn<QStringList>("said");

    QTest::newRow("English") << QString() << "dotwren - paint 32 × 32 pixel icons with a transparent background"
                             << QStringList{"2 × 2 brush.",
                                            ".ico an icon;",
                                            "a bitmap;",
                                            "nothing: a message asks for a save with a name instead.",
                                            "Before any file has been opened, Ctrl+S writes nothing either",
                                            "the X server to use, as DISPLAY would name it;",
                                            "When none of these is set and neither option is given, Dotwren says that"};
    QTest::newRow("Japanese") << "ja"
                              << "dotwren - 透明な背景の 32 × 32 ドットのアイコンを描く"
                              << QStringList{"アイコンを書きます。", "ビットマップを書きます。",
                                             "何も書かず、名前を付けて保存するように伝えます。", "終了ステータス"};
}

void TestInstall::renderedManualPage()
{
    QFETCH(QString, language);
    QFETCH(QString, nameLine);
    QFETCH(QStringList, said);
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        QSKIP("man is not installed (Debian: man-db)");

    // As `man dotwren` shows it from this tree, with groff's warnings.
    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANPATH"), QDir(m_root).filePath(QStringLiteral(DOTWREN_MANDIR)));
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    // No hyphens, so that a sentence reads the same across a line break.
    environment.insert(QStringLiteral("MANROFFOPT"), QStringLiteral("-rHY=0"));
    man.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("--warnings")};
    if (!language.isEmpty())
        arguments << QStringLiteral("-L") << language;
    man.start(QStringLiteral("man"), arguments << QStringLiteral("dotwren"));
    QVERIFY(man.waitForFinished(60000));
    const QString rendered = QString::fromUtf8(man.readAllStandardOutput());
    const QString warnings = QString::fromUtf8(man.readAllStandardError());
    QVERIFY2(man.exitCode() == 0, qPrintable(warnings));
    QStringList unexpected;
    // The own prefix lies deep in the build folder, and lines that hold its
    // paths can be neither broken nor justified; a system's paths are short.
    const bool longPaths = m_root == m_prefix;
    for (const QString &warning : warnings.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const bool layout = warning.contains(QLatin1String("cannot adjust line"))
            || warning.contains(QLatin1String("can't break line"));
        // Japanese runs have no spaces to stretch: groff says so, and it is
        // no fault of the page.
        const bool japanese = !language.isEmpty() && warning.contains(QLatin1String("cannot adjust line"));
        if ((layout && longPaths) || japanese)
            continue;
        unexpected.append(warning);
    }
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));

    // Lines as shown, without the spaces that justify them; the text as read,
    // a line break being a space in English and nothing in Japanese.
    QStringList lines;
    for (const QString &line : rendered.split(QLatin1Char('\n')))
        lines.append(line.simplified());
    QVERIFY2(lines.contains(nameLine), qPrintable(rendered));
    const QString read = lines.join(language.isEmpty() ? QStringLiteral(" ") : QString());
    for (const QString &text : said)
        QVERIFY2(read.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + rendered));
    for (const QString &line : lines)
        QVERIFY2(strayJapaneseSpaces(line).isEmpty(), qPrintable(line));
}

void TestInstall::whatisLine()
{
    // What whatis and apropos show comes from the index mandb makes, which
    // reads the NAME line without groff; its cron job runs in the C locale.
    for (const char *tool : {"mandb", "whatis"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP("man-db is not installed");
    }
    QTemporaryDir pages;
    QVERIFY(pages.isValid());
    QVERIFY(QDir(pages.path()).mkpath(QStringLiteral("man1")));
    QVERIFY(QFile::copy(QDir(m_root).filePath(QStringLiteral(DOTWREN_MANDIR "/man1/dotwren.1")),
                        pages.filePath(QStringLiteral("man1/dotwren.1"))));
    QProcess mandb;
    QProcessEnvironment c = QProcessEnvironment::systemEnvironment();
    c.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    mandb.setProcessEnvironment(c);
    mandb.start(QStringLiteral("mandb"), {QStringLiteral("-q"), pages.path()});
    QVERIFY(mandb.waitForFinished(60000));
    QCOMPARE(mandb.exitCode(), 0);

    QProcess whatis;
    QProcessEnvironment utf8 = QProcessEnvironment::systemEnvironment();
    utf8.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    whatis.setProcessEnvironment(utf8);
    whatis.start(QStringLiteral("whatis"), {QStringLiteral("-M"), pages.path(), QStringLiteral("dotwren")});
    QVERIFY(whatis.waitForFinished(60000));
    const QString shown = QString::fromUtf8(whatis.readAllStandardOutput()).simplified();
    QCOMPARE(shown, QStringLiteral("dotwren (1) - paint 32 × 32 pixel icons with a transparent background"));
}

void TestInstall::displayFromTheOptions_data()
{
    // The manual page: without a display in the environment, -display and
    // -platform still say where the windows go; with neither the program
    // ends with 1.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("keepsRunning");
    QTest::addColumn<QString>("said");
    QTest::newRow("no options") << QStringList() << false << QStringLiteral("no display found");
    // No X server answers there: Qt's X11 plugin is tried and names it.
    QTest::newRow("-display") << QStringList{"-display", ":65123"} << false << QStringLiteral(":65123");
    QTest::newRow("-platform") << QStringList{"-platform", "offscreen"} << true << QString();
}

void TestInstall::displayFromTheOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, keepsRunning);
    QFETCH(QString, said);
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(QDir(m_root).filePath(QStringLiteral(DOTWREN_BINDIR "/dotwren")), arguments);
    QVERIFY(program.waitForStarted());
    const bool ended = program.waitForFinished(keepsRunning ? 3000 : 20000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(ended != keepsRunning, qPrintable(errors));
    QVERIFY2(errors.contains(said), qPrintable(errors));
    if (arguments.isEmpty()) {
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
    } else {
        QVERIFY2(!errors.contains(QLatin1String("no display found")), qPrintable(errors));
    }
}

void TestInstall::readmePicturesBesideIt()
{
    // The installed README shows its screenshots from the folder beside it.
    const QDir doc(QDir(m_root).filePath(QStringLiteral(DOTWREN_DOCDIR)));
    const QStringList linked = readmePictures(QString::fromUtf8(contentsOf(doc.filePath(QStringLiteral("README.md")))));
    QVERIFY(linked.size() >= 3);
    for (const QString &path : linked) {
        QVERIFY2(!QImage(doc.filePath(path)).isNull(), qPrintable(path));
        QCOMPARE(contentsOf(doc.filePath(path)), contentsOf(sourceFile(path)));
    }
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
