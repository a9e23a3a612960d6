/*
 * Tests the cache's key handling. TKyDBItemSortedList keeps borrowed TKyDBItem pointers ordered by
 * name code units, then size, then date. Find reports either the key's position or the place where
 * it would be inserted, and AddDBItem refuses a key that is already present. DBItemKeyName keeps
 * paths of up to 257 units and gives longer paths a distinct 259-unit key. KySha256 is checked
 * against known digests, and the 544-byte slot header is checked byte by byte and through a round
 * trip.
 */
#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/KyStream.h"
#include "thumbnails/KySha256.h"
#include "thumbnails/UKyDB.h"

namespace vexa::testing
{
namespace
{

// One cache key: the name compared unit by unit, the file size and the last-write date.
struct TKey {
    std::u16string Name;
    std::int64_t Size;
    double Date;
};

// In key order: the code units as they are, so upper-case letters come before '[' and '_', and those before
// lower-case ones; no case is folded, ASCII or not.
std::vector<TKey> OrderedKeys()
{
    // The name decides first, then the size, then the date. "/A" with size -1 and date 9.0 comes
    // before "/A" with size 0 and date 2.0, because the size decides before the date.
    return {
        {u"/A", -1, 9.0},
        {u"/A", 0, 2.0},
        {u"/a", 0, 2.0},
        {u"/a", 5, 1.0},
        {u"/a", 5, 1.5},
        {u"/aB", 0, 0.0},
        {u"/a[", 0, 0.0},
        {u"/a_", 0, 0.0},
        {u"/ab_", 0, 0.0},
        {u"/b", -100, 0.0},
        {u"/\u00C4", 0, 0.0},
        {u"/\u00E4", 0, 0.0},
    };
}

TEST(CacheKeyTest, IndexKeepsKeyOrderWhateverTheInsertionOrder)
{
    const std::vector<TKey> keys = OrderedKeys();
    std::vector<std::unique_ptr<TKyDBItem>> items;
    for (const TKey& key : keys)
        items.push_back(std::make_unique<TKyDBItem>(key.Name, key.Size, key.Date));
    // The fixed seed makes the shuffles the same on every run.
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
            // Whatever the insertion order, the positions match OrderedKeys. The test keeps
            // ownership of the items in the unique_ptr vector.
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
    // For a missing key, the index is its insertion point. For example, "/Ab" sorts after both
    // "/A" keys and before "/a" because 'A' is below 'a', which gives 2, and "/aa" sorts after
    // "/a_" (0x5F) and before "/ab_", which gives 8.
    const TCase cases[] = {
        {{u"/A", 0, 2.0}, true, 1},
        {{u"/a", 0, 2.0}, true, 2}, // case is not folded: "/A" and "/a" are two keys
        {{u"/a", 5, 1.5}, true, 4},
        {{u"/A", 5, 1.5}, false, 2},
        {{u"/Ab", 0, 0.0}, false, 2},
        {{u"/ab_", 0, 0.0}, true, 8},
        {{u"/AB_", 0, 0.0}, false, 2},
        {{u"/\u00E4", 0, 0.0}, true, 11},
        {{u"", 0, 0.0}, false, 0},
        {{u"/A", -2, 0.0}, false, 0},
        {{u"/a", 5, 1.2}, false, 4}, // between the two dates
        {{u"/a", 6, 0.0}, false, 5},
        {{u"/a", 0, 2.0 + 1e-9}, false, 3}, // another last-write time is another key
        {{u"/aa", 0, 0.0}, false, 8},
        {{u"/a\u00C0", 0, 0.0}, false, 9},
        {{u"/z", 0, 0.0}, false, 10},
        {{u"/\u00E4x", 0, 0.0}, false, 12},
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
    TKyDBItem first(u"/pics/a.JPG", 10, 3.0);
    TKyDBItem same(u"/pics/a.JPG", 10, 3.0);
    TKyDBItem otherCase(u"/pics/A.jpg", 10, 3.0);
    TKyDBItemSortedList list;
    EXPECT_EQ(list.AddDBItem(&first), 0);
    // A key that is already present returns -1 and is not inserted.
    EXPECT_EQ(list.AddDBItem(&same), -1);
    EXPECT_EQ(list.AddDBItem(&otherCase), 0); // another file: before, as 'A' comes before 'a'
    EXPECT_EQ(list.Count(), 2);
    // The earlier item moved to index 1 when the "/pics/A.jpg" key was inserted before it.
    EXPECT_EQ(list.DBItem(1), &first);
}

TEST(CacheKeyTest, Sha256OfKnownMessages)
{
    const struct {
        std::string Message;
        const char* Digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"}, // 56 bytes: the length needs a block
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Message.size());
        const auto digest = KySha256({reinterpret_cast<const std::uint8_t*>(test.Message.data()), test.Message.size()});
        std::string hex;
        for (const std::uint8_t byte : digest) {
            // Each byte is written as two hex digits, high nibble first.
            hex.push_back("0123456789abcdef"[byte >> 4]);
            hex.push_back("0123456789abcdef"[byte & 0x0F]);
        }
        EXPECT_EQ(hex, test.Digest);
    }
}

// Paths of every length near the field's limit and beyond, some sharing long beginnings: each has a key of its
// own, a short path keeps its name, and no key is longer than the field holds with its terminator.
TEST(CacheKeyTest, EveryPathHasAKeyOfItsOwn)
{
    const std::u16string base = u"/" + std::u16string(4095, u'd');
    auto withLast = [](std::u16string aPath, char16_t aUnit) {
        aPath.back() = aUnit;
        return aPath;
    };
    const std::vector<std::u16string> paths = {
        base.substr(0, 1),
        base.substr(0, 257),
        base.substr(0, 258),
        withLast(base.substr(0, 258), u'e'),
        base.substr(0, 259),
        withLast(base.substr(0, 259), u'e'),
        base.substr(0, 300),
        withLast(base.substr(0, 300), u'e'),
        base.substr(0, 301),
        base,
        withLast(base, u'e'),
        withLast(base, u'\xDCFF'), // a byte that is no UTF-8, as file names carry it
    };
    std::set<std::u16string> keys;
    for (const std::u16string& path : paths) {
        SCOPED_TRACE(path.size());
        const std::u16string key = DBItemKeyName(path);
        EXPECT_TRUE(keys.insert(key).second);
        // A path of up to 257 units is its own key. A longer path gets a 259-unit key that keeps
        // its first 195 units, so any difference has to show in the other 64 units.
        if (path.size() <= 257) {
            EXPECT_EQ(key, path);
        } else {
            EXPECT_EQ(key.size(), 259u);
            EXPECT_EQ(key.substr(0, 195), path.substr(0, 195));
        }
        EXPECT_EQ(DBItemKeyName(path), key); // the same path, the same key, every time
    }
    // A name with an embedded zero unit gets the empty key.
    EXPECT_EQ(DBItemKeyName(std::u16string_view(u"/a\0b", 4)), u""); // names no file
}

TEST(CacheKeyTest, SlotHeaderIs544BytesWithTheKeyNameThenZeros)
{
    const struct {
        std::u16string Path;
        std::size_t Units; // of the name field before its zeros
    } cases[] = {{u"/" + std::u16string(256, u'x'), 257}, {u"/" + std::u16string(299, u'x'), 259}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Units);
        TKyDBItem item(test.Path, -2, 44000.25);
        const std::u16string key = DBItemKeyName(test.Path);
        EXPECT_EQ(item.FileName(), key);

        TKyWriteStream stream;
        item.SaveToStream(stream);
        const std::vector<std::uint8_t>& bytes = stream.Bytes();
        // 544 bytes is an 8-byte date, a 520-byte name field of 260 units, an 8-byte size and an
        // 8-byte date.
        ASSERT_EQ(bytes.size(), 544u);
        for (std::size_t unit = 0; unit < 260; ++unit) {
            SCOPED_TRACE(unit);
            const char16_t expected = unit < test.Units ? key[unit] : u'\0';
            // Each unit is stored little-endian from offset 8.
            EXPECT_EQ(bytes[8 + 2 * unit], static_cast<std::uint8_t>(expected));
            EXPECT_EQ(bytes[8 + 2 * unit + 1], static_cast<std::uint8_t>(expected >> 8));
        }
        TKyReadStream reader(bytes);
        TKyDBItem back;
        ASSERT_TRUE(back.LoadFromStream(reader));
        EXPECT_EQ(back.FileName(), item.FileName());
        EXPECT_EQ(back.FileSize(), -2);
        EXPECT_EQ(back.FileDate(), 44000.25);

        // A field without any zero unit is read whole and never beyond.
        std::vector<std::uint8_t> full = bytes;
        // The 'y' bytes make every unit 0x7979, so none of the 260 units is zero.
        std::fill(full.begin() + 8, full.begin() + 528, 'y');
        TKyReadStream fullReader(full);
        ASSERT_TRUE(back.LoadFromStream(fullReader));
        EXPECT_EQ(back.FileName().size(), 260u);
        // The size still reads -2, so the name read stopped at byte 528 and the size field was
        // read from its own place.
        EXPECT_EQ(back.FileSize(), -2);
    }
}

} // namespace
} // namespace vexa::testing
