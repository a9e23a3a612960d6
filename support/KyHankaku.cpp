#include "support/KyHankaku.h"

#include <array>
#include <cstdint>

namespace vexa
{

namespace
{

constexpr char16_t kVoicedMark = 0xFF9E;
constexpr char16_t kSemiVoicedMark = 0xFF9F;

struct TKanaFold {
    char16_t Base; // 0: no half-width form
    char16_t Mark; // 0, kVoicedMark or kSemiVoicedMark
};

// U+30A0..U+30FF (katakana block) to half-width.
constexpr std::array<TKanaFold, 0x60> MakeKatakanaTable()
{
    std::array<TKanaFold, 0x60> table{};
    const auto set = [&](char16_t aFull, char16_t aBase, char16_t aMark = 0) {
        table[aFull - 0x30A0] = {aBase, aMark};
    };
    // Small letters and the vowels.
    set(0x30A1, 0xFF67), set(0x30A2, 0xFF71), set(0x30A3, 0xFF68), set(0x30A4, 0xFF72), set(0x30A5, 0xFF69);
    set(0x30A6, 0xFF73), set(0x30A7, 0xFF6A), set(0x30A8, 0xFF74), set(0x30A9, 0xFF6B), set(0x30AA, 0xFF75);
    // Ka to to: each plain letter is followed by its voiced form, except the small tsu.
    const char16_t voiceable[] =
        {0xFF76, 0xFF77, 0xFF78, 0xFF79, 0xFF7A, 0xFF7B, 0xFF7C, 0xFF7D, 0xFF7E, 0xFF7F, 0xFF80, 0xFF81};
    char16_t full = 0x30AB; // ka
    for (const char16_t base : voiceable) {
        set(full, base);
        set(full + 1, base, kVoicedMark);
        full += 2;
    }
    set(0x30C3, 0xFF6F); // small tsu
    set(0x30C4, 0xFF82), set(0x30C5, 0xFF82, kVoicedMark); // tsu, du
    set(0x30C6, 0xFF83), set(0x30C7, 0xFF83, kVoicedMark); // te, de
    set(0x30C8, 0xFF84), set(0x30C9, 0xFF84, kVoicedMark); // to, do
    for (char16_t i = 0; i < 5; ++i) // na to no
        set(0x30CA + i, 0xFF85 + i);
    for (char16_t i = 0; i < 5; ++i) { // ha to ho with their voiced and semi-voiced forms
        set(0x30CF + 3 * i, 0xFF8A + i);
        set(0x30D0 + 3 * i, 0xFF8A + i, kVoicedMark);
        set(0x30D1 + 3 * i, 0xFF8A + i, kSemiVoicedMark);
    }
    for (char16_t i = 0; i < 5; ++i) // ma to mo
        set(0x30DE + i, 0xFF8F + i);
    set(0x30E3, 0xFF6C), set(0x30E4, 0xFF94), set(0x30E5, 0xFF6D), set(0x30E6, 0xFF95), set(0x30E7, 0xFF6E);
    set(0x30E8, 0xFF96);
    for (char16_t i = 0; i < 5; ++i) // ra to ro
        set(0x30E9 + i, 0xFF97 + i);
    set(0x30EF, 0xFF9C), set(0x30F2, 0xFF66), set(0x30F3, 0xFF9D);
    set(0x30F4, 0xFF73, kVoicedMark); // vu
    set(0x30F7, 0xFF9C, kVoicedMark), set(0x30FA, 0xFF66, kVoicedMark); // va, vo
    set(0x30FB, 0xFF65), set(0x30FC, 0xFF70); // middle dot, prolonged sound mark
    return table;
}

constexpr auto kKatakana = MakeKatakanaTable();

// One unit folded, or {0, 0} when it has no half-width form.
TKanaFold FoldUnit(char16_t aUnit) noexcept
{
    if (aUnit >= 0xFF01 && aUnit <= 0xFF5E)
        return {static_cast<char16_t>(aUnit - 0xFF01 + 0x21), 0};
    if (aUnit >= 0x30A0 && aUnit <= 0x30FF)
        return kKatakana[aUnit - 0x30A0];
    switch (aUnit) {
    case 0x3000:
        return {0x0020, 0};
    case 0x3001:
        return {0xFF64, 0};
    case 0x3002:
        return {0xFF61, 0};
    case 0x300C:
        return {0xFF62, 0};
    case 0x300D:
        return {0xFF63, 0};
    case 0x309B:
        return {kVoicedMark, 0};
    case 0x309C:
        return {kSemiVoicedMark, 0};
    case 0xFFE0:
        return {0x00A2, 0};
    case 0xFFE1:
        return {0x00A3, 0};
    case 0xFFE2:
        return {0x00AC, 0};
    case 0xFFE3:
        return {0x00AF, 0};
    case 0xFFE4:
        return {0x00A6, 0};
    case 0xFFE5:
        return {0x00A5, 0};
    case 0xFFE6:
        return {0x20A9, 0};
    default:
        return {0, 0};
    }
}

} // namespace

void HankakuInto(std::u16string_view aStr, std::u16string& aFolded)
{
    aFolded.clear();
    aFolded.reserve(aStr.size());
    for (const char16_t unit : aStr) {
        const TKanaFold fold = unit >= 0x3000 ? FoldUnit(unit) : TKanaFold{0, 0};
        if (fold.Base == 0) {
            aFolded.push_back(unit);
            continue;
        }
        aFolded.push_back(fold.Base);
        if (fold.Mark != 0)
            aFolded.push_back(fold.Mark);
    }
}

std::size_t FoldKey(std::u16string_view aStr, bool aHalfWidth, bool aLowerCase, char16_t* aOut) noexcept
{
    const char16_t lowerBy = aLowerCase ? 32 : 0;
    const auto lower = [lowerBy](char16_t aUnit) -> char16_t {
        return aUnit >= u'A' && aUnit <= u'Z' ? aUnit + lowerBy : aUnit;
    };
    // Only the kana block and the full-width forms fold. Most names hold none of them: they are only lowered, in
    // one loop without an early exit, which the compiler vectorises.
    unsigned foldable = 0;
    const char16_t* in = aStr.data();
    for (std::size_t i = 0; i < aStr.size(); ++i) {
        const char16_t unit = in[i];
        foldable |=
            static_cast<unsigned>(static_cast<char16_t>(unit - 0x3000) <= 0xFF) | static_cast<unsigned>(unit >= 0xFF01);
        aOut[i] = lower(unit);
    }
    if (!aHalfWidth || foldable == 0)
        return aStr.size();
    char16_t* out = aOut;
    for (const char16_t unit : aStr) {
        const bool candidate = unit >= 0x3000 && (unit <= 0x30FF || unit >= 0xFF01); // kanji pass at once
        const TKanaFold fold = candidate ? FoldUnit(unit) : TKanaFold{0, 0};
        if (fold.Base == 0) {
            *out++ = lower(unit);
            continue;
        }
        *out++ = lower(fold.Base); // full-width capitals fold to ASCII capitals
        if (fold.Mark != 0)
            *out++ = fold.Mark;
    }
    return static_cast<std::size_t>(out - aOut);
}

std::u16string Hankaku(std::u16string_view aStr)
{
    std::u16string folded;
    HankakuInto(aStr, folded);
    return folded;
}

} // namespace vexa
