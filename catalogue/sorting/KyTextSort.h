#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "catalogue/KyFile.h"

namespace vexa
{

// How entries with equal texts are ordered.
enum class TTextTie { Free, ByRank, ByName, ByNameR };

struct TTextOrder {
    bool FoldersFirst = false; // in both directions
    bool BeginSmall = true;
    TTextTie Tie = TTextTie::Free;
};

// The text of an entry that an order compares: its key, its extension, ...
using TEntryText = std::u16string_view (*)(const TKyFile* aFile);

// Sorts aItems by the texts aTextOf gives, compared as CompareText does, then by the tie. Gives the order
// std::sort with the matching comparator gives, up to the order of entries the comparator leaves tied.
void SortByTexts(TKyFileVector& aItems, TEntryText aTextOf, TTextOrder aOrder);
// The same with the texts given: aTexts[i] belongs to aItems[i] and stays valid during the call.
void SortByTexts(TKyFileVector& aItems, std::span<const std::u16string_view> aTexts, TTextOrder aOrder);

} // namespace vexa
