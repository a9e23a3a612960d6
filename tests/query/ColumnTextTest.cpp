// The texts of the result list's columns as the copy "見たまま" gives them.
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "query/KyColumnText.h"
#include "tests/query/QueryTestTree.h"

namespace vexa::testing
{
namespace
{

using S = TKySortType;

TEST(ExtNameFallback, ExtensionWithoutDotThenFileOrFolder)
{
    // The dot is dropped and the file word is appended after a blank. With no extension, or a bare
    // dot, only the blank and the word remain. A folder gets its own word.
    EXPECT_EQ(ExtNameFallback(u".xyz", false), u"xyz ファイル");
    EXPECT_EQ(ExtNameFallback(u"", false), u" ファイル");
    EXPECT_EQ(ExtNameFallback(u".", false), u" ファイル");
    EXPECT_EQ(ExtNameFallback(u"", true), u"フォルダー");
}

TEST(DateTimeString, DateAndTimeOrDateAloneAtMidnight)
{
    // Values count days, with 0 at 1899/12/30 and the fraction as the time of day; one second is
    // 1/86400 of a day.
    const double second = 1.0 / 86400;
    // The time is shown unless the value is midnight after rounding to the millisecond: 0.4 ms
    // past midnight prints the date alone, and 0.6 ms prints 00:00:00. A value 0.3 ms before
    // midnight rounds into the next day. A negative value keeps its whole day and reads the
    // fraction forward, so -1.25 is 1899/12/29 06:00:00. Values outside 0001/01/01 to 9999/12/31,
    // NaN and infinity give empty text.
    struct {
        double Value;
        std::string Text;
    } const cases[] = {
        {0, "1899/12/30"},
        {1, "1899/12/31"},
        {40999.5, "2012/03/31 12:00:00"},
        {40999 + 9 * 3600 * second + 5 * 60 * second + 3 * second, "2012/03/31 09:05:03"},
        {40999 + second, "2012/03/31 00:00:01"},
        {40999 + 0.0006 * second, "2012/03/31 00:00:00"}, // not midnight to the millisecond
        {40999 + 0.4 / 86400000, "2012/03/31"},
        {41000 - 0.3 / 86400000, "2012/04/01"}, // rounds into the next day
        {41000 - 0.8 * second, "2012/03/31 23:59:59"},
        {-1.25, "1899/12/29 06:00:00"},
        {36585, "2000/02/29"},
        {-693593, "0001/01/01"},
        {2958465.5, "9999/12/31 12:00:00"},
        {2958466, ""},
        {-693594, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.Text);
        EXPECT_EQ(TextToUtf8(DateTimeString(item.Value)), item.Text);
    }
}

TEST(GetColumnText, EachColumnOfAnEntry)
{
    TFakeFileSystem fileSystem;
    fileSystem.AddRoot("/data/r");
    fileSystem.AddFolder("/data/r", "Docs", 40999.5);
    fileSystem.AddFile("/data/r/Docs", "Ｒｅｐｏｒｔ.TXT", 2048, 41000);
    fileSystem.AddFile("/data/r/Docs", "README", 0, 41000);
    // The base reads the fake tree in GetFileList after the root is registered; EntryAt then finds
    // entries by their full path.
    TVexaBase base(fileSystem);
    base.RootDirs().AddKeyValue(u"root", u"/data/r");
    base.GetFileList();
    const TKyFile& file = *EntryAt(base, "/data/r/Docs/Ｒｅｐｏｒｔ.TXT");
    const TKyFile& plain = *EntryAt(base, "/data/r/Docs/README");
    const TKyFile& folder = *EntryAt(base, "/data/r/Docs");

    // In these cases the size shows in KB with two decimals, so 2048 bytes gives 2.00 KB. Count is
    // empty for a file and equals the number of entries for a folder. RevPath is Docs/r both for
    // the folder and for the file inside it.
    struct {
        const TKyFile* File;
        S ID;
        std::string Text;
    } const cases[] = {
        {&file, S::stNone, ""},
        {&file, S::stName, "Ｒｅｐｏｒｔ.TXT"}, // the real name, not the folded key
        {&file, S::stDate, "2012/04/01"},
        {&file, S::stSize, "2.00 KB"},
        {&file, S::stExt, "txt ファイル"},
        {&file, S::stFolder, "Docs"},
        {&file, S::stCount, ""},
        {&file, S::stPath, "/data/r/Docs/Ｒｅｐｏｒｔ.TXT"},
        {&file, S::stRevPath, "Docs/r"},
        {&plain, S::stExt, " ファイル"},
        {&folder, S::stExt, "フォルダー"},
        {&folder, S::stFolder, "r"},
        {&folder, S::stCount, "2"},
        {&folder, S::stDate, "2012/03/31 12:00:00"},
        {&folder, S::stRevPath, "Docs/r"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(TextToUtf8(item.File->DataName()) + " " + std::to_string(static_cast<int>(item.ID)));
        EXPECT_EQ(TextToUtf8(GetColumnText(*item.File, item.ID)), item.Text);
    }
    // A caller-supplied kind function replaces the kind column's text; the name column ignores it.
    const TKyExtNameFunc desktop = [](const TKyFile& aFile) {
        return u"kind of " + std::u16string(aFile.Ext());
    };
    EXPECT_EQ(GetColumnText(file, S::stExt, desktop), u"kind of .txt");
    EXPECT_EQ(GetColumnText(file, S::stName, desktop), u"Ｒｅｐｏｒｔ.TXT");
}

TEST(DefaultVisibleColumns, NameKindDateSizeFolderCount)
{
    // The order of this list is checked, not only its members.
    EXPECT_EQ(DefaultVisibleColumns(),
              (std::vector<S>{S::stName, S::stExt, S::stDate, S::stSize, S::stFolder, S::stCount}));
}

} // namespace
} // namespace vexa::testing
