#pragma once

#include <string>

namespace vexa
{

// Whether the desktop opens catalogue files ("*.vexa") with Vexa. Both changes are the user's own choices,
// written where the desktop keeps them (mimeapps.list of the user's configuration folder); the system's defaults
// are left as they are. Main thread only.

enum class TKyFileAssociationResult {
    Done,
    NotInstalled, // the desktop does not know Vexa's desktop entry: nothing was changed
    Failed,
};

// The desktop finds Vexa's desktop entry, i.e. Vexa is installed where applications are looked up.
bool KyVexaDesktopEntryInstalled();
// Makes Vexa the user's default application for catalogue files. aMessage tells the user the outcome in Japanese.
TKyFileAssociationResult KyAssociateCatalogueFiles(std::u16string& aMessage);
// Removes every choice the user made for catalogue files, so the system's default (if any) applies again.
TKyFileAssociationResult KyRemoveCatalogueAssociation(std::u16string& aMessage);

} // namespace vexa
