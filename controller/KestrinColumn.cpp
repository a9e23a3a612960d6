// The report view's column layout and its stored form.
#include "controller/KestrinColumn.h"

#include <algorithm>
#include <utility>

#include "support/KestrinUtil.h"

namespace vexa
{

namespace
{

namespace texts
{
constexpr char16_t kName[] = u"名前";
constexpr char16_t kExt[] = u"種類";
constexpr char16_t kDate[] = u"更新日時";
constexpr char16_t kSize[] = u"サイズ";
constexpr char16_t kFolder[] = u"フォルダ";
constexpr char16_t kCount[] = u"ファイル数";
constexpr char16_t kPath[] = u"パス";
constexpr char16_t kRevPath[] = u"逆パス";
} // namespace texts

struct TDefaultColumn {
    const char16_t* Caption;
    std::int32_t Size;
    TKySortType ID;
    bool Visible;
    TKyAlignment Alignment;
};

// Row order is the initial column order and the search order for DefaultAlignment; Path and
// Reverse Path start hidden, Size and Count are right-justified.
constexpr TDefaultColumn kDefaultColumns[] = {
    {texts::kName, 200, TKySortType::stName, true, TKyAlignment::taLeftJustify},
    {texts::kExt, 100, TKySortType::stExt, true, TKyAlignment::taLeftJustify},
    {texts::kDate, 100, TKySortType::stDate, true, TKyAlignment::taLeftJustify},
    {texts::kSize, 100, TKySortType::stSize, true, TKyAlignment::taRightJustify},
    {texts::kFolder, 100, TKySortType::stFolder, true, TKyAlignment::taLeftJustify},
    {texts::kCount, 100, TKySortType::stCount, true, TKyAlignment::taRightJustify},
    {texts::kPath, 100, TKySortType::stPath, false, TKyAlignment::taLeftJustify},
    {texts::kRevPath, 100, TKySortType::stRevPath, false, TKyAlignment::taLeftJustify},
};

// The fewest bytes one stored column takes: 4 + 4 + 1 + 4 = 13. LoadFromStream divides the
// remaining bytes by it, so with 130 bytes left a count above 10 is refused before anything is
// reserved.
constexpr std::size_t kSmallestRecord = 4 + 4 + 1 + 4; // empty caption, width, visible, ID

// An ID outside stNone through stRevPath, inclusive, makes the stored record unreadable.
bool IsColumnID(std::int32_t aValue) noexcept
{
    return aValue >= static_cast<std::int32_t>(TKySortType::stNone)
        && aValue <= static_cast<std::int32_t>(TKySortType::stRevPath);
}

// The value is unsigned, so only the upper bound, taCenter, needs checking.
bool IsAlignment(std::uint8_t aValue) noexcept
{
    return aValue <= static_cast<std::uint8_t>(TKyAlignment::taCenter);
}

} // namespace

TKyColumnItem::TKyColumnItem(std::u16string aCaption,
                             std::int32_t aSize,
                             TKySortType aID,
                             bool aVisible,
                             TKyAlignment aAlignment)
    : Caption(std::move(aCaption))
    , Size(aSize)
    , ID(aID)
    , Alignment(aAlignment)
    , fVisible(aVisible)
{
}

// An ID with no row in kDefaultColumns, such as stNone, gets left justification.
TKyAlignment TKyColumnItem::DefaultAlignment(TKySortType aID) noexcept
{
    for (const TDefaultColumn& column : kDefaultColumns) {
        if (column.ID == aID)
            return column.Alignment;
    }
    return TKyAlignment::taLeftJustify;
}

// The list's Bind forwards this notice to the list's own OnChange; writing Caption, Size or
// Alignment directly notifies nothing.
void TKyColumnItem::SetVisible(bool aValue)
{
    fVisible = aValue;
    if (OnChange)
        OnChange(*this);
}

// The record is caption, width, visible, ID; alignment is not part of it and is written by the
// list in a separate block after all records.
void TKyColumnItem::SaveToStream(TKyWriteStream& aStream) const
{
    SetTextStream(aStream, Caption);
    aStream.WriteI32(Size);
    aStream.WriteBool(fVisible);
    aStream.WriteI32(static_cast<std::int32_t>(ID));
}

// Fields are read into locals first, so a failed or out-of-range read leaves the item unchanged;
// alignment is reset to the default because the record does not carry it.
bool TKyColumnItem::LoadFromStream(TKyReadStream& aStream)
{
    std::u16string caption;
    std::int32_t size = 0;
    bool visible = false;
    std::int32_t id = 0;
    if (!GetTextStream(aStream, caption) || !aStream.ReadI32(size) || !aStream.ReadBool(visible) || !aStream.ReadI32(id)
        || !IsColumnID(id))
        return false;
    Caption = std::move(caption);
    Size = size;
    fVisible = visible;
    ID = static_cast<TKySortType>(id);
    Alignment = DefaultAlignment(ID);
    return true;
}

void TKyColumnList::Bind(TKyColumnItem& aItem)
{
    aItem.OnChange = [this](TKyColumnItem&) {
        if (OnChange)
            OnChange(*this);
    };
}

// at() throws std::out_of_range for an index outside the list; unlike AddColumnItem, the view is
// not rebuilt here.
void TKyColumnList::SetColumnItem(std::int32_t aIndex, std::unique_ptr<TKyColumnItem> aItem)
{
    Bind(*aItem);
    fItems.at(static_cast<std::size_t>(aIndex)) = std::move(aItem);
}

void TKyColumnList::AddColumnItem(std::u16string aCaption,
                                  std::int32_t aSize,
                                  TKySortType aID,
                                  bool aVisible,
                                  TKyAlignment aAlignment)
{
    auto item = std::make_unique<TKyColumnItem>(std::move(aCaption), aSize, aID, aVisible, aAlignment);
    Bind(*item);
    fItems.push_back(std::move(item));
    // Each add rebuilds the view, so AddDefaultColumns rebuilds it eight times unless
    // SetNoEvent(true) is in force.
    SetListViewColumn(fListView);
}

void TKyColumnList::Move(std::int32_t aFrom, std::int32_t aTo)
{
    const auto from = static_cast<std::size_t>(aFrom);
    const auto to = static_cast<std::size_t>(aTo);
    // Out-of-range or equal indices do nothing.
    if (aFrom < 0 || aTo < 0 || from >= fItems.size() || to >= fItems.size() || from == to)
        return;
    // The moved item lands at aTo and the ones between shift one place: with A B C D E, Move(1, 3)
    // gives A C D B E and Move(3, 1) gives A D B C E.
    if (from < to)
        std::rotate(fItems.begin() + aFrom, fItems.begin() + aFrom + 1, fItems.begin() + aTo + 1);
    else
        std::rotate(fItems.begin() + aTo, fItems.begin() + aFrom, fItems.begin() + aFrom + 1);
    SetListViewColumn(fListView);
}

// The view is not rebuilt; it keeps its columns until the next SetListViewColumn.
void TKyColumnList::Clear()
{
    fItems.clear();
}

void TKyColumnList::AddDefaultColumns()
{
    for (const TDefaultColumn& column : kDefaultColumns)
        AddColumnItem(column.Caption, column.Size, column.ID, column.Visible, column.Alignment);
}

// aIndex counts visible columns only: with the default layout, 0 to 5 are Name to Count and 6
// gives nullptr.
TKyColumnItem* TKyColumnList::ColumnVisibleIndex(std::int32_t aIndex) const
{
    if (aIndex < 0)
        return nullptr;
    std::int32_t visible = 0;
    for (const auto& item : fItems) {
        if (!item->Visible())
            continue;
        if (visible == aIndex)
            return item.get();
        ++visible;
    }
    return nullptr;
}

// Returns the position in the whole list, hidden items included, and -1 when the column is hidden
// or absent.
std::int32_t TKyColumnList::ColumnIDToIndex(TKySortType aID) const
{
    for (std::size_t i = 0; i < fItems.size(); ++i) {
        if (fItems[i]->Visible() && fItems[i]->ID == aID)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void TKyColumnList::SetListViewColumn(TKyListViewColumns* aListView)
{
    // While fNoEvent is set nothing is drawn; SetNoEvent(false) catches up.
    if (fNoEvent || aListView == nullptr)
        return;
    aListView->BeginColumnUpdate();
    aListView->ClearColumns();
    for (const auto& item : fItems) {
        if (item->Visible())
            aListView->AddColumn(item->Caption, item->Size, item->Alignment);
    }
    aListView->EndColumnUpdate();
}

// Widths are copied back in visible order; when the view has fewer columns, the remaining items
// keep their sizes.
void TKyColumnList::GetListViewColumn(const TKyListViewColumns* aListView)
{
    if (aListView == nullptr)
        return;
    const std::int32_t columns = aListView->ColumnCount();
    std::int32_t column = 0;
    for (const auto& item : fItems) {
        if (!item->Visible())
            continue;
        if (column >= columns)
            break;
        item->Size = aListView->ColumnWidth(column++);
    }
}

void TKyColumnList::SetNoEvent(bool aValue)
{
    fNoEvent = aValue;
    if (!aValue)
        SetListViewColumn(fListView);
}

void TKyColumnList::SetListView(TKyListViewColumns* aValue)
{
    fListView = aValue;
    SetListViewColumn(aValue);
}

void TKyColumnList::SaveToStream(TKyWriteStream& aStream) const
{
    // Two blocks: the count and the records, then the count again and one byte of alignment per
    // item.
    aStream.WriteI32(Count());
    for (const auto& item : fItems)
        item->SaveToStream(aStream);
    aStream.WriteI32(Count());
    for (const auto& item : fItems)
        aStream.WriteU8(static_cast<std::uint8_t>(item->Alignment));
}

bool TKyColumnList::LoadFromStream(TKyReadStream& aStream)
{
    std::int32_t count = 0;
    if (!aStream.ReadI32(count) || count < 0 || static_cast<std::size_t>(count) > aStream.Remaining() / kSmallestRecord)
        return false;
    std::vector<std::unique_ptr<TKyColumnItem>> items;
    items.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // Placeholder values, all overwritten by the item's LoadFromStream.
        auto item = std::make_unique<TKyColumnItem>(u"", 0, TKySortType::stNone, false, TKyAlignment::taLeftJustify);
        // Returning here leaves fItems untouched, so a damaged stream keeps the current layout.
        if (!item->LoadFromStream(aStream))
            return false;
        Bind(*item);
        items.push_back(std::move(item));
    }
    // The alignment block is optional; a stream that ends after the records keeps the default
    // alignments, but a block that is present must repeat the same count.
    if (aStream.Remaining() > 0) {
        std::int32_t alignments = 0;
        if (!aStream.ReadI32(alignments) || alignments != count)
            return false;
        for (const auto& item : items) {
            std::uint8_t alignment = 0;
            if (!aStream.ReadU8(alignment) || !IsAlignment(alignment))
                return false;
            item->Alignment = static_cast<TKyAlignment>(alignment);
        }
    }
    // The list is replaced only once every record and alignment has been read.
    fItems = std::move(items);
    SetListViewColumn(fListView);
    return true;
}

} // namespace vexa
