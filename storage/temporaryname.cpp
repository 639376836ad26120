/*
 * Makes names for temporary files and recognises them again. Both functions work from the same
 * prefix and suffix, so whatever the first makes passes the second.
 */
#include "storage/temporaryname.h"

#include <QRandomGenerator>

namespace dotwren {

namespace {

constexpr char TemporaryPrefix[] = ".dotwren-";
constexpr char TemporarySuffix[] = ".tmp";

} // namespace

QByteArray newTemporaryName()
{
    return TemporaryPrefix + QByteArray::number(QRandomGenerator::global()->generate(), 16) + TemporarySuffix;
}

// ".dotwren-", one to eight lower-case hex digits, ".tmp".
bool isTemporaryName(QByteArrayView name)
{
    // sizeof counts the closing zero, hence the minus one: 9 and 4 characters, so a name of 14 to
    // 21 characters passes the length check.
    const qsizetype prefix = sizeof TemporaryPrefix - 1, suffix = sizeof TemporarySuffix - 1;
    const qsizetype length = name.size();
    if (length <= prefix + suffix || length > prefix + 8 + suffix)
        return false;
    if (!name.startsWith(TemporaryPrefix) || !name.endsWith(TemporarySuffix))
        return false;
    for (qsizetype i = prefix; i < length - suffix; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace dotwren
