#pragma once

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

// The display data of the entries that have any, by entry. Of millions of entries only the few ever shown get
// some, so it lives here instead of in every entry. Safe to use from any thread.
TKyFileDisplay StoredDisplay(const TKyFile* aFile);
// Stores aDisplay for aFile, or forgets aFile when aDisplay is all defaults; returns whether it is stored.
bool StoreDisplay(const TKyFile* aFile, const TKyFileDisplay& aDisplay);
std::size_t StoredDisplayCount();

} // namespace vexa
