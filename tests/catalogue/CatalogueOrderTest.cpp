#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/KyVexaBase.h"
#include "catalogue/scan/KyPosixFileSystem.h"
#include "catalogue/sorting/KyRadixSort.h"
#include "catalogue/sorting/KySortCompare.h"
#include "support/KyUnicode.h"
#include "tests/TestSwitch.h"
#include "tests/catalogue/EntryTree.h"
#include "tests/catalogue/TestTrees.h"

namespace vexa::testing
{
namespace
{

// What a scan produced, entry by entry, in list order.
std::vector<std::string> Describe(const TKyFileVector& aItems)
{
    std::vector<std::string> lines;
    for (const TKyFile* file : aItems) {
        lines.push_back(EncodeFileName(file->Path()) + " " + std::to_string(file->Size()) + " "
                        + std::to_string(file->SubFileCount()));
    }
    return lines;
}

// A tree with many ties: repeated names in different folders, equal dates and sizes, a few future dates.
void BuildTiedTree(TFakeFileSystem& aFileSystem)
{
    std::mt19937 random(7);
    aFileSystem.AddRoot("/r");
    const char* names[] = {"index.html",
                           "Index.HTML",
                           "a",
                           "a.txt",
                           "ｂ.txt",
                           "_x",
                           "ZZ",
                           "readme",
                           "日本.doc",
                           "aaaaaaaaZ",
                           "aaaaaaaab"};
    std::vector<std::string> folders = {"/r"};
    for (int i = 0; i < 60; ++i) {
        const std::string parent = folders[random() % folders.size()];
        folders.push_back(aFileSystem.AddFolder(parent,
                                                "dir" + std::to_string(i % 7) + "_" + std::to_string(i),
                                                40000 + random() % 5));
    }
    for (const std::string& folder : folders) {
        for (const char* name : names) {
            if (random() % 3 == 0)
                continue;
            const double date = random() % 10 == 0 ? 99999.0 : 40000.0 + random() % 4; // 99999: in the future
            aFileSystem.AddFile(folder, name, static_cast<std::int64_t>(random() % 3) * 1000, date);
        }
    }
}

// Names that sort close to each other and to '/': spaces, dots and dashes (all before '/'), case variants that
// fold alike, full-width letters, names that begin their siblings, long shared beginnings, equal names.
const char* const kAwkwardNames[] = {"a",
                                     "A",
                                     "a b",
                                     "a.txt",
                                     "A.TXT",
                                     "a-b",
                                     "a.",
                                     "ab",
                                     "aB",
                                     "ａ",
                                     "ｂ.txt",
                                     "_x",
                                     "~",
                                     "Z",
                                     "zz",
                                     "2009011",
                                     "20090111_日記.docx",
                                     "2009011a",
                                     "aaaaaaa",
                                     "aaaaaaaa",
                                     "AAAAAAAA",
                                     "aaaaaaaab",
                                     "aaaaaaa b",
                                     "aaaaaaaa.txt",
                                     "aaaaaaaaaaaaaaaaaaaaaaaaa.x",
                                     "日本.doc",
                                     "x.TXT",
                                     "x.txt"};
const char* const kSuffixes[] = {"", "", "", "1", " 1", ".1", "-1", "10"};

// A tree of awkward names under each of aRoots: folders beside files of the same name and of names that extend
// it, folders whose names fold alike, a deep chain, exact duplicates, and many ties of date and size. About
// aFolders * 70 entries.
void BuildAwkwardTree(TFakeFileSystem& aFileSystem, const std::vector<std::string>& aRoots, int aFolders)
{
    std::mt19937 random(5);
    std::vector<std::string> folders;
    for (const std::string& root : aRoots) {
        aFileSystem.AddRoot(root);
        folders.push_back(root);
        std::string chain = root;
        for (int depth = 0; depth < 30; ++depth)
            chain = aFileSystem.AddFolder(chain, depth % 2 ? "a" : "aaaaaaaa", 40000 + depth % 3);
    }
    const auto name = [&] {
        return std::string(kAwkwardNames[random() % std::size(kAwkwardNames)])
            + kSuffixes[random() % std::size(kSuffixes)];
    };
    for (int i = 0; i < aFolders; ++i) {
        const std::string parent = folders[random() % folders.size()];
        folders.push_back(aFileSystem.AddFolder(parent, name(), 40000 + random() % 3));
    }
    for (const std::string& folder : folders) {
        const int files = static_cast<int>(random() % 130);
        for (int i = 0; i < files; ++i) {
            const double date = random() % 10 == 0 ? 99999.0 : 40000.0 + random() % 4; // 99999: in the future
            aFileSystem.AddFile(folder, name(), static_cast<std::int64_t>(random() % 3) * 1000, date);
        }
    }
}

using TCompare = std::function<int(const TKyFile*, const TKyFile*)>;

// The comparator of a sort type and direction; dates compare against aNow.
TCompare ComparatorOf(TKySortType aType, bool aUp, TDateTime aNow)
{
    switch (aType) {
    case TKySortType::stName:
        return aUp ? SortByName : SortByNameR;
    case TKySortType::stDate:
        return [aUp, aNow](const TKyFile* a, const TKyFile* b) {
            return aUp ? SortByDate(a, b, aNow) : SortByDateR(a, b, aNow);
        };
    case TKySortType::stSize:
        return aUp ? SortBySize : SortBySizeR;
    case TKySortType::stExt:
        return aUp ? SortByExt : SortByExtR;
    case TKySortType::stFolder:
        return aUp ? SortByFolder : SortByFolderR;
    case TKySortType::stCount:
        return aUp ? SortByCount : SortByCountR;
    case TKySortType::stPath:
        return aUp ? SortByPath : SortByPathR;
    case TKySortType::stRevPath:
        return aUp ? SortByRevPath : SortByRevPathR;
    case TKySortType::stNone:
        break;
    }
    return nullptr;
}

constexpr TKySortType kSortTypes[] = {TKySortType::stName,
                                      TKySortType::stDate,
                                      TKySortType::stSize,
                                      TKySortType::stExt,
                                      TKySortType::stFolder,
                                      TKySortType::stCount,
                                      TKySortType::stPath,
                                      TKySortType::stRevPath};

// aEntries, shuffled, sorted by the list as aType in direction aUp: the same entries, no neighbouring pair
// inverted by the comparator (which, the comparator being a weak order, is the order of any sort by it, up to
// its ties).
void ExpectListSortsAsItsComparator(const TKyFileVector& aEntries, TKySortType aType, bool aUp)
{
    const TDateTime now = NowDateTime();
    TKyFileList list;
    TKyFileVector shuffled = aEntries;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    for (TKyFile* file : shuffled)
        list.AddFile(file);
    list.Sort(aType, aUp);
    const TKyFileVector& items = list.Items();
    const TCompare compare = ComparatorOf(aType, aUp, now);
    for (std::size_t i = 1; i < items.size(); ++i) {
        if (compare(items[i - 1], items[i]) > 0) {
            ADD_FAILURE() << i << ": " << EncodeFileName(items[i - 1]->Path()) << " before "
                          << EncodeFileName(items[i]->Path());
            return;
        }
    }
    TKyFileVector sorted = items;
    std::sort(sorted.begin(), sorted.end());
    TKyFileVector expected = aEntries;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
}

TEST(CatalogueOrderTest, EverySortTypeGivesAnOrderItsComparatorAccepts)
{
    TFakeFileSystem fileSystem;
    BuildTiedTree(fileSystem);
    TVexaBase base(fileSystem);
    base.RootDirs().AddKeyValue(u"R", u"/r");
    base.GetFileList();
    ASSERT_GT(base.Count(), 300);
    const TDateTime now = NowDateTime();
    using TCompare = int (*)(const TKyFile*, const TKyFile*);
    struct Case {
        TKySortType Type;
        TCompare Up;
        TCompare Down;
    };
    const Case cases[] = {
        {TKySortType::stName, SortByName, SortByNameR},
        {TKySortType::stSize, SortBySize, SortBySizeR},
        {TKySortType::stExt, SortByExt, SortByExtR},
        {TKySortType::stFolder, SortByFolder, SortByFolderR},
        {TKySortType::stCount, SortByCount, SortByCountR},
        {TKySortType::stPath, SortByPath, SortByPathR},
        {TKySortType::stRevPath, SortByRevPath, SortByRevPathR},
        {TKySortType::stDate, nullptr, nullptr},
    };
    TKyFileVector original = base.Items();
    std::sort(original.begin(), original.end());
    for (const Case& c : cases) {
        for (const bool up : {true, false}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(c.Type) << (up ? " up" : " down"));
            TKyFileList list;
            list.Assign(base.SortedByNameFiles());
            list.SetSortState(TKySortType::stNone, false);
            TKyFileVector shuffled = list.Items();
            std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
            for (std::size_t i = 0; i < shuffled.size(); ++i)
                list.SetFile(static_cast<int>(i), shuffled[i]);
            list.Sort(c.Type, up);
            const TKyFileVector& items = list.Items();
            for (std::size_t i = 1; i < items.size(); ++i) {
                const int order = c.Type == TKySortType::stDate
                    ? (up ? SortByDate(items[i - 1], items[i], now) : SortByDateR(items[i - 1], items[i], now))
                    : (up ? c.Up : c.Down)(items[i - 1], items[i]);
                ASSERT_LE(order, 0) << i << ": " << EncodeFileName(items[i - 1]->Path()) << " before "
                                    << EncodeFileName(items[i]->Path());
            }
            TKyFileVector sorted = items;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, original);
        }
    }
}

TEST(CatalogueOrderTest, RenamedEntriesFallBackToTheComparators)
{
    TFakeFileSystem fileSystem;
    BuildTiedTree(fileSystem);
    TVexaBase base(fileSystem);
    base.RootDirs().AddKeyValue(u"R", u"/r");
    base.GetFileList();
    // A key changed after the name order was built: its rank no longer says where its name sorts.
    TKyFile* renamed = base.GetFile(0);
    renamed->SetName(u"~~~");
    EXPECT_EQ(renamed->NameRank(), kNoNameRank);
    TKyFileList list;
    list.Assign(base);
    list.Sort(TKySortType::stSize, true);
    for (std::size_t i = 1; i < list.Items().size(); ++i)
        ASSERT_LE(SortBySize(list.Items()[i - 1], list.Items()[i]), 0) << i;
}

// Sizes of every magnitude, with negative ones (a damaged catalogue file may hold them) and both ends of the range,
// many of them tied: sorted by size as the comparator orders them, both ways.
TEST(CatalogueOrderTest, SizesOfEveryMagnitudeSortAsTheComparator)
{
    TFakeFileSystem fileSystem;
    BuildTiedTree(fileSystem);
    TVexaBase base(fileSystem);
    base.RootDirs().AddKeyValue(u"R", u"/r");
    base.GetFileList();
    std::vector<std::int64_t> sizes =
        {INT64_MIN, INT64_MIN + 1, -(std::int64_t(1) << 40), -3, -2, -1, 0, 1, 2, 3, INT64_MAX - 1, INT64_MAX};
    for (int bit = 2; bit < 63; ++bit) {
        for (const std::int64_t step : {-1, 0, 1})
            sizes.push_back((std::int64_t(1) << bit) + step);
    }
    std::mt19937 random(13);
    for (TKyFile* file : base.Items())
        file->SetSize(sizes[random() % sizes.size()]);
    for (const bool up : {true, false}) {
        SCOPED_TRACE(up ? "up" : "down");
        ExpectListSortsAsItsComparator(base.Items(), TKySortType::stSize, up);
    }
}

// Large enough for every key-sorting pass and for two threads; the result list is sorted whole and in part (a
// third of it, so that folders are missing from it while their entries are not).
TEST(CatalogueOrderTest, AwkwardNamesSortAsTheirComparatorsWholeAndInPart)
{
    TFakeFileSystem fileSystem;
    BuildAwkwardTree(fileSystem, {"/r", "/r b", "/r.x", "/R2"}, 600);
    TVexaBase base(fileSystem);
    for (const char16_t* root : {u"/r", u"/r b", u"/r.x", u"/R2"})
        base.RootDirs().AddKeyValue(root, root);
    base.GetFileList();
    ASSERT_GT(base.Count(), 40000);
    TKyFileVector part;
    for (std::size_t i = 0; i < base.Items().size(); i += 3)
        part.push_back(base.Items()[i]);
    for (const TKySortType type : kSortTypes) {
        for (const bool up : {true, false}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(type) << (up ? " up" : " down"));
            ExpectListSortsAsItsComparator(base.Items(), type, up);
            ExpectListSortsAsItsComparator(part, type, up);
        }
    }
}

TEST(CatalogueOrderTest, NameOrderOfAScanIsTheNameComparators)
{
    TFakeFileSystem fileSystem;
    BuildAwkwardTree(fileSystem, {"/r"}, 600);
    TVexaBase base(fileSystem);
    base.RootDirs().AddKeyValue(u"R", u"/r");
    base.GetFileList();
    const TKyFileVector& byName = base.SortedByNameFiles().Items();
    ASSERT_EQ(byName.size(), base.Items().size());
    for (std::size_t i = 1; i < byName.size(); ++i) {
        ASSERT_LE(SortByName(byName[i - 1], byName[i]), 0)
            << i << ": " << EncodeFileName(byName[i - 1]->Path()) << " before " << EncodeFileName(byName[i]->Path());
    }
}

// A renamed entry has no name rank: every order is then made from the texts and the comparators' ties.
TEST(CatalogueOrderTest, WithoutNameRanksEverySortTypeStillSortsAsItsComparator)
{
    TFakeFileSystem fileSystem;
    BuildAwkwardTree(fileSystem, {"/r", "/r b"}, 600);
    TVexaBase base(fileSystem);
    base.RootDirs().AddKeyValue(u"R", u"/r");
    base.RootDirs().AddKeyValue(u"RB", u"/r b");
    base.GetFileList();
    base.GetFile(0)->SetName(u"a b");
    for (const TKySortType type : kSortTypes) {
        for (const bool up : {true, false}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(type) << (up ? " up" : " down"));
            ExpectListSortsAsItsComparator(base.Items(), type, up);
        }
    }
}

// Search folders whose paths begin one another: side by side ("/r" and "/r b"), one inside another (its
// entries are listed twice, under each), and the root of the file system; the list holds the search folders'
// own entries too, or not.
TEST(CatalogueOrderTest, SearchFoldersInsideOrBesideOthersSortAsTheirComparators)
{
    const std::vector<std::vector<std::string>> rootSets = {
        {"/r", "/r b", "/r.x", "/r-"},
        {"/r", "/r/aaaaaaaa"},
        {"/"},
        {"/", "/r"},
    };
    for (const std::vector<std::string>& roots : rootSets) {
        SCOPED_TRACE(roots.back());
        TFakeFileSystem fileSystem;
        BuildAwkwardTree(fileSystem, {roots.front()}, 5);
        for (std::size_t i = 1; i < roots.size(); ++i) {
            if (roots[i] == "/r")
                fileSystem.AddFolder("/", "r");
            fileSystem.AddRoot(roots[i]);
            fileSystem.AddFile(roots[i], "a b");
            fileSystem.AddFolder(roots[i], "a");
            fileSystem.AddFile(roots[i] + "/a", "a.txt");
        }
        TVexaBase base(fileSystem);
        for (const std::string& root : roots)
            base.RootDirs().AddKeyValue(DecodeFileName(root), DecodeFileName(root));
        base.GetFileList();
        ASSERT_GT(base.Count(), 100);
        const TKyFileVector& entriesOnly = base.Items();
        TKyFileVector withRoots = entriesOnly;
        withRoots.insert(withRoots.end(), base.RootFiles().Items().begin(), base.RootFiles().Items().end());
        for (const TKyFileVector* entries : {&entriesOnly, &std::as_const(withRoots)}) {
            for (const TKySortType type : kSortTypes) {
                for (const bool up : {true, false}) {
                    SCOPED_TRACE(::testing::Message()
                                 << static_cast<int>(type) << (up ? " up" : " down") << " of " << entries->size());
                    ExpectListSortsAsItsComparator(*entries, type, up);
                    // The same order as a sort by the comparator itself, tie for tie.
                    TKyFileList list;
                    for (TKyFile* file : *entries)
                        list.AddFile(file);
                    list.Sort(type, up);
                    TKyFileVector expected = *entries;
                    const TCompare compare = ComparatorOf(type, up, NowDateTime());
                    std::stable_sort(expected.begin(), expected.end(), [&](const TKyFile* a, const TKyFile* b) {
                        return compare(a, b) < 0;
                    });
                    for (std::size_t i = 0; i < expected.size(); ++i)
                        ASSERT_EQ(compare(list.Items()[i], expected[i]), 0) << i;
                }
            }
        }
    }
}

// A name holding '/' (only a damaged catalogue file could bring one) reads as a path of its own: "a/b" beside the
// folder "a" sorts among a's entries, and a folder "a/" has the path of "a" and its entries a's paths. The same
// with U+0000, which sorts before every unit. The unit sits at each place of the names' first units.
TEST(CatalogueOrderTest, NamesHoldingSlashOrNulSortAsTheComparator)
{
    for (const char16_t unit : {u'/', u'\0'}) {
        for (std::size_t length = 1; length <= 10; ++length) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(unit) << " after " << length);
            TEntryTree tree;
            TKyFile* root = tree.AddRoot(u"/r", u"R");
            const std::u16string folderName(length, u'a');
            TKyFile* folder = tree.AddFolder(root, folderName);
            TKyFile* unitFolder = tree.AddFolder(folder, folderName + unit);
            TKyFileVector entries = {folder,
                                     unitFolder,
                                     tree.AddFile(unitFolder, u"b"),
                                     tree.AddFile(folder, u"a"),
                                     tree.AddFile(folder, u"c"),
                                     tree.AddFile(folder, folderName + u"b"),
                                     tree.AddFile(root, folderName + unit + u"b"),
                                     tree.AddFile(root, folderName + u" x"),
                                     tree.AddFile(root, folderName + u".y"),
                                     tree.AddFile(root, u"zz")};
            const struct {
                TKySortType Type;
                int (*Up)(const TKyFile*, const TKyFile*);
                int (*Down)(const TKyFile*, const TKyFile*);
            } orders[] = {{TKySortType::stPath, SortByPath, SortByPathR},
                          {TKySortType::stRevPath, SortByRevPath, SortByRevPathR}};
            for (const auto& order : orders) {
                for (const bool up : {true, false}) {
                    SCOPED_TRACE(::testing::Message() << static_cast<int>(order.Type) << (up ? " up" : " down"));
                    TKyFileList list;
                    for (TKyFile* file : entries)
                        list.AddFile(file);
                    list.Sort(order.Type, up);
                    TKyFileVector expected = entries;
                    std::stable_sort(expected.begin(), expected.end(), [&](const TKyFile* a, const TKyFile* b) {
                        return (up ? order.Up : order.Down)(a, b) < 0;
                    });
                    for (std::size_t i = 0; i < expected.size(); ++i) {
                        EXPECT_EQ((up ? order.Up : order.Down)(list.Items()[i], expected[i]), 0)
                            << i << ": " << EncodeFileName(list.Items()[i]->Path()) << " for "
                            << EncodeFileName(expected[i]->Path());
                    }
                }
            }
        }
    }
}

TEST(CatalogueOrderTest, SortByWideKeysIsStableAcrossBothWords)
{
    struct TRecord {
        std::uint64_t High;
        std::uint64_t Low;
        std::size_t Place;
    };
    // Keys differing only low in Low, only high in High, across the two words, hardly at all, or in everything;
    // sizes below a digit's range, of one thread and of two. Many keys repeat.
    const std::pair<std::uint64_t, std::uint64_t> masks[] = {{0, 0xFF},
                                                             {0xFF00000000000000ull, 0},
                                                             {0x3, 0xC000000000000000ull},
                                                             {0x8000000000000000ull, 1},
                                                             {~std::uint64_t(0), ~std::uint64_t(0)}};
    for (const std::size_t size : {std::size_t(20), std::size_t(3000), kParallelFrom * 2 + 7}) {
        for (const auto& [highMask, lowMask] : masks) {
            SCOPED_TRACE(::testing::Message() << size << " " << highMask << " " << lowMask);
            std::mt19937_64 random(size);
            std::vector<TRecord> records(size);
            for (std::size_t i = 0; i < size; ++i) {
                const std::uint64_t thin = random() % 2 ? ~std::uint64_t(0) : 0xF0F0F0F0F0F0F0F0ull;
                records[i] = {random() & highMask & thin, random() & lowMask & thin, i};
            }
            std::vector<TRecord> expected = records;
            std::stable_sort(expected.begin(), expected.end(), [](const TRecord& a, const TRecord& b) {
                return std::pair(a.High, a.Low) < std::pair(b.High, b.Low);
            });
            SortByWideKeys(records, [](const TRecord& aRecord) {
                return TWideKey{aRecord.High, aRecord.Low};
            });
            for (std::size_t i = 0; i < size; ++i)
                ASSERT_EQ(records[i].Place, expected[i].Place) << i;
        }
    }
}

TEST(CatalogueOrderTest, RadixSortByKeyIsStableOnEveryDigit)
{
    struct TRecord {
        std::uint64_t Key;
        std::size_t Place;
    };
    // Keys differing in the lowest bits, in the highest, and hardly at all; small and two-thread sizes.
    const std::uint64_t masks[] = {0xFF, 0xFF00000000000000ull, 0x8000000000000001ull, ~std::uint64_t(0)};
    for (const std::size_t size : {std::size_t(1000), kParallelFrom * 2 + 7}) {
        for (const std::uint64_t mask : masks) {
            SCOPED_TRACE(::testing::Message() << size << " " << mask);
            std::mt19937_64 random(size);
            std::vector<TRecord> records(size);
            for (std::size_t i = 0; i < size; ++i)
                records[i] = {random() & mask & (random() % 2 ? ~std::uint64_t(0) : 0xF0F0F0F0F0F0F0F0ull), i};
            std::vector<TRecord> expected = records;
            std::stable_sort(expected.begin(), expected.end(), [](const TRecord& a, const TRecord& b) {
                return a.Key < b.Key;
            });
            RadixSortByKey(records);
            for (std::size_t i = 0; i < size; ++i) {
                ASSERT_EQ(records[i].Key, expected[i].Key) << i;
                ASSERT_EQ(records[i].Place, expected[i].Place) << i;
            }
        }
    }
}

TEST(CatalogueOrderTest, ParallelScanEqualsTheSerialOne)
{
    TTempFolder temp;
    std::mt19937 random(11);
    std::vector<std::string> folders = {"r"};
    for (int i = 0; i < 150; ++i)
        folders.push_back(temp.MakeFolder(folders[random() % folders.size()] + "/d" + std::to_string(i))
                              .substr(temp.Path().size() + 1));
    for (int i = 0; i < 1500; ++i)
        temp.MakeFile(folders[random() % folders.size()] + "/f" + std::to_string(i), random() % 5000);
    for (int i = 0; i < 40; ++i)
        temp.MakeFile("r/d0/many" + std::to_string(i));
    ASSERT_EQ(symlink("..", (temp.Path() + "/r/d0/up").c_str()), 0);
    // Folders reached several ways: which entry enters each must not depend on which helper listed what first.
    for (int i = 0; i < 60; ++i) {
        const std::string target = temp.Path() + "/" + folders[random() % folders.size()];
        const std::string link = temp.Path() + "/" + folders[random() % folders.size()] + "/link" + std::to_string(i);
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    }

    TKyPosixFileSystem fileSystem;
    const auto scan = [&](unsigned aThreads) {
        auto base = std::make_unique<TVexaBase>(fileSystem);
        base->ListingThreads = aThreads;
        base->FileLimitationCount = 20;
        base->RootDirs().AddKeyValue(u"R", DecodeFileName(temp.Path() + "/r"));
        base->GetFileList();
        return base;
    };
    const auto serial = scan(0);
    // Helpers expand the folders they list up to a bound of entries held ahead; past it the scan expands them
    // when it takes them. Both ways, and a mix of them, give the serial catalogue.
    const std::size_t entriesAhead = TKyListingPool::EntriesAhead;
    for (const std::size_t ahead : {entriesAhead, std::size_t(0), std::size_t(30)}) {
        const TSwitchGuard entriesAheadGuard(TKyListingPool::EntriesAhead, ahead);
        for (const unsigned threads : {0u, 1u, 3u}) {
            SCOPED_TRACE(::testing::Message() << threads << " helpers, " << ahead << " entries ahead");
            const auto parallel = scan(threads);
            EXPECT_EQ(Describe(parallel->Items()), Describe(serial->Items()));
            EXPECT_EQ(Describe(parallel->SortedByNameFiles().Items()), Describe(serial->SortedByNameFiles().Items()));
        }
    }
    EXPECT_GT(serial->Count(), 500);
}

} // namespace
} // namespace vexa::testing
