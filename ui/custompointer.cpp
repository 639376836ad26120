#include "ui/custompointer.h"

#include "formats/pointerfile.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace dotwren {

namespace {

constexpr const char *BuiltInHand = ":/pictures/hand.cur";

std::optional<QCursor> readPointer()
{
    auto picture = readFirstCursorFile(pointerFileCandidates(QCoreApplication::applicationDirPath()));
    if (!picture)
        picture = readCursorFile(QString::fromLatin1(BuiltInHand));
    if (!picture)
        return std::nullopt;
    return QCursor(QPixmap::fromImage(picture->image), picture->hotSpot.x(), picture->hotSpot.y());
}

/// The pointer as this application read it, or nothing before the first use.
/// Its pixmaps belong to the application: the application drops it as the
/// first thing it does when it goes, and another one reads it again.
std::optional<std::optional<QCursor>> &pointerOfThisApplication()
{
    static std::optional<std::optional<QCursor>> pointer;
    return pointer;
}

const std::optional<QCursor> &loadedPointer()
{
    auto &pointer = pointerOfThisApplication();
    if (!pointer) {
        pointer = readPointer();
        qAddPostRoutine([] { pointerOfThisApplication().reset(); });
    }
    return *pointer;
}

} // namespace

namespace CustomPointer {

void apply(QWidget *control)
{
    if (isApplied(control))
        return;
    if (const auto &pointer = loadedPointer())
        control->setCursor(*pointer);
}

void restoreArrow(QWidget *control)
{
    if (!isApplied(control))
        return;
    control->setCursor(Qt::ArrowCursor);
}

bool isApplied(const QWidget *control)
{
    // Cheap enough for every move: no property lookup, no cursor comparison by image.
    return control->testAttribute(Qt::WA_SetCursor) && control->cursor().shape() == Qt::BitmapCursor;
}

} // namespace CustomPointer
} // namespace dotwren
