#pragma once

#include <vector>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileTypes.h"

namespace vexa
{

// Sorts aItems into the order of the comparators of aSortType (ascending when aBeginSmall), comparing
// precomputed keys instead of calling a comparator per pair: a million entries must sort in a fraction of a
// second. Where the comparators leave ties to the name comparator, the entries' name ranks settle them;
// entries without a valid rank are sorted with the comparators themselves.
void SortEntries(TKyFileVector& aItems, TKySortType aSortType, bool aBeginSmall);

} // namespace vexa
