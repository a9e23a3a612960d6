/*
 * Forwards each icon request to the platform shell function of the same name and discards the
 * value it returns; whatever that function writes into aBmp is the answer.
 */
#include "ui/window/UnitMainShellIcons.h"

#include "platform/KestrinShell.h"

namespace vexa
{

void TKyDesktopShellIcons::GetShellIconFromPath(std::u16string_view aPath, TKyPicture& aBmp)
{
    static_cast<void>(vexa::GetShellIconFromPath(aPath, aBmp));
}

void TKyDesktopShellIcons::GetShellIconFromExt(std::u16string_view aExt, TKyPicture& aBmp)
{
    static_cast<void>(vexa::GetShellIconFromExt(aExt, aBmp));
}

void TKyDesktopShellIcons::GetShellIconDefaultFolder(TKyPicture& aBmp)
{
    static_cast<void>(vexa::GetShellIconDefaultFolder(aBmp));
}

} // namespace vexa
