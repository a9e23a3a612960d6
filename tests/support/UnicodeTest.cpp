/*
 * Tests the conversion between byte file names and UTF-16. Valid UTF-8 decodes normally, with
 * characters above U+FFFF becoming surrogate pairs. Each byte that is not valid UTF-8 becomes a
 * lone low surrogate, so EncodeFileName gives back the exact bytes. A lone surrogate that stands
 * for no escaped byte is encoded as U+FFFD.
 */
#include <string>

#include <gtest/gtest.h>

#include "support/KyUnicode.h"

namespace vexa::testing
{
namespace
{

TEST(FileNameConversion, ValidUtf8DecodesNormally)
{
    EXPECT_EQ(DecodeFileName("report.txt"), u"report.txt");
    EXPECT_EQ(DecodeFileName("報告書.txt"), u"報告書.txt");
    EXPECT_EQ(DecodeFileName("\xF0\x9F\x98\x80"), u"\U0001F600"); // a surrogate pair
    EXPECT_EQ(EncodeFileName(u"報告書\U0001F600"), "報告書\xF0\x9F\x98\x80");
}

TEST(FileNameConversion, InvalidBytesSurviveTheRoundTrip)
{
    const std::string cases[] = {
        "caf\xE9.txt", // Latin-1
        "\x82\xA0\x82\xA2", // Shift_JIS
        "\xC0\xAF", // overlong '/'
        "\xED\xA0\x80", // an encoded surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "ok\xE3\x81", // cut sequence at the end
        "\xFF\xFE",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        const std::u16string text = DecodeFileName(bytes);
        // No unit is U+FFFD, so no byte was replaced by a character that could not be turned back
        // into it.
        for (const char16_t unit : text)
            EXPECT_FALSE(unit == 0xFFFD);
        EXPECT_EQ(EncodeFileName(text), bytes);
    }
    // Byte 0xE9 decodes to 0xDC00 plus the byte, which is 0xDCE9.
    EXPECT_EQ(DecodeFileName("caf\xE9"), u"caf\xDCE9");
}

TEST(FileNameConversion, LoneSurrogatesWithoutByteFormBecomeReplacementCharacter)
{
    EXPECT_EQ(EncodeFileName(u"a\xD800"
                             u"b"),
              "a\xEF\xBF\xBD"
              "b");
    // By the 0xDC00-plus-byte mapping, 0xDC20 would stand for byte 0x20. That byte is valid ASCII
    // and is never escaped, so 0xDC20 is encoded as a replacement character.
    EXPECT_EQ(EncodeFileName(std::u16string(1, u'\xDC20')), "\xEF\xBF\xBD"); // below the escaped byte range
}

} // namespace
} // namespace vexa::testing
