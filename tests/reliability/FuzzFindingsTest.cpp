// Inputs the fuzz targets of fuzz/ found faults with, each as the reader meets it in the program.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/reliability/ReliabilitySupport.h"
#include "thumbnails/UKyDB.h"

namespace vexa::testing
{
namespace
{

// Slots wider than the pictures (another writer's, within the slack): the picture stored last ends the file before
// its slot does, and is found all the same.
TEST(FuzzFindingsTest, APictureThatEndsTheFileInAWideSlotIsFound)
{
    TScratchFolder folder;
    const std::string path = folder.File("Default.vexath");
    // A 4 x 4 cache of the current version whose slots hold 1398 bytes of picture (118 needed), counting one slot
    // that is not there.
    PutFile(path, {'K', 'y', 'D', 'B', 1, 4, 0, 0, 0, 4, 0, 0, 0, 0x76, 0x05, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    const TKyPicture picture = TestPicture(4, 4, 7);
    const auto found = [&](TKyDBItemList& aList) {
        std::unique_ptr<TKyPicture> back;
        return aList.GetImage(u"/home/user/a.png", 123, 45678.5, back) && *back == picture;
    };
    TKyDBError error;
    {
        auto list = TKyDBItemList::Create(path, 4, 4, error);
        ASSERT_TRUE(list);
        list->AddImage(u"/home/user/a.png", 123, 45678.5, picture);
        EXPECT_TRUE(found(*list));
        ASSERT_TRUE(list->Save());
    }
    auto list = TKyDBItemList::Create(path, 4, 4, error);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_TRUE(found(*list));
}

} // namespace
} // namespace vexa::testing
