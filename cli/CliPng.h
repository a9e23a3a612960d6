#pragma once

#include <string>

#include "support/KyPicture.h"

namespace vexa::cli
{

// Writes aBmp as an 8-bit RGB PNG to the byte path aPath (created or truncated). The alpha channel is left out:
// thumbnails are drawn opaque on black, and many 32-bit BMP writers leave alpha at 0. False when the file could
// not be written; errno tells why.
[[nodiscard]] bool SavePng(const TKyPicture& aBmp, const std::string& aPath);

} // namespace vexa::cli
