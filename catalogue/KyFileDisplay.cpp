/*
 * Keeps display data for the entries that have any in one process-wide map, keyed by entry address
 * and guarded by a mutex. All-default data is never stored, so the count is the number of entries
 * with non-default display.
 */
#include "catalogue/KyFileDisplay.h"

#include <mutex>
#include <unordered_map>

namespace vexa
{

namespace
{

struct TDisplayTable {
    std::mutex Lock;
    std::unordered_map<const TKyFile*, TKyFileDisplay> Entries;
};

TDisplayTable& Table()
{
    // Never destroyed: entries of a static catalogue may be destroyed after it would be.
    static auto* const table = new TDisplayTable;
    return *table;
}

} // namespace

TKyFileDisplay StoredDisplay(const TKyFile* aFile)
{
    TDisplayTable& table = Table();
    const std::lock_guard lock(table.Lock);
    const auto found = table.Entries.find(aFile);
    // An unknown entry reads as all defaults, so callers need no separate presence check.
    return found == table.Entries.end() ? TKyFileDisplay{} : found->second;
}

bool StoreDisplay(const TKyFile* aFile, const TKyFileDisplay& aDisplay)
{
    TDisplayTable& table = Table();
    const std::lock_guard lock(table.Lock);
    // Defaults are erased instead of stored; the false result tells the caller nothing is kept.
    if (aDisplay == TKyFileDisplay{}) {
        table.Entries.erase(aFile);
        return false;
    }
    table.Entries.insert_or_assign(aFile, aDisplay);
    return true;
}

std::size_t StoredDisplayCount()
{
    TDisplayTable& table = Table();
    const std::lock_guard lock(table.Lock);
    return table.Entries.size();
}

} // namespace vexa
