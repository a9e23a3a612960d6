#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/KyTextOrder.h"

namespace vexa
{

// A path, or a reversed path, is a chain of names each followed by a mark: '/' where the chain goes on, kEnd where
// it ends. Compared unit by unit, chains order as their texts do (a text that ends sorts first), and where no name
// holds '/' or U+0000, two different steps differ before either's mark is passed: chains compare step by step.
// (A name holding one makes a step that begins another, which the path walk notices.)
constexpr char16_t kEnd = 0;
constexpr std::size_t kTokenUnits = 8; // units of a step packed into its key, its mark included
constexpr std::uint32_t kGoesOn = std::uint32_t(1) << 31; // in TToken::Ref: the mark is '/'

struct TToken {
    std::uint64_t High; // units 0 to 3 of the name and its mark, folded; then 0
    std::uint64_t Low; // units 4 to 7
    const char16_t* Text; // the name
    std::uint32_t Length;
    std::uint32_t Ref; // what the step stands for; with kGoesOn, the mark is '/', else kEnd
};

inline char16_t MarkOf(const TToken& aToken)
{
    return (aToken.Ref & kGoesOn) != 0 ? u'/' : kEnd;
}

inline std::u16string_view TextOf(const TToken& aToken)
{
    return {aToken.Text, aToken.Length};
}

inline TToken MakeToken(std::u16string_view aName, std::uint32_t aRef)
{
    std::uint64_t units[kTokenUnits] = {};
    const std::size_t length = std::min(aName.size(), kTokenUnits);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned unit = aName[i];
        units[i] = unit - ((unit - u'a' < 26u) << 5); // a to z folded to upper case
    }
    if (aName.size() < kTokenUnits)
        units[aName.size()] = (aRef & kGoesOn) != 0 ? u'/' : kEnd;
    return {(units[0] << 48) | (units[1] << 32) | (units[2] << 16) | units[3],
            (units[4] << 48) | (units[5] << 32) | (units[6] << 16) | units[7],
            aName.data(),
            static_cast<std::uint32_t>(aName.size()),
            aRef};
}

// aText1 then aMark1 against aText2 then aMark2, from unit aFrom on (the units before are equal). aBeginning is
// set when one chain is a proper beginning of the other.
inline int CompareMarked(std::u16string_view aText1,
                         char16_t aMark1,
                         std::u16string_view aText2,
                         char16_t aMark2,
                         std::size_t aFrom,
                         bool& aBeginning)
{
    const std::size_t common = std::min(aText1.size(), aText2.size());
    for (std::size_t i = aFrom; i < common; ++i) {
        const std::uint64_t unit1 = FoldForSort(aText1[i]);
        const std::uint64_t unit2 = FoldForSort(aText2[i]);
        if (unit1 != unit2)
            return unit1 < unit2 ? -1 : 1;
    }
    const std::uint64_t next1 = aText1.size() > common ? FoldForSort(aText1[common]) : aMark1;
    const std::uint64_t next2 = aText2.size() > common ? FoldForSort(aText2[common]) : aMark2;
    if (next1 != next2)
        return next1 < next2 ? -1 : 1;
    if (aText1.size() == aText2.size())
        return 0;
    aBeginning = true;
    return aText1.size() < aText2.size() ? -1 : 1; // the shorter chain ended where the other goes on
}

// Sets aBeginning when one step is a proper beginning of the other, which steps of plain names never are (the
// first difference lies past the shorter one's mark, in its padding).
inline int CompareTokens(const TToken& a, const TToken& b, bool& aBeginning)
{
    if (a.High != b.High || a.Low != b.Low) {
        const int unit =
            a.High != b.High ? std::countl_zero(a.High ^ b.High) / 16 : 4 + std::countl_zero(a.Low ^ b.Low) / 16;
        if (static_cast<std::uint32_t>(unit) > std::min(a.Length, b.Length))
            aBeginning = true;
        if (a.High != b.High)
            return a.High < b.High ? -1 : 1;
        return a.Low < b.Low ? -1 : 1;
    }
    if (a.Length >= kTokenUnits && b.Length >= kTokenUnits)
        return CompareMarked(TextOf(a), MarkOf(a), TextOf(b), MarkOf(b), kTokenUnits, aBeginning);
    if (a.Length == b.Length && MarkOf(a) == MarkOf(b))
        return 0;
    return CompareMarked(TextOf(a), MarkOf(a), TextOf(b), MarkOf(b), 0, aBeginning);
}

// For steps of plain names, which no step begins.
inline int CompareTokens(const TToken& a, const TToken& b)
{
    bool beginning = false;
    return CompareTokens(a, b, beginning);
}

// A name a chain can hold: no '/' (it would read as a mark) and no U+0000 (the mark kEnd). Every listed name is
// checked, so four units are tested at a time: a unit equal to 0 sets the top bit of its lane in
// (units - ones) & ~units.
inline bool IsPlainName(std::u16string_view aName)
{
    constexpr std::uint64_t kOnes = 0x0001000100010001ull;
    constexpr std::uint64_t kTops = 0x8000800080008000ull;
    std::uint64_t found = 0;
    std::size_t i = 0;
    for (; i + 4 <= aName.size(); i += 4) {
        std::uint64_t units;
        std::memcpy(&units, aName.data() + i, sizeof units);
        const std::uint64_t slashes = units ^ (kOnes * u'/');
        found |= ((units - kOnes) & ~units) | ((slashes - kOnes) & ~slashes);
    }
    found &= kTops;
    for (; i < aName.size(); ++i)
        found |= aName[i] == u'/' || aName[i] == 0;
    return found == 0;
}

} // namespace vexa
