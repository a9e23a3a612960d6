/*
 * Three-way comparisons that return -1, 0 or 1. CompareText compares the folded units one by one
 * and, when one text is a prefix of the other, orders them by length.
 */
#include "support/KyTextOrder.h"

#include <algorithm>

namespace vexa
{

int DoubleDif(double aValue1, double aValue2) noexcept
{
    // When either value is NaN both tests fail, so it compares equal to anything.
    if (aValue1 > aValue2)
        return 1;
    if (aValue1 < aValue2)
        return -1;
    return 0;
}

int Int64Dif(std::int64_t aValue1, std::int64_t aValue2) noexcept
{
    if (aValue1 > aValue2)
        return 1;
    if (aValue1 < aValue2)
        return -1;
    return 0;
}

int CompareText(std::u16string_view aText1, std::u16string_view aText2) noexcept
{
    const std::size_t common = std::min(aText1.size(), aText2.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t unit1 = FoldForSort(aText1[i]);
        const char16_t unit2 = FoldForSort(aText2[i]);
        // "abc" against "ABD" gives -1, since C is below D; '_' (0x5F) sorts after a, which folds
        // to A (0x41).
        if (unit1 != unit2)
            return unit1 < unit2 ? -1 : 1;
    }
    // All common units are equal: "ab" sorts before "abc".
    return Int64Dif(static_cast<std::int64_t>(aText1.size()), static_cast<std::int64_t>(aText2.size()));
}

} // namespace vexa
