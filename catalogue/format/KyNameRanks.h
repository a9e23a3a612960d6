#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/KyDateTime.h"

namespace vexa
{

// The name ranks of a saved catalogue, kept in the user's cache folder: sorting a million names is a fifth of a
// load, reading saved ranks far less. Only a cache: ranks that are missing or damaged, belong to other bytes of
// the file or come from a program whose name order differs are ignored, and the names are sorted as without
// them.
struct TKyNameRanks {
    std::uint64_t FileSize = 0; // the catalogue file they were saved with: its size,...
    TDateTime LastUpdate = 0; // ...its time of update...
    std::uint64_t ContentHash = 0; // ...and the ContentHash of its bytes
    std::vector<std::uint32_t> Ranks; // per entry, in the file's order: its place in the name order
};

// Where the ranks of the catalogue file aPath are kept: a file named by a hash of the absolute path, under
// $XDG_CACHE_HOME/vexa (or ~/.cache/vexa). Empty when there is no home folder.
std::string NameRanksPath(const std::string& aCataloguePath);
// Reads them; false when there are none, none whole, or ones saved in another format or name order.
bool ReadNameRanks(const std::string& aCataloguePath, TKyNameRanks& aRanks);
// Writes them, replacing what was there; a failure only costs the next load its speed. Ranks files neither
// written nor used for kNameRanksKeptDays (of catalogues deleted, moved or no longer loaded) are removed then,
// as are temporary files a crash left behind.
void WriteNameRanks(const std::string& aCataloguePath, const TKyNameRanks& aRanks);
// Marks the ranks of aCataloguePath as used by a load, so that they are kept.
void KeepNameRanks(const std::string& aCataloguePath);

inline constexpr int kNameRanksKeptDays = 60;

} // namespace vexa
