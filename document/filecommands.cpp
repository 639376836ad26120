#include "document/filecommands.h"

#include "document/document.h"
#include "document/overwritechoice.h"
#include "formats/filefilters.h"
#include "formats/fileformats.h"
#include "formats/pictureloader.h"
#include "storage/outofmemory.h"

#include <QDir>
#include <QScopeGuard>

#include <new>
#include <utility>

namespace dotwren {

FileCommands::FileCommands(Document &document, Prompts &prompts, QString initialFolder)
    : m_document(document)
    , m_prompts(prompts)
    , m_initialFolder(std::move(initialFolder))
{
}

FileCommands::Result FileCommands::newImage()
{
    m_document.clear();
    return Result::Done;
}

FileCommands::Result FileCommands::open()
{
    m_dialog.filters = qtFilters(openFilterList());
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
        placed = loaded && m_document.replace(loaded.image);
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
    return Result::Done;
}

FileCommands::Result FileCommands::saveWithName(const FileFormat &format)
{
    Q_ASSERT(format.write);
    // The saves set these three, in this order; the rest stays as last used.
    m_dialog.fileName = format.patterns;
    m_dialog.initialFolder = m_initialFolder;
    m_dialog.filters = qtFilters(saveFilterList(format));
    const std::optional<QString> chosen = m_prompts.saveFileName(m_dialog);
    if (!chosen)
        return Result::Cancelled;
    m_dialog.fileName = *chosen;
    return write(format, *chosen);
}

FileCommands::Result FileCommands::overwriteSave()
{
    if (m_filePath.isEmpty()) {
        m_prompts.message(QStringLiteral("名前を付けて保存してね！"), MessageIcon::Information);
        return Result::NeedsName;
    }
    const OverwriteChoice choice = overwriteChoiceFor(m_filePath);
    switch (choice.kind) {
    case OverwriteChoice::Kind::NoName:
        m_prompts.message(QStringLiteral("名前がないので，名前を付けて保存してね！"), MessageIcon::None);
        return Result::NeedsName;
    case OverwriteChoice::Kind::Unsupported:
        // Dotwren writes only its own formats; anything else under this
        // name would no longer be what the name says.
        m_prompts.message(QStringLiteral("この種類のファイルには上書き保存できないので，名前を付けて保存してね！"),
                          MessageIcon::Information);
        return Result::NeedsName;
    case OverwriteChoice::Kind::Write: break;
    }
    return write(*choice.format, m_filePath);
}

// A save that fails in silence lets the user close the program believing the
// image is kept.
FileCommands::Result FileCommands::write(const FileFormat &format, const QString &path)
{
    const WriteOutcome outcome = format.write(m_document.picMonitor().raster(), path);
    if (outcome)
        return Result::Done;
    m_prompts.message(QStringLiteral("%1として保存できませんでした。\n\n保存先: %2\n理由: %3")
                          .arg(format.kind, QDir::toNativeSeparators(path), outcome.reason),
                      MessageIcon::Critical);
    return Result::Failed;
}

} // namespace dotwren
