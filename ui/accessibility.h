#pragma once

#include "core/color.h"

#include <QString>

class QWidget;

namespace dotwren {

class AboutWindow;
class MainWindow;
class PaletteWindow;

/// Names, roles and descriptions for screen readers. Most controls of the
/// windows are pictures Qt knows nothing about; these give each one what it
/// shows, in Japanese, and the palettes a child for every cell. Each window
/// calls its own at the end of its constructor; none changes a pixel.
void describeForAccessibility(MainWindow &window);
void describeForAccessibility(PaletteWindow &window);
void describeForAccessibility(AboutWindow &window);

/// Tells a screen reader that what `widget` is called has changed: a slot
/// now holds another colour, the readout names another cell.
void announceNameChange(QWidget *widget);

/// A colour as a screen reader says it: the standard colours by name, the
/// transparent colour as transparent, any other by its three channels.
QString spokenColorName(Color c);

/// Actions of the pressable pictures and of the palette cells: a click at
/// their centre with the left or the right button.
QString leftClickActionName();
QString rightClickActionName();

} // namespace dotwren
