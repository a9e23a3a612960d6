#pragma once

#include <cstddef>
#include <cstdint>

#include "catalogue/KyFileTypes.h"

namespace vexa
{

class TKyFile;

// What an entry carries once it is shown: its icons, their states and its kind name.
struct TKyFileDisplay {
    std::int32_t SmallImageIndex = -1; // -1: none yet
    std::int32_t LargeImageIndex = -1; // -1: none yet
    std::int32_t ExtNameIndex = -1; // -1: not looked up yet
    TImageState SmallImageState = TImageState::isNoCheck;
    TImageState LargeImageState = TImageState::isNoCheck;

    bool operator==(const TKyFileDisplay&) const = default;
};

// What few entries have: display data, attributes beyond the low byte, a count other than 1 without a child
// list. The defaults mean none.
struct TKyFileExtras {
    TKyFileDisplay Display;
    std::uint32_t Attr = 0; // the whole attributes when they do not fit in a byte, else 0
    std::int32_t SubFileCount = 1; // of an entry without a child list

    bool operator==(const TKyFileExtras&) const = default;
};

// The extras of the entries that have any, by entry. Of millions of entries few ever get some (the shown ones),
// so they live here instead of in every entry. Safe to use from any thread.
TKyFileExtras StoredExtras(const TKyFile* aFile);
// Stores aExtras for aFile, or forgets aFile when aExtras is all defaults; returns whether it is stored.
bool StoreExtras(const TKyFile* aFile, const TKyFileExtras& aExtras);
std::size_t StoredExtrasCount();

} // namespace vexa
