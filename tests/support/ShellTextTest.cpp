/*
 * Tests four text helpers. KySetChar copies a UTF-16 value into a caller's buffer, cutting it at
 * 258 units, writes two zero units after it, and moves the caller's pointer past both zeros so
 * that successive calls fill successive fields. IsSpecialIcon accepts a fixed set of extensions,
 * matching exactly and with case. KyStrToInt parses plain non-negative decimals and otherwise
 * returns the given default. CSIDLToName maps numeric IDs to names and returns an empty string for
 * any ID it does not list.
 */
#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/KestrinUtil.h"

namespace vexa::testing
{
namespace
{

// Every buffer is first filled with this unit, so any unit written beyond the expected field shows
// up as a changed sentinel.
constexpr char16_t kSentinel = u'#';

TEST(ShellTextTest, KySetCharCutsAt258UnitsAndAdvancesPastTheZeros)
{
    struct TCase {
        std::size_t Length;
        std::size_t Copied;
    };
    // Length 0 copies nothing but still writes the two zeros. Lengths 259 and 300 are cut to 258.
    // For length 300: units 0 to 257 are copied, units 258 and 259 are zero, the pointer moves by
    // 260, and units 260 to 299 keep the sentinel.
    for (const TCase c : {TCase{0, 0}, TCase{258, 258}, TCase{259, 258}, TCase{300, 258}}) {
        SCOPED_TRACE(c.Length);
        std::u16string value(c.Length, u'a');
        // The letters cycle from A to Z, so a copy that is shifted or reordered fails the
        // comparison, while a run of one letter would not.
        for (std::size_t i = 0; i < value.size(); ++i)
            value[i] = static_cast<char16_t>(u'A' + i % 26);
        std::array<char16_t, 300> buffer{};
        buffer.fill(kSentinel);
        char16_t* pc1 = buffer.data();
        KySetChar(value, pc1);
        // The pointer moves by the copied units plus the two zero units.
        EXPECT_EQ(pc1 - buffer.data(), static_cast<std::ptrdiff_t>(c.Copied + 2));
        EXPECT_EQ(std::u16string(buffer.data(), c.Copied), value.substr(0, c.Copied));
        EXPECT_EQ(buffer[c.Copied], 0);
        EXPECT_EQ(buffer[c.Copied + 1], 0);
        // ASSERT stops at the first stray unit, so one overrun does not report dozens of failures.
        for (std::size_t i = c.Copied + 2; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], kSentinel) << "written past the end at " << i;
    }
}

TEST(ShellTextTest, KySetCharFillsSuccessiveFields)
{
    std::array<char16_t, 8> buffer{};
    buffer.fill(kSentinel);
    char16_t* pc1 = buffer.data();
    KySetChar(u"ab", pc1);
    KySetChar(u"c", pc1);
    // "ab" takes units 0 and 1 with zeros at 2 and 3, then "c" takes unit 4 with zeros at 5 and 6.
    // The pointer therefore ends at 7, which is (2 + 2) + (1 + 2).
    EXPECT_EQ(std::u16string(buffer.data(), 7), std::u16string(u"ab\0\0c\0\0", 7));
    EXPECT_EQ(pc1, buffer.data() + 7);
}

TEST(ShellTextTest, IsSpecialIconIsExactAndCaseSensitive)
{
    for (const char16_t* ext : {u".exe", u".cur", u".ico", u".lnk", u".url"})
        EXPECT_TRUE(IsSpecialIcon(ext));
    // An upper-case or mixed-case extension, the empty string, a missing dot, a trailing space and
    // a double extension are all refused.
    for (const char16_t* ext : {u".LNK", u".Exe", u".jpg", u"", u"lnk", u".lnk ", u".exe.txt"})
        EXPECT_FALSE(IsSpecialIcon(ext));
}

TEST(ShellTextTest, KyStrToIntTakesNonNegativeDecimalsOnly)
{
    struct TCase {
        const char16_t* Text;
        std::int32_t Expected;
    };
    // The default is returned for every refused text, and it differs from every value a valid case
    // in the table yields.
    constexpr std::int32_t kDefault = 77;
    // An explicit '+', "-0", leading zeros and the largest 32-bit value are accepted. A negative
    // number, a leading space, trailing characters, a lone sign and anything above 2147483647 are
    // refused.
    const TCase cases[] = {
        {u"12", 12},
        {u"0", 0},
        {u"-0", 0},
        {u"+5", 5},
        {u"007", 7},
        {u"2147483647", 2147483647},
        {u"-3", kDefault},
        {u"abc", kDefault},
        {u"", kDefault},
        {u"-", kDefault},
        {u"12x", kDefault},
        {u" 12", kDefault},
        {u"2147483648", kDefault},
        {u"99999999999999999999", kDefault},
        {u"１２", kDefault}, // full-width digits are not decimal digits here
    };
    for (const TCase& c : cases) {
        // Each UTF-16 unit is narrowed to one char for the trace label only, so non-ASCII cases
        // may print oddly.
        SCOPED_TRACE(std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)).c_str());
        EXPECT_EQ(KyStrToInt(c.Text, kDefault), c.Expected);
    }
}

TEST(ShellTextTest, CSIDLToNameFollowsTheTable)
{
    struct TCase {
        std::int32_t ID;
        const char16_t* Name;
    };
    // Some IDs share one name, such as 0 and 16 or 26 and 28. IDs that are not listed and negative
    // IDs give an empty string, and so does 0x8005, which shows that the flag bit is not stripped
    // before the lookup.
    const TCase cases[] = {
        {0, u"デスクトップ"},
        {16, u"デスクトップ"},
        {5, u"マイドキュメント"},
        {39, u"マイピクチャ"},
        {2, u"プログラム"},
        {38, u"プログラム"},
        {26, u"アプリケーションデータ"},
        {28, u"アプリケーションデータ"},
        {22, u"スタートメニュー（共通）"},
        {27, u"PrintHood"},
        {61, u"COMPUTERSNEARME"},
        {0x8000, u"FLAG_CREATE"},
        {0xFF00, u"FLAG_MASK"},
        {12, u""},
        {15, u""},
        {50, u""},
        {60, u""},
        {62, u""},
        {-1, u""},
        {0x8005, u""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ID);
        EXPECT_EQ(CSIDLToName(c.ID), c.Name);
    }
}

} // namespace
} // namespace vexa::testing
