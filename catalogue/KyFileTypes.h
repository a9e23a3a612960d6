#pragma once

#include <cstdint>
#include <string>

#include "support/KyDateTime.h"

namespace vexa
{

enum class TImageState : std::uint8_t { isNoCheck, isChecking, isNo, isYes };
enum class TKyFileVisibleState : std::uint8_t { vsNormal, vsHide, vsError };
enum class TKySortType : std::int32_t { stNone, stName, stDate, stSize, stExt, stFolder, stCount, stPath, stRevPath };

// File attribute bits, with the values the catalogue file stores.
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrNormal = 0x80;

// What the file system reports of one entry.
struct TKyFileData {
    std::int64_t Size = 0; // in bytes; for a scanned folder the total of everything below it
    TDateTime CreationTime = 0;
    TDateTime LastWriteTime = 0;
    std::uint32_t Attr = 0;
    std::u16string Name; // the bare name; for a search-folder root its full path
};

} // namespace vexa
