#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/KyFileTypes.h"
#include "controller/KyListViewColumns.h"
#include "support/KyStream.h"

namespace vexa
{

// One column of the report view: what it shows (a sort type, also the sort key of a click on it), its caption,
// width and alignment, and whether it is shown.
class TKyColumnItem final
{
public:
    TKyColumnItem(std::u16string aCaption, std::int32_t aSize, TKySortType aID, bool aVisible, TKyAlignment aAlignment);
    TKyColumnItem(const TKyColumnItem&) = delete;
    TKyColumnItem& operator=(const TKyColumnItem&) = delete;

    // One record of the stored layout: caption as a stream text, width (i32), visible (u8), ID (i32). The
    // alignment is kept after all records (see TKyColumnList); an item read back has its column's default.
    void SaveToStream(TKyWriteStream& aStream) const;
    // False, the item unchanged, for a record that ends early or names no known column.
    [[nodiscard]] bool LoadFromStream(TKyReadStream& aStream);

    // The alignment a fresh layout gives the column aID: sizes and counts right, everything else left.
    static TKyAlignment DefaultAlignment(TKySortType aID) noexcept;

    bool Visible() const noexcept { return fVisible; }
    void SetVisible(bool aValue); // raises OnChange

    std::u16string Caption;
    std::int32_t Size = 0; // logical pixels
    TKySortType ID = TKySortType::stNone;
    TKyAlignment Alignment = TKyAlignment::taLeftJustify;
    std::function<void(TKyColumnItem& aSender)> OnChange;

private:
    bool fVisible = false;
};

// The user's column layout: the list's order is the header's order, and the header's columns are exactly the
// visible items, so header column k is the k-th visible item. Item 0 is the name column. Owns its items; the
// list view it builds is not owned.
class TKyColumnList final
{
public:
    static constexpr std::int32_t kDefaultCount = 8; // a stored layout with fewer columns is replaced by the defaults

    TKyColumnList() = default;
    TKyColumnList(const TKyColumnList&) = delete;
    TKyColumnList& operator=(const TKyColumnList&) = delete;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(fItems.size()); }
    TKyColumnItem& ColumnItem(std::int32_t aIndex) const { return *fItems.at(static_cast<std::size_t>(aIndex)); }
    // Frees the item at aIndex and puts aItem there.
    void SetColumnItem(std::int32_t aIndex, std::unique_ptr<TKyColumnItem> aItem);
    void
    AddColumnItem(std::u16string aCaption, std::int32_t aSize, TKySortType aID, bool aVisible, TKyAlignment aAlignment);
    // Moves the item at aFrom to aTo, the items between shifting by one; the header follows.
    void Move(std::int32_t aFrom, std::int32_t aTo);
    void Clear(); // the header is not rebuilt: callers fill the list again
    // The eight columns of a fresh layout; the path and reversed-path columns hidden.
    void AddDefaultColumns();

    // The aIndex-th visible item (counting visible items only); nullptr when there are fewer.
    TKyColumnItem* ColumnVisibleIndex(std::int32_t aIndex) const;
    // The list position of the first visible item showing aID; -1 when none.
    std::int32_t ColumnIDToIndex(TKySortType aID) const;

    // Rebuilds the header of aListView from the visible items, unless NoEvent is set or aListView is null.
    void SetListViewColumn(TKyListViewColumns* aListView);
    // Copies the header's widths (the user may have dragged the dividers) into the visible items.
    void GetListViewColumn(const TKyListViewColumns* aListView);

    bool NoEvent() const noexcept { return fNoEvent; }
    void SetNoEvent(bool aValue); // clearing it rebuilds the header
    TKyListViewColumns* ListView() const noexcept { return fListView; }
    void SetListView(TKyListViewColumns* aValue);

    // Count N (i32), then each item's record in list order, then the alignments: N again (i32) and one byte per
    // item in list order. Readers that know no alignments stop after the records.
    void SaveToStream(TKyWriteStream& aStream) const;
    // Replaces the items by the stream's and rebuilds the header; a stream that ends after the records (as older
    // versions wrote it) gives every column its default alignment. False, the list and header unchanged, for a
    // damaged stream: a negative or impossible count, a record that ends early, an unknown column ID, or
    // alignments that are cut short, counted wrong or unknown.
    [[nodiscard]] bool LoadFromStream(TKyReadStream& aStream);

    std::function<void(TKyColumnList& aSender)> OnChange; // an item was shown or hidden

private:
    void Bind(TKyColumnItem& aItem);

    std::vector<std::unique_ptr<TKyColumnItem>> fItems;
    bool fNoEvent = false;
    TKyListViewColumns* fListView = nullptr; // not owned
};

} // namespace vexa
