#include "files/filecommands.h"

#include "core/editorsurfaces.h"
#include "core/rebuildviews.h"
#include "files/bitmapfile.h"
#include "files/filefilters.h"
#include "files/iconfile.h"
#include "files/outofmemory.h"
#include "files/overwriteformat.h"
#include "files/pictureloader.h"

#include <QDir>
#include <QScopeGuard>

#include <new>
#include <utility>

namespace dotwren {

namespace {

const QString OpenFilters = QStringLiteral("アイコン(*.ico)|*.ico|ビットマップ(*.bmp)|*.bmp|すべて(*.*)|*.*");
const QString IconFilters = QStringLiteral("アイコン(*.ico)|*.ico|すべて(*.*)|*.*");
const QString BitmapFilters = QStringLiteral("ビットマップ(*.bmp)|*.bmp|すべて(*.*)|*.*");

const QString IconKind = QStringLiteral("アイコン");
const QString BitmapKind = QStringLiteral("ビットマップ");

} // namespace

FileCommands::FileCommands(EditorSurfaces &surfaces, Prompts &prompts, QString initialFolder)
    : m_surfaces(surfaces)
    , m_prompts(prompts)
    , m_initialFolder(std::move(initialFolder))
{
}

FileCommands::Result FileCommands::newImage()
{
    m_surfaces.picMonitor.clear();
    m_surfaces.picMonitor.placePicture(QImage());
    m_surfaces.PicMon_L.clear();
    m_surfaces.PicMon_L.placePicture(QImage());
    m_surfaces.PicEdit.clear();
    return Result::Done;
}

FileCommands::Result FileCommands::open()
{
    m_dialog.filters = qtFilters(OpenFilters);
    m_dialog.initialFolder = m_initialFolder;
    const std::optional<QString> chosen = m_prompts.openFileName(m_dialog);
    if (!chosen)
        return Result::Cancelled;
    m_dialog.fileName = *chosen;

    // Only a file that was read becomes FilePath: otherwise the next
    // overwrite save would write over a file the user never saw here.
    // The wait pointer stays until the picture is on the surfaces, and goes
    // before any message.
    bool busy = false;
    const auto endBusy = [&] {
        if (std::exchange(busy, false))
            m_prompts.showBusy(false);
    };
    const auto endBusyOnReturn = qScopeGuard(endBusy);
    bool placed = false;
    QString reason;
    try {
        const LoadedPicture loaded = loadPicture(*chosen, [&] {
            m_prompts.showBusy(true);
            busy = true;
        });
        reason = loaded.reason;
        // A picture that does not fit would leave a blank image under the
        // file's name, which the next overwrite save would write over it.
        placed = loaded && m_surfaces.picMonitor.placePicture(loaded.picture);
        if (loaded && !placed)
            reason = outOfMemoryReason();
    } catch (const std::bad_alloc &) {
        reason = outOfMemoryReason();
    }
    if (!placed) {
        endBusy();
        m_prompts.message(
            QStringLiteral("ファイルを開けませんでした。\n\n%1\n\n%2").arg(QDir::toNativeSeparators(*chosen), reason),
            MessageIcon::Warning);
        return Result::Failed;
    }
    m_filePath = *chosen;
    RebuildViews(m_surfaces);
    return Result::Done;
}

std::optional<QString> FileCommands::askSaveName(const QString &pattern, const QString &filters)
{
    // The two saves set these three, in this order; the rest stays as last used.
    m_dialog.fileName = pattern;
    m_dialog.initialFolder = m_initialFolder;
    m_dialog.filters = qtFilters(filters);
    const std::optional<QString> chosen = m_prompts.saveFileName(m_dialog);
    if (chosen)
        m_dialog.fileName = *chosen;
    return chosen;
}

FileCommands::Result FileCommands::saveAsIcon()
{
    const std::optional<QString> chosen = askSaveName(QStringLiteral("*.ico"), IconFilters);
    if (!chosen)
        return Result::Cancelled;
    return reportWrite(WriteIconFile(m_surfaces.picMonitor.raster(), *chosen), IconKind, *chosen);
}

FileCommands::Result FileCommands::saveAsBitmap()
{
    const std::optional<QString> chosen = askSaveName(QStringLiteral("*.bmp"), BitmapFilters);
    if (!chosen)
        return Result::Cancelled;
    return reportWrite(WriteBitmapFile(m_surfaces.picMonitor, *chosen), BitmapKind, *chosen);
}

FileCommands::Result FileCommands::overwriteSave()
{
    if (m_filePath.isEmpty()) {
        m_prompts.message(QStringLiteral("名前を付けて保存してね！"), MessageIcon::Information);
        return Result::NeedsName;
    }
    switch (overwriteFormatFor(m_filePath)) {
    case OverwriteFormat::NoName:
        m_prompts.message(QStringLiteral("名前がないので，名前を付けて保存してね！"), MessageIcon::None);
        return Result::NeedsName;
    case OverwriteFormat::Icon:
        return reportWrite(WriteIconFile(m_surfaces.picMonitor.raster(), m_filePath), IconKind, m_filePath);
    case OverwriteFormat::Unsupported:
        // Dotwren writes icons and bitmaps only; anything else under this
        // name would no longer be what the name says.
        m_prompts.message(QStringLiteral("この種類のファイルには上書き保存できないので，名前を付けて保存してね！"),
                          MessageIcon::Information);
        return Result::NeedsName;
    case OverwriteFormat::Bitmap: break;
    }
    return reportWrite(WriteBitmapFile(m_surfaces.picMonitor, m_filePath), BitmapKind, m_filePath);
}

// A save that fails in silence lets the user close the program believing the
// image is kept.
FileCommands::Result FileCommands::reportWrite(const WriteOutcome &outcome, const QString &what, const QString &path)
{
    if (outcome)
        return Result::Done;
    m_prompts.message(QStringLiteral("%1として保存できませんでした。\n\n保存先: %2\n理由: %3")
                          .arg(what, QDir::toNativeSeparators(path), outcome.reason),
                      MessageIcon::Critical);
    return Result::Failed;
}

} // namespace dotwren
