// The back/forward history and the list of recent catalogue files.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "query/KyFileHistoryList.h"
#include "query/KyVexaHistory.h"
#include "support/KyStream.h"
#include "support/KyUnicode.h"

namespace vexa::testing
{
namespace
{

using M = TKyVexaSearchMode;
using S = TKySortType;

// The searches of the history in order, the current one in brackets: "A [D]".
std::string Describe(const TKyVexaSearchHistory& aHistory)
{
    std::string text;
    for (int i = 0; i < aHistory.Count(); ++i) {
        const std::string search = TextToUtf8(aHistory.Item(i)->Search);
        // Position marks the current item. It is -1 when the history is empty, and then no item
        // gets brackets.
        text += (i ? " " : "") + (i == aHistory.Position() ? "[" + search + "]" : search);
    }
    return text;
}

void AddSearch(TKyVexaSearchHistory& aHistory, std::u16string_view aSearch)
{
    // Only the search text varies, so no other field makes two items differ.
    aHistory.AddItem(aSearch, u"/r/docs", S::stDate, false, M::smSubDir);
}

TEST(TKyVexaSearchHistory, NewSearchAfterGoingBackDropsTheForwardItems)
{
    TKyVexaSearchHistory history;
    AddSearch(history, u"A");
    AddSearch(history, u"B");
    AddSearch(history, u"C");
    EXPECT_EQ(Describe(history), "A B [C]");
    EXPECT_TRUE(history.CanPre());
    EXPECT_FALSE(history.CanNext());

    EXPECT_EQ(history.Pre()->Search, u"B");
    // Each Pre moves one item back and returns the new current item.
    EXPECT_EQ(history.Pre()->Search, u"A");
    EXPECT_FALSE(history.CanPre());
    EXPECT_EQ(history.Pre()->Search, u"A"); // stays at the first item
    EXPECT_TRUE(history.CanNext());
    EXPECT_EQ(history.Next()->Search, u"B");
    EXPECT_EQ(history.Pre()->Search, u"A");

    // Adding while the current item is A drops the items after it, B and C, before appending D.
    AddSearch(history, u"D");
    EXPECT_EQ(Describe(history), "A [D]");
    EXPECT_FALSE(history.CanNext());
    EXPECT_EQ(history.Next()->Search, u"D"); // stays at the last item
}

TEST(TKyVexaSearchHistory, RepeatingTheCurrentSearchAddsNothing)
{
    TKyVexaSearchHistory history;
    history.AddItem(u"memo", u"/r", S::stDate, false, M::smSubDir);
    // An item equal to the current one in all five fields is not added.
    history.AddItem(u"memo", u"/r", S::stDate, false, M::smSubDir);
    EXPECT_EQ(history.Count(), 1);

    // Each change alters one field of the first item. The folder and query that differ only in
    // case still count as changes, so these comparisons respect case.
    struct {
        const char* Name;
        std::u16string Search;
        std::u16string Folder;
        S Sort;
        bool Up;
        M Mode;
    } const changes[] = {
        {"direction", u"memo", u"/r", S::stDate, true, M::smSubDir},
        {"sort type", u"memo", u"/r", S::stSize, false, M::smSubDir},
        {"mode", u"memo", u"/r", S::stDate, false, M::smActiveFolder},
        {"folder", u"memo", u"/r/docs", S::stDate, false, M::smSubDir},
        {"folder case", u"memo", u"/R", S::stDate, false, M::smSubDir},
        {"query case", u"Memo", u"/r", S::stDate, false, M::smSubDir},
    };
    for (const auto& item : changes) {
        SCOPED_TRACE(item.Name);
        TKyVexaSearchHistory changed;
        changed.AddItem(u"memo", u"/r", S::stDate, false, M::smSubDir);
        changed.AddItem(item.Search, item.Folder, item.Sort, item.Up, item.Mode);
        EXPECT_EQ(changed.Count(), 2);
        EXPECT_EQ(changed.Position(), 1);
    }

    // Only the current item is compared: the same search as an earlier item is a new item.
    history.AddItem(u"other", u"/r", S::stDate, false, M::smSubDir);
    history.AddItem(u"memo", u"/r", S::stDate, false, M::smSubDir);
    EXPECT_EQ(Describe(history), "memo other [memo]");
}

TEST(TKyVexaSearchHistory, FocusedFileGoesToTheCurrentItemOfThatFolder)
{
    TKyVexaSearchHistory history;
    // With no items there is no current item, so the call changes nothing.
    history.ChangeFocusedFile(u"/r", u"/r/a.txt"); // empty: nothing to change
    history.AddItem(u"", u"/r", S::stName, true, M::smExplorer);
    history.AddItem(u"", u"/r/docs", S::stName, true, M::smExplorer);
    EXPECT_EQ(history.Selected()->FocusedFile, u"");
    // The first argument must match the folder of the current item, which is /r/docs, so naming /r
    // changes nothing.
    history.ChangeFocusedFile(u"/r", u"/r/docs");
    EXPECT_EQ(history.Selected()->FocusedFile, u"");
    history.ChangeFocusedFile(u"/r/docs", u"/r/docs/a.txt");
    EXPECT_EQ(history.Selected()->FocusedFile, u"/r/docs/a.txt");
    // The earlier /r item was not touched.
    EXPECT_EQ(history.Pre()->FocusedFile, u"");
}

TEST(TKyVexaSearchHistory, EmptyAndClearedHistoriesHaveNoCurrentItem)
{
    TKyVexaSearchHistory history;
    // Position is -1 before any item exists and stays -1 after the Next and Pre calls, which
    // return nullptr.
    EXPECT_EQ(history.Position(), -1);
    EXPECT_FALSE(history.CanNext());
    EXPECT_FALSE(history.CanPre());
    EXPECT_EQ(history.Next(), nullptr);
    EXPECT_EQ(history.Pre(), nullptr);
    EXPECT_EQ(history.Selected(), nullptr);
    EXPECT_EQ(history.Position(), -1);

    AddSearch(history, u"A");
    AddSearch(history, u"B");
    history.ClearItem(); // frees the items; the sanitizer build reports a leak otherwise
    EXPECT_EQ(history.Count(), 0);
    EXPECT_EQ(history.Position(), -1);
    // After clearing, a new item starts again as the only and current one.
    AddSearch(history, u"C");
    EXPECT_EQ(Describe(history), "[C]");
}

TEST(TKyHistory, BaseListNeitherOwnsNorFrees)
{
    int a = 1;
    int b = 2;
    int c = 3;
    {
        // The history holds pointers to ints on the stack. Leaving the scope must not delete them,
        // and the sum read afterwards relies on that.
        TKyHistory<int> history;
        history.Add(&a);
        history.Add(&b);
        history.Pre();
        // Adding after Pre drops b, the forward item, so c becomes the second item.
        history.Add(&c);
        ASSERT_EQ(history.Count(), 2);
        EXPECT_EQ(history.Item(1), &c);
    }
    EXPECT_EQ(a + b + c, 6);
}

std::string Describe(const TKyFileHistoryList& aList)
{
    std::string text;
    for (int i = 0; i < aList.Count(); ++i)
        text += (i ? " " : "") + TextToUtf8(aList.Strings(i));
    return text;
}

TEST(TKyFileHistoryList, KeepsElevenMostRecentPaths)
{
    TKyFileHistoryList list;
    // Each new path goes to the front, so the twelfth add pushes out the oldest, 1.vexa.
    for (int i = 1; i <= 12; ++i)
        list.AddPath(Utf8ToText("/c/" + std::to_string(i) + ".vexa"));
    EXPECT_EQ(list.Count(), 11);
    EXPECT_EQ(Describe(list),
              "/c/12.vexa /c/11.vexa /c/10.vexa /c/9.vexa /c/8.vexa /c/7.vexa /c/6.vexa /c/5.vexa /c/4.vexa "
              "/c/3.vexa /c/2.vexa");

    // A maximum of 2 leaves three paths, the newest ones.
    list.SetMaximamCount(2);
    EXPECT_EQ(Describe(list), "/c/12.vexa /c/11.vexa /c/10.vexa");
    // A negative maximum empties the list and makes later AddPath calls keep nothing.
    list.SetMaximamCount(-1);
    EXPECT_EQ(list.Count(), 0);
    list.SetMaximamCount(-7);
    list.AddPath(u"/x");
    EXPECT_EQ(list.Count(), 0);
}

TEST(TKyFileHistoryList, SamePathMovesToTheFrontAndOtherCaseIsAnotherFile)
{
    TKyFileHistoryList list;
    list.AddPath(u"/a/Default.vexa");
    list.AddPath(u"/b/x.vexa");
    list.AddPath(u"/c/y.vexa");
    // This path differs from /a/Default.vexa only in case, so it is a separate entry at the front.
    list.AddPath(u"/A/default.VEXA");
    EXPECT_EQ(Describe(list), "/A/default.VEXA /c/y.vexa /b/x.vexa /a/Default.vexa");
    // An existing path moves to the front instead of being added twice.
    list.AddPath(u"/b/x.vexa");
    EXPECT_EQ(Describe(list), "/b/x.vexa /A/default.VEXA /c/y.vexa /a/Default.vexa");
    list.AddPath(u"/a/Default.vexa");
    EXPECT_EQ(Describe(list), "/a/Default.vexa /b/x.vexa /A/default.VEXA /c/y.vexa");
    EXPECT_EQ(list.IndexOf(u"/c/y.vexa"), 3);
    // IndexOf is exact: another case or a shorter text is not found.
    EXPECT_EQ(list.IndexOf(u"/C/Y.vexa"), -1);
    EXPECT_EQ(list.IndexOf(u"/c/y.vex"), -1);

    // Read back from the settings: kept as read, duplicates and all, until the next AddPath trims.
    TKyFileHistoryList read;
    // Add appends without the trimming that AddPath does.
    for (int i = 0; i < 13; ++i)
        read.Add(u"/same");
    EXPECT_EQ(read.Count(), 13);
    // AddPath brings the thirteen read entries down to eleven, with /new first.
    read.AddPath(u"/new");
    EXPECT_EQ(read.Count(), 11);
    EXPECT_EQ(read.Strings(0), u"/new");
}

// Every name a file system allows must come back whole: a line end inside a path once split it into two wrong
// paths, so the next start lost the current catalogue.
TEST(TKyFileHistoryList, AnyPathRoundTripsThroughTheStoredForm)
{
    const std::u16string paths[] = {
        u"/data/two\nlines.vexa",
        u"/data/cr\r\n.vexa",
        u"\n",
        DecodeFileName(std::string("/data/caf\xe9\xff.vexa")), // lone surrogates U+DCE9, U+DCFF
        u"/data/名前 with spaces, commas; and \"quotes\".vexa",
        u"/data/x.vexa",
    };
    TKyFileHistoryList list;
    for (const std::u16string& path : paths)
        list.Add(path);
    TKyWriteStream out;
    list.SaveToStream(out);

    TKyFileHistoryList back;
    back.Add(u"/stale"); // replaced, not appended to
    TKyReadStream in(out.Bytes());
    ASSERT_TRUE(back.LoadFromStream(in));
    // Every written byte must be consumed, so the reader stops exactly at the end of the block.
    EXPECT_EQ(in.Remaining(), 0u);
    ASSERT_EQ(back.Count(), static_cast<int>(std::size(paths)));
    for (int i = 0; i < back.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.Strings(i), paths[i]);
    }
}

TEST(TKyFileHistoryList, StoredBytesOfOnePath)
{
    TKyFileHistoryList list;
    list.Add(u"/a\n");
    TKyWriteStream out;
    list.SaveToStream(out);
    // A 32-bit little-endian path count comes first. Each path then follows as a 32-bit byte
    // length and its UTF-16 units, low byte first. The path /a\n is 3 units, so its length is 6.
    const std::vector<std::uint8_t> expected = {1, 0, 0, 0, 6, 0, 0, 0, '/', 0, 'a', 0, '\n', 0};
    EXPECT_EQ(out.Bytes(), expected);
}

TEST(TKyFileHistoryList, DamagedBlocksAreRefusedAndTheListKept)
{
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {},
        {1, 0, 0},
        {0xFF, 0xFF, 0xFF, 0xFF}, // negative count
        {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, // more paths than bytes
        {1, 0, 0, 0, 8, 0, 0, 0, '/', 0}, // a text that ends early
        {2, 0, 0, 0, 2, 0, 0, 0, '/', 0}, // a path missing
    };
    for (std::size_t i = 0; i < std::size(damaged); ++i) {
        SCOPED_TRACE(i);
        TKyFileHistoryList list;
        list.Add(u"/kept.vexa");
        TKyReadStream in(damaged[i]);
        // LoadFromStream returns false on each of these blocks and leaves the list as it was,
        // including a block whose first path read correctly.
        EXPECT_FALSE(list.LoadFromStream(in));
        EXPECT_EQ(Describe(list), "/kept.vexa");
    }
}

// The form older versions stored, which settings files still hold.
TEST(TKyFileHistoryList, OlderTextFormReadsAPathPerLine)
{
    struct TCase {
        std::u16string_view Text;
        const char* Expected;
    };
    // Lines end with \n or \r\n and empty lines are skipped; an empty text gives an empty list.
    const TCase cases[] = {
        {u"/a/x.vexa\n/b/y.vexa\n", "/a/x.vexa /b/y.vexa"},
        {u"/a/x.vexa\r\n/b/y.vexa", "/a/x.vexa /b/y.vexa"},
        {u"\n\n/a/x.vexa\n\r\n", "/a/x.vexa"},
        {u"", ""},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Expected);
        TKyFileHistoryList list;
        list.Add(u"/stale");
        // LoadFromText replaces /stale rather than appending to it.
        list.LoadFromText(item.Text);
        EXPECT_EQ(Describe(list), item.Expected);
    }
}

} // namespace
} // namespace vexa::testing
