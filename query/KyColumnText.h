#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileTypes.h"
#include "support/KyDateTime.h"

namespace vexa
{

// The kind name of an entry, from whatever knows the desktop's type names.
using TKyExtNameFunc = std::function<std::u16string(const TKyFile&)>;

// The kind name without the desktop's type names: the extension without its dot followed by " ファイル";
// "フォルダー" for a folder.
std::u16string ExtNameFallback(std::u16string_view aExt, bool aIsFolder);

// A date-time as the list shows it: yyyy/mm/dd hh:nn:ss, the time left out at exactly midnight (to the
// millisecond). Empty for a value outside the years 1 to 9999.
std::u16string DateTimeString(TDateTime aValue);

// The text of one column of the result list, by column ID; the kind column asks aExtName, or uses the fallback
// when it is empty.
std::u16string GetColumnText(const TKyFile& aFile, TKySortType aID, const TKyExtNameFunc& aExtName = {});

// The visible columns of the default layout, in order.
std::vector<TKySortType> DefaultVisibleColumns();

} // namespace vexa
