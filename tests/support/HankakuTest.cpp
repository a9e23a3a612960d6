/*
 * Checks Hankaku, which folds full-width ASCII and katakana to half-width forms and passes other
 * text through, against a case table, one exact code-unit sequence, long inputs and every UTF-16
 * unit. A voiced or semi-voiced katakana becomes a base letter plus a separate sound mark, so the
 * output can be longer than the input. FoldKey is held to Hankaku (when asked) followed by
 * ASCII-only lower-casing, written into a caller's buffer and measured by the length it returns.
 */
#include <string>

#include <gtest/gtest.h>

#include "support/KyHankaku.h"
#include "support/KyUnicode.h"

namespace vexa::testing
{
namespace
{

TEST(HankakuTest, FoldsFullWidthFormsToHalfWidth)
{
    struct TCase {
        std::u16string Text;
        std::u16string Expected;
    };
    // Each row pairs an input with its expected Hankaku output; for example ガ is one unit in and
    // two out, ｶ followed by ﾞ.
    const TCase cases[] = {
        {u"", u""},
        {u"ＡＢＣ　１２３", u"ABC 123"},
        {u"ａＢｃ", u"aBc"}, // case is kept
        {u"！～", u"!~"}, // both ends of the full-width ASCII block
        {u"\uff00\uff5f\uff60", u"\uff00\uff5f\uff60"}, // just outside it
        {u"ガイド", u"ｶﾞｲﾄﾞ"},
        {u"ひらがな漢字abc", u"ひらがな漢字abc"},
        {u"ｶﾞｲﾄﾞ", u"ｶﾞｲﾄﾞ"}, // already half-width
        {u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン",
         u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝ"},
        {u"ガギグゲゴザジズゼゾダヂヅデドバビブベボヴ", u"ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞｳﾞ"},
        {u"パピプペポ", u"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"},
        {u"ァィゥェォャュョッ", u"ｧｨｩｪｫｬｭｮｯ"},
        {u"ヷヺ", u"ﾜﾞｦﾞ"},
        {u"ヮヰヱヵヶ", u"ヮヰヱヵヶ"}, // no half-width forms
        {u"「、。」・ー゛゜", u"｢､｡｣･ｰﾞﾟ"},
        {u"￠￡￢￣￤￥￦", u"\u00a2\u00a3\u00ac\u00af\u00a6\u00a5\u20a9"},
    };
    for (const TCase& c : cases) {
        // Traces the input as UTF-8, so a failing row names its text in the test output.
        SCOPED_TRACE(TextToUtf8(c.Text));
        EXPECT_EQ(Hankaku(c.Text), c.Expected);
    }
}

TEST(HankakuTest, GuideBecomesFiveHalfWidthUnits)
{
    // Three units in, five out: ｶ, ﾞ, ｲ, ﾄ, ﾞ. Comparing raw units catches a fold that looks right
    // on screen but uses other code points.
    EXPECT_EQ(Hankaku(u"ガイド"), (std::u16string{0xFF76, 0xFF9E, 0xFF72, 0xFF84, 0xFF9E}));
}

TEST(HankakuTest, LongTextsAreFoldedWhole)
{
    // Lengths on both sides of 1024 and well past it; at 5000 the voiced text grows to 10000
    // output units.
    for (const std::size_t length : {std::size_t{1023}, std::size_t{1024}, std::size_t{5000}}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(Hankaku(std::u16string(length, u'Ａ')), std::u16string(length, u'A'));
        std::u16string voiced;
        std::u16string expected;
        for (std::size_t i = 0; i < length; ++i) {
            voiced += u"ガ";
            expected += u"ｶﾞ";
        }
        EXPECT_EQ(Hankaku(voiced), expected);
    }
}

TEST(HankakuTest, FoldKeyIsHankakuThenLowerCaseForEveryUnitAndCondition)
{
    // Each unit between two capitals, so that a fold that eats or shifts a neighbour shows.
    std::u16string folded(8, u'\0');
    // A char32_t counter, because a char16_t one would wrap from 0xFFFF to 0 and never end; all
    // 65536 units are tried, lone surrogates included.
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const std::u16string text{u'Q', static_cast<char16_t>(unit), u'Z'};
        for (const bool halfWidth : {false, true}) {
            for (const bool lowerCase : {false, true}) {
                std::u16string expected = halfWidth ? Hankaku(text) : text;
                for (char16_t& c : expected) {
                    // Only ASCII A to Z are lowered, by adding 32 ('A' is 65, 'a' is 97), so
                    // full-width or other letters keep their case in the expected text.
                    if (lowerCase && c >= u'A' && c <= u'Z')
                        c += 32;
                }
                const std::size_t length = FoldKey(text, halfWidth, lowerCase, folded.data());
                // ASSERT stops at the first failing unit and prints it in hex with both flags,
                // instead of flooding the output.
                ASSERT_EQ(std::u16string(folded.data(), length), expected)
                    << "U+" << std::hex << static_cast<unsigned>(unit) << " " << halfWidth << lowerCase;
            }
        }
    }
}

} // namespace
} // namespace vexa::testing
