#include "ui/KyImageList.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace vexa::testing
{
namespace
{

int OpaquePixels(const QIcon& aIcon, int aSize)
{
    const QImage image = aIcon.pixmap(aSize, aSize).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) != 0 ? 1 : 0;
    return count;
}

// Whatever the desktop's theme holds, no button or menu item is ever blank, at 16 pixels or on a screen
// of twice the density.
TEST(KyImageListTest, EveryIndexPaintsSomething)
{
    for (const bool useTheme : {true, false}) {
        const TKyImageList images(useTheme);
        for (std::int32_t index = 0; index < TKyImageList::Count; ++index) {
            SCOPED_TRACE(::testing::Message() << "theme " << useTheme << ", index " << index);
            EXPECT_GT(OpaquePixels(images.Icon(index), 16), 8);
            EXPECT_GT(OpaquePixels(images.Icon(index), 32), 32);
            if (!useTheme) {
                EXPECT_FALSE(images.FromTheme(index));
            }
        }
    }
}

TEST(KyImageListTest, NoPictureOutsideTheList)
{
    const TKyImageList images(false);
    for (const std::int32_t index : {-1, TKyImageList::Count, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(images.Icon(index).isNull());
        EXPECT_FALSE(images.FromTheme(index));
    }
}

// Two indices drawn alike would make two commands look the same (a slip in the index table).
TEST(KyImageListTest, OwnPicturesDifferFromEachOther)
{
    std::vector<QImage> pictures;
    for (std::int32_t index = 0; index < TKyImageList::Count; ++index)
        pictures.push_back(TKyImageList::DrawnIcon(index).pixmap(16, 16).toImage());
    for (std::size_t first = 0; first < pictures.size(); ++first)
        for (std::size_t second = first + 1; second < pictures.size(); ++second)
            EXPECT_NE(pictures[first], pictures[second]) << first << " and " << second;
}

} // namespace
} // namespace vexa::testing
