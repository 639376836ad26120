#pragma once

class QWidget;

namespace dotwren {

/// The pointer a control shows while one of its buttons is held: the picture
/// of the pointer file, read once per application, from the working directory or else
/// from the installed data folder. If neither can be read, the built-in hand
/// serves instead; if that fails too, the arrow stays. Painting
/// never depends on it. A control's cursor is only set when its kind changes,
/// since a drag calls this for every move.
namespace CustomPointer {

/// At the end of a press (and of every move of a drag): the control shows the custom pointer.
void apply(QWidget *control);
/// On release: the control shows the standard arrow again.
void restoreArrow(QWidget *control);
/// True while `control` shows the custom pointer.
bool isApplied(const QWidget *control);

} // namespace CustomPointer
} // namespace dotwren
