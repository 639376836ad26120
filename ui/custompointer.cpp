#include "ui/custompointer.h"

#include "core/pointerfile.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace dotwren {

namespace {

constexpr const char *BuiltInHand = ":/pictures/hand.cur";

const std::optional<QCursor> &loadedPointer()
{
    static const std::optional<QCursor> pointer = []() -> std::optional<QCursor> {
        auto picture = readFirstCursorFile(pointerFileCandidates(QCoreApplication::applicationDirPath()));
        if (!picture)
            picture = readCursorFile(QString::fromLatin1(BuiltInHand));
        if (!picture)
            return std::nullopt;
        return QCursor(QPixmap::fromImage(picture->image), picture->hotSpot.x(), picture->hotSpot.y());
    }();
    return pointer;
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
