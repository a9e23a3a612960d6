// The list of recent catalogue files.
#include "query/KyFileHistoryList.h"

#include <algorithm>

#include "support/KestrinUtil.h"

namespace vexa
{

void TKyFileHistoryList::Delete(int aIndex)
{
    // aIndex must name an existing entry; no range check is made here.
    fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(aIndex));
}

int TKyFileHistoryList::IndexOf(std::u16string_view aPath) const
{
    const auto it = std::find(fItems.begin(), fItems.end(), aPath);
    return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

void TKyFileHistoryList::AddPath(std::u16string_view aPath)
{
    // Removing the old copy first keeps each path at most once, with the newest use at the front.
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

void TKyFileHistoryList::SaveToStream(TKyWriteStream& aStream) const
{
    aStream.WriteI32(Count());
    for (const std::u16string& path : fItems)
        SetTextStream(aStream, path);
}

bool TKyFileHistoryList::LoadFromStream(TKyReadStream& aStream)
{
    constexpr std::size_t kSmallestText = 4; // the byte count of an empty text
    std::int32_t count = 0;
    // Each stored text takes at least 4 bytes, so a count above Remaining()/4 cannot be real; it
    // is rejected before reserve can allocate for it.
    if (!aStream.ReadI32(count) || count < 0 || static_cast<std::size_t>(count) > aStream.Remaining() / kSmallestText)
        return false;
    // Reading into a local list leaves fItems untouched when the block fails partway through.
    std::vector<std::u16string> items;
    items.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::u16string path;
        if (!GetTextStream(aStream, path))
            return false;
        // Empty paths are still read, so the stream stays aligned with the stored count.
        if (!path.empty())
            items.push_back(std::move(path));
    }
    fItems = std::move(items);
    return true;
}

void TKyFileHistoryList::LoadFromText(std::u16string_view aText)
{
    fItems.clear();
    while (!aText.empty()) {
        const std::size_t end = aText.find(u'\n');
        std::u16string_view line = aText.substr(0, end);
        // When there is no LF, the whole rest is the last line and the loop ends.
        aText.remove_prefix(end == std::u16string_view::npos ? aText.size() : end + 1);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        if (!line.empty())
            fItems.emplace_back(line);
    }
}

void TKyFileHistoryList::SetMaximamCount(std::int32_t aValue)
{
    fMaximamCount = aValue;
    // A smaller maximum takes effect at once.
    Trim();
}

} // namespace vexa
