/*
 * Checks the two display strings shown for entries. GetSizeString gives a size with a unit, from 0
 * bytes up to the largest int64. GetCountString gives the count of entries below a folder.
 */
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "catalogue/KyFileTexts.h"
#include "support/KyUnicode.h"
#include "tests/catalogue/EntryTree.h"

namespace vexa::testing
{
namespace
{

TEST(FileTextsTest, SizeStringShowsThreePlacesAndAUnit)
{
    struct TCase {
        std::int64_t Size;
        std::string Expected;
    };
    constexpr std::int64_t KB = 1024;
    constexpr std::int64_t MB = KB * KB;
    constexpr std::int64_t GB = MB * KB;
    constexpr std::int64_t TB = GB * KB;
    constexpr std::int64_t PB = TB * KB;
    constexpr std::int64_t EB = PB * KB;
    // While a size is above 1024 it is divided by 1024. The result is shown with two decimals when
    // below 10, one when below 100, and none otherwise, then rounded. For example, 10239 is 9.999,
    // which gets two decimals and rounds to 10.00. 1536 is 1.5, giving 1.50 KB. The int64 maximum
    // is just under 8 EB and shows as 8.00 EB. Bytes get two spaces before B.
    const TCase cases[] = {
        {0, "0  B"},
        {1, "1  B"},
        {1023, "1023  B"},
        {1024, "1024  B"}, // divided only when strictly greater than 1024
        {1025, "1.00 KB"},
        {1536, "1.50 KB"},
        {10239, "10.00 KB"}, // 9.999: two decimals, rounded up
        {10240, "10.0 KB"},
        {102399, "100.0 KB"}, // 99.999: one decimal, rounded up
        {102400, "100 KB"},
        {153600, "150 KB"},
        {1152, "1.13 KB"}, // an exact half rounds up
        {154112, "151 KB"},
        {1048576, "1024 KB"},
        {1048577, "1.00 MB"},
        {GB, "1024 MB"},
        {GB + 1, "1.00 GB"},
        {5 * TB, "5.00 TB"},
        {PB + PB / 2, "1.50 PB"},
        {EB, "1024 PB"},
        {std::numeric_limits<std::int64_t>::max(), "8.00 EB"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Size);
        EXPECT_EQ(TextToUtf8(GetSizeString(c.Size)), c.Expected);
    }
}

TEST(FileTextsTest, CountStringCountsEntriesBelowAFolder)
{
    TEntryTree tree;
    TKyFile* root = tree.AddRoot(u"/r", u"r");
    TKyFile* file = tree.AddFile(root, u"a.txt");
    TKyFile* empty = tree.AddFolder(root, u"empty");
    // Two files and a sub-folder holding one file: 1 + 4, as the scan counts it.
    TKyFile* full = tree.AddFolder(root, u"full");
    full->SetSubFileCount(5);
    TKyFile* big = tree.AddFolder(root, u"big");
    big->SetSubFileCount(1234568);

    // A file gives an empty string. A folder gives SubFileCount minus 1: a new folder 0, full's 5
    // gives 4, big's 1234568 gives 1234567.
    EXPECT_EQ(GetCountString(*file), u"");
    EXPECT_EQ(GetCountString(*empty), u"0");
    EXPECT_EQ(GetCountString(*full), u"4");
    EXPECT_EQ(GetCountString(*big), u"1234567"); // no thousands separators
}

} // namespace
} // namespace vexa::testing
