#pragma once

#include <QString>

namespace dotwren {

/// Why a command that could not get the memory (or the helper threads) it
/// needed ended; said only once the command has undone what it began.
inline QString outOfMemoryReason()
{
    return QStringLiteral("メモリが足りません。ほかのプログラムを閉じるか、小さい画像で試してください。");
}

} // namespace dotwren
