/*
 * Turns the bytes of a version file into a TKyVersionReply with pure functions and no shared
 * state. DecodeVersionFile picks an encoding by byte-order mark, else strict UTF-8, else Latin-1.
 * SplitVersionLines then cuts the text into lines. GetVersionInfo takes the "$version" and "$url"
 * lines out and keeps the rest as the note. ParseVersionReply chains these three, and the caller
 * then bounds the note with CutReleaseNote before JoinReleaseNote makes it one text.
 */
#include "update/KyVersionReply.h"

#include <algorithm>
#include <initializer_list>

namespace vexa
{

namespace
{

// One is written per rejected byte, so a cut-short E3 81 gives two: E3 fails as a lead, then 81
// fails as a lead.
constexpr char16_t kReplacement = 0xFFFD;

// The length of the valid UTF-8 sequence at the start of aBytes (non-empty) and its code point; 0 when the
// sequence is invalid (overlong, a surrogate, past U+10FFFF, cut short).
std::size_t Utf8Sequence(std::span<const std::uint8_t> aBytes, char32_t& aCodePoint)
{
    const std::uint8_t lead = aBytes[0];
    if (lead < 0x80) {
        aCodePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t minimum = 0;
    // C0 and C1 are left out because they can only start overlong two-byte forms; F5 and above
    // would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        aCodePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        aCodePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        aCodePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A lead whose continuation bytes run past the end of the input counts as cut short.
    if (aBytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((aBytes[i] & 0xC0) != 0x80)
            return 0;
        // E3 81 82 gives 0x3, then 0xC1, then 0x3042, which is at least 0x800 and so is kept.
        aCodePoint = (aCodePoint << 6) | (aBytes[i] & 0x3F);
    }
    // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (aCodePoint < minimum || aCodePoint > 0x10FFFF || (aCodePoint >= 0xD800 && aCodePoint <= 0xDFFF))
        return 0;
    return length;
}

void AppendCodePoint(char32_t aCodePoint, std::u16string& aText)
{
    if (aCodePoint < 0x10000) {
        aText += static_cast<char16_t>(aCodePoint);
        return;
    }
    // U+1F600 becomes 0xF600, then high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
    aCodePoint -= 0x10000;
    aText += static_cast<char16_t>(0xD800 + (aCodePoint >> 10));
    aText += static_cast<char16_t>(0xDC00 + (aCodePoint & 0x3FF));
}

// Decodes aBytes as UTF-8, one U+FFFD for each byte that starts no valid sequence; false when there was one.
bool DecodeUtf8(std::span<const std::uint8_t> aBytes, std::u16string& aText)
{
    bool valid = true;
    // UTF-16 never needs more units than the UTF-8 input has bytes: one byte gives one unit and
    // four bytes give two.
    aText.reserve(aBytes.size());
    std::size_t position = 0;
    while (position < aBytes.size()) {
        char32_t codePoint = 0;
        const std::size_t length = Utf8Sequence(aBytes.subspan(position), codePoint);
        // Only one byte is skipped, so the bytes after a bad lead are each tried as a lead of
        // their own.
        if (length == 0) {
            valid = false;
            aText += kReplacement;
            ++position;
            continue;
        }
        AppendCodePoint(codePoint, aText);
        position += length;
    }
    return valid;
}

std::u16string DecodeUtf16(std::span<const std::uint8_t> aBytes, bool aBigEndian)
{
    std::u16string text;
    text.reserve(aBytes.size() / 2);
    // The bound i + 1 < size leaves a lone last byte out.
    for (std::size_t i = 0; i + 1 < aBytes.size(); i += 2) {
        const auto first = static_cast<char16_t>(aBytes[i]);
        const auto second = static_cast<char16_t>(aBytes[i + 1]);
        text += aBigEndian ? static_cast<char16_t>(first << 8 | second) : static_cast<char16_t>(second << 8 | first);
    }
    return text;
}

bool StartsWith(std::span<const std::uint8_t> aBytes, std::initializer_list<std::uint8_t> aMark)
{
    return aBytes.size() >= aMark.size() && std::equal(aMark.begin(), aMark.end(), aBytes.begin());
}

} // namespace

std::u16string DecodeVersionFile(std::span<const std::uint8_t> aBytes)
{
    std::u16string text;
    if (StartsWith(aBytes, {0xEF, 0xBB, 0xBF})) {
        // After a UTF-8 mark the decoded text is kept even when a sequence was invalid.
        DecodeUtf8(aBytes.subspan(3), text);
        return text;
    }
    if (StartsWith(aBytes, {0xFF, 0xFE}))
        return DecodeUtf16(aBytes.subspan(2), false);
    if (StartsWith(aBytes, {0xFE, 0xFF}))
        return DecodeUtf16(aBytes.subspan(2), true);
    // A failed decode has already filled text partly; the Latin-1 assign below replaces all of it.
    if (DecodeUtf8(aBytes, text))
        return text;
    text.assign(aBytes.begin(), aBytes.end()); // Latin-1: each byte is its own code point
    return text;
}

std::vector<std::u16string> SplitVersionLines(std::u16string_view aText)
{
    std::vector<std::u16string> lines;
    std::size_t position = 0;
    while (position < aText.size()) {
        // When no line end follows, npos is clamped to the end, so the rest of the text is the
        // last line.
        const std::size_t end = std::min(aText.find_first_of(u"\r\n", position), aText.size());
        lines.emplace_back(aText.substr(position, end - position));
        position = end;
        // For "a\r\nb" the CR ends "a" and the LF after it is skipped too; "a\n\nb" gives "a", ""
        // and "b"; a final "\n" ends the loop without an empty line. Empty text gives no lines.
        if (position < aText.size() && aText[position] == u'\r')
            ++position;
        else if (position < aText.size())
            ++position; // LF
        if (position > end && aText[end] == u'\r' && position < aText.size() && aText[position] == u'\n')
            ++position; // CR LF
    }
    return lines;
}

void GetNameValue(std::u16string_view aStr, std::u16string& aName, std::u16string& aValue)
{
    aName.clear();
    aValue.clear();
    if (aStr.empty() || aStr.front() != u'$')
        return;
    const std::size_t equals = aStr.find(u'=');
    if (equals == std::u16string_view::npos)
        return;
    aName.assign(aStr.substr(0, equals));
    aValue.assign(aStr.substr(equals + 1));
}

TKyVersionReply GetVersionInfo(std::vector<std::u16string> aStrList)
{
    TKyVersionReply reply;
    // These flags let both kinds of key line leave the note while the remaining lines keep the
    // file's order.
    std::vector<bool> removed(aStrList.size(), false);
    std::u16string name;
    std::u16string value;
    // From the last line to the first, so that the first occurrence is the one left standing.
    for (std::size_t i = aStrList.size(); i-- > 0;) {
        GetNameValue(aStrList[i], name, value);
        if (name == u"$version") {
            reply.NewVersion = value;
            removed[i] = true;
        } else if (name == u"$url") {
            reply.ZipURL = value;
            removed[i] = true;
        }
    }
    for (std::size_t i = 0; i < aStrList.size(); ++i) {
        if (!removed[i])
            reply.ReleaseNote.push_back(std::move(aStrList[i]));
    }
    return reply;
}

TKyVersionReply ParseVersionReply(std::span<const std::uint8_t> aBytes)
{
    return GetVersionInfo(SplitVersionLines(DecodeVersionFile(aBytes)));
}

void CutReleaseNote(std::vector<std::u16string>& aLines)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < aLines.size(); ++i) {
        // A note of exactly 1000 lines stays whole; 1001 lines become 1000 plus the mark.
        if (i == kKyReleaseNoteMaxLines) {
            aLines.resize(i);
            aLines.emplace_back(kKyReleaseNoteCut);
            return;
        }
        std::u16string& line = aLines[i];
        // The invariant chars <= kKyReleaseNoteMaxChars keeps this subtraction from wrapping. With
        // chars at 32760, a 10-unit line keeps 8.
        if (line.size() <= kKyReleaseNoteMaxChars - chars) {
            chars += line.size();
            continue;
        }
        std::size_t keep = kKyReleaseNoteMaxChars - chars;
        if (keep > 0 && line[keep - 1] >= 0xD800 && line[keep - 1] <= 0xDBFF)
            --keep; // a high surrogate whose low half would be cut off
        line.resize(keep);
        // When keep is 0 the whole line is dropped and the mark takes its place.
        aLines.resize(keep > 0 ? i + 1 : i); // no empty stub before the mark
        aLines.emplace_back(kKyReleaseNoteCut);
        return;
    }
}

std::u16string JoinReleaseNote(const std::vector<std::u16string>& aLines)
{
    std::u16string text;
    // No lines give an empty text, and there is no LF after the last line.
    for (std::size_t i = 0; i < aLines.size(); ++i) {
        if (i > 0)
            text += u'\n';
        text += aLines[i];
    }
    return text;
}

} // namespace vexa
