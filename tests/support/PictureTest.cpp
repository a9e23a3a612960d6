/*
 * Tests TKyPicture's BMP reading and writing: the exact bytes of a 2 x 2 picture, round trips at
 * several sizes, reading a top-down file with spare bytes before the pixels, refusing damaged
 * headers, and bounds-checked pixel access. SaveToStream writes a 54-byte header, 14 bytes of file
 * header and 40 of info header, then 4 bytes per pixel with the bottom row first and each pixel in
 * B G R A order, so 0x11223344 is stored as 44 33 22 11. When LoadFromStream returns false the
 * target picture keeps its old size and pixels.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/KyPicture.h"

namespace vexa::testing
{
namespace
{

// 2 x 2 with four different pixels, so that a swapped row or column shows.
TKyPicture Sample()
{
    // SetPixel takes the column first, then the row; row 0 is the top row.
    TKyPicture picture(2, 2);
    picture.SetPixel(0, 0, 0x11223344);
    picture.SetPixel(1, 0, 0x55667788);
    picture.SetPixel(0, 1, 0x99AABBCC);
    picture.SetPixel(1, 1, 0xDDEEFF00);
    return picture;
}

std::vector<std::uint8_t> Save(const TKyPicture& aPicture)
{
    TKyWriteStream stream;
    aPicture.SaveToStream(stream);
    // Hands the written bytes to the caller by value.
    return stream.TakeBytes();
}

TEST(PictureTest, BmpBytesOfASmallPicture)
{
    // 70 is 54 header bytes plus 2 x 2 pixels of 4 bytes each; offset 10 holds 54, where the
    // pixels start.
    const std::vector<std::uint8_t> expected = {
        'B',
        'M',
        70,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        54,
        0,
        0,
        0, // file header: size 54 + 16, pixels at 54
        40,
        0,
        0,
        0,
        2,
        0,
        0,
        0,
        2,
        0,
        0,
        0,
        1,
        0,
        32,
        0, // info header: 2 x 2, bottom-up, 1
           // plane, 32 bits
        0,
        0,
        0,
        0,
        16,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0, // no compression, 16 bytes
        0xCC,
        0xBB,
        0xAA,
        0x99,
        0x00,
        0xFF,
        0xEE,
        0xDD, // bottom row first, B G R A
        0x44,
        0x33,
        0x22,
        0x11,
        0x88,
        0x77,
        0x66,
        0x55,
    };
    EXPECT_EQ(Save(Sample()), expected);
}

TEST(PictureTest, WriteAndReadBackAreEqual)
{
    // Includes 0 x 0; at 32 bits a row is always a multiple of 4 bytes, so no size needs row
    // padding.
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{3, 2}, std::pair{150, 100}}) {
        SCOPED_TRACE(::testing::Message() << width << " x " << height);
        TKyPicture picture(width, height);
        for (std::size_t i = 0; i < picture.Pixels().size(); ++i)
            picture.Pixels()[i] = static_cast<std::uint32_t>(i * 2654435761u);
        const std::vector<std::uint8_t> bytes = Save(picture);
        // Size is exactly header plus pixels, e.g. 150 x 100 gives 54 + 60000 bytes.
        EXPECT_EQ(bytes.size(), 54u + 4u * static_cast<std::size_t>(width * height));
        TKyReadStream stream(bytes);
        // Starts at 5 x 5, so equality after loading shows the load also replaces the size.
        TKyPicture back(5, 5);
        ASSERT_TRUE(back.LoadFromStream(stream));
        EXPECT_EQ(back, picture);
        // Nothing left over: the reader consumes exactly the bytes of one file.
        EXPECT_EQ(stream.Remaining(), 0u);
    }
}

TEST(PictureTest, ReadsTopDownRowsAndSkipsToThePixelOffset)
{
    std::vector<std::uint8_t> bytes = Save(Sample());
    // Height -2 (top-down) with the rows in that order, and 4 spare bytes before the pixels.
    bytes[22] = 0xFE;
    // Offsets 22 to 25 hold the height as a little-endian signed 32-bit value; FE FF FF FF is -2,
    // meaning rows run top to bottom.
    bytes[23] = bytes[24] = bytes[25] = 0xFF;
    std::vector<std::uint8_t> rows(bytes.begin() + 54, bytes.end());
    // Swaps the two 8-byte rows so the top row comes first, as a top-down file stores it.
    std::swap_ranges(rows.begin(), rows.begin() + 8, rows.begin() + 8);
    bytes.resize(54);
    // Pixel offset 58 is the 54-byte header plus the 4 spare bytes inserted next.
    bytes[10] = 58;
    bytes.insert(bytes.end(), {0, 0, 0, 0});
    bytes.insert(bytes.end(), rows.begin(), rows.end());
    TKyReadStream stream(bytes);
    TKyPicture back;
    ASSERT_TRUE(back.LoadFromStream(stream));
    EXPECT_EQ(back, Sample());
}

TEST(PictureTest, DamagedBmpIsRefusedAndLeavesThePictureAlone)
{
    struct TCase {
        const char* Name;
        std::size_t Offset; // byte to change; SIZE_MAX: cut the data to Value bytes instead
        std::uint8_t Value;
    };
    // Offset 19 is the second byte of the width, making it 0x7F02; offset 21 is its top byte,
    // setting the sign bit; offset 24 raises the height to 65538. 53 is one byte short of the
    // header and 69 one short of the last pixel.
    const TCase cases[] = {
        {"empty", SIZE_MAX, 0},
        {"header cut short", SIZE_MAX, 53},
        {"last pixel cut short", SIZE_MAX, 69},
        {"not BM", 0, 'X'},
        {"info header of another size", 14, 12},
        {"two planes", 26, 2},
        {"24 bits per pixel", 28, 24},
        {"compressed", 30, 3},
        {"pixels inside the header", 10, 20},
        {"pixels after the end", 10, 200},
        {"width beyond the data", 19, 0x7F},
        {"negative width", 21, 0x80},
        {"height beyond the largest side", 24, 0x01},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint8_t> bytes = Save(Sample());
        if (c.Offset == SIZE_MAX)
            bytes.resize(c.Value);
        else
            bytes[c.Offset] = c.Value;
        TKyReadStream stream(bytes);
        // A marked 1 x 1 picture, so a failed load that touched size or pixels shows.
        TKyPicture picture(1, 1);
        picture.SetPixel(0, 0, 0xABCDEF01);
        EXPECT_FALSE(picture.LoadFromStream(stream));
        EXPECT_EQ(picture.Width(), 1);
        EXPECT_EQ(picture.Pixel(0, 0), 0xABCDEF01u);
    }
}

TEST(PictureTest, PixelAccessOutsideThePictureIsHarmless)
{
    TKyPicture picture(2, 1);
    // Writes at x 2, x -1 and y 1 fall outside the 2 x 1 picture and are ignored.
    picture.SetPixel(2, 0, 1);
    picture.SetPixel(-1, 0, 1);
    picture.SetPixel(0, 1, 1);
    EXPECT_EQ(picture.Pixels(), std::vector<std::uint32_t>(2, 0));
    // A read outside the picture gives 0.
    EXPECT_EQ(picture.Pixel(5, 5), 0u);
    // A negative width gives an empty picture with width 0 and no pixels, whatever the height.
    EXPECT_EQ(TKyPicture(-3, 4).Width(), 0);
    EXPECT_TRUE(TKyPicture(-3, 4).Pixels().empty());
}

} // namespace
} // namespace vexa::testing
