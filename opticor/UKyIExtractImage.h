#pragma once

#include <cstdint>
#include <string_view>

#include "support/KyPicture.h"

namespace vexa
{

// Extraction flags; the server passes none of them, and the desktop's providers take no such hints.
inline constexpr std::uint32_t IEIFLAG_ASYNC = 1;
inline constexpr std::uint32_t IEIFLAG_CACHE = 2;
inline constexpr std::uint32_t IEIFLAG_ASPECT = 4;
inline constexpr std::uint32_t IEIFLAG_OFFLINE = 8;
inline constexpr std::uint32_t IEIFLAG_GLEAM = 16;
inline constexpr std::uint32_t IEIFLAG_SCREEN = 32;
inline constexpr std::uint32_t IEIFLAG_ORIGSIZE = 64;
inline constexpr std::uint32_t IEIFLAG_NOSTAMP = 128;
inline constexpr std::uint32_t IEIFLAG_NOBORDER = 256;
inline constexpr std::uint32_t IEIFLAG_QUALITY = 512;

// Puts the desktop's thumbnail of the file or folder into ABitmap, whose size is the wanted size, and returns
// true; the picture fits that size with its aspect ratio kept. False leaves ABitmap as it was. Main thread only.
[[nodiscard]] bool ExtractImage(std::u16string_view AFileName, TKyPicture& ABitmap, std::uint32_t AFlags);

} // namespace vexa
