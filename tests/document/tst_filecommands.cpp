/*
 * Runs the file commands on real files in a temporary folder and checks what they do to the image
 * and its views, the files, the dialog settings and the messages. A fresh document, scripted
 * prompts and command object are built for each test. Typically a test queues a dialog answer,
 * runs a command, then inspects the result, the recorded dialogs and messages, and the bytes on
 * disk. Expected saves are mostly computed from the current raster with the program's encoders.
 * Two tables check the filter conversion and the overwrite rule without touching a file.
 */
#include "core/brush.h"
#include "document/document.h"
#include "document/filecommands.h"
#include "document/overwritechoice.h"
#include "formats/bitmap.h"
#include "formats/filefilters.h"
#include "formats/icon.h"
#include "support/filecommand.h"
#include "support/filefixtures.h"
#include "support/scriptedprompts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string_view>
#include <sys/stat.h>

using namespace dotwren;
using namespace fixtures;

using Result = FileCommands::Result;

namespace {

const QString ProgramFolder = QStringLiteral("/opt/dotwren/bin");
// Each label as written, then the patterns Qt filters by: "*.*" is every file.
const QStringList OpenFilterList = {QStringLiteral("アイコン(*.ico) (*.ico)"),
                                    QStringLiteral("ビットマップ(*.bmp) (*.bmp)"), QStringLiteral("すべて(*.*) (*)")};
const QStringList IconFilterList = {QStringLiteral("アイコン(*.ico) (*.ico)"), QStringLiteral("すべて(*.*) (*)")};
const QStringList BitmapFilterList = {QStringLiteral("ビットマップ(*.bmp) (*.bmp)"), QStringLiteral("すべて(*.*) (*)")};

using Command = FileCommand;
const Command Open = Command::open(), Overwrite = Command::overwrite();
const Command SaveIcon = Command::saveWithName("icon"), SaveBitmap = Command::saveWithName("bitmap");
// Bound to the formats the commands above point at, so these must follow them: objects in one file
// are initialised in order of definition.
const FileFormat &IconFormat = *SaveIcon.format, &BitmapFormat = *SaveBitmap.format;

/// What the overwrite save does with a path, as the rows write it: the id of
/// the format it writes, "no name" or "unsupported".
QString verdict(const OverwriteChoice &choice)
{
    switch (choice.kind) {
    case OverwriteChoice::Kind::NoName: return QStringLiteral("no name");
    case OverwriteChoice::Kind::Unsupported: return QStringLiteral("unsupported");
    // The format is read in this case alone; the other two kinds are decided without it.
    case OverwriteChoice::Kind::Write: return choice.format->id;
    }
    // Reached only by a value outside the enumerators. The empty string equals no expected value,
    // so such a row fails.
    return {};
}

// Paints one cell with the real brush, as a left click on the canvas would.
void paintCell(Document &d, int x, int y, Color c)
{
    // A cell is 12 canvas pixels wide and 6 leads to its middle: cell (3, 4) is clicked at (42,
    // 54). QVERIFY returns from this helper only, so after a failure the calling test runs on.
    QVERIFY(d.paint(MouseButton::Left, QPointF(12 * x + 6, 12 * y + 6), c, TransparentColor, BrushSize::Thin));
}

struct Views
{
    QImage image, canvas, preview;
    // QImage compares by content, so two snapshots are equal when sizes and pixels match,
    // whichever buffers hold them.
    bool operator==(const Views &) const = default;
};

// Taken before a command and compared with a second one after it, to show that neither the image
// nor a view built from it has changed.
Views viewsOf(const EditorSurfaces &s)
{
    return {s.picMonitor.raster(), s.PicEdit.raster(), s.PicMon_L.raster()};
}

// True for an image without pixels as well, so the caller compares the sizes first.
bool allOneColour(const QImage &image, Color c)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (fromQRgb(image.pixel(x, y)) != c)
                return false;
    return true;
}

bool isIconFile(const QByteArray &bytes)
{
    // The start of an icon directory: reserved 0, type 1 and one picture, as little-endian 16-bit
    // numbers. The bytes contain zeros, which would end a plain string, hence fromHex.
    return bytes.size() == IconFileSize && bytes.startsWith(QByteArray::fromHex("000001000100"));
}

bool isBitmapFile(const QByteArray &bytes)
{
    // Offset 28 of a bitmap file holds the bits per pixel, so a bitmap of another depth is turned
    // down.
    return bytes.startsWith("BM") && le16(bytes, 28) == 24;
}

QStringList folderListing(const QString &folder)
{
    // Hidden entries are included so that a temporary file with a leading dot would show up.
    // Sorting by name lets two listings be compared directly, and a folder that does not exist
    // gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

/// One use of the dialog: the command, whether the user goes through with
/// it, the filter left showing (-1: the one it opened on), and the filter it
/// is expected to open on.
struct DialogUse
{
    Command command;
    bool accept;
    int chooseFilter;
    int opensOn;
};

} // namespace

// Lets a list of uses serve as a test data column.
Q_DECLARE_METATYPE(DialogUse)

class TestFileCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void filterLists_data();
    void filterLists();
    void overwriteFormatRule_data();
    void overwriteFormatRule();

    void startsWithNothingChosen();
    void eachCommandSetsOnlyItsOwnDialogSettings_data();
    void eachCommandSetsOnlyItsOwnDialogSettings();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void completedSaveLeavesItsPathForTheNextOpen_data();
    void completedSaveLeavesItsPathForTheNextOpen();
    void saveWritesItsOwnFormatWhateverTheName_data();
    void saveWritesItsOwnFormatWhateverTheName();
    void chosenFilterIsKept_data();
    void chosenFilterIsKept();

    void openPlacesThePictureAndRebuildsTheViews();
    void openShowsTheWaitPointerWhileALargePictureDecodes_data();
    void openShowsTheWaitPointerWhileALargePictureDecodes();
    void openKeepsTheSizeOfTheFile();
    void newAfterOpenKeepsSizeAndPath();

    void overwriteBeforeAnyOpenAsksForAName();
    void overwriteSaveChoosesByTheFileName_data();
    void overwriteSaveChoosesByTheFileName();

    void failedOpenChangesNothing_data();
    void failedOpenChangesNothing();
    void failedFirstOpenLeavesNoPath();
    void failedSaveIsReported_data();
    void failedSaveIsReported();
    void readOnlyPlaces();

private:
    Result run(Command command);
    QString makeFile(const QString &relativePath, const QByteArray &bytes);
    void openGood(const QString &path);

    QTemporaryDir *m_dir = nullptr;
    Document *m_document = nullptr;
    ScriptedPrompts *m_prompts = nullptr;
    FileCommands *m_commands = nullptr;
};

void TestFileCommands::init()
{
    m_dir = new QTemporaryDir;
    // If the folder cannot be made, init() ends here with the other pointers still null, and
    // cleanup() may delete null pointers.
    QVERIFY(m_dir->isValid());
    m_document = new Document;
    m_prompts = new ScriptedPrompts;
    m_commands = new FileCommands(*m_document, *m_prompts, ProgramFolder);
}

void TestFileCommands::cleanup()
{
    // Reverse order of creation: the commands were given references to the document and the
    // prompts, so they go before both.
    delete m_commands;
    delete m_prompts;
    delete m_document;
    delete m_dir;
    m_commands = nullptr;
    m_prompts = nullptr;
    m_document = nullptr;
    m_dir = nullptr;
}

Result TestFileCommands::run(Command command)
{
    return command.runOn(*m_commands);
}

QString TestFileCommands::makeFile(const QString &relativePath, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(relativePath);
    // Names such as "my.icons/smile.ico" need their folders made first. A write that fails only
    // prints a warning, and the path is returned all the same.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeBytes(path, bytes))
        qWarning("could not write %s", qPrintable(path));
    return path;
}

// Leaves a picture open and its path as the overwrite target, the starting point of many tests
// here. It accounts for one entry in the recorded dialogs.
void TestFileCommands::openGood(const QString &path)
{
    m_prompts->answer(path);
    QCOMPARE(m_commands->open(), Result::Done);
    QCOMPARE(m_commands->FilePath(), path);
}

void TestFileCommands::filterLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("filters");
    // The list alternates labels and patterns between bars. Each pair becomes one Qt filter: the
    // label unchanged, then the patterns in parentheses.
    QTest::newRow("open") << "アイコン(*.ico)|*.ico|ビットマップ(*.bmp)|*.bmp|すべて(*.*)|*.*" << OpenFilterList;
    QTest::newRow("save as icon") << "アイコン(*.ico)|*.ico|すべて(*.*)|*.*" << IconFilterList;
    QTest::newRow("save as bitmap") << "ビットマップ(*.bmp)|*.bmp|すべて(*.*)|*.*" << BitmapFilterList;
    // A pattern is appended even where the label already shows one, so "Icons (*.ico)" ends up
    // with two pairs of parentheses, and only the last pair is what Qt filters by.
    QTest::newRow("label without its pattern")
        << "Pictures|*.png *.gif|Icons (*.ico)|*.ico" << QStringList{"Pictures (*.png *.gif)", "Icons (*.ico) (*.ico)"};
    // Semicolons, with or without a space after them, become single spaces and "*.*" becomes "*":
    // "*.png;*.gif; *.*" turns into "*.png *.gif *".
    QTest::newRow("patterns separated by semicolons")
        << "Pictures|*.png;*.gif; *.*" << QStringList{"Pictures (*.png *.gif *)"};
    QTest::newRow("empty") << "" << QStringList();
}

void TestFileCommands::filterLists()
{
    QFETCH(QString, list);
    QFETCH(QStringList, filters);
    QCOMPARE(qtFilters(list), filters);
    // What a dialog hiding the patterns shows is each label as written.
    QStringList labels;
    // Without SkipEmptyParts an empty list would split into one empty part and yield a label where
    // no filter exists.
    const QStringList parts = list.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // Even positions hold the labels, odd ones the patterns.
    for (qsizetype i = 0; i < parts.size(); i += 2)
        labels << parts[i];
    QStringList shown;
    for (const QString &filter : filters)
        shown << filterLabel(filter);
    QCOMPARE(shown, labels);
}

// The text after the last dot of the file name decides, whatever its case: ico gives an icon; bmp,
// dib or nothing at all gives a bitmap; anything else is unsupported. A file name without a dot
// counts as having no name. "smile.ico.old" is judged by "old" and is therefore unsupported.
void TestFileCommands::overwriteFormatRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("format");
    const QString Icon = "icon", Bitmap = "bitmap", NoName = "no name", Other = "unsupported";
    QTest::newRow("smile.ico") << "/home/u/icons/smile.ico" << Icon;
    QTest::newRow("upper case") << "/home/u/icons/smile.ICO" << Icon;
    QTest::newRow("mixed case") << "C:/icons/smile.Ico" << Icon;
    QTest::newRow("smile.bmp") << "/home/u/icons/smile.bmp" << Bitmap;
    QTest::newRow("folder with a dot") << "/home/u/my.icons/smile.ico" << Icon;
    QTest::newRow("hidden folders") << "/home/u/.local/share/icons/smile.ico" << Icon;
    QTest::newRow("two dots in the name") << "/home/u/smile.old.ico" << Icon;
    QTest::newRow("ico in the middle") << "/home/u/smile.ico.old" << Other;
    QTest::newRow("dib") << "/home/u/smile.dib" << Bitmap;
    QTest::newRow("DIB") << "/home/u/smile.DIB" << Bitmap;
    QTest::newRow("BMP") << "/home/u/smile.BMP" << Bitmap;
    // Dots in folder names do not count: here "png" decides, and "my.icons/smile" further down has
    // no dot in its file name.
    QTest::newRow("bmp in a folder's name") << "/home/u/old.bmp/smile.png" << Other;
    QTest::newRow("any other extension") << "/home/u/smile.png" << Other;
    QTest::newRow("cursor") << "/home/u/arrow.cur" << Other;
    // The extension is compared as a whole, so "icon" does not pass for "ico".
    QTest::newRow("a longer name ending in ico") << "/home/u/smile.icon" << Other;
    // The leading dot of a hidden file counts like any other: the extension is "smile", which is
    // unsupported, and not "no name".
    QTest::newRow("hidden file") << "/home/u/.smile" << Other;
    // An empty extension still differs from none, since the dot is there, and it selects the
    // bitmap format.
    QTest::newRow("name ending in a dot") << "/home/u/smile." << Bitmap;
    QTest::newRow("no dot anywhere") << "/home/u/smile" << NoName;
    QTest::newRow("dot only in a folder") << "/home/u/my.icons/smile" << NoName;
    QTest::newRow("relative, no dot") << "smile" << NoName;
}

void TestFileCommands::overwriteFormatRule()
{
    QFETCH(QString, path);
    QFETCH(QString, format);
    QCOMPARE(verdict(overwriteChoiceFor(path)), format);
}

// The shared dialog settings are empty until a command first shows a dialog; that command fills in
// the filters and the starting folder.
void TestFileCommands::startsWithNothingChosen()
{
    QVERIFY(m_commands->FilePath().isEmpty());
    QVERIFY(m_commands->CommonDialog1().fileName.isEmpty());
    QVERIFY(m_commands->CommonDialog1().filters.isEmpty());
    QVERIFY(m_commands->CommonDialog1().initialFolder.isEmpty());
    QVERIFY(m_commands->CommonDialog1().selectedFilter.isEmpty());
}

void TestFileCommands::eachCommandSetsOnlyItsOwnDialogSettings_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("fileName"); // "" for "what the last use left"
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<bool>("saving");
    QTest::newRow("open") << Open << "" << OpenFilterList << false;
    // The saves preset their pattern as the file name, replacing whatever an earlier use left
    // there; Open leaves the name as it is.
    QTest::newRow("save as icon") << SaveIcon << "*.ico" << IconFilterList << true;
    QTest::newRow("save as bitmap") << SaveBitmap << "*.bmp" << BitmapFilterList << true;
}

void TestFileCommands::eachCommandSetsOnlyItsOwnDialogSettings()
{
    QFETCH(Command, command);
    QFETCH(QString, fileName);
    QFETCH(QStringList, filters);
    QFETCH(bool, saving);

    // The very first dialog starts in the program's folder with no name.
    QCOMPARE(run(command), Result::Cancelled);
    // No answer was queued, and the scripted dialog then ends as cancelled, yet it is recorded
    // with the settings it was shown with.
    QCOMPARE(m_prompts->dialogs.size(), 1);
    QCOMPARE(m_prompts->dialogs[0].saving, saving);
    QCOMPARE(m_prompts->dialogs[0].seen.fileName, fileName);
    QCOMPARE(m_prompts->dialogs[0].seen.filters, filters);
    QCOMPARE(m_prompts->dialogs[0].seen.initialFolder, ProgramFolder);

    // After another command's use, Open shows the name left behind; the saves preset theirs.
    const QString earlier = m_dir->filePath(QStringLiteral("earlier.bmp"));
    m_prompts->answer(earlier);
    QCOMPARE(m_commands->saveWithName(BitmapFormat), Result::Done);
    QCOMPARE(run(command), Result::Cancelled);
    // A reference into the recorded list, so no further dialog may be shown while it is in use.
    const FileDialogState &seen = m_prompts->dialogs.last().seen;
    QCOMPARE(seen.fileName, fileName.isEmpty() ? earlier : fileName);
    QCOMPARE(seen.filters, filters);
    // The starting folder is still the program's, although the save in between went somewhere
    // else.
    QCOMPARE(seen.initialFolder, ProgramFolder);
    QVERIFY(m_prompts->messages.isEmpty());
}

void TestFileCommands::cancelChangesNothing_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("nameLeft"); // "" for the opened file's path
    QTest::newRow("open") << Open << "";
    QTest::newRow("save as icon") << SaveIcon << "*.ico";
    QTest::newRow("save as bitmap") << SaveBitmap << "*.bmp";
}

void TestFileCommands::cancelChangesNothing()
{
    QFETCH(Command, command);
    QFETCH(QString, nameLeft);

    const QByteArray original = bitmap24(patternImage(32, 32));
    const QString opened = makeFile(QStringLiteral("opened.bmp"), original);
    openGood(opened);
    // Makes the image differ from the file, so a cancelled command that reloaded the picture or
    // wrote it out would be noticed.
    paintCell(*m_document, 3, 4, rgbColor(255, 0, 0));
    const Views before = viewsOf(m_document->surfaces());
    const QStringList listing = folderListing(m_dir->path());

    m_prompts->answer(std::nullopt);
    QCOMPARE(run(command), Result::Cancelled);
    QVERIFY(viewsOf(m_document->surfaces()) == before);
    QCOMPARE(m_commands->FilePath(), opened);
    QCOMPARE(folderListing(m_dir->path()), listing);
    QCOMPARE(readBytes(opened), original);
    QVERIFY(m_prompts->messages.isEmpty());

    // A save presets its pattern before the dialog shows, so even a cancelled one leaves "*.ico"
    // or "*.bmp" for the next Open to display. The path of the opened file is kept apart and does
    // not change.
    const QString expectedName = nameLeft.isEmpty() ? opened : nameLeft;
    QCOMPARE(m_commands->CommonDialog1().fileName, expectedName);
    QCOMPARE(m_commands->open(), Result::Cancelled);
    QCOMPARE(m_prompts->dialogs.last().seen.fileName, expectedName);

    // The overwrite save still goes where it went before.
    QCOMPARE(m_commands->overwriteSave(), Result::Done);
    // The painted cell reaches the file only now, which also shows that the cancelled command did
    // not redirect the save.
    QCOMPARE(readBytes(opened), encodeBitmap(m_document->picMonitor().raster()));
}

void TestFileCommands::completedSaveLeavesItsPathForTheNextOpen_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("save as icon") << SaveIcon;
    QTest::newRow("save as bitmap") << SaveBitmap;
}

void TestFileCommands::completedSaveLeavesItsPathForTheNextOpen()
{
    QFETCH(Command, command);
    // The extension belongs to neither format, so the name cannot influence what is written or
    // remembered.
    const QString target = m_dir->filePath(QStringLiteral("saved.file"));
    m_prompts->answer(target);
    QCOMPARE(run(command), Result::Done);
    QCOMPARE(m_commands->CommonDialog1().fileName, target);
    // The name in the dialog settings and the overwrite target are separate: a save with a name
    // sets the first and leaves the second empty.
    QVERIFY(m_commands->FilePath().isEmpty());
    QVERIFY(QFile::exists(target));

    QCOMPARE(m_commands->open(), Result::Cancelled);
    QCOMPARE(m_prompts->dialogs.last().seen.fileName, target);
}

void TestFileCommands::saveWritesItsOwnFormatWhateverTheName_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("icon");
    QTest::newRow("icon named .bmp") << SaveIcon << "named.bmp" << true;
    QTest::newRow("icon without extension") << SaveIcon << "plain" << true;
    QTest::newRow("bitmap without extension") << SaveBitmap << "plain" << false;
    QTest::newRow("bitmap named .ico") << SaveBitmap << "named.ico" << false;
}

void TestFileCommands::saveWritesItsOwnFormatWhateverTheName()
{
    QFETCH(Command, command);
    QFETCH(QString, name);
    QFETCH(bool, icon);

    paintCell(*m_document, 0, 0, rgbColor(0, 128, 0));
    // An existing file is replaced without a question.
    const QString target = makeFile(name, QByteArray(4000, 'o'));
    m_prompts->answer(target);
    QCOMPARE(run(command), Result::Done);
    QVERIFY(m_prompts->messages.isEmpty());
    // The target is the only entry, so neither a backup nor a temporary file remains beside it.
    QCOMPARE(folderListing(m_dir->path()), QStringList{name});

    // The old file held 4000 bytes and the bitmap needs 54 + 32 x 32 x 3 = 3126, so anything left
    // of the old content would make this longer than expected.
    const QByteArray written = readBytes(target);
    const QImage &image = m_document->picMonitor().raster();
    QCOMPARE(written, icon ? encodeIcon(makeIcon(image)) : encodeBitmap(image));
    // The header is checked as well, because a comparison with the encoders' own output cannot
    // show that they write the right kind of file.
    QVERIFY(icon ? isIconFile(written) : isBitmapFile(written));
}

void TestFileCommands::chosenFilterIsKept_data()
{
    // Open lists icon, bitmap, all; the saves their own kind, then all.
    QTest::addColumn<QList<DialogUse>>("uses");
    const Command Icon = SaveIcon, Bitmap = SaveBitmap;
    QTest::newRow("first use opens on the first filter")
        << QList<DialogUse>{{Open, false, -1, 0}, {Icon, false, -1, 0}, {Bitmap, false, -1, 0}};
    // Each use reads: command, accepted or not, filter picked, filter expected at opening. Here
    // the first Open starts on filter 0 and is accepted with 1, so the second starts on 1.
    QTest::newRow("bitmaps chosen in Open, then Open again")
        << QList<DialogUse>{{Open, true, 1, 0}, {Open, false, -1, 1}};
    QTest::newRow("a cancelled Open keeps the filter")
        << QList<DialogUse>{{Open, true, 2, 0}, {Open, false, -1, 2}, {Open, false, -1, 2}};
    // The kept filter is matched by what it is and not by position: "all files" is number 2 in
    // Open but number 1 in either save.
    QTest::newRow("all files carries over to both saves and back")
        << QList<DialogUse>{{Open, true, 2, 0}, {Icon, false, -1, 1}, {Bitmap, false, -1, 1}, {Open, false, -1, 2}};
    // Likewise bitmaps are number 1 in Open and number 0 in the bitmap save.
    QTest::newRow("bitmaps chosen in Open, the bitmap save opens on them")
        << QList<DialogUse>{{Open, true, 1, 0}, {Bitmap, false, -1, 0}, {Open, false, -1, 1}};
    // The icon save has no bitmap filter and falls back to its first. Being cancelled, it does not
    // replace the kept choice, so Open returns to 1.
    QTest::newRow("a filter the icon save lacks: its first, and Open keeps the choice")
        << QList<DialogUse>{{Open, true, 1, 0}, {Icon, false, -1, 0}, {Open, false, -1, 1}};
    // The same fallback, but accepted: the icon filter the dialog stood on becomes the kept one,
    // and Open now starts on 0 instead of 1.
    QTest::newRow("a completed save keeps the filter it was written with")
        << QList<DialogUse>{{Open, true, 1, 0}, {Icon, true, -1, 0}, {Open, false, -1, 0}};
    QTest::newRow("all files in a save carries over to Open")
        << QList<DialogUse>{{Bitmap, true, 1, 0}, {Open, false, -1, 2}, {Icon, false, -1, 1}};
}

void TestFileCommands::chosenFilterIsKept()
{
    QFETCH(QList<DialogUse>, uses);
    const QString opened = makeFile(QStringLiteral("opened.bmp"), bitmap24(patternImage(32, 32)));
    for (qsizetype i = 0; i < uses.size(); ++i) {
        const DialogUse &use = uses[i];
        // An Open needs a picture that exists, while a save can make its own file.
        if (use.accept)
            m_prompts->answer(use.command == Open ? opened : m_dir->filePath(QStringLiteral("saved")),
                              use.chooseFilter);
        else
            m_prompts->answer(std::nullopt);
        run(use.command);
        // The result of the command is not looked at; the count shows that each use brought up
        // exactly one dialog.
        QCOMPARE(m_prompts->dialogs.size(), i + 1);
        const FileDialogState &seen = m_prompts->dialogs.last().seen;
        QVERIFY2(seen.filterIndex() == use.opensOn,
                 qPrintable(QStringLiteral("use %1 opened on filter %2").arg(i + 1).arg(seen.filterIndex())));
    }
}

void TestFileCommands::openPlacesThePictureAndRebuildsTheViews()
{
    // Cells painted before the Open must all give way to the picture.
    for (int i = 0; i < 32; ++i)
        paintCell(*m_document, i, 31 - i, rgbColor(255, 255, 0));

    IconPicture p;
    // Palette index x + y modulo 16: pixel (20, 5) has index 25 % 16 = 9 and must show
    // StandardColors[9]. The mask makes the upper left 10 x 10 pixels transparent, whatever their
    // index.
    p.value = [](int x, int y) { return quint32((x + y) % 16); };
    p.masked = [](int x, int y) { return x < 10 && y < 10; };
    const QString path = makeFile(QStringLiteral("open.ico"), iconFile({p}));
    openGood(path);

    const EditorSurfaces &s = m_document->surfaces();
    QCOMPARE(s.picMonitor.size(), QSize(32, 32));
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            const Color expected = j < 10 && i < 10 ? TransparentColor : StandardColors[std::size_t((j + i) % 16)];
            QCOMPARE(s.picMonitor.readPixel(j, i), expected);
            // Two opposite points of each canvas cell and of each preview block are read, so a
            // view that is shifted or wrongly scaled is caught at the cell edges. For cell 31 the
            // second point is 12 x 31 + 11 = 383, the last pixel of the canvas.
            QCOMPARE(s.PicEdit.readPixel(12 * j + 1, 12 * i + 1), expected);
            QCOMPARE(s.PicEdit.readPixel(12 * j + 11, 12 * i + 11), expected);
            QCOMPARE(s.PicMon_L.readPixel(2 * j, 2 * i), expected);
            QCOMPARE(s.PicMon_L.readPixel(2 * j + 1, 2 * i + 1), expected);
        }
    }
    // The preview is 65 pixels wide, one more than 32 x 2. The pixel left over at the corner
    // repeats the last image pixel.
    QCOMPARE(s.PicMon_L.readPixel(64, 64), s.picMonitor.readPixel(31, 31));
    QVERIFY(m_prompts->messages.isEmpty());
}

void TestFileCommands::openShowsTheWaitPointerWhileALargePictureDecodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<bool>>("calls");
    QTest::addColumn<bool>("opens");
    const QByteArray large = bitmap24(patternImage(1024, 1024));
    QTest::newRow("32x32 icon: too quick to show")
        << iconFile({IconPicture{32, 32, 4, [](int, int) { return 9u; }}}) << QList<bool>() << true;
    // The pointer is switched on once and off once; a row with an empty list must not touch it at
    // all.
    QTest::newRow("1024x1024 bitmap") << large << QList<bool>{true, false} << true;
    // One byte short of what the header promises, so the file is refused before any decoding
    // starts and the pointer does not appear.
    QTest::newRow("1024x1024 bitmap, refused from its header") << large.chopped(1) << QList<bool>() << false;
    // Decoded, and then refused by the reader.
    QTest::newRow("1024x1024 bitmap with a bad colour mask") << QByteArray() << QList<bool>{true, false} << false;
}

void TestFileCommands::openShowsTheWaitPointerWhileALargePictureDecodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<bool>, calls);
    QFETCH(bool, opens);
    // The empty array stands for the file built here.
    if (bytes.isEmpty()) {
        // 32 bits a pixel with bit fields whose red mask is all ones, which
        // Qt's reader refuses only once it reads the pixels.
        bytes = bitmap24(patternImage(1024, 1024));
        bytes[28] = 32;
        bytes[30] = 3;
        // The three colour masks follow the 14 + 40 bytes of headers. The length is given because
        // the literal contains zeros, at which it would otherwise end.
        bytes.insert(54, QByteArray("\xFF\xFF\xFF\xFF\0\xFF\0\0\xFF\0\0\0", 12));
        // The picture had 3 bytes a pixel and now claims 4. The added zeros bring it above the
        // 1024 x 1024 x 4 bytes needed, so it is not refused as too short before decoding begins.
        bytes.append(QByteArray(1024 * 1024 * 4, '\0'));
    }
    const QString path = makeFile(QStringLiteral("picture.bmp"), bytes);
    m_prompts->answer(path);
    QCOMPARE(m_commands->open(), opens ? Result::Done : Result::Failed);
    QCOMPARE(m_prompts->busyCalls, calls);
    // A failed decode must take the pointer down too, or it would stay after the command has
    // ended.
    QVERIFY(!m_prompts->busy);
    // The wait pointer is gone before a message box shows.
    for (const ScriptedPrompts::Message &m : m_prompts->messages)
        QVERIFY(!m.whileBusy);
    QCOMPARE(m_prompts->messages.size(), opens ? 0 : 1);
}

void TestFileCommands::openKeepsTheSizeOfTheFile()
{
    const QImage picture = patternImage(100, 80);
    const QString path = makeFile(QStringLiteral("wide.bmp"), bitmap24(picture));
    openGood(path);
    QCOMPARE(m_document->picMonitor().size(), QSize(100, 80));
    // The picture is held as it was read, not scaled to the 32 x 32 of a new image.
    QCOMPARE(m_document->picMonitor().raster(), picture);

    const QString copy = m_dir->filePath(QStringLiteral("copy.bmp"));
    m_prompts->answer(copy);
    QCOMPARE(m_commands->saveWithName(BitmapFormat), Result::Done);
    // Compared with the fixture's bitmap instead of the encoder's output, so opening and saving an
    // unpainted picture must give back the same bytes.
    QCOMPARE(readBytes(copy), bitmap24(picture));
}

void TestFileCommands::newAfterOpenKeepsSizeAndPath()
{
    const QString path = makeFile(QStringLiteral("small.ico"),
                                  iconFile({IconPicture{16, 16, 4, [](int, int) { return 12u; }}}));
    openGood(path);
    QCOMPARE(m_document->picMonitor().size(), QSize(16, 16));
    // Cell (20, 20) is clicked at canvas (246, 246), which is inside the canvas although the image
    // is only 16 x 16, and the helper requires the paint to take effect.
    paintCell(*m_document, 20, 20, rgbColor(0, 0, 255));

    QCOMPARE(m_commands->newImage(), Result::Done);
    const EditorSurfaces &s = m_document->surfaces();
    // New keeps the size of the opened image, while the preview and the canvas have their usual 65
    // and 384 pixels.
    QCOMPARE(s.picMonitor.size(), QSize(16, 16));
    QCOMPARE(s.PicMon_L.size(), QSize(65, 65));
    QCOMPARE(s.PicEdit.size(), QSize(384, 384));
    QVERIFY(allOneColour(s.picMonitor.raster(), TransparentColor));
    QVERIFY(allOneColour(s.PicMon_L.raster(), TransparentColor));
    QVERIFY(allOneColour(s.PicEdit.raster(), TransparentColor));
    QCOMPARE(m_commands->FilePath(), path);

    // So the overwrite save puts the blank image over the opened file.
    QCOMPARE(m_commands->overwriteSave(), Result::Done);
    // The expected bytes come from a blank image of 32 x 32 although the open one is 16 x 16: the
    // icon comes out the same for both.
    QCOMPARE(readBytes(path), encodeIcon(makeIcon(filledImage(32, 32, TransparentColor))));
}

void TestFileCommands::overwriteBeforeAnyOpenAsksForAName()
{
    const QString saved = m_dir->filePath(QStringLiteral("named.ico"));
    // The second round runs after a completed save with a name and must meet the same refusal as
    // the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QCOMPARE(m_commands->overwriteSave(), Result::NeedsName);
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages[0].text, QStringLiteral("名前を付けて保存してね！"));
        QCOMPARE(m_prompts->messages[0].icon, MessageIcon::Information);
        // Emptied so that the count of one message holds in the second round too.
        m_prompts->messages.clear();
        // A file saved with a name does not become the overwrite target.
        m_prompts->answer(saved);
        QCOMPARE(m_commands->saveWithName(IconFormat), Result::Done);
    }
    QVERIFY(m_commands->FilePath().isEmpty());
    // Both dialogs belong to the named saves: the refused overwrite shows a message and does not
    // open a dialog by itself.
    QCOMPARE(m_prompts->dialogs.size(), 2);
}

void TestFileCommands::overwriteSaveChoosesByTheFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("original"); // what the file holds when it is opened
    QTest::addColumn<QString>("format");      // see verdict()
    const QByteArray bmp = bitmap24(patternImage(32, 32));
    const QByteArray ico = iconFile({IconPicture{.value = [](int x, int y) { return quint32((x + y) % 16); }}});
    QByteArray cur = ico;
    cur[2] = 2; // a cursor: the same directory with type 2 and a hot spot where the planes were
    cur[10] = 5;
    cur[12] = 7;
    // Encoded by Qt in memory, so these files really hold the kind of picture their names promise
    // and can be opened before the overwrite is tried.
    auto encoded = [](const char *format) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        patternImage(32, 32).save(&buffer, format);
        return out;
    };
    QTest::newRow("smile.ico") << "smile.ico" << ico << "icon";
    QTest::newRow("smile.ICO") << "smile.ICO" << ico << "icon";
    QTest::newRow("smile.bmp") << "smile.bmp" << bmp << "bitmap";
    // Qt reads a file named .dib as a bitmap without its 14-byte file header.
    QTest::newRow("smile.dib") << "smile.dib" << bmp.mid(14) << "bitmap";
    QTest::newRow("photo.png") << "photo.png" << encoded("PNG") << "unsupported";
    QTest::newRow("photo.jpg") << "photo.jpg" << encoded("JPEG") << "unsupported";
    QTest::newRow("arrow.cur") << "arrow.cur" << cur << "unsupported";
    // From here on the files hold bitmap bytes whatever they are called. An overwrite as icon
    // therefore follows from the name and not from the content that was read.
    QTest::newRow("my.icons/smile.ico") << "my.icons/smile.ico" << bmp << "icon";
    QTest::newRow(".local/share/icons/smile.ico") << ".local/share/icons/smile.ico" << bmp << "icon";
    QTest::newRow("smile.old.ico") << "smile.old.ico" << bmp << "icon";
    QTest::newRow("smile.") << "smile." << bmp << "bitmap";
    QTest::newRow("my.icons/smile") << "my.icons/smile" << bmp << "no name";
    QTest::newRow("smile") << "smile" << bmp << "no name";
}

void TestFileCommands::overwriteSaveChoosesByTheFileName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, original);
    QFETCH(QString, format);

    const QString path = makeFile(name, original);
    openGood(path);
    // The image now differs from the file, so where the bytes are still the original ones below,
    // nothing was written.
    paintCell(*m_document, 3, 4, rgbColor(255, 0, 0));

    const Result result = m_commands->overwriteSave();
    const QByteArray written = readBytes(path);
    const QImage &image = m_document->picMonitor().raster();
    if (format == QLatin1String("icon") || format == QLatin1String("bitmap")) {
        QCOMPARE(result, Result::Done);
        QCOMPARE(written, format == QLatin1String("icon") ? encodeIcon(makeIcon(image)) : encodeBitmap(image));
        QVERIFY(m_prompts->messages.isEmpty());
    } else if (format == QLatin1String("no name")) {
        // A path without an extension has its own text and shows no icon, unlike the message given
        // when nothing has been opened.
        QCOMPARE(result, Result::NeedsName);
        QCOMPARE(written, original);
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages[0].text, QStringLiteral("名前がないので，名前を付けて保存してね！"));
        QCOMPARE(m_prompts->messages[0].icon, MessageIcon::None);
    } else {
        // Catches a mistyped value in the format column, which would otherwise be taken for an
        // unsupported kind.
        QCOMPARE(format, QStringLiteral("unsupported"));
        // Bitmap bytes under another kind's name would spoil the file.
        QCOMPARE(result, Result::NeedsName);
        QCOMPARE(written, original);
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages[0].text,
                 QStringLiteral("この種類のファイルには上書き保存できないので，名前を付けて保存してね！"));
        QCOMPARE(m_prompts->messages[0].icon, MessageIcon::Information);
    }
    // The path stays the overwrite target even after a refusal, so a further attempt is judged by
    // the same name.
    QCOMPARE(m_commands->FilePath(), path);
    // The single dialog is the one that opened the file.
    QCOMPARE(m_prompts->dialogs.size(), 1);
}

void TestFileCommands::failedOpenChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: do not create
    const QByteArray bmp = bitmap24(patternImage(32, 32));
    QByteArray huge = bmp;
    // The sizes are little-endian with a low byte of 32, so setting the next byte to 0x27 makes
    // each side 0x2720 = 10016, far beyond the pixels in the file.
    huge[19] = 0x27; // 10000 wide
    huge[23] = 0x27; // 10000 high
    QTest::newRow("missing") << "gone.ico" << QByteArray();
    // An array made from "" is empty but not null, which tells an empty file apart from one that
    // is not to be created.
    QTest::newRow("empty") << "empty.ico" << QByteArray("");
    QTest::newRow("truncated") << "cut.bmp" << bmp.left(1000);
    QTest::newRow("not a picture") << "notes.ico" << QByteArray("hello");
    QTest::newRow("absurd size") << "huge.bmp" << huge;
    // "/" and "|" are markers and not content: the test makes a directory for the first and, where
    // they exist, a FIFO for the second.
    QTest::newRow("directory named x.ico") << "x.ico" << QByteArray("/");
#ifdef _WIN32
    QTest::newRow("device named CON") << "CON" << QByteArray("|");
#else
    // Opening a FIFO for reading normally waits for a writer, and there is none, so a command that
    // did so would hang here.
    QTest::newRow("FIFO named x.ico") << "x.ico" << QByteArray("|");
#endif
}

void TestFileCommands::failedOpenChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);

    const QString good = makeFile(QStringLiteral("good.bmp"), bitmap24(patternImage(32, 32)));
    openGood(good);
    // Unsaved painting must survive the failed Open, so the views are compared with the painted
    // state and not with the file.
    paintCell(*m_document, 7, 7, rgbColor(255, 0, 255));
    const Views before = viewsOf(m_document->surfaces());

    const QString bad = m_dir->filePath(name);
    if (bytes == "/")
        QVERIFY(QDir().mkpath(bad));
#ifndef _WIN32
    else if (bytes == "|")
        QVERIFY(::mkfifo(QFile::encodeName(bad).constData(), 0600) == 0);
#endif
    else if (!bytes.isNull())
        makeFile(name, bytes);

    m_prompts->answer(bad);
    QCOMPARE(m_commands->open(), Result::Failed);
    QCOMPARE(m_prompts->messages.size(), 1);
    const ScriptedPrompts::Message &m = m_prompts->messages[0];
    QVERIFY2(m.text.contains(QStringLiteral("開けませんでした")), qPrintable(m.text));
    // The message names the file as the platform writes paths, so the expected text is converted
    // in the same way.
    QVERIFY2(m.text.contains(QDir::toNativeSeparators(bad)), qPrintable(m.text));
    QCOMPARE(m.icon, MessageIcon::Warning);
    QVERIFY(viewsOf(m_document->surfaces()) == before);
    QCOMPARE(m_commands->FilePath(), good);

    // Ctrl+S still writes the opened file, never the one that failed.
    QCOMPARE(m_commands->overwriteSave(), Result::Done);
    QCOMPARE(readBytes(good), encodeBitmap(m_document->picMonitor().raster()));
    // A file that could not be opened must be left as it was, and one that was not there must not
    // have been created. The markers are left out, since they have no file content to compare.
    if (!bytes.isNull() && bytes != "/" && bytes != "|")
        QCOMPARE(readBytes(bad), bytes);
    else if (bytes.isNull())
        QVERIFY(!QFileInfo::exists(bad));
}

void TestFileCommands::failedFirstOpenLeavesNoPath()
{
    m_prompts->answer(m_dir->filePath(QStringLiteral("nothing-here.ico")));
    QCOMPARE(m_commands->open(), Result::Failed);
    QVERIFY(m_commands->FilePath().isEmpty());
    // A path that failed to open is not kept, so the overwrite save answers as it does before any
    // Open and does not create a file under that name.
    QCOMPARE(m_commands->overwriteSave(), Result::NeedsName);
    QCOMPARE(m_prompts->messages.last().text, QStringLiteral("名前を付けて保存してね！"));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("nothing-here.ico"))));
}

void TestFileCommands::failedSaveIsReported_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("breakage");
    for (const auto &[command, label] : {std::pair{SaveIcon, "save as icon"}, std::pair{SaveBitmap, "save as bitmap"},
                                         std::pair{Overwrite, "overwrite save"}}) {
        // Every command meets every breakage, 3 x 4 = 12 rows where FIFOs exist. On Windows the
        // device name takes the FIFO's place for the two named saves only, which makes 3 x 3 + 2 =
        // 11.
        for (const char *breakage : {"missing folder", "parent is a file", "directory in the way", "FIFO in the way"}) {
#ifdef _WIN32
            // No FIFOs; a device's name cannot be a file that was opened.
            if (breakage == std::string_view("FIFO in the way")) {
                if (command != Overwrite)
                    QTest::addRow("%s, device name", label) << command << QStringLiteral("device name");
                continue;
            }
#endif
            QTest::addRow("%s, %s", label, breakage) << command << QString::fromLatin1(breakage);
        }
    }
}

void TestFileCommands::failedSaveIsReported()
{
    QFETCH(Command, command);
    QFETCH(QString, breakage);

    // The overwrite save needs an opened file; its folder or the file itself
    // is then broken, as when it is removed while the program runs.
    const QString name = QStringLiteral("target.ico");
    const QByteArray original = bitmap24(patternImage(32, 32));
    const QString folder = m_dir->filePath(QStringLiteral("place"));
    // Bitmap bytes under an .ico name: the picture opens, and the overwrite save then chooses the
    // icon format, so all three commands fail at the write and not at the choice.
    QString target = makeFile(QStringLiteral("place/") + name, original);
    if (command == Overwrite)
        openGood(target);
    // Gives the image something that a failed save could lose.
    paintCell(*m_document, 1, 1, rgbColor(0, 0, 255));
    const Views before = viewsOf(m_document->surfaces());

    if (breakage == QLatin1String("missing folder")) {
        QVERIFY(QDir(folder).removeRecursively());
    } else if (breakage == QLatin1String("parent is a file")) {
        QVERIFY(QDir(folder).removeRecursively());
        // A plain file now has the folder's name, so a path leading through it cannot be resolved,
        // and making the folder again is not possible either.
        QVERIFY(writeBytes(folder, "a file where the folder was"));
    } else if (breakage == QLatin1String("directory in the way")) {
        QVERIFY(QFile::remove(target));
        // A directory has the target's own name; it can be neither written to nor replaced like a
        // file.
        QVERIFY(QDir().mkpath(target));
    } else if (breakage == QLatin1String("device name")) {
        target = QDir(folder).filePath(QStringLiteral("NUL"));
    } else {
#ifndef _WIN32
        QVERIFY(QFile::remove(target));
        // Writing to a FIFO normally waits for a reader, so a save that opened it like a file
        // would hang.
        QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0666) == 0);
#endif
    }
    // Listed after the breakage, so a difference later can come only from the save. Where the
    // folder is gone or is a file, its own listing is empty both times.
    const QStringList listing = folderListing(m_dir->path());
    const QStringList placeListing = folderListing(folder);

    // The overwrite save takes its path from the Open and asks nothing, so an answer is queued for
    // the named saves alone.
    if (command != Overwrite)
        m_prompts->answer(target);
    QCOMPARE(run(command), Result::Failed);
    QCOMPARE(m_prompts->messages.size(), 1);
    const ScriptedPrompts::Message &m = m_prompts->messages[0];
    QVERIFY2(m.text.contains(QStringLiteral("保存できませんでした")), qPrintable(m.text));
    QVERIFY2(m.text.contains(QDir::toNativeSeparators(target)), qPrintable(m.text));
    // The message must give a reason besides the path; its wording depends on the system and is
    // not compared.
    QVERIFY2(m.text.contains(QStringLiteral("理由: ")), qPrintable(m.text));
    QCOMPARE(m.icon, MessageIcon::Critical);

    QVERIFY(viewsOf(m_document->surfaces()) == before);
    QCOMPARE(folderListing(m_dir->path()), listing);
    QCOMPARE(folderListing(folder), placeListing); // no temporary file left behind
#ifndef _WIN32
    if (breakage == QLatin1String("FIFO in the way")) {
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
        // A save that wrote a temporary file and renamed it over the target would succeed here and
        // turn the FIFO into an ordinary file.
        QVERIFY(S_ISFIFO(st.st_mode));
    }
#endif
}

void TestFileCommands::readOnlyPlaces()
{
    const QString folder = m_dir->filePath(QStringLiteral("locked"));
    const QString opened = makeFile(QStringLiteral("locked/opened.bmp"), bitmap24(patternImage(32, 32)));
    openGood(opened);
    // Reading and entering stay allowed, so files inside can still be reached, but none can be
    // added or removed.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Restores access on every early return, a failed check or the skip below included, so that
    // the temporary folder can be deleted. The value is read, write and execute for both owner and
    // user.
    auto unlock = qScopeGuard([&] { QFile::setPermissions(folder, QFileDevice::Permissions(0x7700)); });
    {
        // Permission bits do not bind every user, so whether the folder refuses new files is found
        // out by trying to make one.
        QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("This user writes into read-only folders (root); missing folders are tested instead.");
        }
    }

    // The file is writable though its folder is not: written in place.
    paintCell(*m_document, 2, 2, rgbColor(255, 0, 0));
    QCOMPARE(m_commands->overwriteSave(), Result::Done);
    QCOMPARE(readBytes(opened), encodeBitmap(m_document->picMonitor().raster()));

    // A new file cannot be made there.
    const QString fresh = QDir(folder).filePath(QStringLiteral("new.ico"));
    m_prompts->answer(fresh);
    // Unlike the overwrite above, this save needs a new entry in the folder, which the permissions
    // forbid.
    QCOMPARE(m_commands->saveWithName(IconFormat), Result::Failed);
    QVERIFY(!QFileInfo::exists(fresh));
    QCOMPARE(m_prompts->messages.last().icon, MessageIcon::Critical);

    // A read-only file in a writable folder is refused and stays as it was.
    unlock.dismiss();
    // Opened up at once instead of at the end of the scope, because the next step needs a writable
    // folder; the guard has nothing left to do.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7700)));
    const QByteArray before = readBytes(opened);
    // Replacing a file by renaming needs rights on the folder only and would succeed here, so the
    // refusal shows that the file's own permission is respected.
    QVERIFY(QFile::setPermissions(opened, QFileDevice::ReadOwner));
    QCOMPARE(m_commands->overwriteSave(), Result::Failed);
    QCOMPARE(readBytes(opened), before);
}

QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
