#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "channel/ComMem.h"
#include "channel/KyVexaResource.h"
#include "tests/channel/ChannelTestSupport.h"

namespace vexa
{
namespace
{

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

    TKyCDRequest back;
    ASSERT_TRUE(back.FromBytes(bytes));
    EXPECT_EQ(back.GetPath(), u"/a\u00E9");
    EXPECT_EQ(back.Width, 150);
    EXPECT_EQ(back.Height, -2);
    EXPECT_EQ(back.Data, request.Data);
    EXPECT_EQ(back.ImageList, request.ImageList);
    EXPECT_EQ(back.Style, 1);
}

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
        request.Path.fill(u'#');
        request.SetPath(path);
        TKyCDRequest back;
        ASSERT_TRUE(back.FromBytes(request.ToBytes()));
        EXPECT_EQ(back.GetPath(), path.substr(0, test.Arrives));
        EXPECT_EQ(back.Path[test.Arrives], 0);
        EXPECT_EQ(back.Path[test.Arrives + 1], 0);
    }
}

TEST(CDRequestTest, PathWithoutTerminatorStopsAtTheField)
{
    TKyCDRequest request;
    request.Path.fill(u'z');
    EXPECT_EQ(request.GetPath(), std::u16string(260, u'z'));
}

TEST(CDRequestTest, ShortInputLeavesTheRecordAlone)
{
    TKyCDRequest request;
    request.Width = 5;
    const std::array<std::uint8_t, 551> shortBytes{};
    EXPECT_FALSE(request.FromBytes(shortBytes));
    EXPECT_EQ(request.Width, 5);
}

class CDRequestRegionTest : public testing::TChannelTest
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
    EXPECT_EQ(stream.Position(), static_cast<std::int32_t>(Thumbnail_AnswerOffset));

    stream.Seek(0, 0);
    std::array<std::uint8_t, TKyCDRequest::kSize> read{};
    ASSERT_EQ(stream.Read(read.data(), static_cast<std::int32_t>(read.size())), 552);
    TKyCDRequest back;
    ASSERT_TRUE(back.FromBytes(read));
    EXPECT_EQ(back.GetPath(), u"/photos/a.jpg");
    EXPECT_EQ(back.Data, 42u);
}

} // namespace
} // namespace vexa
