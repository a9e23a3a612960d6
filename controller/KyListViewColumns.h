#pragma once

#include <cstdint>
#include <string_view>

namespace vexa
{

// Text alignment of a list column, with the values the column layout uses.
enum class TKyAlignment : std::int32_t { taLeftJustify, taRightJustify, taCenter };

// The header columns of the report view, as the column layout builds them. The list control implements it; the
// controller's layout knows nothing of widgets. Widths are logical pixels.
class TKyListViewColumns
{
public:
    virtual ~TKyListViewColumns() = default;

    // Column changes between the two calls reach the header at once, at the end; the calls nest.
    virtual void BeginColumnUpdate() = 0;
    virtual void EndColumnUpdate() = 0;
    virtual void ClearColumns() = 0;
    virtual void AddColumn(std::u16string_view aCaption, std::int32_t aWidth, TKyAlignment aAlignment) = 0;
    virtual std::int32_t ColumnCount() const = 0;
    virtual std::int32_t ColumnWidth(std::int32_t aIndex) const = 0; // 0 for an index out of range
};

} // namespace vexa
