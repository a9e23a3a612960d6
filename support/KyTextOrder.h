#pragma once

#include <cstdint>
#include <string_view>

namespace vexa
{

// The one text order of every sort and sorted index: UTF-16 units compared ordinally with ASCII a to z folded to
// upper case (so '_' sorts after the letters).
constexpr char16_t FoldForSort(char16_t aUnit) noexcept
{
    return aUnit >= u'a' && aUnit <= u'z' ? static_cast<char16_t>(aUnit - (u'a' - u'A')) : aUnit;
}

// Ordinal comparison with ASCII-only case folding; a prefix sorts first.
int CompareText(std::u16string_view aText1, std::u16string_view aText2) noexcept;

// 1 when the first is greater, -1 when it is smaller, else 0.
int DoubleDif(double aValue1, double aValue2) noexcept;
int Int64Dif(std::int64_t aValue1, std::int64_t aValue2) noexcept;

} // namespace vexa
