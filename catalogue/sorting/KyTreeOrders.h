#pragma once

#include <vector>

#include "catalogue/KyFile.h"

namespace vexa
{

// Orders derived from the folder tree instead of from whole texts: each folder's name is compared once, not
// once per entry below it. Each gives the order of the named comparator (ascending when aBeginSmall), up to
// the order of entries the comparator leaves tied; each returns false, leaving aItems alone, where the tree
// cannot tell the order.

// SortByPath / SortByPathR. Search folders inside or beside one another are walked together; false for a name
// holding '/' or U+0000.
bool SortByPathTree(TKyFileVector& aItems, bool aBeginSmall);
// SortByRevPath / SortByRevPathR. Every entry must have its name rank, which settles ties; false for a folder
// name holding '/' or U+0000, and for a list holding a search folder's own entry.
bool SortByRevPathChains(TKyFileVector& aItems, bool aBeginSmall);
// SortByFolder / SortByFolderR. Every entry must have its name rank, which settles ties.
bool SortByFolderNames(TKyFileVector& aItems, bool aBeginSmall);

} // namespace vexa
