#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/KyStream.h"

namespace vexa
{

// Stream text: a signed 32-bit byte count (2 x the UTF-16 units) followed by the UTF-16LE units, no terminator.
void SetTextStream(TKyWriteStream& aStream, std::u16string_view aStr);
// False, with aStr undefined, when the count is negative or the stream ends before the text does.
// An odd count reads count div 2 units and consumes the stray byte.
[[nodiscard]] bool GetTextStream(TKyReadStream& aStream, std::u16string& aStr);

// Units of the fixed path field KySetChar fills; the text keeps at most kKySetCharMax of them.
inline constexpr std::size_t kKySetCharField = 260;
inline constexpr std::size_t kKySetCharMax = 258;
// Copies at most the first kKySetCharMax units of aValue to aPc1, then two zero units, and advances aPc1 past
// all it wrote. aPc1 must have room for kKySetCharField units.
void KySetChar(std::u16string_view aValue, char16_t*& aPc1) noexcept;

// True for the extensions whose entries get their icon per file (exact, case-sensitive).
bool IsSpecialIcon(std::u16string_view aExt) noexcept;

// A signed 32-bit decimal number: an optional sign and at least one digit, nothing else. False when the text
// is not such a number or does not fit.
[[nodiscard]] bool KyParseDecimal(std::u16string_view aText, std::int32_t& aValue) noexcept;

// aStr as a decimal integer (an optional sign, then digits); aDefault when it is not one, does not fit or is
// negative.
std::int32_t KyStrToInt(std::u16string_view aStr, std::int32_t aDefault) noexcept;

// The display name of a special-folder number; empty for a number without one.
std::u16string CSIDLToName(std::int32_t aID);

} // namespace vexa
