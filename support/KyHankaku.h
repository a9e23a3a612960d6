#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa
{

// Full-width forms folded to half-width: full-width ASCII, the ideographic space, katakana with the Japanese
// punctuation and sound marks (a voiced letter becomes two units, so the text can grow) and the full-width
// signs. Hiragana, kanji and case are left alone. Texts of any length are folded whole.
std::u16string Hankaku(std::u16string_view aStr);
// The same into aFolded (replacing its contents), so that a caller folding many texts reuses one buffer.
void HankakuInto(std::u16string_view aStr, std::u16string& aFolded);
// A search key in one pass: aStr folded by Hankaku when aHalfWidth, then with ASCII capitals lowered when
// aLowerCase. aOut needs room for twice aStr's units; returns the units written.
std::size_t FoldKey(std::u16string_view aStr, bool aHalfWidth, bool aLowerCase, char16_t* aOut) noexcept;

} // namespace vexa
