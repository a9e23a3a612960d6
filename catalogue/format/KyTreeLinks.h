#pragma once

#include <cstdint>
#include <string>

#include "catalogue/KyFile.h"
#include "catalogue/search/KySearchIndex.h"
#include "support/KyLargeMemory.h"

namespace vexa
{

// Links the entries of a catalogue-file block that starts at serial aStart, and the roots, by the parent serials
// read with the entries, and counts every subtree. When a serial names no entry or the entry itself, or entries
// hang in a loop, nothing is linked and aError says why. aWalk, when given, receives the walk of the tree the
// search index takes, aEntries being its main list and aRoots its roots.
[[nodiscard]] bool LinkByParentSerials(const TKyFileVector& aEntries,
                                       std::int64_t aStart,
                                       const TKyFileVector& aRoots,
                                       const TKyLargeVector<std::int32_t>& aParentSerials,
                                       std::u16string& aError,
                                       TKySearchIndex::TWalk* aWalk = nullptr);

} // namespace vexa
