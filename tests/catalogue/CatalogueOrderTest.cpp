#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "catalogue/KyPosixFileSystem.h"
#include "catalogue/KySortCompare.h"
#include "catalogue/KyVexaBase.h"
#include "support/KyUnicode.h"
#include "tests/catalogue/TestTrees.h"

namespace vexa
{
namespace
{

using testing::TFakeFileSystem;
using testing::TTempFolder;

// What a scan produced, entry by entry, in list order.
std::vector<std::string> Describe(const std::vector<TKyFile*>& aItems)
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
    std::vector<TKyFile*> original = base.Items();
    std::sort(original.begin(), original.end());
    for (const Case& c : cases) {
        for (const bool up : {true, false}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(c.Type) << (up ? " up" : " down"));
            TKyFileList list;
            list.Assign(base.SortedByNameFiles());
            list.SetSortState(TKySortType::stNone, false);
            std::vector<TKyFile*> shuffled = list.Items();
            std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
            for (std::size_t i = 0; i < shuffled.size(); ++i)
                list.SetFile(static_cast<int>(i), shuffled[i]);
            list.Sort(c.Type, up);
            const std::vector<TKyFile*>& items = list.Items();
            for (std::size_t i = 1; i < items.size(); ++i) {
                const int order = c.Type == TKySortType::stDate
                    ? (up ? SortByDate(items[i - 1], items[i], now) : SortByDateR(items[i - 1], items[i], now))
                    : (up ? c.Up : c.Down)(items[i - 1], items[i]);
                ASSERT_LE(order, 0) << i << ": " << EncodeFileName(items[i - 1]->Path()) << " before "
                                    << EncodeFileName(items[i]->Path());
            }
            std::vector<TKyFile*> sorted = items;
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
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        const auto parallel = scan(threads);
        EXPECT_EQ(Describe(parallel->Items()), Describe(serial->Items()));
        EXPECT_EQ(Describe(parallel->SortedByNameFiles().Items()), Describe(serial->SortedByNameFiles().Items()));
    }
    EXPECT_GT(serial->Count(), 500);
}

} // namespace
} // namespace vexa
