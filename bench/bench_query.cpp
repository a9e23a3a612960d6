// vexa-bench-query: a query's steps, from the text to the sorted result list, the sorts of a million-entry result
// by every column, and the name order of a whole catalogue, on the catalogue of a generated tree: the one
// vexa-bench uses (bench/KyBenchCatalogue.h). Each query runs over the whole catalogue and, as "folder", inside the
// root's largest sub-folder with everything below it.
// A quick run: vexa-bench-query --benchmark_filter=/100000
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/KyBenchCatalogue.h"
#include "catalogue/KyFileList.h"
#include "catalogue/KyVexaBase.h"
#include "catalogue/search/KySearchIndex.h"
#include "query/KyCommand.h"
#include "query/KyVexaCommand.h"
#include "query/KyVexaHistory.h"
#include "query/KyVexaSearch.h"

namespace vexa
{
namespace
{

namespace texts
{
constexpr const char* kNoFolder = "検索フォルダーの中にフォルダーがありません";
} // namespace texts

// The queries that show where a search spends its time: few matches, many, several words, words that fold, and
// the two group kinds.
struct TBenchQuery {
    const char* Label;
    const char16_t* Text;
};
constexpr TBenchQuery kQueries[] = {
    {"rare_word", u"taxannual"},
    {"txt", u"txt"},
    {"a", u"a"},
    {"two_words", u"report final"},
    {"japanese", u"報告書"},
    {"full_width", u"ｒｅｐｏｒｔ"},
    {"excluding", u"report not copy"},
    {"kind", u"/k .jpg .png"},
};

struct TBenchSort {
    const char* Label;
    TKySortType SortType;
};
constexpr TBenchSort kSorts[] = {
    {"name", TKySortType::stName},
    {"date", TKySortType::stDate},
    {"size", TKySortType::stSize},
    {"ext", TKySortType::stExt},
    {"folder", TKySortType::stFolder},
    {"count", TKySortType::stCount},
    {"path", TKySortType::stPath},
    {"revpath", TKySortType::stRevPath},
};

// A scanned catalogue and the folder the folder queries run in, made once per size.
struct TBenchCatalogue {
    std::unique_ptr<TVexaBase> Base;
    TKyFile* Folder = nullptr; // not owned
};

TKyFile* LargestSubFolder(const TVexaBase& aBase)
{
    TKyFile* largest = nullptr;
    const TKyFileList* children = aBase.RootFiles().Count() > 0 ? aBase.RootFiles().GetFile(0)->ChildFiles() : nullptr;
    for (int i = 0; children && i < children->Count(); ++i) {
        TKyFile* child = children->GetFile(i);
        if (child->IsFolder() && (!largest || child->SubFileCount() > largest->SubFileCount()))
            largest = child;
    }
    return largest;
}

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
    catalogue.Folder = LargestSubFolder(*catalogue.Base);
    if (!catalogue.Folder) {
        aError = texts::kNoFolder;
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

void SetCounters(benchmark::State& aState, std::int64_t aEntries, int aResults)
{
    aState.SetItemsProcessed(static_cast<std::int64_t>(aState.iterations()) * aEntries);
    aState.counters["entries"] = static_cast<double>(aEntries);
    aState.counters["results"] = aResults;
}

// The whole query as the search box and vexa-cli run it: parse, start set, requests, result list in date order,
// newest first (the default search order).
void BM_Search(benchmark::State& aState, const TBenchQuery& aQuery, bool aInFolder)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    int results = 0;
    for (auto _ : aState) {
        TKyCommand command;
        TKyVexaCommand state;
        TKyVexaSearchHistory history;
        TKyFileList result;
        TKyVexaSearch search(command, state, history, result);
        if (aInFolder)
            state.SetFocusFolder(catalogue->Folder);
        search.Search(*catalogue->Base, aQuery.Text, u"");
        results = result.Count();
        benchmark::DoNotOptimize(result.Items().data());
    }
    SetCounters(aState, aState.range(0), results);
}

// Splitting the text into requests.
void BM_Parse(benchmark::State& aState, const TBenchQuery& aQuery)
{
    TKyCommand command;
    AddSearchCommands(command);
    for (auto _ : aState) {
        command.SetCommand(aQuery.Text);
        benchmark::DoNotOptimize(command.RequestList().data());
    }
}

// Marking the start set: the whole catalogue or everything below the folder.
void BM_StartSet(benchmark::State& aState, bool aInFolder)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    for (auto _ : aState)
        catalogue->Base->SetList(aInFolder ? catalogue->Folder : nullptr, true);
    SetCounters(aState, aState.range(0), 0);
}

// Making the search index, as a scan or a load does at its end.
void BM_PrepareSearch(benchmark::State& aState)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    TVexaBase& base = *catalogue->Base;
    for (auto _ : aState) {
        TKySearchIndex index;
        index.Build(base, base.SortedByNameFiles(), true, base.RootFiles());
        benchmark::DoNotOptimize(&index);
    }
    SetCounters(aState, aState.range(0), 0);
}

void RunRequests(TVexaBase& aBase, const TKyCommand& aCommand)
{
    for (const auto& request : aCommand.RequestList()) {
        if (request->ID == kRequestName)
            aBase.FindByName(request->Keywords(), request->Include);
        else if (request->ID == kRequestKind)
            aBase.FindByKind(request->Keywords(), request->Include);
    }
}

// The requests narrowing a fresh start set.
void BM_Match(benchmark::State& aState, const TBenchQuery& aQuery, bool aInFolder)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    TKyCommand command;
    AddSearchCommands(command);
    command.SetCommand(aQuery.Text);
    TVexaBase& base = *catalogue->Base;
    for (auto _ : aState) {
        aState.PauseTiming();
        base.SetList(aInFolder ? catalogue->Folder : nullptr, true);
        aState.ResumeTiming();
        RunRequests(base, command);
    }
    SetCounters(aState, aState.range(0), 0);
}

// Collecting what is left into the result list, newest first.
void BM_Collect(benchmark::State& aState, const TBenchQuery& aQuery, bool aInFolder)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    TKyCommand command;
    AddSearchCommands(command);
    command.SetCommand(aQuery.Text);
    TVexaBase& base = *catalogue->Base;
    base.SetList(aInFolder ? catalogue->Folder : nullptr, true);
    RunRequests(base, command);
    TKyFileList result;
    for (auto _ : aState) {
        base.GetResultList(result, TKySortType::stDate, false);
        benchmark::DoNotOptimize(result.Items().data());
    }
    SetCounters(aState, aState.range(0), result.Count());
}

// Sorting the whole catalogue as one result by a column. Each round starts from another order, as when the user
// switches columns, because a list already in the requested order is not sorted again.
void BM_SortResult(benchmark::State& aState, TKySortType aSortType, bool aBeginSmall)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    const int count = SortCatalogue(aState, *catalogue->Base, aSortType, aBeginSmall);
    SetCounters(aState, count, count);
}

// The name order a scan or a load builds for the whole catalogue (its by-name copy), which no name rank can help:
// the ranks are made from it. The ranks are cleared for each round and given back after it.
void BM_NameOrder(benchmark::State& aState)
{
    const TBenchCatalogue* catalogue = CatalogueOrSkip(aState);
    if (!catalogue)
        return;
    const TKyFileVector& entries = catalogue->Base->Items();
    std::vector<std::uint32_t> ranks(entries.size());
    TKyFileList list;
    for (auto _ : aState) {
        aState.PauseTiming();
        list.Assign(*catalogue->Base);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ranks[i] = entries[i]->NameRank();
            entries[i]->SetNameRank(kNoNameRank);
        }
        aState.ResumeTiming();
        list.Sort(TKySortType::stName, true);
        benchmark::DoNotOptimize(list.Items().data());
        aState.PauseTiming();
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i]->SetNameRank(ranks[i]);
        aState.ResumeTiming();
    }
    SetCounters(aState, list.Count(), list.Count());
}

void RegisterAll()
{
    for (const TBenchQuery& query : kQueries) {
        const std::string label = query.Label;
        benchmark::RegisterBenchmark(("BM_Parse/" + label).c_str(), BM_Parse, query)->Unit(benchmark::kMicrosecond);
    }
    for (const bool inFolder : {false, true}) {
        const std::string where = inFolder ? "/folder" : "/whole";
        benchmark::RegisterBenchmark(("BM_StartSet" + where).c_str(), BM_StartSet, inFolder)->Apply(Sizes);
        if (!inFolder)
            benchmark::RegisterBenchmark("BM_PrepareSearch", BM_PrepareSearch)->Apply(Sizes);
        for (const TBenchQuery& query : kQueries) {
            const std::string label = query.Label + where;
            benchmark::RegisterBenchmark(("BM_Search/" + label).c_str(), BM_Search, query, inFolder)->Apply(Sizes);
            benchmark::RegisterBenchmark(("BM_Match/" + label).c_str(), BM_Match, query, inFolder)->Apply(Sizes);
            benchmark::RegisterBenchmark(("BM_Collect/" + label).c_str(), BM_Collect, query, inFolder)->Apply(Sizes);
        }
    }
    for (const TBenchSort& sort : kSorts) {
        for (const bool up : {true, false}) {
            const std::string name = std::string("BM_SortResult/") + sort.Label + (up ? "/asc" : "/desc");
            benchmark::RegisterBenchmark(name.c_str(), BM_SortResult, sort.SortType, up)->Apply(Sizes);
        }
    }
    benchmark::RegisterBenchmark("BM_NameOrder", BM_NameOrder)->Apply(Sizes);
}

} // namespace
} // namespace vexa

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    vexa::RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
