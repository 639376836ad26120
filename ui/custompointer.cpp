#include "ui/custompointer.h"

#include "core/pointerfile.h"

#include <QCursor>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace dotwren {

namespace {

constexpr const char *AppliedProperty = "dotwrenCustomPointer";
constexpr const char *BuiltInHand = ":/pictures/hand.cur";

const std::optional<QCursor> &loadedPointer()
{
    static const std::optional<QCursor> pointer = []() -> std::optional<QCursor> {
        auto picture = readCursorFile(pointerFilePath());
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
    control->setProperty(AppliedProperty, true);
    if (const auto &pointer = loadedPointer())
        control->setCursor(*pointer);
}

void restoreArrow(QWidget *control)
{
    if (!isApplied(control))
        return;
    control->setProperty(AppliedProperty, false);
    control->setCursor(Qt::ArrowCursor);
}

bool isApplied(const QWidget *control)
{
    return control->property(AppliedProperty).toBool();
}

} // namespace CustomPointer
} // namespace dotwren
