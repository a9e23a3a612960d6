#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/KyStream.h"

namespace vexa
{

// The most recently used catalogue files, the current one first. Paths are compared exactly: two files whose
// names differ only in case are two files.
class TKyFileHistoryList final
{
public:
    int Count() const noexcept { return static_cast<int>(fItems.size()); }
    const std::u16string& Strings(int aIndex) const { return fItems.at(static_cast<std::size_t>(aIndex)); }

    // Appends as read back from the settings; no trim.
    void Add(std::u16string_view aPath) { fItems.emplace_back(aPath); }
    void Clear() noexcept { fItems.clear(); }
    void Delete(int aIndex);
    int IndexOf(std::u16string_view aPath) const; // -1: none

    // Moves or inserts aPath to the front, then trims.
    void AddPath(std::u16string_view aPath);
    // Keeps at most MaximamCount + 1 paths.
    void Trim();

    // The stored form: the count (i32), then each path as a stream text. It carries any path a file system
    // allows, line ends and undecodable bytes (lone surrogates) included.
    void SaveToStream(TKyWriteStream& aStream) const;
    // Replaces the list by the block read, as read (no trim; empty paths name no file and are left out). False,
    // the list unchanged, for a negative or impossible count or a block that ends early.
    [[nodiscard]] bool LoadFromStream(TKyReadStream& aStream);
    // Replaces the list by the paths of the older stored form, one per line (a CR before the LF is dropped).
    void LoadFromText(std::u16string_view aText);

    std::int32_t MaximamCount() const noexcept { return fMaximamCount; }
    void SetMaximamCount(std::int32_t aValue);

private:
    std::vector<std::u16string> fItems;
    std::int32_t fMaximamCount = 10;
};

} // namespace vexa
