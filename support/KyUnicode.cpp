#include "support/KyUnicode.h"

#include <cstdint>

namespace vexa
{

namespace
{

constexpr char16_t kEscapeBase = 0xDC00; // lone low surrogates U+DC80..U+DCFF carry undecodable bytes

// Length of the valid UTF-8 sequence starting at aPos and its code point; 0 when it is not valid
// (overlong forms, encoded surrogates and values above U+10FFFF are not valid).
std::size_t DecodeSequence(std::string_view aBytes, std::size_t aPos, char32_t& aCode)
{
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint8_t>(aBytes[aPos + i]);
    };
    const auto continuation = [&](std::size_t i) {
        return aPos + i < aBytes.size() && (byte(i) & 0xC0) == 0x80;
    };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        aCode = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) {
        aCode = ((lead & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
        aCode = ((lead & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
        if (aCode < 0x800 || (aCode >= 0xD800 && aCode <= 0xDFFF))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
        aCode = ((lead & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) | (byte(3) & 0x3Fu);
        if (aCode < 0x10000 || aCode > 0x10FFFF)
            return 0;
        return 4;
    }
    return 0;
}

void AppendUtf8(std::string& aOut, char32_t aCode)
{
    if (aCode < 0x80) {
        aOut.push_back(static_cast<char>(aCode));
    } else if (aCode < 0x800) {
        aOut.push_back(static_cast<char>(0xC0 | (aCode >> 6)));
        aOut.push_back(static_cast<char>(0x80 | (aCode & 0x3F)));
    } else if (aCode < 0x10000) {
        aOut.push_back(static_cast<char>(0xE0 | (aCode >> 12)));
        aOut.push_back(static_cast<char>(0x80 | ((aCode >> 6) & 0x3F)));
        aOut.push_back(static_cast<char>(0x80 | (aCode & 0x3F)));
    } else {
        aOut.push_back(static_cast<char>(0xF0 | (aCode >> 18)));
        aOut.push_back(static_cast<char>(0x80 | ((aCode >> 12) & 0x3F)));
        aOut.push_back(static_cast<char>(0x80 | ((aCode >> 6) & 0x3F)));
        aOut.push_back(static_cast<char>(0x80 | (aCode & 0x3F)));
    }
}

} // namespace

std::u16string DecodeFileName(std::string_view aBytes)
{
    std::u16string text;
    DecodeFileNameInto(aBytes, text);
    return text;
}

void DecodeFileNameInto(std::string_view aBytes, std::u16string& aText)
{
    // A byte never makes more than one unit (a four-byte sequence makes two), so the text is sized for the
    // bytes, written through a pointer and cut to length: a scan decodes a million names.
    aText.resize(aBytes.size());
    char16_t* out = aText.data();
    std::size_t pos = 0;
    while (pos < aBytes.size()) {
        const auto lead = static_cast<std::uint8_t>(aBytes[pos]);
        if (lead < 0x80) { // the common case first
            *out++ = lead;
            ++pos;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = DecodeSequence(aBytes, pos, code);
        if (length == 0) {
            *out++ = static_cast<char16_t>(kEscapeBase + lead);
            ++pos;
        } else if (code >= 0x10000) {
            code -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (code >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
            pos += length;
        } else {
            *out++ = static_cast<char16_t>(code);
            pos += length;
        }
    }
    aText.resize(static_cast<std::size_t>(out - aText.data()));
}

std::string EncodeFileName(std::u16string_view aText)
{
    std::string bytes;
    bytes.reserve(aText.size());
    for (std::size_t i = 0; i < aText.size(); ++i) {
        const char16_t unit = aText[i];
        if (unit < 0x80) {
            bytes.push_back(static_cast<char>(unit));
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < aText.size() && aText[i + 1] >= 0xDC00
                   && aText[i + 1] <= 0xDFFF) {
            AppendUtf8(bytes, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(aText[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            bytes.push_back(static_cast<char>(unit - kEscapeBase));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(bytes, 0xFFFD); // a lone surrogate that no byte produced has no byte form
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

} // namespace vexa
