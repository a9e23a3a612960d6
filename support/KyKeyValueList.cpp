/*
 * Keeps an ordered list of owned key, value and visibility items, and writes it to or reads it
 * from a stream as a 32-bit count followed by each item's key text, value text and flag, in that
 * order. Reading always starts from an empty list and leaves it empty on failure.
 */
#include "support/KyKeyValueList.h"

#include <cstdint>
#include <stdexcept>

#include "support/KestrinUtil.h"

namespace vexa
{

void TKyKeyValueItem::SaveToStream(TKyWriteStream& aStream) const
{
    SetTextStream(aStream, Key);
    SetTextStream(aStream, Value);
    aStream.WriteBool(Visible);
}

bool TKyKeyValueItem::LoadFromStream(TKyReadStream& aStream)
{
    return GetTextStream(aStream, Key) && GetTextStream(aStream, Value) && aStream.ReadBool(Visible);
}

void TKyKeyValueList::AddKeyValue(std::u16string aKey, std::u16string aValue, bool aVisible)
{
    auto item = std::make_unique<TKyKeyValueItem>();
    item->Key = std::move(aKey);
    item->Value = std::move(aValue);
    item->Visible = aVisible;
    fItems.push_back(std::move(item));
}

void TKyKeyValueList::Assign(const TKyKeyValueList& aKeyValueList)
{
    // Without this check ClearItem would destroy the source's items before they could be copied.
    if (&aKeyValueList == this)
        return;
    ClearItem();
    for (const auto& item : aKeyValueList.fItems)
        fItems.push_back(std::make_unique<TKyKeyValueItem>(*item));
}

void TKyKeyValueList::DeleteItem(int aIndex)
{
    if (aIndex < 0 || aIndex >= Count())
        throw std::out_of_range("TKyKeyValueList::DeleteItem");
    fItems.erase(fItems.begin() + aIndex);
}

int TKyKeyValueList::FindValue(std::u16string_view aValue) const
{
    for (std::size_t i = 0; i < fItems.size(); ++i) {
        if (fItems[i]->Value == aValue)
            return static_cast<int>(i);
    }
    return -1;
}

void TKyKeyValueList::SaveToStream(TKyWriteStream& aStream) const
{
    aStream.WriteI32(Count());
    for (const auto& item : fItems)
        item->SaveToStream(aStream);
}

bool TKyKeyValueList::LoadFromStream(TKyReadStream& aStream)
{
    ClearItem();
    std::int32_t count = 0;
    if (!aStream.ReadI32(count) || count < 0)
        return false;
    constexpr std::size_t kSmallestItem = 4 + 4 + 1; // two empty texts and the flag
    // A count that the remaining bytes could not hold is refused before reserve, so a corrupt
    // count cannot ask for a huge allocation: with 90 bytes left, at most 10 items pass.
    if (static_cast<std::size_t>(count) > aStream.Remaining() / kSmallestItem)
        return false;
    fItems.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<TKyKeyValueItem>();
        if (!item->LoadFromStream(aStream)) {
            // Items already read are dropped, so a failed read never leaves a partial list.
            ClearItem();
            return false;
        }
        fItems.push_back(std::move(item));
    }
    return true;
}

} // namespace vexa
