// vexa-bench-listview: the result list control on a million rows, offscreen: the count set and the first screen
// painted, a paint at random scroll positions, and the kind names of a generated tree's entries filled into their
// cache. The owner answers rows from their index, as cheaply as the result list answers from its entries, so the
// figures are the control's own.
// A quick run: vexa-bench-listview --benchmark_filter='List|/100000'
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/KyBenchCatalogue.h"
#include "catalogue/KyVexaBase.h"
#include "controller/KestrinColumn.h"
#include "controller/KyFileExtNameList.h"
#include "controller/KyMimeTypeName.h"
#include "ui/KyListView.h"

namespace vexa
{
namespace
{

constexpr std::int32_t kRows = 1'000'000;
constexpr int kPositions = 100; // random scroll positions per round
constexpr int kScreenWidth = 1200; // the list's part of a full-HD window, logical pixels
constexpr int kScreenHeight = 800;

std::int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// A shown list with the default columns whose owner makes each row from its index.
std::unique_ptr<TKyListView> NewList(TViewStyle aStyle)
{
    auto list = std::make_unique<TKyListView>();
    TKyColumnList columns;
    columns.SetListView(list.get());
    columns.AddDefaultColumns();
    list->OnData = [](TKyListView&, TKyListItem& aItem) {
        aItem.Caption = QStringLiteral("報告書_%1.txt").arg(aItem.Index);
        aItem.SubItems << QStringLiteral("平文テキストドキュメント") << QStringLiteral("2026/04/12 10:32:55")
                       << QStringLiteral("%1 KB").arg(aItem.Index % 9973)
                       << QStringLiteral("/home/user/ドキュメント/案件") << QString();
    };
    list->SetViewStyle(aStyle);
    list->resize(kScreenWidth, kScreenHeight);
    list->show();
    QCoreApplication::processEvents();
    return list;
}

// Counts the paints of the view the user sees.
class TPaintCounter final : public QObject
{
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override
    {
        if (aEvent->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(aWatched, aEvent);
    }
};

// Runs the event loop as the window would until the view has painted once more: posted layouts, then the paint
// into the window's backing store, as on a screen. One paint, no extra rendering for the measurement.
void PaintScreen(TPaintCounter& aCounter)
{
    const int before = aCounter.Paints;
    while (aCounter.Paints == before)
        QCoreApplication::processEvents();
}

void BM_ListSetCountAndPaint(benchmark::State& aState, TViewStyle aStyle)
{
    const auto list = NewList(aStyle);
    TPaintCounter counter;
    list->CurrentView()->viewport()->installEventFilter(&counter);
    list->SetCount(0);
    PaintScreen(counter);
    const std::int64_t before = ResidentBytes();
    for (auto _ : aState) {
        aState.PauseTiming();
        list->SetCount(0);
        PaintScreen(counter);
        aState.ResumeTiming();
        list->SetCount(kRows);
        PaintScreen(counter);
    }
    aState.counters["rss_mib_at_1M"] = static_cast<double>(ResidentBytes() - before) / (1024.0 * 1024.0);
}

void BM_ListScrollAndPaint(benchmark::State& aState, TViewStyle aStyle)
{
    const auto list = NewList(aStyle);
    TPaintCounter counter;
    list->CurrentView()->viewport()->installEventFilter(&counter);
    list->SetCount(kRows);
    PaintScreen(counter);
    QScrollBar* bar = list->CurrentView()->verticalScrollBar();
    std::mt19937 random(21);
    std::uniform_int_distribution<int> position(0, bar->maximum());
    std::vector<int> positions(kPositions);
    int last = bar->value();
    for (int& value : positions) { // each differs from the one before, so that each scrolls
        value = position(random);
        if (value == last)
            value = (value + 1) % (bar->maximum() + 1);
        last = value;
    }
    std::vector<double> times; // milliseconds, one per position
    std::size_t next = 0;
    for (auto _ : aState) {
        const auto start = std::chrono::steady_clock::now();
        bar->setValue(positions[next++ % positions.size()]);
        PaintScreen(counter);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        aState.counters["median_ms"] = times[times.size() / 2];
        aState.counters["worst_ms"] = times.back();
    }
}

// The entries of a generated tree: the kind column asks for each of them once.
struct TKindEntry {
    std::u16string Path;
    std::u16string Ext;
    bool Folder;
};

const std::vector<TKindEntry>* KindEntries(std::int64_t aEntries, std::string& aError)
{
    static std::map<std::int64_t, std::vector<TKindEntry>> lists;
    if (const auto it = lists.find(aEntries); it != lists.end())
        return &it->second;
    const TBenchTree* tree = Tree(aEntries, aError);
    if (!tree)
        return nullptr;
    TVexaBase base(FileSystem());
    if (!ScanTree(base, *tree, aError))
        return nullptr;
    std::vector<TKindEntry> entries;
    entries.reserve(base.Items().size());
    for (const TKyFile* file : base.Items())
        entries.push_back({file->Path(), std::u16string(file->Ext()), file->IsFolder()});
    return &lists.emplace(aEntries, std::move(entries)).first->second;
}

// A fresh cache per round, asked once for every entry in catalogue order: the MIME database is asked once per
// extension, every other entry costs a binary search.
void BM_KindNameCacheFill(benchmark::State& aState)
{
    std::string error;
    const std::vector<TKindEntry>* entries = KindEntries(aState.range(0), error);
    if (!entries) {
        aState.SkipWithError(error.c_str());
        return;
    }
    std::int32_t extensions = 0;
    for (auto _ : aState) {
        TKyFileExtNameList names(MimeTypeName);
        for (const TKindEntry& entry : *entries)
            benchmark::DoNotOptimize(names.GetExtName(entry.Path, entry.Ext, entry.Folder).size());
        extensions = names.ExtCount();
    }
    aState.SetItemsProcessed(static_cast<std::int64_t>(aState.iterations())
                             * static_cast<std::int64_t>(entries->size()));
    aState.counters["entries"] = static_cast<double>(entries->size());
    aState.counters["extensions"] = extensions;
}

BENCHMARK_CAPTURE(BM_ListSetCountAndPaint, report, TViewStyle::vsReport)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListSetCountAndPaint, icons, TViewStyle::vsIcon)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListScrollAndPaint, report, TViewStyle::vsReport)
    ->Iterations(kPositions)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListScrollAndPaint, icons, TViewStyle::vsIcon)
    ->Iterations(kPositions)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KindNameCacheFill)->Arg(kQuickSize)->Arg(kFullSize)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vexa

// The list needs an application object; offscreen unless the caller chose a platform.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
