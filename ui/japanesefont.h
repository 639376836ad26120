#pragma once

#include <QByteArray>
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

/// The file of a Japanese face, mapped read-only for the program's life.
struct MappedFace
{
    QString family;
    QByteArray file;
    QByteArray data; ///< over the mapping; empty when nothing was mapped
};

/// Looks up through fontconfig the face proportionalJapaneseFont() takes and
/// maps its file in pieces, so that what the font engine reads of it brings
/// in little more than those pages (a plain mapping brings in the 64 KB
/// around each read). Needs no application object, and may run on any
/// thread; nothing on a system without fontconfig or without such a face.
MappedFace mapJapaneseFace();

/// Has the fonts of `face`'s family drawn from its mapping; once the
/// application object exists, before the first font is asked for. What is
/// drawn stays the same to the pixel: the same bytes, read from elsewhere.
void useMappedFace(const MappedFace &face);

} // namespace dotwren
