#pragma once

#include <QString>
#include <QStringList>

namespace dotwren {

/// Turns a filter list written as "label|pattern|label|pattern…" into Qt's
/// filter strings, one per entry. A label that already ends in "(pattern)"
/// is shown as written; any other gets " (pattern)" appended, which is where
/// Qt reads its patterns from.
QStringList qtFilters(const QString &labelPatternList);

} // namespace dotwren
