#pragma once

#include <QString>
#include <QStringList>

namespace dotwren {

/// Turns a filter list written as "label|pattern|label|pattern…" into Qt's
/// filter strings, "label (patterns)", one per entry, for a dialog that hides
/// filter details: it shows each label exactly as written and filters by the
/// patterns. Patterns separated by ";" become Qt's space-separated list, and
/// "*.*", which means every file in these lists, becomes "*": Qt would match
/// it literally and hide the names without a dot.
QStringList qtFilters(const QString &labelPatternList);

/// The label of a filter made by qtFilters: what a dialog that hides filter
/// details shows for it.
QString filterLabel(const QString &qtFilter);

} // namespace dotwren
