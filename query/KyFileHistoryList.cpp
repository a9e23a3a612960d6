// The list of recent catalogue files.
#include "query/KyFileHistoryList.h"

#include <algorithm>

namespace vexa
{

void TKyFileHistoryList::Delete(int aIndex)
{
    fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(aIndex));
}

int TKyFileHistoryList::IndexOf(std::u16string_view aPath) const
{
    const auto it = std::find(fItems.begin(), fItems.end(), aPath);
    return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

void TKyFileHistoryList::AddPath(std::u16string_view aPath)
{
    if (const int index = IndexOf(aPath); index >= 0)
        Delete(index);
    fItems.insert(fItems.begin(), std::u16string(aPath));
    Trim();
}

void TKyFileHistoryList::Trim()
{
    // A negative maximum empties the list rather than deleting past its start.
    const std::size_t keep = static_cast<std::size_t>(std::max<std::int64_t>(std::int64_t{fMaximamCount} + 1, 0));
    if (fItems.size() > keep)
        fItems.resize(keep);
}

void TKyFileHistoryList::SetMaximamCount(std::int32_t aValue)
{
    fMaximamCount = aValue;
    Trim();
}

} // namespace vexa
