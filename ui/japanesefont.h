#pragma once

#include <QFont>

namespace dotwren {

/// A proportional Japanese face at `points`: the first of the faces that fit
/// the windows' fixed label sizes which this desktop has, else the
/// application font.
QFont proportionalJapaneseFont(int points);

} // namespace dotwren
