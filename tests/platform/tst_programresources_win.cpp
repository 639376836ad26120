// The Windows program's resources, read from dotwren.exe as Explorer, its
// Properties and the loader read them: the program icon in three sizes, the
// version and the maker, and the manifest.
#include <windows.h>

#include "buildinfo.h"
#include "support/winehost.h"

#include <QImage>
#include <QTest>
#include <QXmlStreamReader>

#include <vector>

using namespace dotwren;

namespace {

QString programPath()
{
    // DOTWREN_PROGRAM is a path fixed at build time, so the test inspects that file rather than
    // searching for one.
    const QString built = QStringLiteral(DOTWREN_PROGRAM);
    // Under Wine the build's Linux path; on Windows it is one already.
    return winehost::underWine() ? winehost::windowsPath(built) : built;
}

// Callers keep the result in a named variable, because the pointer from c_str() is valid only as
// long as the string lives.
std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

// Returns an empty array when the resource is absent or cannot be loaded, so callers check the
// size before they read any byte.
QByteArray resourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    HRSRC found = FindResourceW(module, name, type);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void *data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return {};
    // The locked data belongs to the module. QByteArray copies it here, so the result does not
    // depend on the module staying loaded.
    return QByteArray(static_cast<const char *>(data), qsizetype(SizeofResource(module, found)));
}

/// Where a pixel of an icon of `size` comes from in the 32 x 32 drawing: 16
/// takes the pixel at odd column and row of each 2 x 2 block, and 48 shows
/// each pixel of 16 three times over.
QPoint drawingPixel(int size, int x, int y)
{
    if (size == 32)
        return {x, y};
    // Gives 1 for size 16 and 3 for size 48. In the large icon the pixel (47, 5) lies in block
    // (15, 1) and so comes from (31, 3) of the drawing; in the small one (0, 0) comes from (1, 1).
    const int repeat = size / 16;
    return {(x / repeat) * 2 + 1, (y / repeat) * 2 + 1};
}

// Callback for EnumResourceNamesW. The name may be a plain number in place of a text pointer, so
// it is stored as a number in the variable whose address the caller passed.
BOOL CALLBACK firstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    *reinterpret_cast<ULONG_PTR *>(found) = reinterpret_cast<ULONG_PTR>(name);
    // Ends the enumeration, so the first name is not overwritten by later ones.
    return FALSE;
}

} // namespace

// The tests share the module handle and the version block. initTestCase() fills both before the
// first test, and the tests only read them.
class TestProgramResources : public QObject
{
    Q_OBJECT

    HMODULE m_program = nullptr;
    // VerQueryValueW returns pointers into this buffer, so it must not be resized while one of
    // them is in use.
    QByteArray m_version;

    QString versionText(const QString &name) const
    {
        void *value = nullptr;
        UINT length = 0;
        // The eight hex digits are the language and the code page of the text block: 0411, and
        // 04B0, which is 1200 in decimal. versionNumbers() checks that the translation entry names
        // the same pair.
        const std::wstring key = wide(QStringLiteral("\\StringFileInfo\\041104B0\\") + name);
        // A missing text yields a visible word, so the failed comparison tells it apart from an
        // empty one.
        if (!VerQueryValueW(m_version.constData(), key.c_str(), &value, &length) || !value)
            return QStringLiteral("(none)");
        return QString::fromWCharArray(static_cast<const wchar_t *>(value)); // ends at its null
    }

private slots:
    void initTestCase()
    {
        const std::wstring path = wide(programPath());
        // Maps the program as data: its code does not run and the DLLs it uses are not loaded,
        // while its resources can still be found through the handle.
        m_program = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        QVERIFY2(m_program, qPrintable(programPath()));
        DWORD ignored = 0;
        // The size query comes first because the buffer must be large enough before the block is
        // copied; 0 means there is no version to read.
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        QVERIFY2(size > 0, "dotwren.exe holds no version");
        m_version.resize(size);
        QVERIFY(GetFileVersionInfoW(path.c_str(), 0, size, m_version.data()));
    }

    void cleanupTestCase()
    {
        // The handle is still null if loading failed in initTestCase().
        if (m_program)
            FreeLibrary(m_program);
    }

    // Explorer shows the first icon group; it holds the sizes a listing asks
    // for, each a 32-bit image, so that none is scaled from another.
    void iconGroupHoldsThreeSizes()
    {
        // Stays 0 if there is no icon group, so the comparison below fails in that case too.
        ULONG_PTR first = 0;
        EnumResourceNamesW(m_program, RT_GROUP_ICON, firstName, reinterpret_cast<LONG_PTR>(&first));
        QCOMPARE(first, ULONG_PTR(1));

        const QByteArray group = resourceBytes(m_program, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
        // Guards the read of the count in bytes 4 and 5.
        QVERIFY(group.size() >= 6);
        const auto *bytes = reinterpret_cast<const uchar *>(group.constData());
        const int count = bytes[4] | bytes[5] << 8;
        // An entry takes 14 bytes in a resource, against 16 in an icon file, because it ends in a
        // 2-byte ID and not a 4-byte offset. Three sizes make 6 + 42 = 48 bytes.
        QCOMPARE(group.size(), 6 + 14 * count);
        std::vector<int> sizes;
        for (int i = 0; i < count; ++i) {
            const uchar *entry = bytes + 6 + 14 * i;
            // Bytes 0 and 1 are width and height, and bytes 6 and 7 the bits per pixel, low byte
            // first.
            QCOMPARE(entry[0], entry[1]);
            QCOMPARE(entry[6] | entry[7] << 8, 32);
            sizes.push_back(entry[0]);
        }
        // The order counts as well: the group must list its sizes from small to large.
        QCOMPARE(sizes, (std::vector<int>{16, 32, 48}));
    }

    void iconIsTheDrawing_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("16") << 16;
        QTest::newRow("32") << 32;
        QTest::newRow("48") << 48;
    }

    void iconIsTheDrawing()
    {
        QFETCH(int, size);
        const QImage drawing = QImage(QStringLiteral(":/pictures/program.png")).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(drawing.size(), QSize(32, 32));
        // Asking for the exact size picks the matching image of the group. Without the shared flag
        // the icon belongs to the caller, so it is destroyed once QImage has its own copy.
        auto *icon = static_cast<HICON>(LoadImageW(m_program, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        QVERIFY(icon);
        const QImage shown = QImage::fromHICON(icon).convertToFormat(QImage::Format_ARGB32);
        DestroyIcon(icon);
        QCOMPARE(shown.size(), QSize(size, size));
        // Counts the pixels really compared. At size 16 more than 64 of the 256 are required, so
        // an icon and a drawing that are both empty cannot pass.
        int opaque = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QPoint from = drawingPixel(size, x, y);
                const QRgb want = drawing.pixel(from);
                const QRgb got = shown.pixel(x, y);
                // A transparent pixel has no colour to keep.
                if (qAlpha(want) == 0 && qAlpha(got) == 0)
                    continue;
                // Reached also when just one of the two pixels is transparent; their alpha then
                // differs, and the comparison below reports it.
                ++opaque;
                if (got != want)
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, the drawing's (%4, %5) is %6")
                                         .arg(x)
                                         .arg(y)
                                         .arg(got, 8, 16, QLatin1Char('0'))
                                         .arg(from.x())
                                         .arg(from.y())
                                         .arg(want, 8, 16, QLatin1Char('0'))));
            }
        }
        // The ball, not an empty square.
        QVERIFY(opaque > size * size / 4);
    }

    void versionNumbers()
    {
        void *value = nullptr;
        UINT length = 0;
        // The path of a single backslash asks for the fixed, language-independent part of the
        // version block.
        QVERIFY(VerQueryValueW(m_version.constData(), L"\\", &value, &length));
        QCOMPARE(length, UINT(sizeof(VS_FIXEDFILEINFO)));
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
        QCOMPARE(fixed->dwSignature, DWORD(0xfeef04bd));
        // Two 16-bit numbers share each DWORD. A version 1.2.3 would give 0x00010002 here and
        // 0x00030000 below, with the fourth number 0.
        const DWORD high = DWORD(buildinfo::versionMajor) << 16 | DWORD(buildinfo::versionMinor);
        const DWORD low = DWORD(buildinfo::versionPatch) << 16;
        QCOMPARE(fixed->dwFileVersionMS, high);
        QCOMPARE(fixed->dwFileVersionLS, low);
        QCOMPARE(fixed->dwProductVersionMS, high);
        QCOMPARE(fixed->dwProductVersionLS, low);
        QCOMPARE(fixed->dwFileType, DWORD(VFT_APP));

        // The texts are Japanese, in UTF-16.
        QVERIFY(VerQueryValueW(m_version.constData(), L"\\VarFileInfo\\Translation", &value, &length));
        // Four bytes are one pair of language and code page, so a second translation would fail
        // here.
        QCOMPARE(length, UINT(4));
        QCOMPARE(static_cast<const WORD *>(value)[0], WORD(0x0411));
        QCOMPARE(static_cast<const WORD *>(value)[1], WORD(1200));
    }

    void versionTexts_data()
    {
        // Built from the same constants as the numbers in versionNumbers(), so text and numbers
        // cannot drift apart unnoticed.
        const QString version = QStringLiteral("%1.%2.%3")
                                    .arg(buildinfo::versionMajor)
                                    .arg(buildinfo::versionMinor)
                                    .arg(buildinfo::versionPatch);
        const QString maker = QString::fromUtf8(buildinfo::makerName);
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("product") << "ProductName" << QStringLiteral("Dotwren ドットレン");
        QTest::newRow("description") << "FileDescription" << QStringLiteral("Dotwren ドットレン アイコンエディター");
        QTest::newRow("file version") << "FileVersion" << version;
        QTest::newRow("product version") << "ProductVersion" << version;
        QTest::newRow("maker") << "CompanyName" << maker;
        // Both places are filled in one arg() call, so a percent sign inside the maker's name is
        // not taken for a place marker.
        QTest::newRow("copyright") << "LegalCopyright"
                                   << QStringLiteral("© %1　%2").arg(maker, QString::fromUtf8(buildinfo::rightsNotice));
        QTest::newRow("file name") << "OriginalFilename" << QStringLiteral("dotwren.exe");
    }

    void versionTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(versionText(name), expected);
    }

    void manifest_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("space");
        // Left empty when the value is the text of the element and not one of its attributes.
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("expected");
        const QString asm3 = QStringLiteral("urn:schemas-microsoft-com:asm.v3");
        const QString settings2005 = QStringLiteral("http://schemas.microsoft.com/SMI/2005/WindowsSettings");
        const QString settings2016 = QStringLiteral("http://schemas.microsoft.com/SMI/2016/WindowsSettings");
        QTest::newRow("as its user") << "requestedExecutionLevel" << asm3 << "level"
                                     << "asInvoker";
        QTest::newRow("no UI access") << "requestedExecutionLevel" << asm3 << "uiAccess"
                                      << "false";
        QTest::newRow("Windows 10 and 11") << "supportedOS"
                                           << "urn:schemas-microsoft-com:compatibility.v1"
                                           << "Id"
                                           << "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}";
        QTest::newRow("DPI per monitor v2") << "dpiAwareness" << settings2016 << ""
                                            << "PerMonitorV2";
        QTest::newRow("DPI before Windows 10") << "dpiAware" << settings2005 << ""
                                               << "true/pm";
        QTest::newRow("long paths") << "longPathAware" << settings2016 << ""
                                    << "true";
    }

    void manifest()
    {
        QFETCH(QString, element);
        QFETCH(QString, space);
        QFETCH(QString, attribute);
        QFETCH(QString, expected);
        // The loader reads the manifest of ID 1 of a program.
        const QByteArray text = resourceBytes(m_program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        QVERIFY2(!text.isEmpty(), "dotwren.exe has no manifest");
        QXmlStreamReader xml(text);
        QStringList found;
        // Collects each element of the wanted name, wherever it is nested. One in another
        // namespace is noted as `in ...`, so that the failure message shows where it was found.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != element)
                continue;
            if (xml.namespaceUri() != space) {
                found << QStringLiteral("in %1").arg(xml.namespaceUri().toString());
                continue;
            }
            // readElementText() also moves the reader to the end tag, and the loop goes on from
            // there.
            found << (attribute.isEmpty() ? xml.readElementText() : xml.attributes().value(attribute).toString());
        }
        // atEnd() is true after a parse error as well, so a broken manifest would otherwise look
        // like one that merely ended early.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // Comparing lists demands exactly one match: a repeated setting or a second supported
        // system fails as a missing one does.
        QCOMPARE(found, QStringList{expected});
    }
};

QTEST_GUILESS_MAIN(TestProgramResources)
#include "tst_programresources_win.moc"
