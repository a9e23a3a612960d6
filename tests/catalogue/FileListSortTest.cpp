/*
 * Tests how TKyFileList::Sort orders a small catalogue tree for each sort type and direction, and
 * tests the comparators and CompareText that those orders rest on. The FileListSortTest fixture
 * builds its entries in a TEntryTree. It fills a fresh list in a fixed scrambled order, sorts it,
 * and compares the reported names returned by NamesOf. Several tests chain sorts on one list,
 * because a repeated or reversed sort of the same type may reorder the existing list rather than
 * sort it anew. DateCompareTest passes an explicit "now" to the three-argument date comparators,
 * so its orders do not depend on the clock.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/KyFileList.h"
#include "catalogue/sorting/KySortCompare.h"
#include "support/KyDateTime.h"
#include "tests/catalogue/EntryTree.h"

namespace vexa::testing
{
namespace
{

using Names = std::vector<std::string>;

// Midnight on the given day of January 2010. The fixture uses days 1 to 6, so a larger argument is
// always a later date.
TDateTime Day(int aDay)
{
    return InternalEncodeDateTime(2010, 1, static_cast<std::uint16_t>(aDay), 0, 0, 0, 0);
}

// Root /data holding folders src and Lib and the file alpha.doc; src holds zeta.txt, _notes and the folder x;
// Lib holds beta.TXT. Every sort key differs from every other, so each order is fully determined, and each
// order differs from the name order somewhere.
class FileListSortTest : public ::testing::Test
{
protected:
    // The keys are the lowered names "src", "lib", "x", "zeta.txt", "_notes", "alpha.doc" and
    // "beta.txt". The expected lists show reported names such as "Lib" because NamesOf reads
    // DataName.
    void SetUp() override
    {
        TKyFile* root = fTree.AddRoot(u"/data", u"Data");
        TKyFile* src = fTree.AddFolder(root, u"src", 500, Day(3));
        TKyFile* lib = fTree.AddFolder(root, u"Lib", 20, Day(1));
        TKyFile* x = fTree.AddFolder(src, u"x", 0, Day(6));
        TKyFile* zeta = fTree.AddFile(src, u"zeta.txt", 10, Day(2));
        TKyFile* notes = fTree.AddFile(src, u"_notes", 0, Day(2));
        // 2^32 + 10: equal to the others' 10 in the low 32 bits.
        TKyFile* alpha = fTree.AddFile(root, u"alpha.doc", 4294967306, Day(5));
        TKyFile* beta = fTree.AddFile(lib, u"beta.TXT", 10, Day(4));
        // Only these two folders get counts; x keeps its default. This gives the count order x,
        // Lib (2), src (4).
        src->SetSubFileCount(4);
        lib->SetSubFileCount(2);
        // Non-owning pointers into fTree. The order matches none of the expected results, so a
        // Sort that did nothing would fail every case.
        fScrambled = {beta, x, alpha, notes, lib, zeta, src};
    }

    // Adds the same entries in the same scrambled order each time, so every test starts from the
    // same unsorted list.
    void Fill(TKyFileList& aList) const
    {
        for (TKyFile* file : fScrambled)
            aList.AddFile(file);
    }

    // Owns every entry. It must outlive each list that holds them, which it does as a fixture
    // member.
    TEntryTree fTree;
    TKyFileVector fScrambled;
};

struct TSortCase {
    TKySortType SortType;
    // True means ascending.
    bool BeginSmall;
    Names Expected;
};

// Worked size case: ascending gives folders x (0), Lib (20), src (500), then files _notes (0),
// beta (10), zeta (10), alpha. Descending puts alpha first and the folders last, and beta still
// precedes zeta on the tie. If only the low 32 bits of the sizes were compared, alpha would tie at
// 10 instead.
TEST_F(FileListSortTest, EachTypeInBothDirectionsFromAnUnsortedList)
{
    const TSortCase cases[] = {
        {TKySortType::stName, true, {"Lib", "src", "x", "alpha.doc", "beta.TXT", "zeta.txt", "_notes"}},
        {TKySortType::stName, false, {"x", "src", "Lib", "_notes", "zeta.txt", "beta.TXT", "alpha.doc"}},
        // Folders and files mixed; equal dates fall back to the ascending name order in both directions.
        {TKySortType::stDate, true, {"Lib", "zeta.txt", "_notes", "src", "beta.TXT", "alpha.doc", "x"}},
        {TKySortType::stDate, false, {"x", "alpha.doc", "beta.TXT", "src", "zeta.txt", "_notes", "Lib"}},
        {TKySortType::stSize, true, {"x", "Lib", "src", "_notes", "beta.TXT", "zeta.txt", "alpha.doc"}},
        {TKySortType::stSize, false, {"alpha.doc", "beta.TXT", "zeta.txt", "_notes", "src", "Lib", "x"}},
        // Folders have no extension; "_notes" has none either.
        {TKySortType::stExt, true, {"Lib", "src", "x", "_notes", "alpha.doc", "beta.TXT", "zeta.txt"}},
        {TKySortType::stExt, false, {"beta.TXT", "zeta.txt", "alpha.doc", "Lib", "src", "x", "_notes"}},
        // Folder texts: data (directly under the root), Lib, src; compared without ASCII case.
        {TKySortType::stFolder, true, {"Lib", "src", "alpha.doc", "beta.TXT", "x", "zeta.txt", "_notes"}},
        {TKySortType::stFolder, false, {"x", "zeta.txt", "_notes", "beta.TXT", "Lib", "src", "alpha.doc"}},
        {TKySortType::stCount, true, {"x", "Lib", "src", "alpha.doc", "beta.TXT", "zeta.txt", "_notes"}},
        {TKySortType::stCount, false, {"src", "Lib", "x", "alpha.doc", "beta.TXT", "zeta.txt", "_notes"}},
        {TKySortType::stPath, true, {"alpha.doc", "Lib", "beta.TXT", "src", "x", "zeta.txt", "_notes"}},
        {TKySortType::stPath, false, {"_notes", "zeta.txt", "x", "src", "beta.TXT", "Lib", "alpha.doc"}},
        // Reversed paths: data, Lib/data, src/data, x/src/data. Ties break by name, descending when the sort is.
        {TKySortType::stRevPath, true, {"alpha.doc", "Lib", "beta.TXT", "src", "zeta.txt", "_notes", "x"}},
        {TKySortType::stRevPath, false, {"x", "src", "_notes", "zeta.txt", "Lib", "beta.TXT", "alpha.doc"}},
    };
    // Each case gets a new list. A previous sort of the same type could otherwise turn this Sort
    // into a reversal or a no-op.
    for (const TSortCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "sort type " << static_cast<int>(c.SortType) << (c.BeginSmall ? " up" : " down"));
        TKyFileList list;
        Fill(list);
        list.Sort(c.SortType, c.BeginSmall);
        EXPECT_EQ(NamesOf(list), c.Expected);
        // Sort must also record the type and direction; later calls with the same type depend on
        // them.
        EXPECT_EQ(list.SortType(), c.SortType);
        EXPECT_EQ(list.SortBeginSmall(), c.BeginSmall);
    }
}

// The list sorts the text columns with keys computed once per entry; the order must be the comparators'.
TEST_F(FileListSortTest, TextColumnsSortAsTheirComparators)
{
    struct TCase {
        TKySortType SortType;
        bool BeginSmall;
        int (*Compare)(const TKyFile*, const TKyFile*);
    };
    const TCase cases[] = {
        {TKySortType::stFolder, true, SortByFolder},
        {TKySortType::stFolder, false, SortByFolderR},
        {TKySortType::stPath, true, SortByPath},
        {TKySortType::stPath, false, SortByPathR},
        {TKySortType::stRevPath, true, SortByRevPath},
        {TKySortType::stRevPath, false, SortByRevPathR},
    };
    // Builds the expected order independently with std::sort. That sort is not stable, which is
    // harmless only because the names, and so the tie-breaks, all differ here.
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "sort type " << static_cast<int>(c.SortType) << (c.BeginSmall ? " up" : " down"));
        TKyFileList list;
        Fill(list);
        list.Sort(c.SortType, c.BeginSmall);
        TKyFileVector expected = fScrambled;
        std::sort(expected.begin(), expected.end(), [&](const TKyFile* a, const TKyFile* b) {
            return c.Compare(a, b) < 0;
        });
        EXPECT_EQ(NamesOf(list), NamesOf(expected));
    }
}

// stCount is left out because a count sort in the other direction sorts anew rather than
// reversing; see the count test below.
TEST_F(FileListSortTest, OtherDirectionOfTheSameTypeReversesTheList)
{
    const TKySortType types[] = {TKySortType::stName,
                                 TKySortType::stDate,
                                 TKySortType::stSize,
                                 TKySortType::stExt,
                                 TKySortType::stFolder,
                                 TKySortType::stPath,
                                 TKySortType::stRevPath};
    for (const TKySortType type : types) {
        // Both starting directions are checked, so up-then-down and down-then-up must each be an
        // exact reversal.
        for (const bool firstUp : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "sort type " << static_cast<int>(type) << (firstUp ? " up" : " down"));
            TKyFileList list;
            Fill(list);
            list.Sort(type, firstUp);
            Names reversed = NamesOf(list);
            std::reverse(reversed.begin(), reversed.end());
            list.Sort(type, !firstUp);
            EXPECT_EQ(NamesOf(list), reversed);
            EXPECT_EQ(list.SortBeginSmall(), !firstUp);
        }
    }
}

// Turning an ascending name sort around reverses it exactly, so the folders end up last. A fresh
// descending name sort, by contrast, keeps them first: x, src, Lib, _notes, ...
TEST_F(FileListSortTest, NameAscendingTurnedDescendingPutsFoldersLast)
{
    TKyFileList list;
    Fill(list);
    list.Sort(TKySortType::stName, true);
    list.Sort(TKySortType::stName, false);
    EXPECT_EQ(NamesOf(list), (Names{"_notes", "zeta.txt", "beta.TXT", "alpha.doc", "x", "src", "Lib"}));
    EXPECT_EQ(list.SortType(), TKySortType::stName);
    EXPECT_FALSE(list.SortBeginSmall());
}

// A descending count sort after an ascending one gives src, Lib, x and then the files in ascending
// name order, not the reverse. Sorting back to ascending is again a fresh sort.
TEST_F(FileListSortTest, CountSortsAnewInTheOtherDirectionWithFoldersFirst)
{
    TKyFileList list;
    Fill(list);
    list.Sort(TKySortType::stCount, true);
    list.Sort(TKySortType::stCount, false);
    EXPECT_EQ(NamesOf(list), (Names{"src", "Lib", "x", "alpha.doc", "beta.TXT", "zeta.txt", "_notes"}));
    list.Sort(TKySortType::stCount, true);
    EXPECT_EQ(NamesOf(list), (Names{"x", "Lib", "src", "alpha.doc", "beta.TXT", "zeta.txt", "_notes"}));
}

// stNone leaves the order alone but still records stNone and the given direction.
TEST_F(FileListSortTest, NoneKeepsTheOrderAndANameSortAfterItSortsAnew)
{
    TKyFileList list;
    Fill(list);
    list.Sort(TKySortType::stName, true);
    const Names byName = NamesOf(list);
    list.Sort(TKySortType::stNone, false);
    EXPECT_EQ(NamesOf(list), byName);
    EXPECT_EQ(list.SortType(), TKySortType::stNone);
    EXPECT_FALSE(list.SortBeginSmall());
    // From stNone a descending name sort is a real sort: folders stay first.
    list.Sort(TKySortType::stName, false);
    EXPECT_EQ(NamesOf(list), (Names{"x", "src", "Lib", "_notes", "zeta.txt", "beta.TXT", "alpha.doc"}));
}

// Name, count and date all have a well-defined order for a sort with the same type and direction.
TEST_F(FileListSortTest, SameTypeAndDirectionLeavesTheListAloneEvenAfterAdditions)
{
    for (const TKySortType type : {TKySortType::stName, TKySortType::stCount, TKySortType::stDate}) {
        SCOPED_TRACE(::testing::Message() << "sort type " << static_cast<int>(type));
        TKyFileList list;
        Fill(list);
        list.Sort(type, true);
        Names expected = NamesOf(list);
        // On each of these sorts "aaa" would go first: it is a folder whose name precedes all
        // others, its count and size are 0, and on day 1 it ties with Lib but wins by name.
        // Staying last therefore shows no re-sort happened. The entry belongs to the fixture's
        // tree, so it outlives the list.
        TKyFile* late = fTree.AddFolder(nullptr, u"aaa", 0, Day(1));
        list.AddFile(late);
        expected.push_back("aaa");
        list.Sort(type, true);
        EXPECT_EQ(NamesOf(list), expected);
    }
}

// The year 9000 lies after now, so "future" sorts before both past dates in ascending order.
TEST_F(FileListSortTest, DateSortRanksFutureDatesOldest)
{
    TEntryTree tree;
    TKyFileList list;
    list.AddFile(tree.AddFile(nullptr, u"past2000", 0, InternalEncodeDateTime(2000, 1, 1, 0, 0, 0, 0)));
    list.AddFile(tree.AddFile(nullptr, u"future", 0, InternalEncodeDateTime(9000, 1, 1, 0, 0, 0, 0)));
    list.AddFile(tree.AddFile(nullptr, u"past2010", 0, InternalEncodeDateTime(2010, 1, 1, 0, 0, 0, 0)));
    list.Sort(TKySortType::stDate, true);
    EXPECT_EQ(NamesOf(list), (Names{"future", "past2000", "past2010"}));
    // The size sort in between makes the descending date sort a fresh sort rather than a reversal
    // of the previous date order.
    list.Sort(TKySortType::stSize, true);
    list.Sort(TKySortType::stDate, false);
    EXPECT_EQ(NamesOf(list), (Names{"past2010", "past2000", "future"}));
}

// Compares the three-argument date comparators against a fixed now. Files have no parent and zero
// size, so only date and name matter.
class DateCompareTest : public ::testing::Test
{
protected:
    static TDateTime Date(int aYear, int aMonth, int aDay)
    {
        return InternalEncodeDateTime(static_cast<std::uint16_t>(aYear),
                                      static_cast<std::uint16_t>(aMonth),
                                      static_cast<std::uint16_t>(aDay),
                                      0,
                                      0,
                                      0,
                                      0);
    }
    TKyFile* Add(std::u16string_view aName, TDateTime aDate)
    {
        fFiles.push_back(fTree.AddFile(nullptr, aName, 0, aDate));
        return fFiles.back();
    }
    // Sorts a copy, so fFiles keeps its insertion order for later calls within the same test.
    Names Sorted(int (*aCompare)(const TKyFile*, const TKyFile*, TDateTime), TDateTime aNow) const
    {
        TKyFileVector files = fFiles;
        std::sort(files.begin(), files.end(), [&](const TKyFile* a, const TKyFile* b) {
            return aCompare(a, b, aNow) < 0;
        });
        return NamesOf(files);
    }

    TEntryTree fTree;
    TKyFileVector fFiles;
};

TEST_F(DateCompareTest, DatesAfterNowRankOlderThanAllOthers)
{
    const TDateTime now = Date(2012, 6, 1);
    Add(u"2011-01-01", Date(2011, 1, 1));
    Add(u"2012-05-01", Date(2012, 5, 1));
    Add(u"2030-01-01", Date(2030, 1, 1));
    EXPECT_EQ(Sorted(SortByDate, now), (Names{"2030-01-01", "2011-01-01", "2012-05-01"}));
    EXPECT_EQ(Sorted(SortByDateR, now), (Names{"2012-05-01", "2011-01-01", "2030-01-01"}));

    // Two dates after now keep their own ascending order among themselves: 2030 precedes 2031, and
    // both precede every past date.
    Add(u"2031-01-01", Date(2031, 1, 1));
    EXPECT_EQ(Sorted(SortByDate, now), (Names{"2030-01-01", "2031-01-01", "2011-01-01", "2012-05-01"}));
    EXPECT_EQ(Sorted(SortByDateR, now), (Names{"2012-05-01", "2011-01-01", "2031-01-01", "2030-01-01"}));
}

// A sort needs a consistent order; dates equal to now and damaged dates must not break it.
TEST_F(DateCompareTest, OrderIsConsistentWithDatesAtNowAndDamagedDates)
{
    const TDateTime now = Date(2012, 6, 1);
    Add(u"past", Date(2011, 1, 1));
    Add(u"now", now);
    Add(u"now2", now);
    Add(u"future", Date(2030, 1, 1));
    // NaN fails every ordered comparison, so a comparator that used a plain < would break the
    // consistency checks below.
    Add(u"nan", std::numeric_limits<double>::quiet_NaN());
    Add(u"zero", 0);
    Add(u"negative", -700000);
    // Checks that each comparator gives 0 for an entry against itself, opposite signs for swapped
    // arguments, and a transitive order over all triples.
    for (auto* compare : {SortByDate, SortByDateR}) {
        SCOPED_TRACE(compare == SortByDate ? "SortByDate" : "SortByDateR");
        for (const TKyFile* a : fFiles) {
            EXPECT_EQ(compare(a, a, now), 0);
            for (const TKyFile* b : fFiles) {
                const int ab = compare(a, b, now);
                // Only the signs are compared, since the comparators need not return exactly -1 or
                // 1.
                EXPECT_EQ((ab > 0) - (ab < 0), -((compare(b, a, now) > 0) - (compare(b, a, now) < 0)));
                for (const TKyFile* c : fFiles) {
                    if (ab < 0 && compare(b, c, now) < 0) {
                        EXPECT_LT(compare(a, c, now), 0)
                            << TextToUtf8(a->DataName()) << " before " << TextToUtf8(c->DataName());
                    }
                }
            }
        }
    }
    // A damaged date is the oldest; the two entries at now tie on the date and fall back to their names.
    EXPECT_EQ(Sorted(SortByDate, now), (Names{"future", "nan", "negative", "zero", "past", "now", "now2"}));
    // This is the exact reverse of the ascending order, except that now and now2 keep ascending
    // name order on their tie.
    EXPECT_EQ(Sorted(SortByDateR, now), (Names{"now", "now2", "past", "zero", "negative", "nan", "future"}));
}

// The expected values are exactly -1, 0 and 1, and the reversed call must negate them. CompareText
// must therefore return normalised signs, not differences of code units.
TEST(SortCompareTest, TextsCompareOrdinallyWithOnlyAsciiCaseFolded)
{
    struct TCase {
        std::u16string Text1;
        std::u16string Text2;
        int Expected;
    };
    const TCase cases[] = {
        {u"a", u"B", -1},
        {u"A", u"a", 0},
        {u"_", u"z", 1}, // letters fold to upper case, which sorts before '_'
        {u"a", u"ab", -1}, // a prefix comes first
        {u"", u"a", -1},
        {u"z", u"\u00e9", -1}, // ordinal, no collation
        {u"\u00c4", u"\u00e4", -1}, // non-ASCII letters keep their case
        {u"\uff21", u"A", 1}, // a full-width letter is not folded here
        {u"abc", u"ABD", -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(TextToUtf8(c.Text1) + " vs " + TextToUtf8(c.Text2));
        EXPECT_EQ(CompareText(c.Text1, c.Text2), c.Expected);
        EXPECT_EQ(CompareText(c.Text2, c.Text1), -c.Expected);
    }
}

// Each key is set apart from its data name. "Zebra.txt" and "Apple.txt" would order the other way,
// so this shows that SortByName reads the key given by SetName.
TEST(SortCompareTest, NamesCompareByKeyNotByReportedName)
{
    TKyFile first;
    first.SetData({0, 0, 0, kAttrNormal, u"Zebra.txt"});
    first.SetName(u"a");
    TKyFile second;
    second.SetData({0, 0, 0, kAttrNormal, u"Apple.txt"});
    second.SetName(u"b");
    EXPECT_LT(SortByName(&first, &second), 0);
    EXPECT_GT(SortByNameR(&first, &second), 0);
}

} // namespace
} // namespace vexa::testing
