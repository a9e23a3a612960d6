/*
 * Keeps the extras of the entries that have any in one process-wide map, keyed by entry address
 * and guarded by a mutex. All-default extras are never stored, so the count is the number of
 * entries holding some.
 */
#include "catalogue/KyFileExtras.h"

#include <mutex>
#include <unordered_map>

namespace vexa
{

namespace
{

struct TExtrasTable {
    std::mutex Lock;
    std::unordered_map<const TKyFile*, TKyFileExtras> Entries;
};

TExtrasTable& Table()
{
    // Never destroyed: entries of a static catalogue may be destroyed after it would be.
    static auto* const table = new TExtrasTable;
    return *table;
}

} // namespace

TKyFileExtras StoredExtras(const TKyFile* aFile)
{
    TExtrasTable& table = Table();
    const std::lock_guard lock(table.Lock);
    const auto found = table.Entries.find(aFile);
    // An entry without a row reads as TKyFileExtras{}: no display data, Attr 0, SubFileCount 1.
    return found == table.Entries.end() ? TKyFileExtras{} : found->second;
}

bool StoreExtras(const TKyFile* aFile, const TKyFileExtras& aExtras)
{
    TExtrasTable& table = Table();
    const std::lock_guard lock(table.Lock);
    // Erasing defaults keeps the map only as large as the entries that hold extras; TKyFile clears
    // its kHasExtras flag when this returns false.
    if (aExtras == TKyFileExtras{}) {
        table.Entries.erase(aFile);
        return false;
    }
    table.Entries.insert_or_assign(aFile, aExtras);
    return true;
}

std::size_t StoredExtrasCount()
{
    TExtrasTable& table = Table();
    const std::lock_guard lock(table.Lock);
    return table.Entries.size();
}

} // namespace vexa
