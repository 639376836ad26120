/*
 * Rewrites label and pattern pairs as the filter strings that Qt's file dialogs parse.
 */
#include "files/filefilters.h"

namespace dotwren {

QStringList qtFilters(const QString &labelPatternList)
{
    QStringList filters;
    if (labelPatternList.isEmpty())
        return filters;
    const QStringList parts = labelPatternList.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString &label = parts[i];
        // An odd part at the end is a label without a pattern, and passes through unchanged.
        const QString pattern = i + 1 < parts.size() ? parts[i + 1] : QString();
        if (pattern.isEmpty() || label.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')))
            filters.append(label);
        else
            filters.append(QStringLiteral("%1 (%2)").arg(label, pattern));
    }
    return filters;
}

} // namespace dotwren
