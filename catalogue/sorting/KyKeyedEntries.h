#pragma once

#include <cstdint>

#include "catalogue/KyFile.h"
#include "catalogue/sorting/KyRadixSort.h"
#include "support/KyLargeMemory.h"

namespace vexa
{

// An entry behind the integer key it is sorted by.
struct TKeyedFile {
    std::uint64_t Key;
    TKyFile* File;
};

// Sorts aKeys by Key, keeping equal keys in their order, and puts their entries into aItems in that order.
inline void SortByKeys(TKyFileVector& aItems, TKyLargeVector<TKeyedFile>& aKeys)
{
    RadixSortByKey(aKeys);
    for (std::size_t i = 0; i < aKeys.size(); ++i)
        aItems[i] = aKeys[i].File;
}

// The low 33 bits of a key whose ties fall to the name order: the name rank ascending (SortByName), or folders
// first and then the rank descending (SortByNameR).
inline std::uint64_t NameTieKey(const TKyFile* aFile, bool aBeginSmall) noexcept
{
    return aBeginSmall ? aFile->NameRank()
                       : (std::uint64_t(aFile->IsFolder() ? 0 : 1) << 32) | (~aFile->NameRank() & 0xFFFFFFFFu);
}

} // namespace vexa
