#pragma once

#include <QFont>
#include <QStringList>

namespace dotwren {

/// A proportional Japanese face at `points`: the first of the faces that fit
/// the windows' fixed label sizes which this desktop has, else the
/// application font.
QFont proportionalJapaneseFont(int points);

/// The face proportionalJapaneseFont() takes when the desktop has `families`;
/// empty when it has none of those that fit.
QString japaneseFaceAmong(const QStringList &families);

} // namespace dotwren
