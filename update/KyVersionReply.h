#pragma once
// The version file the update server answers with: bytes decoded to text, text cut into lines, lines read as
// "$name=value" pairs and release-note text. Plain C++ on outside bytes, so that it can be fuzzed on its own.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa
{

// The latest version shown when the reply names none.
inline constexpr std::u16string_view kKyUnknownVersion = u"?.?.?.?";

// How much of a release note is shown: a version file's note is a few lines, a note past these is cut.
inline constexpr std::size_t kKyReleaseNoteMaxLines = 1000;
inline constexpr std::size_t kKyReleaseNoteMaxChars = 32768; // UTF-16 code units of all lines together
// The last line of a note that was cut.
inline constexpr std::u16string_view kKyReleaseNoteCut =
    u"……（リリースノートが長すぎるため、ここから先は省略しました）";

// What one reply says.
struct TKyVersionReply {
    std::u16string NewVersion{kKyUnknownVersion}; // as the server wrote it, blanks included
    std::u16string ZipURL; // the update package's address; empty: the reply names none
    std::vector<std::u16string> ReleaseNote; // every other line, in the file's order
};

// The text of the version file by its byte-order mark: UTF-8, UTF-16 LE or BE (an odd last byte is dropped).
// Without one: UTF-8 when the bytes are valid UTF-8, else Latin-1 (there is no system code page to fall back on).
// Invalid UTF-8 after a UTF-8 mark reads as U+FFFD per bad sequence.
std::u16string DecodeVersionFile(std::span<const std::uint8_t> aBytes);

// The lines of aText: CR LF, CR and LF each end one; an ending at the very end opens no further empty line.
std::vector<std::u16string> SplitVersionLines(std::u16string_view aText);

// A line "$name=value": the name is everything before the first "=" ("$" included), the value everything after;
// nothing is trimmed. Any other line gives an empty name and value.
void GetNameValue(std::u16string_view aStr, std::u16string& aName, std::u16string& aValue);

// "$version" and "$url" (compared exactly) taken out of aStrList; the first occurrence of each wins and every
// occurrence leaves the note.
TKyVersionReply GetVersionInfo(std::vector<std::u16string> aStrList);

// The three steps above on a whole reply body.
TKyVersionReply ParseVersionReply(std::span<const std::uint8_t> aBytes);

// aLines cut to kKyReleaseNoteMaxLines lines and kKyReleaseNoteMaxChars characters; when anything was left out,
// kKyReleaseNoteCut follows as one more line. A line cut short keeps its surrogate pairs whole.
void CutReleaseNote(std::vector<std::u16string>& aLines);

// The release note as one text, lines joined with LF.
std::u16string JoinReleaseNote(const std::vector<std::u16string>& aLines);

} // namespace vexa
