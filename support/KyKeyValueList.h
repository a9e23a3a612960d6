#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/KyStream.h"

namespace vexa
{

// One (key, value, visible) triple: a search folder (display name, path, scanned) or a command option
// (display name, query text, offered).
class TKyKeyValueItem final
{
public:
    std::u16string Key;
    std::u16string Value;
    bool Visible = true;

    void SaveToStream(TKyWriteStream& aStream) const;
    [[nodiscard]] bool LoadFromStream(TKyReadStream& aStream);
};

// An ordered list that owns its items; keys and values may repeat.
class TKyKeyValueList final
{
public:
    TKyKeyValueList() = default;
    TKyKeyValueList(const TKyKeyValueList&) = delete;
    TKyKeyValueList& operator=(const TKyKeyValueList&) = delete;

    int Count() const noexcept { return static_cast<int>(fItems.size()); }
    TKyKeyValueItem& KeyValueItem(int aIndex) { return *fItems.at(static_cast<std::size_t>(aIndex)); }
    const TKyKeyValueItem& KeyValueItem(int aIndex) const { return *fItems.at(static_cast<std::size_t>(aIndex)); }
    const std::u16string& Keys(int aIndex) const { return KeyValueItem(aIndex).Key; }
    const std::u16string& Values(int aIndex) const { return KeyValueItem(aIndex).Value; }

    void AddKeyValue(std::u16string aKey, std::u16string aValue, bool aVisible = true);
    void Assign(const TKyKeyValueList& aKeyValueList); // deep copy
    void ClearItem() noexcept { fItems.clear(); }
    void DeleteItem(int aIndex);
    int FindValue(std::u16string_view aValue) const; // exact comparison; -1: none

    void SaveToStream(TKyWriteStream& aStream) const;
    // Replaces the contents with the block read. False on a negative count or a block that ends early;
    // the list is then empty.
    [[nodiscard]] bool LoadFromStream(TKyReadStream& aStream);

private:
    std::vector<std::unique_ptr<TKyKeyValueItem>> fItems;
};

} // namespace vexa
