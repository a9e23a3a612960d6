/*
 * Tests TKyCDRequest, a fixed 552-byte request record, and KyWriteCDRequest and KyReadCDRequest,
 * which carry it through a shared memory stream. In the record, the path is little-endian UTF-16
 * from byte 0 in a 260-unit field, Width is at 520, Height at 524, Data at 528, ImageList at 536,
 * Style at 544, and a long-path unit count at 548. SetPath cuts a path to 258 units. The region
 * functions put the whole path at Thumbnail_LongPathOffset, after the answer area that starts at
 * Thumbnail_AnswerOffset. Reading checks the record and the long copy against each other and fails
 * when they disagree.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "channel/ComMem.h"
#include "channel/KyVexaResource.h"
#include "tests/channel/ChannelTestSupport.h"

namespace vexa::testing
{
namespace
{

// Worked layout: "/aé" gives units 0x2F, 0x61, 0xE9, each followed by a zero high byte. Height -2
// is stored as FE FF FF FF. Data 0x0102030405060708 runs from 0x08 at byte 528 to 0x01 at byte
// 535.
TEST(CDRequestTest, BytesOfOneRecord)
{
    TKyCDRequest request;
    request.SetPath(u"/a\u00E9");
    request.Width = 150;
    request.Height = -2;
    request.Data = 0x0102030405060708;
    request.ImageList = 0xF1F2F3F4F5F6F7F8;
    request.Style = 1;
    const auto bytes = request.ToBytes();

    // 552 is TKyCDRequest::kSize.
    ASSERT_EQ(bytes.size(), 552u);
    EXPECT_EQ((std::array<std::uint8_t, 10>{bytes[0],
                                            bytes[1],
                                            bytes[2],
                                            bytes[3],
                                            bytes[4],
                                            bytes[5],
                                            bytes[6],
                                            bytes[7],
                                            bytes[8],
                                            bytes[9]}),
              (std::array<std::uint8_t, 10>{'/', 0, 'a', 0, 0xE9, 0, 0, 0, 0, 0}));
    EXPECT_EQ((std::array<std::uint8_t, 4>{bytes[520], bytes[521], bytes[522], bytes[523]}),
              (std::array<std::uint8_t, 4>{150, 0, 0, 0}));
    EXPECT_EQ((std::array<std::uint8_t, 4>{bytes[524], bytes[525], bytes[526], bytes[527]}),
              (std::array<std::uint8_t, 4>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(bytes[528], 0x08);
    EXPECT_EQ(bytes[535], 0x01);
    EXPECT_EQ(bytes[536], 0xF8);
    EXPECT_EQ(bytes[543], 0xF1);
    EXPECT_EQ((std::array<std::uint8_t, 4>{bytes[544], bytes[545], bytes[546], bytes[547]}),
              (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ((std::array<std::uint8_t, 4>{bytes[548], bytes[549], bytes[550], bytes[551]}),
              (std::array<std::uint8_t, 4>{0, 0, 0, 0})); // a short path: nothing behind the record

    TKyCDRequest back;
    ASSERT_TRUE(back.FromBytes(bytes));
    EXPECT_EQ(back.GetPath(), u"/a\u00E9");
    EXPECT_EQ(back.Width, 150);
    EXPECT_EQ(back.Height, -2);
    EXPECT_EQ(back.Data, request.Data);
    EXPECT_EQ(back.ImageList, request.ImageList);
    EXPECT_EQ(back.Style, 1);
}

// A 258-unit path fits with two zero units after it in the 260-unit field. A 259-unit path is cut
// to 258, and LongPathUnits records 259.
TEST(CDRequestTest, PathIsCutTo258Units)
{
    const struct {
        std::size_t Length;
        std::size_t Arrives;
    } cases[] = {{0, 0}, {257, 257}, {258, 258}, {259, 258}, {300, 258}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Length);
        std::u16string path(test.Length, u'x');
        if (!path.empty())
            path.back() = u'y'; // a cut shows as a missing last unit
        TKyCDRequest request;
        // Filling the field with '#' first shows that SetPath writes the zero units itself.
        request.Path.fill(u'#');
        request.SetPath(path);
        TKyCDRequest back;
        ASSERT_TRUE(back.FromBytes(request.ToBytes()));
        EXPECT_EQ(back.GetPath(), path.substr(0, test.Arrives));
        // Two zero units follow the kept part; for a cut path, these are the field's last two
        // units, 258 and 259.
        EXPECT_EQ(back.Path[test.Arrives], 0);
        EXPECT_EQ(back.Path[test.Arrives + 1], 0);
        EXPECT_EQ(back.LongPathUnits, test.Length > 258 ? test.Length : 0u);
    }
}

TEST(CDRequestTest, PathWithoutTerminatorStopsAtTheField)
{
    TKyCDRequest request;
    request.Path.fill(u'z');
    // With no zero unit, GetPath returns all 260 units of the field.
    EXPECT_EQ(request.GetPath(), std::u16string(260, u'z'));
}

TEST(CDRequestTest, ShortInputLeavesTheRecordAlone)
{
    TKyCDRequest request;
    request.Width = 5;
    // One byte short of a record; FromBytes returns false and leaves Width as it was.
    const std::array<std::uint8_t, 551> shortBytes{};
    EXPECT_FALSE(request.FromBytes(shortBytes));
    EXPECT_EQ(request.Width, 5);
}

class CDRequestRegionTest : public TChannelTest
{
};

TEST_F(CDRequestRegionTest, RecordThroughTheRegionAndTheAnswerBehindIt)
{
    TCommonMemoryStream stream(Thumbnail_StreamName, Thumbnail_StreamSize);
    TKyCDRequest request;
    request.SetPath(u"/photos/a.jpg");
    request.Width = 150;
    request.Height = 100;
    request.Data = 42;
    const auto bytes = request.ToBytes();
    ASSERT_EQ(stream.Write(bytes.data(), static_cast<std::int32_t>(bytes.size())), 552);
    // The position after writing 552 bytes from the start equals Thumbnail_AnswerOffset, so the
    // answer area begins right after the record.
    EXPECT_EQ(stream.Position(), static_cast<std::int32_t>(Thumbnail_AnswerOffset));

    stream.Seek(0, 0);
    std::array<std::uint8_t, TKyCDRequest::kSize> read{};
    ASSERT_EQ(stream.Read(read.data(), static_cast<std::int32_t>(read.size())), 552);
    TKyCDRequest back;
    ASSERT_TRUE(back.FromBytes(read));
    EXPECT_EQ(back.GetPath(), u"/photos/a.jpg");
    EXPECT_EQ(back.Data, 42u);
}

// Paths up to the longest Linux has, some differing only after their first 258 units, arrive whole through the
// region; the record of a short one is the same, byte for byte, as SetPath and ToBytes make it.
TEST_F(CDRequestRegionTest, WholePathsTravelThroughTheRegion)
{
    TCommonMemoryStream stream(Thumbnail_StreamName, Thumbnail_StreamSize);
    // 4096 units: "/" and 4095 more.
    const std::u16string base = u"/" + std::u16string(4095, u'p');
    auto withLast = [](std::u16string aPath, char16_t aUnit) {
        aPath.back() = aUnit;
        return aPath;
    };
    // Covers empty, the 258-unit edge, just past it, a lone low surrogate at the end, and a path
    // differing from the one before it only in its last unit.
    const std::u16string paths[] = {
        u"",
        base.substr(0, 258),
        base.substr(0, 259),
        base.substr(0, 300),
        withLast(base.substr(0, 300), u'\xDC80'),
        base.substr(0, 4000),
        withLast(base.substr(0, 4000), u'q'),
        base,
    };
    for (const std::u16string& path : paths) {
        SCOPED_TRACE(path.size());
        // What a longer request left behind must not show in this one.
        std::vector<std::uint8_t> junk(2 * 4096 + 8, 'j');
        stream.SetPosition(static_cast<std::int32_t>(Thumbnail_LongPathOffset - 8));
        stream.Write(junk.data(), static_cast<std::int32_t>(junk.size()));

        TKyCDRequest request;
        request.Width = 150;
        request.Data = 7;
        ASSERT_TRUE(KyWriteCDRequest(stream, request, path));
        // For a short path, the stream's first bytes match SetPath and ToBytes exactly.
        if (path.size() <= 258) {
            TKyCDRequest plain;
            plain.Width = 150;
            plain.Data = 7;
            plain.SetPath(path);
            const auto bytes = plain.ToBytes();
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), stream.Memory()));
        }
        // The largest answer the server may write (for this request, or late for a client that has gone) leaves
        // the path whole.
        std::vector<std::uint8_t> answer(Thumbnail_LongPathOffset - Thumbnail_AnswerOffset, 'a');
        stream.SetPosition(static_cast<std::int32_t>(Thumbnail_AnswerOffset));
        stream.Write(answer.data(), static_cast<std::int32_t>(answer.size()));
        TKyCDRequest back;
        std::u16string arrived;
        ASSERT_TRUE(KyReadCDRequest(stream, back, arrived));
        EXPECT_EQ(arrived, path);
        EXPECT_EQ(back.Width, 150);
        EXPECT_EQ(back.Data, 7u);
    }

    TKyCDRequest request;
    request.Data = 8;
    // 4097 units is one more than the 4096-unit base and is refused.
    EXPECT_FALSE(KyWriteCDRequest(stream, request, base + u"p")); // longer than any Linux path
    // A zero unit inside the path is refused too.
    EXPECT_FALSE(KyWriteCDRequest(stream, request, std::u16string_view(u"/a\0b", 4)));
    TKyCDRequest back;
    std::u16string arrived;
    ASSERT_TRUE(KyReadCDRequest(stream, back, arrived));
    // Both refused writes left the stream as it was, so the last record, with Data 7, is still
    // read.
    EXPECT_EQ(back.Data, 7u); // nothing was written
}

// A record whose long path is not whole names no file for sure; reading it fails instead of naming another.
TEST_F(CDRequestRegionTest, ALongPathThatIsNotWholeIsRefused)
{
    TCommonMemoryStream stream(Thumbnail_StreamName, Thumbnail_StreamSize);
    // 300 units, so the record holds 258 units and the whole path goes to the long area.
    const std::u16string path = u"/" + std::u16string(299, u'p');
    auto putUnit = [&](std::size_t aOffset, char16_t aUnit) {
        stream.Memory()[aOffset] = static_cast<std::uint8_t>(aUnit);
        stream.Memory()[aOffset + 1] = static_cast<std::uint8_t>(aUnit >> 8);
    };
    // Rewrites the little-endian unit count at byte 548.
    auto putCount = [&](std::uint32_t aUnits) {
        for (int i = 0; i < 4; ++i)
            stream.Memory()[548 + i] = static_cast<std::uint8_t>(aUnits >> (8 * i));
    };
    const struct {
        const char* Name;
        std::function<void()> Damage;
    } cases[] = {
        {"count within the field",
         [&] {
             // 258 fits the field, so the count no longer marks the record as long although a long
             // copy exists.
             putCount(258);
         }},
        {"count beyond any path",
         [&] {
             // One unit more than the longest path the write accepts.
             putCount(4097);
         }},
        {"count huge",
         [&] {
             putCount(0xFFFFFFFF);
         }},
        {"the field does not begin the path",
         [&] {
             // Changes unit 10 of the field, so the field and the long copy disagree.
             putUnit(2 * 10, u'x');
         }},
        {"the path at the end does not continue the field",
         [&] {
             // Changes unit 10 of the long copy instead.
             putUnit(Thumbnail_LongPathOffset + 2 * 10, u'x');
         }},
        {"a zero unit in the path at the end",
         [&] {
             putUnit(Thumbnail_LongPathOffset + 2 * 280, 0);
         }},
        {"the field is not terminated",
         [&] {
             // Unit 258 holds a zero when the field is cut, so the field loses its terminator.
             putUnit(2 * 258, u'p');
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        TKyCDRequest request;
        request.Width = 150;
        ASSERT_TRUE(KyWriteCDRequest(stream, request, path));
        test.Damage();
        TKyCDRequest back;
        std::u16string arrived = u"stale";
        EXPECT_FALSE(KyReadCDRequest(stream, back, arrived));
        // A failed read clears arrived instead of leaving the previous value.
        EXPECT_EQ(arrived, u"");
        EXPECT_EQ(back.Width, 150); // the answer still has its size
    }
}

} // namespace
} // namespace vexa::testing
