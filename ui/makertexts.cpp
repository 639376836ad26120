/*
 * Converts the build's configured strings from UTF-8 into the fields of a MakerTexts.
 */
#include "ui/makertexts.h"

#include "buildinfo.h"

namespace dotwren {

MakerTexts MakerTexts::fromBuild()
{
    // The designators must follow the order in which MakerTexts declares its members: C++ rejects
    // another order, so reorder both together.
    return {.makerName = QString::fromUtf8(buildinfo::makerName),
            .homepageCaption = QString::fromUtf8(buildinfo::homepageCaption),
            .homepageUrl = QString::fromUtf8(buildinfo::homepageUrl),
            .mailAddress = QString::fromUtf8(buildinfo::mailAddress),
            .rightsNotice = QString::fromUtf8(buildinfo::rightsNotice),
            .creditLine1 = QString::fromUtf8(buildinfo::creditLine1),
            .creditLine2 = QString::fromUtf8(buildinfo::creditLine2),
            .paletteCredit = QString::fromUtf8(buildinfo::paletteCredit)};
}

} // namespace dotwren
