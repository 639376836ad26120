#pragma once

#include <QString>

namespace dotwren {

/// The texts that name whoever builds and distributes Dotwren: the About
/// window's maker line, links, notice and credit, and the credit on the main
/// window while the palette window is open. An empty address shows no link.
struct MakerTexts
{
    QString makerName;
    QString homepageCaption;
    QString homepageUrl;
    QString mailAddress;
    QString rightsNotice;
    QString creditLine1;
    QString creditLine2;
    QString paletteCredit;

    /// The texts this build was configured with.
    static MakerTexts fromBuild();
};

} // namespace dotwren
