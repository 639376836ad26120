/*
 * Rewrites pipe-separated filter lists as Qt filter strings and gets the label back from one, by
 * string work alone with no shared state.
 */
#include "formats/filefilters.h"

namespace dotwren {

namespace {

QString qtPatterns(const QString &pattern)
{
    QStringList patterns;
    for (const QString &p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = p.trimmed();
        patterns.append(trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    return patterns.join(QLatin1Char(' '));
}

} // namespace

QStringList qtFilters(const QString &labelPatternList)
{
    QStringList filters;
    // Splitting an empty string still gives one empty part, which would become a blank filter.
    if (labelPatternList.isEmpty())
        return filters;
    const QStringList parts = labelPatternList.split(QLatin1Char('|'));
    // Labels sit at even indexes; a last label without a pattern is passed on bare.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString &label = parts[i];
        const QString pattern = i + 1 < parts.size() ? qtPatterns(parts[i + 1]) : QString();
        filters.append(pattern.isEmpty() ? label : QStringLiteral("%1 (%2)").arg(label, pattern));
    }
    return filters;
}

QString filterLabel(const QString &qtFilter)
{
    // Qt takes the last parenthesised part for the patterns, as here.
    const qsizetype open = qtFilter.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !qtFilter.endsWith(QLatin1Char(')')))
        return qtFilter;
    // "JPEG(*.jpg;*.jpeg) (*.jpg *.jpeg)" is cut at its second "(", so the label keeps its own
    // parentheses.
    return qtFilter.left(open).simplified();
}

} // namespace dotwren
