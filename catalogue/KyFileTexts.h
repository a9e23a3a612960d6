#pragma once

#include <cstdint>
#include <string>

#include "catalogue/KyFile.h"

namespace vexa
{

// The size column: "0  B", "1.00 KB", "150 KB": up to three significant places and a unit of three characters.
std::u16string GetSizeString(std::int64_t aSize);
// The count column: the number of entries below a folder, "0" for an empty folder, empty for a file.
std::u16string GetCountString(const TKyFile& aFile);

} // namespace vexa
