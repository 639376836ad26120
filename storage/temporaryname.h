#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace dotwren {

/// A new name for a save's temporary file: hidden, and recognisable as ours
/// by the saves that clear away what killed ones left.
QByteArray newTemporaryName();

/// Whether `name` is one that newTemporaryName() gives, and nothing else.
bool isTemporaryName(QByteArrayView name);

} // namespace dotwren
