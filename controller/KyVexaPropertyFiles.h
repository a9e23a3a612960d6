#pragma once

#include <string>

namespace vexa
{

struct TKyDBError;

// A file (not a folder) stands at aPath (bytes).
bool FileExists(const std::string& aPath);
// The user's data folder of the program, $XDG_DATA_HOME/Kestrin (bytes), made when it is missing: where the
// catalogue files live unless the user chooses otherwise. Empty when it cannot be made.
std::string KyUserDataFolder();
// The message for a thumbnail cache file at aPath that could not be used.
std::u16string ThumbnailCacheError(const std::string& aPath, const TKyDBError& aError);
// The dialog's filter: "description|pattern" pairs joined by '|' as Qt's ";;"-joined name filters.
std::u16string QtNameFilters(std::u16string_view aFilter);

} // namespace vexa
