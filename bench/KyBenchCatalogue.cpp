/*
 * Supplies the benchmarks with a tree to scan and a timed sort. Tree maps a size to a folder
 * through TreeFolder and asks InspectTree what is there. It generates the tree when the folder is
 * absent or empty, and remembers the result per size for the rest of the process. ScanTree makes
 * that folder a catalogue's root, scans it and checks the entry count, and SortCatalogue times
 * re-sorting the scanned list.
 */
#include "bench/KyBenchCatalogue.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "bench/KyTreeGenerator.h"
#include "catalogue/KyFileList.h"
#include "catalogue/KyVexaBase.h"
#include "catalogue/scan/KyPosixFileSystem.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace texts
{
constexpr const char* kGenerating = "木を生成しています（%lld 件）：%s\n";
constexpr const char* kUnfinished = "生成が途中で終わった木です。削除してください：";
constexpr const char* kCountDiffers = "走査で見つかった件数が木の件数と違います：";
constexpr const char* kNotSorted = "一覧が指定の順になっていません";
} // namespace texts

std::string TreeFolder(std::int64_t aEntries)
{
    const char* env = std::getenv("VEXA_BENCH_TREE");
    std::string folder = env && *env ? env : "/tmp/vexa-bench-tree";
    // Trailing slashes are removed so the size suffix joins the name: a setting of /data/tree/
    // with 100000 entries gives /data/tree-100000. A lone slash is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return aEntries == kFullSize ? folder : folder + "-" + std::to_string(aEntries);
}

const TBenchTree* Tree(std::int64_t aEntries, std::string& aError)
{
    // Only successes are stored, so a size that failed is inspected again on the next call. Map
    // nodes do not move when others are added, so the returned pointer stays valid for the whole
    // process.
    static std::map<std::int64_t, TBenchTree> trees;
    if (const auto it = trees.find(aEntries); it != trees.end())
        return &it->second;
    TBenchTree tree{TreeFolder(aEntries), -1};
    TKyTreeOptions options;
    options.Entries = aEntries;
    std::u16string error;
    switch (InspectTree(tree.Path, options, error)) {
    case TKyTreeState::tsAbsent:
    case TKyTreeState::tsEmpty: {
        std::fprintf(stderr, texts::kGenerating, static_cast<long long>(aEntries), tree.Path.c_str());
        TKyTreeGenerator generator(options);
        if (!generator.Generate(tree.Path, error)) {
            aError = TextToUtf8(error);
            return nullptr;
        }
        tree.Expected = aEntries;
        break;
    }
    case TKyTreeState::tsGenerated:
        tree.Expected = options.Entries; // as the marker says, whatever size was asked for
        break;
    // A folder the generator did not make keeps Expected at -1, which turns off the count check in
    // ScanTree.
    case TKyTreeState::tsForeign:
        break;
    case TKyTreeState::tsUnfinished:
        aError = texts::kUnfinished + tree.Path;
        return nullptr;
    case TKyTreeState::tsUnusable:
        aError = TextToUtf8(error);
        return nullptr;
    }
    return &trees.emplace(aEntries, std::move(tree)).first->second;
}

TKyPosixFileSystem& FileSystem()
{
    static TKyPosixFileSystem fileSystem;
    return fileSystem;
}

void AddTreeRoot(TVexaBase& aBase, const TBenchTree& aTree)
{
    // Clearing first means repeated calls on one base do not pile up roots.
    aBase.RootDirs().ClearItem();
    aBase.RootDirs().AddKeyValue(u"tree", DecodeFileName(aTree.Path));
}

bool ScanTree(TVexaBase& aBase, const TBenchTree& aTree, std::string& aError)
{
    AddTreeRoot(aBase, aTree);
    aBase.GetFileList();
    if (aTree.Expected >= 0 && aBase.Count() != aTree.Expected) {
        aError = texts::kCountDiffers + std::to_string(aBase.Count()) + " / " + std::to_string(aTree.Expected);
        return false;
    }
    return true;
}

int SortCatalogue(benchmark::State& aState, const TVexaBase& aBase, TKySortType aSortType, bool aBeginSmall)
{
    // The main list is newest first; the by-name copy is name ascending.
    const TKyFileList& start = aSortType == TKySortType::stDate ? aBase.SortedByNameFiles() : aBase;
    TKyFileList list;
    // Copying the start list is kept out of the timed part, so each round measures only the sort,
    // and each round sorts from the same starting order.
    for (auto _ : aState) {
        aState.PauseTiming();
        list.Assign(start);
        aState.ResumeTiming();
        list.Sort(aSortType, aBeginSmall);
        benchmark::DoNotOptimize(list.Items().data());
    }
    // This is checked once after the loop, on the last round's list.
    if (list.SortType() != aSortType || list.SortBeginSmall() != aBeginSmall)
        aState.SkipWithError(texts::kNotSorted);
    return list.Count();
}

void Sizes(benchmark::internal::Benchmark* aBenchmark)
{
    aBenchmark->Arg(kFullSize)->Arg(kQuickSize)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace vexa
