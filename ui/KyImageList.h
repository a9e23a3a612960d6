#pragma once

#include <array>
#include <cstdint>

#include <QIcon>

namespace vexa
{

// Positions of the button and menu pictures; menus, toolbar and the settings dialog's button page use the same.
inline constexpr std::int32_t kKyImageSearch = 0;
inline constexpr std::int32_t kKyImageReload = 1;
inline constexpr std::int32_t kKyImageProperty = 2;
inline constexpr std::int32_t kKyImageFolder = 3;
inline constexpr std::int32_t kKyImageFile = 4;
inline constexpr std::int32_t kKyImageSortUp = 5; // the sort column's mark, ascending
inline constexpr std::int32_t kKyImageSortDown = 6;
inline constexpr std::int32_t kKyImageCommandOption = 7;
inline constexpr std::int32_t kKyImageBack = 8;
inline constexpr std::int32_t kKyImageForward = 9;
inline constexpr std::int32_t kKyImageUpperFolder = 10;
inline constexpr std::int32_t kKyImageSearchAll = 11; // search mode smAll
inline constexpr std::int32_t kKyImageAdd = 12;
inline constexpr std::int32_t kKyImageActiveFolder = 13; // search mode smActiveFolder
inline constexpr std::int32_t kKyImageSubFolder = 14; // search mode smSubDir
inline constexpr std::int32_t kKyImageReport = 15; // the list's detail view
inline constexpr std::int32_t kKyImageThumbnail = 16; // the list's icon view
inline constexpr std::int32_t kKyImageExplorer = 17; // search mode smExplorer
inline constexpr std::int32_t kKyImageScanRunning = 18; // the reload button's face while a scan runs

// The window's 19 button and menu pictures of 16 x 16 logical pixels. Each comes from the desktop's icon theme
// by its standard name when the theme has it, else it is one of the program's own drawings, so that no
// picture is ever blank. Made once by the main window, which owns it; menus and buttons keep a pointer.
class TKyImageList final
{
public:
    static constexpr std::int32_t Count = 19;
    static constexpr int Size = 16; // logical pixels

    // aUseTheme false: the program's own drawings only (the same look on every desktop).
    explicit TKyImageList(bool aUseTheme = true);

    // A null icon for -1 and any index out of range (an item without a picture).
    QIcon Icon(std::int32_t aIndex) const;
    // True when the picture came from the desktop's theme.
    bool FromTheme(std::int32_t aIndex) const;

    // The program's own drawing for an index; a null icon out of range.
    static QIcon DrawnIcon(std::int32_t aIndex);

private:
    std::array<QIcon, Count> fIcons;
    std::array<bool, Count> fFromTheme{};
};

} // namespace vexa
