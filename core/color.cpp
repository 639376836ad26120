/*
 * Streams colours to QDebug, with a saver that puts the caller's stream settings back on return.
 */
#include "core/color.h"

#include <QDebug>

namespace dotwren {

QDebug operator<<(QDebug debug, Color c)
{
    const QDebugStateSaver saver(debug);
    // The mask drops toQRgb's opaque alpha: Color(0x000000FF), pure red, prints as #FF0000.
    debug.nospace().noquote() << QStringLiteral("#%1").arg(toQRgb(c) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    return debug;
}

QDebug operator<<(QDebug debug, const std::optional<Color> &c)
{
    if (c)
        return debug << *c;
    const QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "no colour";
    return debug;
}

} // namespace dotwren
