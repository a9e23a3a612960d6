#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/KyStream.h"
#include "thumbnails/UKyDB.h"

namespace vexa
{
namespace
{

struct TKey {
    std::u16string Name;
    std::int64_t Size;
    double Date;
};

// In key order. Folding a-z to upper case puts '[' and '_' after the letters; folding to lower case would
// put them before.
std::vector<TKey> OrderedKeys()
{
    return {
        {u"/A", -1, 9.0},
        {u"/a", 0, 2.0},
        {u"/a", 5, 1.0},
        {u"/a", 5, 1.5},
        {u"/aB", 0, 0.0},
        {u"/ab_", 0, 0.0},
        {u"/a[", 0, 0.0},
        {u"/a_", 0, 0.0},
        {u"/b", -100, 0.0},
        {u"/\u00C4", 0, 0.0}, // non-ASCII letters are not folded: Ä and ä are two keys
        {u"/\u00E4", 0, 0.0},
    };
}

TEST(CacheKeyTest, IndexKeepsKeyOrderWhateverTheInsertionOrder)
{
    const std::vector<TKey> keys = OrderedKeys();
    std::vector<std::unique_ptr<TKyDBItem>> items;
    for (const TKey& key : keys)
        items.push_back(std::make_unique<TKyDBItem>(key.Name, key.Size, key.Date));
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<TKyDBItem*> shuffled;
        for (auto& item : items)
            shuffled.push_back(item.get());
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        TKyDBItemSortedList list;
        for (TKyDBItem* item : shuffled)
            EXPECT_GE(list.AddDBItem(item), 0);
        ASSERT_EQ(list.Count(), static_cast<std::int32_t>(keys.size()));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list.DBItem(static_cast<std::int32_t>(i)), items[i].get());
        }
    }
}

TEST(CacheKeyTest, FindAnswersThePlaceOfTheKeyOrWhereItWouldGo)
{
    const std::vector<TKey> keys = OrderedKeys();
    std::vector<std::unique_ptr<TKyDBItem>> items;
    TKyDBItemSortedList list;
    for (const TKey& key : keys) {
        items.push_back(std::make_unique<TKyDBItem>(key.Name, key.Size, key.Date));
        ASSERT_GE(list.AddDBItem(items.back().get()), 0);
    }
    struct TCase {
        TKey Key;
        bool Found;
        std::int32_t Index;
    };
    const TCase cases[] = {
        {{u"/A", 0, 2.0}, true, 1}, // ASCII case is folded
        {{u"/A", 5, 1.5}, true, 3},
        {{u"/Ab", 0, 0.0}, true, 4},
        {{u"/AB_", 0, 0.0}, true, 5},
        {{u"/\u00E4", 0, 0.0}, true, 10},
        {{u"", 0, 0.0}, false, 0},
        {{u"/A", -2, 0.0}, false, 0},
        {{u"/a", 5, 1.2}, false, 3}, // between the two dates
        {{u"/a", 6, 0.0}, false, 4},
        {{u"/a", 0, 2.0 + 1e-9}, false, 2}, // another last-write time is another key
        {{u"/aa", 0, 0.0}, false, 4},
        {{u"/a\u00C0", 0, 0.0}, false, 8},
        {{u"/z", 0, 0.0}, false, 9},
        {{u"/\u00E4x", 0, 0.0}, false, 11},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Key.Name.begin(), c.Key.Name.end()) + " " + std::to_string(c.Key.Size));
        std::int32_t index = -1;
        EXPECT_EQ(list.Find(c.Key.Name, c.Key.Size, c.Key.Date, index), c.Found);
        EXPECT_EQ(index, c.Index);
    }
}

TEST(CacheKeyTest, AddingAKeyThatIsPresentInsertsNothing)
{
    TKyDBItem first(u"/Pics/a.JPG", 10, 3.0);
    TKyDBItem same(u"/pics/A.jpg", 10, 3.0);
    TKyDBItemSortedList list;
    EXPECT_EQ(list.AddDBItem(&first), 0);
    EXPECT_EQ(list.AddDBItem(&same), -1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.DBItem(0), &first);
}

TEST(CacheKeyTest, SlotHeaderIs544BytesWithTheNameCutTo258Units)
{
    const std::u16string longName(300, u'x');
    TKyDBItem item(longName, -2, 44000.25);
    EXPECT_EQ(item.FileName(), longName.substr(0, 258));

    TKyWriteStream stream;
    item.SaveToStream(stream);
    const std::vector<std::uint8_t>& bytes = stream.Bytes();
    ASSERT_EQ(bytes.size(), 544u);
    for (std::size_t unit = 0; unit < 260; ++unit) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(bytes[8 + 2 * unit], unit < 258 ? 'x' : 0);
        EXPECT_EQ(bytes[8 + 2 * unit + 1], 0);
    }
    TKyReadStream reader(bytes);
    TKyDBItem back;
    ASSERT_TRUE(back.LoadFromStream(reader));
    EXPECT_EQ(back.FileName(), item.FileName());
    EXPECT_EQ(back.FileSize(), -2);
    EXPECT_EQ(back.FileDate(), 44000.25);

    // A field without any zero unit is read whole and never beyond.
    std::vector<std::uint8_t> full = bytes;
    std::fill(full.begin() + 8, full.begin() + 528, 'y');
    TKyReadStream fullReader(full);
    ASSERT_TRUE(back.LoadFromStream(fullReader));
    EXPECT_EQ(back.FileName().size(), 260u);
    EXPECT_EQ(back.FileSize(), -2);
}

} // namespace
} // namespace vexa
