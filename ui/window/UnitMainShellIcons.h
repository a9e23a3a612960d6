#pragma once

#include "thumbnails/KyImageListIcon.h"

namespace vexa
{

// The desktop's icons for the window's icon lists.
class TKyDesktopShellIcons final : public TKyShellIconProvider
{
public:
    void GetShellIconFromPath(std::u16string_view aPath, TKyPicture& aBmp) override;
    void GetShellIconFromExt(std::u16string_view aExt, TKyPicture& aBmp) override;
    void GetShellIconDefaultFolder(TKyPicture& aBmp) override;
};

} // namespace vexa
