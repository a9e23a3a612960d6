/*
 * Tests the stream form and copying of TKyKeyValueList: the exact bytes SaveToStream writes,
 * reading them back with LoadFromStream, refusing truncated or impossible data, value lookup,
 * Assign and DeleteItem. The expected bytes are built by hand: a 4-byte little-endian item count,
 * then the key and value each as a 4-byte little-endian byte length followed by UTF-16LE units,
 * then a byte that reads back as Visible.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/KyKeyValueList.h"

namespace vexa::testing
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

void AppendText(Bytes& aBytes, std::u16string_view aText)
{
    // The length counts bytes, not units: "ファイル" has four units and so writes 8.
    const auto length = static_cast<std::uint32_t>(aText.size() * 2);
    for (int i = 0; i < 4; ++i)
        aBytes.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    for (const char16_t unit : aText) {
        // Low byte first, so each unit is stored little-endian.
        aBytes.push_back(static_cast<std::uint8_t>(unit));
        aBytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
}

TEST(KeyValueList, StreamFormOfOneItem)
{
    TKyKeyValueList list;
    list.AddKeyValue(u"ファイル", u"/k \\file");
    TKyWriteStream out;
    list.SaveToStream(out);

    Bytes expected = {1, 0, 0, 0};
    AppendText(expected, u"ファイル");
    AppendText(expected, u"/k \\file");
    expected.push_back(1);
    EXPECT_EQ(out.Bytes(), expected);
    // Offset 4 is the first byte of the key's length, right after the 4-byte count.
    EXPECT_EQ(out.Bytes()[4], 8); // four units
    // Offset 16 is 4 count bytes + 4 length bytes + 8 key bytes, where the value's length, 16 for
    // eight units, begins.
    EXPECT_EQ(out.Bytes()[16], 16); // eight units

    TKyKeyValueList back;
    // A hidden item loaded beforehand: a count of 1 afterwards shows loading replaces the contents
    // instead of appending.
    back.AddKeyValue(u"old", u"old", false);
    TKyReadStream in(out.Bytes());
    ASSERT_TRUE(back.LoadFromStream(in));
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Keys(0), u"ファイル");
    EXPECT_EQ(back.Values(0), u"/k \\file");
    EXPECT_TRUE(back.KeyValueItem(0).Visible);
}

TEST(KeyValueList, EmptyListIsFourZeroBytes)
{
    TKyKeyValueList list;
    TKyWriteStream out;
    list.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), (Bytes{0, 0, 0, 0}));
}

TEST(KeyValueList, DamagedBlocksAreRefusedAndLeaveTheListEmpty)
{
    TKyKeyValueList good;
    good.AddKeyValue(u"a", u"/a");
    good.AddKeyValue(u"b", u"/b", false);
    TKyWriteStream out;
    good.SaveToStream(out);
    const Bytes whole = out.Bytes();

    std::vector<Bytes> damaged;
    // Every prefix, from zero bytes up to one short of the whole block, must be refused.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        damaged.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    damaged.push_back({0xFF, 0xFF, 0xFF, 0xFF}); // negative count
    // A count of 0x7FFFFFFF, far more items than the four bytes that follow could hold.
    damaged.push_back({0xFF, 0xFF, 0xFF, 0x7F}); // a count no buffer can hold
    for (const Bytes& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        TKyKeyValueList list;
        // Pre-filled, so a count of 0 after the failed load shows failure clears the list rather
        // than leaving old items.
        list.AddKeyValue(u"x", u"y");
        TKyReadStream in(bytes);
        EXPECT_FALSE(list.LoadFromStream(in));
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(KeyValueList, FindValueIsCaseSensitiveAndAssignIsDeep)
{
    TKyKeyValueList list;
    list.AddKeyValue(u"Docs", u"/home/u/Docs");
    list.AddKeyValue(u"Docs again", u"/home/u/Docs");
    // Both items share this value; the lower index, 0, is returned, and a value differing only in
    // case gives -1.
    EXPECT_EQ(list.FindValue(u"/home/u/Docs"), 0);
    EXPECT_EQ(list.FindValue(u"/home/u/docs"), -1);

    TKyKeyValueList copy;
    copy.Assign(list);
    // Changing the copy's key leaves the original alone, so Assign does not share items with its
    // source.
    copy.KeyValueItem(0).Key = u"changed";
    EXPECT_EQ(list.Keys(0), u"Docs");
    // Deleting index 0 moves the second item down to index 0.
    copy.DeleteItem(0);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Keys(0), u"Docs again");
}

} // namespace
} // namespace vexa::testing
