// The version file's bytes to text, lines and the version, package and note they name.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "update/KyVersionReply.h"

namespace vexa::testing
{

namespace
{

// The literal's bytes, embedded NULs included.
template<std::size_t N>
std::vector<std::uint8_t> Bytes(const char (&aBytes)[N])
{
    // N counts the literal's terminating NUL, so N - 1 bytes are taken and embedded NULs stay:
    // "a\0b" gives the three bytes 61 00 62.
    return {aBytes, aBytes + N - 1};
}

std::vector<std::uint8_t> Utf16(std::u16string_view aText, bool aBigEndian)
{
    // The byte order mark comes first, FE FF for big-endian and FF FE for little-endian, then each
    // code unit's two bytes in that order.
    std::vector<std::uint8_t> bytes =
        aBigEndian ? std::vector<std::uint8_t>{0xFE, 0xFF} : std::vector<std::uint8_t>{0xFF, 0xFE};
    // Works per UTF-16 code unit, so U+1F600 goes out as its two surrogate units, four bytes; 版
    // (0x7248) is 72 48 big-endian and 48 72 little-endian.
    for (const char16_t unit : aText) {
        const auto high = static_cast<std::uint8_t>(unit >> 8);
        const auto low = static_cast<std::uint8_t>(unit & 0xFF);
        bytes.push_back(aBigEndian ? high : low);
        bytes.push_back(aBigEndian ? low : high);
    }
    return bytes;
}

} // namespace

TEST(VersionReply, DecodesByByteOrderMarkElseUtf8WhereValidElseLatin1)
{
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        std::u16string Text;
    };
    // The emoji is a surrogate pair in char16_t, so every case expecting this text needs the pair
    // rebuilt from four UTF-8 bytes or from two UTF-16 units.
    const std::u16string japanese = u"版 \U0001F600";
    // Under the UTF-8 mark a bad byte becomes U+FFFD alone. Without a mark one invalid sequence
    // makes the whole file Latin-1, one byte per character: the cut-off E7 89 in "caf\xE9
    // \xE7\x89" turns é back into E9 as well. After FF FE, "a\0" is 'a' and the lone 'b' has no
    // partner byte, so it is dropped.
    const Case cases[] = {
        {"UTF-8 mark", Bytes("\xEF\xBB\xBF\xE7\x89\x88 \xF0\x9F\x98\x80"), japanese},
        {"UTF-8 mark, a bad byte",
         Bytes("\xEF\xBB\xBF"
               "a\xFF"
               "b"),
         u"a\uFFFDb"},
        {"UTF-16 LE mark", Utf16(japanese, false), japanese},
        {"UTF-16 BE mark", Utf16(japanese, true), japanese},
        {"UTF-16 LE, odd last byte dropped",
         Bytes("\xFF\xFE"
               "a\0b"),
         u"a"},
        {"no mark, valid UTF-8", Bytes("\xE7\x89\x88 \xF0\x9F\x98\x80"), japanese},
        {"no mark, not UTF-8: Latin-1", Bytes("caf\xE9 \xE7\x89"), u"caf\u00E9 \u00E7\u0089"},
        {"no mark, an overlong form is no UTF-8", Bytes("\xC0\xAF"), u"\u00C0\u00AF"},
        {"no mark, an encoded surrogate is no UTF-8", Bytes("\xED\xA0\x80"), u"\u00ED\u00A0\u0080"},
        {"empty", {}, u""},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to any failure inside this pass.
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DecodeVersionFile(c.Bytes), c.Text);
    }
}

TEST(VersionReply, LinesEndWithCrLfCrOrLfAndBlankLinesStay)
{
    struct Case {
        const char* Name;
        std::u16string Text;
        std::vector<std::u16string> Lines;
    };
    // Only CR followed by LF is one ending, so "d\n\re" gives d, an empty line and e. An ending on
    // the last line adds no empty line after it: "a\r\nb\r\n" gives two lines, and empty text
    // gives none.
    const Case cases[] = {
        {"CR LF", u"a\r\nb\r\n", {u"a", u"b"}},
        {"CR", u"a\rb", {u"a", u"b"}},
        {"LF", u"a\nb\n", {u"a", u"b"}},
        {"mixed, LF CR is two endings", u"a\r\nb\rc\nd\n\re", {u"a", u"b", u"c", u"d", u"", u"e"}},
        {"blank lines kept", u"\r\n\r\na\r\n\r\n", {u"", u"", u"a", u""}},
        {"no ending", u"only", {u"only"}},
        {"empty", u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SplitVersionLines(c.Text), c.Lines);
    }
}

TEST(VersionReply, NameValueLinesNeedTheDollarAndAnEqualsSign)
{
    struct Case {
        std::u16string Line;
        std::u16string Name;
        std::u16string Value;
    };
    // The name is everything before the first '=' and the value everything after it, spaces kept:
    // "$url==a=b" gives "$url" and "=a=b". A line without '=' or not starting with '$' yields two
    // empty strings.
    const Case cases[] = {
        {u"$version=5.0.2.0", u"$version", u"5.0.2.0"},
        {u"$url==a=b", u"$url", u"=a=b"},
        {u"$version= 5.0 ", u"$version", u" 5.0 "},
        {u"$=x", u"$", u"x"},
        {u"$version", u"", u""},
        {u"version=5", u"", u""},
        {u" $version=5", u"", u""},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        // The trace narrows each char16_t to one char; every line here is ASCII.
        SCOPED_TRACE(std::string(c.Line.begin(), c.Line.end()));
        // Both start as "old", so the empty expectations prove GetNameValue clears them rather
        // than leaving them.
        std::u16string name = u"old";
        std::u16string value = u"old";
        GetNameValue(c.Line, name, value);
        EXPECT_EQ(name, c.Name);
        EXPECT_EQ(value, c.Value);
    }
}

TEST(VersionReply, TheFirstOccurrenceWinsAndEveryOneLeavesTheNote)
{
    // Only the first $version and the first $url are taken; the later second.zip and 5.2 lines
    // still leave the note. "$Version" differs in case, so it stays in the note, as do "$version"
    // without '=' and the unknown "$other".
    const TKyVersionReply reply = GetVersionInfo({u"$url=https://a/first.zip",
                                                  u"note 1",
                                                  u"$version= 5.1 ",
                                                  u"$Version=case matters",
                                                  u"",
                                                  u"$version",
                                                  u"url=no dollar",
                                                  u"$other=stays",
                                                  u"$url=https://a/second.zip",
                                                  u"$version=5.2"});
    EXPECT_EQ(reply.NewVersion, u" 5.1 ");
    EXPECT_EQ(reply.ZipURL, u"https://a/first.zip");
    const std::vector<std::u16string> note{u"note 1",
                                           u"$Version=case matters",
                                           u"",
                                           u"$version",
                                           u"url=no dollar",
                                           u"$other=stays"};
    EXPECT_EQ(reply.ReleaseNote, note);
    // JoinReleaseNote puts "\n" between lines and none after the last; the blank line shows as two
    // newlines in a row.
    EXPECT_EQ(JoinReleaseNote(reply.ReleaseNote),
              u"note 1\n$Version=case matters\n\n$version\nurl=no dollar\n$other=stays");
}

TEST(VersionReply, ANoteOnlyReplyKeepsEveryLineAndNamesNoVersionOrPackage)
{
    // With no $ line, NewVersion falls back to "?.?.?.?" and ZipURL stays empty; the final CR LF
    // adds no line, while the blank line and the spaces are kept.
    const TKyVersionReply reply = ParseVersionReply(Bytes("first\r\n\r\n  indented  \r\n"));
    EXPECT_EQ(reply.NewVersion, u"?.?.?.?");
    EXPECT_TRUE(reply.ZipURL.empty());
    EXPECT_EQ(reply.ReleaseNote, (std::vector<std::u16string>{u"first", u"", u"  indented  "}));
}

TEST(VersionReply, ANoteIsCutToWhatIsShownWithAMark)
{
    struct Case {
        const char* Name;
        std::vector<std::u16string> Lines;
        std::vector<std::u16string> Shown; // without the mark
        bool Cut;
    };
    // full is exactly the character limit, and two halves fill it exactly.
    const std::u16string full(kKyReleaseNoteMaxChars, u'a');
    const std::u16string half(kKyReleaseNoteMaxChars / 2, u'b');
    const std::u16string smiley = u"\U0001F600";
    // Exactly the line limit, all blank.
    const std::vector<std::u16string> blank(kKyReleaseNoteMaxLines, u"");
    std::vector<std::u16string> oneLineMore = blank;
    oneLineMore.emplace_back(u"past");
    // Characters are counted across lines with nothing for line endings, so {half, half, ""} is
    // not cut. {"x", full} is one over, so full loses its last unit, and a line starting after the
    // limit is dropped. A cut never splits a pair: full.substr(1) + smiley puts the low surrogate
    // one past the limit, so the whole pair goes. full.substr(2) + smiley ends exactly at the
    // limit, so only "z" is cut.
    const Case cases[] = {
        {"a short note", {u"one", u"", u"three"}, {u"one", u"", u"three"}, false},
        {"just the lines", blank, blank, false},
        {"one line more", oneLineMore, blank, true},
        {"just the characters", {half, half, u""}, {half, half, u""}, false},
        {"a line past the characters", {u"x", full}, {u"x", full.substr(1)}, true},
        {"a line after all the characters", {full, u"more"}, {full}, true},
        {"a pair at the cut", {full.substr(1) + smiley}, {full.substr(1)}, true},
        {"a pair just before the cut", {full.substr(2) + smiley + u"z"}, {full.substr(2) + smiley}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::u16string> lines = c.Lines;
        CutReleaseNote(lines);
        std::vector<std::u16string> expected = c.Shown;
        // A cut note gets kKyReleaseNoteCut as one more last line, after the lines shown.
        if (c.Cut)
            expected.emplace_back(kKyReleaseNoteCut);
        EXPECT_EQ(lines, expected);
    }
}

} // namespace vexa::testing
