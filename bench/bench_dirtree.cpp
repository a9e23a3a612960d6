// vexa-bench-dirtree: the folder tree expanding a folder of 10,000 sub-folders, its nodes made, sorted by name and
// the first screen painted, offscreen. The catalogue is scanned from a file system held in memory; every
// sub-folder holds files and one folder, so each node also looks for sub-folders to earn its expand button.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileTypes.h"
#include "catalogue/KyVexa.h"
#include "catalogue/scan/KyFileSystem.h"
#include "platform/KestrinShell.h"
#include "support/KyEventLoop.h"
#include "thumbnails/KyImageListIcon.h"
#include "ui/KyDirTreeView.h"

namespace vexa
{
namespace
{

constexpr int kSubFolders = 10'000;
constexpr int kFilesPerSubFolder = 3;
constexpr const char* kRoot = "/bench";
constexpr const char* kWide = "/bench/wide";

namespace texts
{
constexpr const char* kWrongTree = "フォルダ「wide」のサブフォルダが %d 個ではありません（%d 個）\n";
}

// Folders by path, each with its entries; the scan lists them as it would the disk.
class TMemoryFileSystem final : public TKyFileSystem
{
public:
    TMemoryFileSystem()
    {
        std::vector<std::string> names;
        for (int i = 0; i < kSubFolders; ++i)
            names.push_back("folder-" + std::to_string(i));
        std::shuffle(names.begin(), names.end(), std::mt19937(1)); // listed out of name order
        Add(kRoot, "wide", kAttrDirectory);
        for (const std::string& name : names) {
            const std::string path = Add(kWide, name, kAttrDirectory);
            for (int f = 0; f < kFilesPerSubFolder; ++f)
                Add(path, "file-" + std::to_string(f) + ".txt", kAttrNormal);
            Add(path, "inner", kAttrDirectory);
        }
    }

    bool List(const std::string& aPath, std::size_t aLimit, std::vector<TKyDirEntry>& aEntries) override
    {
        const auto it = fFolders.find(aPath);
        if (it == fFolders.end())
            return aPath == kRoot ? (aEntries.clear(), true) : false;
        aEntries.assign(it->second.begin(),
                        it->second.begin() + static_cast<std::ptrdiff_t>(std::min(aLimit, it->second.size())));
        return true;
    }
    bool Lookup(const std::string& aPath, TKyDirEntry& aEntry) override
    {
        if (aPath != kRoot)
            return false;
        aEntry = TKyDirEntry{};
        aEntry.Name = aPath;
        aEntry.Attr = kAttrDirectory;
        aEntry.Inode = 1;
        return true;
    }
    bool Rename(const std::string&, const std::string&) override { return false; }

private:
    std::string Add(const std::string& aFolder, const std::string& aName, std::uint32_t aAttr)
    {
        TKyDirEntry entry;
        entry.Name = aName;
        entry.Attr = aAttr;
        entry.CreationTime = entry.LastWriteTime = 45000;
        entry.Inode = ++fNextInode;
        fFolders[aFolder].push_back(entry);
        return aFolder + "/" + aName;
    }

    std::map<std::string, std::vector<TKyDirEntry>> fFolders;
    std::uint64_t fNextInode = 1;
};

// The desktop's icons, as the window gives them to its small-icon list.
class TDesktopIcons final : public TKyShellIconProvider
{
public:
    void GetShellIconFromPath(std::u16string_view aPath, TKyPicture& aBmp) override
    {
        vexa::GetShellIconFromPath(aPath, aBmp);
    }
    void GetShellIconFromExt(std::u16string_view aExt, TKyPicture& aBmp) override
    {
        vexa::GetShellIconFromExt(aExt, aBmp);
    }
    void GetShellIconDefaultFolder(TKyPicture& aBmp) override { vexa::GetShellIconDefaultFolder(aBmp); }
};

void BM_ExpandTenThousandSubFolders(benchmark::State& aState)
{
    using namespace std::chrono_literals;
    TMemoryFileSystem fileSystem;
    TKyEventLoop loop;
    TVexa vexa(fileSystem, loop);
    vexa.Base().FileLimitation = false; // the folder's every sub-folder, not the first thousand
    vexa.Base().RootDirs().AddKeyValue(u"bench", u"/bench");
    vexa.GetFileList();
    if (!loop.RunUntil(
            [&] {
                return !vexa.ReLoading();
            },
            60s)
        || vexa.Base().RootFiles().Count() != 1) {
        aState.SkipWithError("scan failed");
        return;
    }
    TKyFile* root = vexa.Base().RootFiles().GetFile(0);
    TKyFile* wide = root->ChildFiles() ? root->ChildFiles()->GetFile(0) : nullptr;
    const int subFolders = wide && wide->ChildFiles() ? wide->ChildFiles()->Count() : 0;
    if (subFolders != kSubFolders) {
        std::fprintf(stderr, texts::kWrongTree, kSubFolders, subFolders);
        aState.SkipWithError("wrong tree");
        return;
    }
    std::vector<TKyFile*> listed(wide->ChildFiles()->Items().begin(), wide->ChildFiles()->Items().end());

    TDesktopIcons icons;
    TKyImageListIcon images(icons);
    TKyDirTreeView tree;
    tree.SetImages(&images);
    tree.resize(250, 800);
    tree.show();
    for (auto _ : aState) {
        aState.PauseTiming();
        tree.SetVexa(&vexa);
        tree.OpenFile(root);
        tree.expand(tree.GetNodeFromFile(root));
        tree.viewport()->repaint(); // lays the rebuilt tree out, so that the expansion below happens at once
        // Each round sorts the names anew, as the first expansion after a scan does.
        for (int i = 0; i < subFolders; ++i)
            wide->ChildFiles()->SetFile(i, listed[static_cast<std::size_t>(i)]);
        wide->ChildFiles()->SetSortState(TKySortType::stNone, false);
        const QModelIndex node = tree.GetNodeFromFile(wide);
        if (!node.isValid()) {
            aState.SkipWithError("no node for the folder");
            return;
        }
        aState.ResumeTiming();

        tree.expand(node);
        tree.viewport()->repaint();
        benchmark::DoNotOptimize(tree.model()->rowCount(node));
    }
    aState.counters["nodes"] = tree.model()->rowCount(tree.GetNodeFromFile(wide));
}
BENCHMARK(BM_ExpandTenThousandSubFolders)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace vexa

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
