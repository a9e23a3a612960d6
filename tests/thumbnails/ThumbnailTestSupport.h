#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileTypes.h"
#include "thumbnails/KyImageListIcon.h"

namespace vexa::testing
{

// An entry that stands alone: its reported name is its full path.
inline std::unique_ptr<TKyFile> MakeEntry(const std::u16string& aPath, std::uint32_t aAttr = kAttrNormal)
{
    auto file = std::make_unique<TKyFile>();
    const std::u16string name = aPath.substr(aPath.rfind(u'/') + 1);
    file->SetTexts(aPath, name, (aAttr & kAttrDirectory) ? std::u16string() : ExtensionOf(name));
    file->SetFileData(1234, 40000.5, 40000.25, aAttr);
    return file;
}

// Draws a colour that tells which call drew it, and counts the calls.
class TFakeShellIcons final : public TKyShellIconProvider
{
public:
    void GetShellIconFromPath(std::u16string_view aPath, TKyPicture& aBmp) override
    {
        Paths.emplace_back(aPath);
        aBmp.SetPixel(0, 0, 0xFF0000FFu);
    }
    void GetShellIconFromExt(std::u16string_view aExt, TKyPicture& aBmp) override
    {
        Exts.emplace_back(aExt);
        aBmp.SetPixel(0, 0, 0xFF00FF00u);
    }
    void GetShellIconDefaultFolder(TKyPicture& aBmp) override
    {
        ++Folders;
        FolderWidth = aBmp.Width();
        FolderHeight = aBmp.Height();
        aBmp.SetPixel(0, 0, 0xFFFF0000u);
    }

    std::vector<std::u16string> Paths;
    std::vector<std::u16string> Exts;
    int Folders = 0;
    int FolderWidth = 0;
    int FolderHeight = 0;
};

} // namespace vexa::testing
