#pragma once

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

// Sorts aItems by aTexts (aTexts[i] belongs to aItems[i]) compared as CompareText does, then by the tie; the
// texts must stay valid during the call. Gives the order std::sort with the matching comparator gives, up to
// the order of entries the comparator leaves tied.
void SortByTexts(std::vector<TKyFile*>& aItems, const std::vector<std::u16string_view>& aTexts, TTextOrder aOrder);

} // namespace vexa
