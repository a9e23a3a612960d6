/*
 * Converts UTF-16 search keys to the byte form the search index scans and back. KeyBytesLength and
 * WriteKeyBytes walk the text with the same case order, so a buffer sized by the first fits
 * exactly what the second writes. KeyBytes chains the two, and KeyFromBytes inverts the result.
 * Both forward passes skip four ASCII units at a time through one 64-bit load.
 */
#include "catalogue/search/KyKeyBytes.h"

#include <cstdint>
#include <cstring>

namespace vexa
{

namespace
{

bool IsHigh(char16_t aUnit) noexcept
{
    return aUnit >= 0xD800 && aUnit <= 0xDBFF;
}

bool IsLow(char16_t aUnit) noexcept
{
    return aUnit >= 0xDC00 && aUnit <= 0xDFFF;
}

// Loads four units at aAt into aFour: true when all of them are ASCII.
bool FourAscii(const char16_t* aAt, std::uint64_t& aFour) noexcept
{
    std::memcpy(&aFour, aAt, sizeof aFour);
    // The mask keeps bits 7 to 15 of each 16-bit unit, and it is the same in every lane, so byte
    // order does not matter. Zero means every unit is below 0x80. memcpy allows an unaligned
    // position.
    return (aFour & 0xFF80FF80FF80FF80u) == 0;
}

} // namespace

std::size_t KeyBytesLength(std::u16string_view aText) noexcept
{
    std::size_t length = 0;
    const std::size_t size = aText.size();
    for (std::size_t i = 0; i < size;) {
        // Four ASCII units at a time while they are.
        if (std::uint64_t four; i + 4 <= size && FourAscii(aText.data() + i, four)) {
            length += 4;
            i += 4;
            continue;
        }
        const char16_t unit = aText[i++];
        if (unit < 0x80) {
            length += 1;
        } else if (unit < 0x800) {
            length += 2;
        } else if (IsHigh(unit) && i < size && IsLow(aText[i])) {
            length += 4;
            ++i;
        } else {
            length += 3;
        }
    }
    return length;
}

char* WriteKeyBytes(std::u16string_view aText, char* aOut) noexcept
{
    const auto put = [&](unsigned aByte) {
        *aOut++ = static_cast<char>(aByte);
    };
    const std::size_t size = aText.size();
    for (std::size_t i = 0; i < size;) {
        // Most keys are mostly ASCII: four units at a time while they are.
        if (std::uint64_t four; i + 4 <= size && FourAscii(aText.data() + i, four)) {
            // Each of these units is below 0x80, so each one becomes a single byte.
            for (int k = 0; k < 4; ++k)
                put(aText[i + k]);
            i += 4;
            continue;
        }
        const char32_t unit = aText[i++];
        if (unit < 0x80) {
            put(unit);
        } else if (unit < 0x800) {
            put(0xC0 | (unit >> 6));
            put(0x80 | (unit & 0x3F));
        } else if (IsHigh(static_cast<char16_t>(unit)) && i < size && IsLow(aText[i])) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written
            // as F0 9F 98 80.
            const char32_t code = 0x10000 + ((unit - 0xD800) << 10) + (char32_t(aText[i++]) - 0xDC00);
            put(0xF0 | (code >> 18));
            put(0x80 | ((code >> 12) & 0x3F));
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        } else {
            // Here the unit is 0x800 or above, so unit >> 12 is at most 0xF and the lead byte
            // stays within 0xE0 to 0xEF.
            put(0xE0 | (unit >> 12));
            put(0x80 | ((unit >> 6) & 0x3F));
            put(0x80 | (unit & 0x3F));
        }
    }
    return aOut;
}

std::string KeyBytes(std::u16string_view aText)
{
    std::string bytes(KeyBytesLength(aText), '\0');
    WriteKeyBytes(aText, bytes.data());
    return bytes;
}

std::u16string KeyFromBytes(std::string_view aBytes)
{
    // Only byte forms made by WriteKeyBytes come here: every sequence is complete.
    std::u16string text;
    // Each byte yields at most one unit, since four bytes give two units, so this reservation is
    // enough.
    text.reserve(aBytes.size());
    for (std::size_t i = 0; i < aBytes.size();) {
        const auto byte = [&](std::size_t aAt) {
            // Reading past the end gives 0x80, a continuation byte with no payload bits, so a
            // cut-off sequence never reads outside aBytes.
            return aAt < aBytes.size() ? static_cast<unsigned char>(aBytes[aAt]) : 0x80u;
        };
        const unsigned lead = byte(i);
        if (lead < 0x80) {
            text.push_back(static_cast<char16_t>(lead));
            i += 1;
        } else if (lead < 0xE0) {
            text.push_back(static_cast<char16_t>(((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F)));
            i += 2;
        } else if (lead < 0xF0) {
            text.push_back(
                static_cast<char16_t>(((lead & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F)));
            i += 3;
        } else {
            const char32_t code = ((lead & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6)
                | (byte(i + 3) & 0x3F);
            // This reverses the pair arithmetic: 0x1F600 becomes D83D DE00.
            text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            i += 4;
        }
    }
    return text;
}

bool KeyBytesMatchLikeUnits(std::u16string_view aWord) noexcept
{
    // In a key, a pair's bytes form one four-byte sequence. A word whose ends are halves of pairs
    // has three-byte forms that never appear inside that sequence.
    return aWord.empty() || (!IsLow(aWord.front()) && !IsHigh(aWord.back()));
}

} // namespace vexa
