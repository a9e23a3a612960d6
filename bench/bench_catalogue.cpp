// vexa-bench: the catalogue's steps on a generated tree of a million entries (and smaller ones).
// The tree is the one bench/KyBenchCatalogue.h describes.
// Catalogue files go to $TMPDIR (default /tmp) and are removed at the end.
// A quick run: vexa-bench --benchmark_filter=/100000/
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include "bench/KyBenchCatalogue.h"
#include "catalogue/KyVexa.h"
#include "catalogue/KyVexaBase.h"
#include "catalogue/format/KyTreeLinks.h"
#include "support/KyEventLoop.h"
#include "support/KyFileIO.h"
#include "support/KyUnicode.h"

namespace vexa
{
namespace
{

namespace texts
{
constexpr const char* kCountDiffers = "走査で見つかった件数が木の件数と違います：";
constexpr const char* kNotComplete = "走査が終わりませんでした";
} // namespace texts

// Benchmarks run on the thread that created the loop, which is the catalogue holder's main thread.
TKyEventLoop& EventLoop()
{
    static TKyEventLoop loop;
    return loop;
}

// Catalogue files written by this run, removed when it ends.
struct TTemporaryFiles {
    std::vector<std::string> Paths;
    ~TTemporaryFiles()
    {
        for (const std::string& path : Paths)
            unlink(path.c_str());
    }
};

std::string TemporaryFilePath(std::int64_t aEntries)
{
    static TTemporaryFiles files;
    const char* env = std::getenv("TMPDIR");
    std::string path = env && *env ? env : "/tmp";
    // One file per run and size, so that runs side by side never share one.
    path += "/vexa-bench-" + std::to_string(getpid()) + "-" + std::to_string(aEntries) + ".vexa";
    files.Paths.push_back(path);
    return path;
}

// A scanned catalogue, its file image and the file on disk, made once per size.
struct TBenchCatalogue {
    std::unique_ptr<TVexaBase> Base;
    std::vector<std::uint8_t> Bytes;
    std::string FilePath;
    std::vector<std::u16string> Names; // of the entries, in list order
    std::vector<std::uint32_t> Attrs;
    TKyLargeVector<std::int32_t> ParentSerials; // as the file holds them
};

const TBenchCatalogue* Catalogue(std::int64_t aEntries, std::string& aError)
{
    static std::map<std::int64_t, TBenchCatalogue> catalogues;
    if (const auto it = catalogues.find(aEntries); it != catalogues.end())
        return &it->second;
    const TBenchTree* tree = Tree(aEntries, aError);
    if (!tree)
        return nullptr;
    TBenchCatalogue catalogue;
    catalogue.Base = std::make_unique<TVexaBase>(FileSystem());
    if (!ScanTree(*catalogue.Base, *tree, aError))
        return nullptr;
    TKyWriteStream stream;
    catalogue.Base->SaveToStream(stream);
    catalogue.Bytes = stream.TakeBytes();
    for (const TKyFile* file : catalogue.Base->Items()) { // the serials are the ones just written
        catalogue.Names.emplace_back(file->DataName());
        catalogue.Attrs.push_back(file->Attr());
        catalogue.ParentSerials.push_back(file->Parent()->ListIndex());
    }
    catalogue.FilePath = TemporaryFilePath(aEntries);
    int error = 0;
    if (!WriteFileAtomically(catalogue.FilePath, catalogue.Bytes, error)) {
        aError = TextToUtf8(ErrnoText(error)) + ": " + catalogue.FilePath;
        return nullptr;
    }
    return &catalogues.emplace(aEntries, std::move(catalogue)).first->second;
}

// The catalogue of the benchmark's size; none when the benchmark was skipped for want of one.
const TBenchCatalogue* CatalogueOrSkip(benchmark::State& aState)
{
    std::string error;
    const TBenchCatalogue* catalogue = Catalogue(aState.range(0), error);
    if (!catalogue)
        aState.SkipWithError(error.c_str());
    return catalogue;
}

// Resident memory of this process, in bytes.
std::int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void SetEntryCounters(benchmark::State& aState, std::int64_t aEntries)
{
    aState.SetItemsProcessed(static_cast<std::int64_t>(aState.iterations()) * aEntries);
    aState.counters["entries"] = static_cast<double>(aEntries);
}

// The scan alone, on the calling thread: walk, keys, totals, date order and name order.
void BM_Scan(benchmark::State& aState)
{
    std::string error;
    const TBenchCatalogue* warm = Catalogue(aState.range(0), error); // also warms the page cache
    const TBenchTree* tree = warm ? Tree(aState.range(0), error) : nullptr;
    if (!tree) {
        aState.SkipWithError(error.c_str());
        return;
    }
    int entries = 0;
    for (auto _ : aState) {
        auto base = std::make_unique<TVexaBase>(FileSystem());
        AddTreeRoot(*base, *tree);
        base->GetFileList();
        entries = base->Count();
        aState.PauseTiming();
        base.reset();
        aState.ResumeTiming();
    }
    if (tree->Expected >= 0 && entries != tree->Expected)
        aState.SkipWithError(texts::kCountDiffers);
    SetEntryCounters(aState, entries);
}

// A rescan as the program runs it: from the request to the completion event, with progress events on the
// main thread and the new catalogue installed in place of the old one.
void BM_ScanInstalled(benchmark::State& aState)
{
    std::string error;
    const TBenchCatalogue* warm = Catalogue(aState.range(0), error);
    const TBenchTree* tree = warm ? Tree(aState.range(0), error) : nullptr;
    if (!tree) {
        aState.SkipWithError(error.c_str());
        return;
    }
    TVexa vexa(FileSystem(), EventLoop());
    AddTreeRoot(vexa.Base(), *tree);
    bool complete = false;
    int progressEvents = 0;
    vexa.OnGetFileListComplete = [&](TVexa&) {
        complete = true;
    };
    vexa.OnThreadProcess = [&](TVexa&) {
        ++progressEvents;
    };
    for (auto _ : aState) {
        complete = false;
        vexa.GetFileList();
        if (!EventLoop().RunUntil(
                [&] {
                    return complete;
                },
                std::chrono::minutes(10))) {
            aState.SkipWithError(texts::kNotComplete);
            return;
        }
    }
    SetEntryCounters(aState, vexa.Base().Count());
    aState.counters["progress_events"] = benchmark::Counter(progressEvents, benchmark::Counter::kAvgIterations);
}

// The whole catalogue file image, written into memory.
void BM_SaveToStream(benchmark::State& aState)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    std::size_t size = 0;
    for (auto _ : aState) {
        TKyWriteStream stream;
        catalogue->Base->SaveToStream(stream);
        size = stream.Size();
        benchmark::DoNotOptimize(stream.Bytes().data());
    }
    SetEntryCounters(aState, catalogue->Base->Count());
    aState.SetBytesProcessed(static_cast<std::int64_t>(aState.iterations() * size));
}

// Saving through the holder: the image in memory, then a new file flushed to disk and renamed over the old.
void BM_SaveToFile(benchmark::State& aState)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    TVexa vexa(FileSystem(), EventLoop());
    TKyReadStream input(catalogue->Bytes);
    std::u16string reason;
    if (vexa.LoadFromStream(input, reason) != TKyLoadStatus::Loaded) {
        aState.SkipWithError(TextToUtf8(reason).c_str());
        return;
    }
    for (auto _ : aState) {
        if (!vexa.SaveToFile(catalogue->FilePath, reason)) {
            aState.SkipWithError(TextToUtf8(reason).c_str());
            return;
        }
    }
    SetEntryCounters(aState, vexa.Base().Count());
    aState.SetBytesProcessed(static_cast<std::int64_t>(aState.iterations() * catalogue->Bytes.size()));
}

// Reading a catalogue file image from memory into a catalogue ready to search (keys, counts, name order),
// with the memory the loaded catalogue keeps resident.
void BM_LoadFromStream(benchmark::State& aState)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    double residentPerEntry = 0; // right after loading, free heap included
    double keptPerEntry = 0; // after returning free heap pages to the system
    int entries = 0;
    for (auto _ : aState) {
        aState.PauseTiming();
        malloc_trim(0);
        const std::int64_t before = ResidentBytes();
        aState.ResumeTiming();

        auto base = std::make_unique<TVexaBase>(FileSystem());
        TKyReadStream stream(catalogue->Bytes);
        std::u16string reason;
        const TKyLoadStatus status = base->LoadFromStream(stream, reason);

        aState.PauseTiming();
        if (status != TKyLoadStatus::Loaded) {
            aState.SkipWithError(TextToUtf8(reason).c_str());
            return;
        }
        entries = base->Count();
        const std::int64_t loaded = ResidentBytes();
        malloc_trim(0);
        const std::int64_t kept = ResidentBytes();
        residentPerEntry += static_cast<double>(loaded - before) / entries;
        keptPerEntry += static_cast<double>(kept - before) / entries;
        base.reset();
        aState.ResumeTiming();
    }
    SetEntryCounters(aState, entries);
    aState.SetBytesProcessed(static_cast<std::int64_t>(aState.iterations() * catalogue->Bytes.size()));
    aState.counters["rss_bytes_per_entry"] = benchmark::Counter(residentPerEntry, benchmark::Counter::kAvgIterations);
    aState.counters["kept_bytes_per_entry"] = benchmark::Counter(keptPerEntry, benchmark::Counter::kAvgIterations);
}

// The catalogue file read into memory, from the page cache.
void BM_ReadWholeFile(benchmark::State& aState)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    std::vector<std::uint8_t> bytes;
    for (auto _ : aState) {
        int error = 0;
        if (!ReadWholeFile(catalogue->FilePath, bytes, error)) {
            aState.SkipWithError(TextToUtf8(ErrnoText(error)).c_str());
            return;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    SetEntryCounters(aState, catalogue->Base->Count());
    aState.SetBytesProcessed(static_cast<std::int64_t>(aState.iterations() * bytes.size()));
}

// A catalogue of new entries without texts or links, with the roots of aCatalogue, for the loading steps.
std::unique_ptr<TVexaBase> BareEntries(const TBenchCatalogue& aCatalogue)
{
    auto base = std::make_unique<TVexaBase>(FileSystem());
    for (std::size_t i = 0; i < aCatalogue.Names.size(); ++i) {
        TKyFile* file = base->NewFile();
        file->SetAttr(aCatalogue.Attrs[i]);
        base->AddFile(file);
    }
    for (const TKyFile* root : aCatalogue.Base->RootFiles().Items()) {
        TKyFile* copy = base->NewRootFile();
        copy->SetData(root->Data());
        base->RootFiles().AddFile(copy);
    }
    base->SetStartIndex(base->RootFiles().Count());
    return base;
}

// Times aStep on a fresh copy of the bare entries each round, after aPrepare, which is not timed. Either returns
// false after SkipWithError.
template<typename Prepare, typename Step>
void TimeOnBareEntries(benchmark::State& aState, Prepare aPrepare, Step aStep)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    for (auto _ : aState) {
        aState.PauseTiming();
        std::unique_ptr<TVexaBase> base = BareEntries(*catalogue);
        if (!aPrepare(*catalogue, *base))
            return;
        aState.ResumeTiming();
        if (!aStep(*catalogue, *base))
            return;
        aState.PauseTiming();
        base.reset();
        aState.ResumeTiming();
    }
    SetEntryCounters(aState, catalogue->Base->Count());
}

void MakeKeys(const TBenchCatalogue& aCatalogue, TVexaBase& aBase)
{
    const TKyFileVector& items = aBase.Items();
    for (std::size_t i = 0; i < items.size(); ++i)
        aBase.SetTextsFromName(items[i], aCatalogue.Names[i]);
}

bool Link(benchmark::State& aState,
          const TBenchCatalogue& aCatalogue,
          TVexaBase& aBase,
          TKySearchIndex::TWalk* aWalk = nullptr)
{
    std::u16string reason;
    if (LinkByParentSerials(aBase.Items(),
                            aBase.StartIndex(),
                            aBase.RootFiles().Items(),
                            aCatalogue.ParentSerials,
                            reason,
                            aWalk))
        return true;
    aState.SkipWithError(TextToUtf8(reason).c_str());
    return false;
}

// The search keys and extensions of every entry from its name, on one thread (loading makes them on two).
void BM_MakeKeys(benchmark::State& aState)
{
    TimeOnBareEntries(
        aState,
        [](const TBenchCatalogue&, TVexaBase&) {
            return true;
        },
        [](const TBenchCatalogue& aCatalogue, TVexaBase& aBase) {
            MakeKeys(aCatalogue, aBase);
            return true;
        });
}

// Loading's links: parents checked for range and loops, child lists, subtree counts, the walk for the index.
void BM_LinkByParentSerials(benchmark::State& aState)
{
    TKySearchIndex::TWalk walk;
    TimeOnBareEntries(
        aState,
        [](const TBenchCatalogue&, TVexaBase&) {
            return true;
        },
        [&](const TBenchCatalogue& aCatalogue, TVexaBase& aBase) {
            return Link(aState, aCatalogue, aBase, &walk);
        });
}

// Loading's search index, but for its name order, from the walk the links found; the entries lie in memory in
// file order, as after a load.
void BM_IndexAfterLinks(benchmark::State& aState)
{
    TKySearchIndex::TWalk walk;
    TimeOnBareEntries(
        aState,
        [&](const TBenchCatalogue& aCatalogue, TVexaBase& aBase) {
            MakeKeys(aCatalogue, aBase);
            return Link(aState, aCatalogue, aBase, &walk);
        },
        [&](const TBenchCatalogue&, TVexaBase& aBase) {
            TKySearchIndex index;
            index.BuildWithoutNameOrder(aBase, aBase.RootFiles(), &walk);
            benchmark::DoNotOptimize(&index);
            return true;
        });
}

// Reading through the holder: the file read whole, parsed, and installed in place of the current catalogue.
void BM_LoadFromFile(benchmark::State& aState)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    TVexa vexa(FileSystem(), EventLoop());
    std::u16string reason;
    for (auto _ : aState) {
        if (!vexa.LoadFromFile(catalogue->FilePath, reason)) {
            aState.SkipWithError(TextToUtf8(reason).c_str());
            return;
        }
    }
    SetEntryCounters(aState, vexa.Base().Count());
    aState.SetBytesProcessed(static_cast<std::int64_t>(aState.iterations() * catalogue->Bytes.size()));
}

// Re-sorting the whole catalogue by one column.
void BM_Sort(benchmark::State& aState, TKySortType aSortType, bool aBeginSmall)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    SetEntryCounters(aState, SortCatalogue(aState, *catalogue->Base, aSortType, aBeginSmall));
}

BENCHMARK(BM_Scan)->Apply(Sizes);
BENCHMARK(BM_ScanInstalled)->Apply(Sizes);
BENCHMARK(BM_SaveToStream)->Apply(Sizes);
BENCHMARK(BM_SaveToFile)->Apply(Sizes);
BENCHMARK(BM_LoadFromStream)->Apply(Sizes);
BENCHMARK(BM_LoadFromFile)->Apply(Sizes);
BENCHMARK(BM_ReadWholeFile)->Apply(Sizes);
BENCHMARK(BM_MakeKeys)->Apply(Sizes);
BENCHMARK(BM_LinkByParentSerials)->Apply(Sizes);
BENCHMARK(BM_IndexAfterLinks)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Sort, name, TKySortType::stName, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Sort, date, TKySortType::stDate, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Sort, size, TKySortType::stSize, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Sort, path, TKySortType::stPath, true)->Apply(Sizes);

} // namespace
} // namespace vexa

BENCHMARK_MAIN();
