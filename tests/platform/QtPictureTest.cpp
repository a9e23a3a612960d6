/*
 * Checks the conversions between TKyPicture and Qt's QImage and QPixmap. Pixels are 0xAARRGGBB
 * with straight alpha, and a round trip must return an equal picture.
 */
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include "platform/KyQtPicture.h"

namespace vexa::testing
{
namespace
{

TEST(QtPictureTest, ConversionKeepsEveryPixelAndItsAlpha)
{
    TKyPicture picture(3, 2);
    const std::uint32_t pixels[] = {0xFF102030, 0x80FF0000, 0x00000000, 0x7F00FF00, 0x01020304, 0xFFFFFFFF};
    // Pixels are stored row by row, so index 1 is (1, 0) and index 3 is (0, 1).
    picture.Pixels().assign(std::begin(pixels), std::end(pixels));
    const QImage image = KyPictureToQImage(picture);
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixel(1, 0), 0x80FF0000u); // straight alpha, not premultiplied
    EXPECT_EQ(image.pixel(0, 1), 0x7F00FF00u);
    EXPECT_EQ(KyPictureFromQImage(image), picture);
}

// A thumbnail with empty bands above and below, and an icon's half-transparent edge.
TEST(QtPictureTest, PixmapsKeepTheTransparentParts)
{
    TKyPicture picture(4, 4);
    for (int x = 0; x < 4; ++x) {
        picture.SetPixel(x, 1, 0xFF102030);
        picture.SetPixel(x, 2, 0x80FF0000);
    }
    const QPixmap pixmap = KyPictureToQPixmap(picture);
    ASSERT_EQ(pixmap.size(), QSize(4, 4));
    EXPECT_TRUE(pixmap.hasAlphaChannel());
    const QImage back = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // Rows 0 and 3 were never set, so they must come back fully transparent.
    EXPECT_EQ(back.pixel(0, 0), 0x00000000u);
    EXPECT_EQ(back.pixel(3, 3), 0x00000000u);
    EXPECT_EQ(back.pixel(1, 1), 0xFF102030u);
    EXPECT_EQ(qAlpha(back.pixel(2, 2)), 0x80);
    EXPECT_EQ(qRed(back.pixel(2, 2)), 0xFF);
}

TEST(QtPictureTest, AnyImageFormatConverts)
{
    QImage image(2, 1, QImage::Format_RGB888);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    image.setPixel(1, 0, qRgb(200, 100, 50));
    const TKyPicture picture = KyPictureFromQImage(image);
    ASSERT_EQ(picture.Width(), 2);
    // RGB888 has no alpha, so each pixel reads as opaque with 0xFF on top; 200, 100 and 50 become
    // C8, 64 and 32.
    EXPECT_EQ(picture.Pixel(0, 0), 0xFF010203u);
    EXPECT_EQ(picture.Pixel(1, 0), 0xFFC86432u);
    // An empty QImage gives an empty picture.
    EXPECT_EQ(KyPictureFromQImage(QImage()).Width(), 0);
}

} // namespace
} // namespace vexa::testing
