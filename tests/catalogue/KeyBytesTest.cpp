#include <random>
#include <string>

#include <gtest/gtest.h>

#include "catalogue/search/KyKeyBytes.h"

namespace vexa::testing
{
namespace
{

// Units whose byte forms take one to four bytes, with surrogates alone and in pairs, and NUL.
const char16_t kUnits[] = {u'a',
                           u'\0',
                           u'\x7F',
                           u'\x80',
                           u'\x7FF',
                           u'\x800',
                           u'報',
                           u'\xFFFF',
                           u'\xD800',
                           u'\xDBFF',
                           u'\xDC00',
                           u'\xDC80',
                           u'\xDFFF'};

std::u16string RandomUnits(std::mt19937& aRandom, std::size_t aMost)
{
    std::u16string text(aRandom() % (aMost + 1), u'\0');
    for (char16_t& unit : text)
        unit = kUnits[aRandom() % std::size(kUnits)];
    return text;
}

TEST(KeyBytesTest, EveryTextMapsBackFromItsBytes)
{
    std::mt19937 random(3);
    for (int i = 0; i < 20000; ++i) {
        const std::u16string text = RandomUnits(random, 8);
        const std::string bytes = KeyBytes(text);
        ASSERT_EQ(bytes.size(), KeyBytesLength(text));
        ASSERT_EQ(KeyFromBytes(bytes), text) << i;
    }
    EXPECT_EQ(KeyBytes(u"a報\U0001F600"), "a\xE5\xA0\xB1\xF0\x9F\x98\x80");
    EXPECT_EQ(KeyBytes(u"\xDC80"), "\xED\xB2\x80"); // a lone surrogate as its code point
}

// A word's bytes are found in a key's bytes exactly when its units are found in the key's units, unless the
// word begins or ends inside a pair of surrogates.
TEST(KeyBytesTest, BytesMatchWhereUnitsMatch)
{
    std::mt19937 random(5);
    int likeUnits = 0;
    int found = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::u16string key = RandomUnits(random, 6);
        const std::u16string word = RandomUnits(random, 3);
        if (word.empty() || !KeyBytesMatchLikeUnits(word))
            continue;
        ++likeUnits;
        const bool inUnits = key.find(word) != std::u16string::npos;
        found += inUnits ? 1 : 0;
        ASSERT_EQ(KeyBytes(key).find(KeyBytes(word)) != std::string::npos, inUnits) << i;
    }
    EXPECT_GT(likeUnits, 10000);
    EXPECT_GT(found, 1000);
    EXPECT_FALSE(KeyBytesMatchLikeUnits(u"\xDC80x"));
    EXPECT_FALSE(KeyBytesMatchLikeUnits(u"x\xD83D"));
    EXPECT_TRUE(KeyBytesMatchLikeUnits(u"\xD83D\xDE00"));
}

} // namespace
} // namespace vexa::testing
