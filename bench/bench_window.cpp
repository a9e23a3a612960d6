// vexa-bench-window: what a user of the finder window waits for, offscreen, with the generated catalogue of a
// million entries: the window's first paint, the catalogue searchable after the start, a query from Enter to the
// first rows painted, a header click re-sorting the whole catalogue, a folder browsed from the tree, and the
// memory of the window holding the catalogue. The window runs in a private home; nothing of the user's is read.
// A quick run: vexa-bench-window --benchmark_filter='/100000/'
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench/KyBenchCatalogue.h"
#include "catalogue/KyFileList.h"
#include "catalogue/KyVexa.h"
#include "catalogue/KyVexaBase.h"
#include "controller/KestrinColumn.h"
#include "controller/KyVexaProperty.h"
#include "platform/KyQtSettingsStore.h"
#include "support/KyEventLoop.h"
#include "support/KyRegistry.h"
#include "support/KyStream.h"
#include "support/KyUnicode.h"
#include "ui/KyDirTreeView.h"
#include "ui/KyListView.h"
#include "ui/UnitFrameControlPanel.h"
#include "ui/window/UnitMain.h"

namespace vexa
{
namespace
{

constexpr int kWindowWidth = 1280; // a full-HD desktop's usual window
constexpr int kWindowHeight = 800;
constexpr auto kLoadLimit = std::chrono::seconds(60);

// The query shapes bench/compare times in the command-line tool.
const char16_t* const kQueries[] = {
    u"taxannual",
    u"txt",
    u"a",
    u"report final",
    u"報告書",
    u"ｒｅｐｏｒｔ",
    u"report not copy",
    u"/k .jpg .png",
};

std::int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

double Milliseconds(std::chrono::steady_clock::duration aDuration)
{
    return std::chrono::duration<double, std::milli>(aDuration).count();
}

// The catalogue file of a size, written once per run from a scan of the generated tree.
const std::string* CatalogueFile(std::int64_t aEntries, std::string& aError)
{
    static std::map<std::int64_t, std::string> files;
    if (const auto it = files.find(aEntries); it != files.end())
        return &it->second;
    const TBenchTree* tree = Tree(aEntries, aError);
    if (!tree)
        return nullptr;
    TVexaBase base(FileSystem());
    if (!ScanTree(base, *tree, aError))
        return nullptr;
    TKyWriteStream stream;
    base.SaveToStream(stream);
    // Saved through the holder, as the window saves, so that the name ranks go to the cache beside it.
    TKyEventLoop loop;
    TVexa vexa(FileSystem(), loop);
    TKyReadStream input(stream.Bytes());
    std::u16string reason;
    const std::string path = std::string(std::getenv("HOME")) + "/bench-" + std::to_string(aEntries) + ".vexa";
    if (vexa.LoadFromStream(input, reason) != TKyLoadStatus::Loaded || !vexa.SaveToFile(path, reason)) {
        aError = "cannot write " + path + ": " + TextToUtf8(reason);
        return nullptr;
    }
    return &files.emplace(aEntries, path).first->second;
}

// Settings that make the window load aCatalogue at its start, with the limit as asked.
void WriteSettings(const std::string& aCatalogue, bool aCountLimit)
{
    TKyQtSettingsStore store;
    TKyRegistry reg(store);
    if (!reg.OpenKey(kKyRegistryKey, true))
        return;
    reg.WriteInteger(u"Version", 51);
    reg.WriteInteger(u"Width", kWindowWidth);
    reg.WriteInteger(u"Height", kWindowHeight);
    reg.WriteString(u"VexaFileHistoryList", Utf8ToText(aCatalogue));
    reg.WriteBool(u"ListViewCountLimit", aCountLimit);
    (void)reg.CloseKey();
}

std::string ProgramFolder()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path() / "bin").string();
}

std::unique_ptr<TVexaFormMain> NewWindow()
{
    TVexaFormMainOptions options;
    options.ServerFolder = ProgramFolder();
    auto window = std::make_unique<TVexaFormMain>(options);
    window->resize(kWindowWidth, kWindowHeight);
    return window;
}

// Runs the event loop until the window's catalogue holds aEntries entries; false after the time limit.
bool WaitForCatalogue(TVexaFormMain& aWindow, std::int64_t aEntries)
{
    const auto deadline = std::chrono::steady_clock::now() + kLoadLimit;
    // Sleeps until something arrives (the loader's end is posted to this thread): a loop that polls would take a
    // core from the loader, as the program's own event loop does not.
    QTimer wake;
    wake.start(100);
    while (aWindow.Vexa().Loading() || aWindow.Vexa().Base().Count() < aEntries) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QApplication::processEvents();
    return true;
}

void PaintList(TVexaFormMain& aWindow)
{
    aWindow.ListView()->CurrentView()->viewport()->repaint();
}

// The loaded windows, kept between benchmarks; emptied before the application goes.
std::map<std::pair<std::int64_t, bool>, std::unique_ptr<TVexaFormMain>>& LoadedWindows()
{
    static std::map<std::pair<std::int64_t, bool>, std::unique_ptr<TVexaFormMain>> windows;
    return windows;
}

// A shown window with the catalogue of the benchmark's size loaded; one per size and limit.
TVexaFormMain* LoadedWindow(benchmark::State& aState, bool aCountLimit)
{
    auto& windows = LoadedWindows();
    const auto key = std::make_pair(static_cast<std::int64_t>(aState.range(0)), aCountLimit);
    if (const auto it = windows.find(key); it != windows.end())
        return it->second.get();
    windows.clear(); // one catalogue in memory at a time
    std::string error;
    const std::string* file = CatalogueFile(key.first, error);
    if (!file) {
        aState.SkipWithError(error.c_str());
        return nullptr;
    }
    WriteSettings(*file, aCountLimit);
    auto window = NewWindow();
    window->show();
    if (!WaitForCatalogue(*window, key.first)) {
        aState.SkipWithError("the catalogue did not load");
        return nullptr;
    }
    return windows.emplace(key, std::move(window)).first->second.get();
}

// From the window's construction to its first paint, with the catalogue still loading behind it.
void BM_WindowFirstPaint(benchmark::State& aState)
{
    std::string error;
    const std::string* file = CatalogueFile(aState.range(0), error);
    if (!file) {
        aState.SkipWithError(error.c_str());
        return;
    }
    WriteSettings(*file, true);
    for (auto _ : aState) {
        const auto start = std::chrono::steady_clock::now();
        auto window = NewWindow();
        window->show();
        QApplication::processEvents();
        window->repaint();
        aState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        aState.PauseTiming();
        WaitForCatalogue(*window, aState.range(0));
        window.reset();
        QApplication::processEvents();
        aState.ResumeTiming();
    }
}

// From the window's construction until its catalogue is installed and listed; beside it the load of the same
// file by the catalogue alone, as the command-line tool does it (the target is that plus 50 ms).
void BM_WindowSearchable(benchmark::State& aState)
{
    std::string error;
    const std::string* file = CatalogueFile(aState.range(0), error);
    if (!file) {
        aState.SkipWithError(error.c_str());
        return;
    }
    WriteSettings(*file, true);
    double coreLoad = 0;
    {
        TKyEventLoop loop;
        TVexa vexa(FileSystem(), loop);
        std::u16string reason;
        const auto start = std::chrono::steady_clock::now();
        if (!vexa.LoadFromFile(*file, reason)) {
            aState.SkipWithError("the catalogue file does not load");
            return;
        }
        coreLoad = Milliseconds(std::chrono::steady_clock::now() - start);
    }
    double rssAdded = 0;
    for (auto _ : aState) {
        const std::int64_t before = ResidentBytes();
        const auto start = std::chrono::steady_clock::now();
        auto window = NewWindow();
        window->show();
        if (!WaitForCatalogue(*window, aState.range(0))) {
            aState.SkipWithError("the catalogue did not load");
            return;
        }
        aState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        rssAdded = static_cast<double>(ResidentBytes() - before) / (1 << 20);
        aState.PauseTiming();
        window.reset();
        QApplication::processEvents();
        aState.ResumeTiming();
    }
    aState.counters["core_load_ms"] = coreLoad;
    aState.counters["rss_mib_added"] = rssAdded;
    aState.counters["rss_mib"] = static_cast<double>(ResidentBytes()) / (1 << 20);
}

// Enter in the search box to the first rows painted, for each query shape; range(1) is the limit (1: on).
void BM_QueryToRows(benchmark::State& aState)
{
    TVexaFormMain* window = LoadedWindow(aState, aState.range(1) != 0);
    if (!window)
        return;
    const char16_t* query = kQueries[aState.range(2)];
    aState.SetLabel(TextToUtf8(query));
    QLineEdit* box = window->FrameControlPanel()->ESearch()->lineEdit();
    for (auto _ : aState) {
        aState.PauseTiming();
        box->setText(QString());
        window->On_Search(); // from the whole catalogue, as a user's previous query would leave it
        box->setText(QString::fromStdU16String(query));
        aState.ResumeTiming();
        window->On_Search();
        PaintList(*window);
    }
    aState.counters["rows"] = window->ListView()->Count();
    aState.counters["results"] = window->FileList().Count();
}

// A header click on each column re-sorting the whole catalogue (limit off), painted. Each round starts from the
// name order, so every click sorts.
void BM_HeaderClick(benchmark::State& aState)
{
    TVexaFormMain* window = LoadedWindow(aState, false);
    if (!window)
        return;
    TVexaProperty& property = window->Property();
    TKyColumnList& columns = *property.ListViewColumn();
    for (std::int32_t i = 0; i < columns.Count(); ++i)
        columns.ColumnItem(i).SetVisible(true);
    window->FrameControlPanel()->ESearch()->lineEdit()->setText(QString());
    window->On_Search();
    const std::int32_t column = static_cast<std::int32_t>(aState.range(2));
    if (column >= columns.Count()) {
        aState.SkipWithError("no such column");
        return;
    }
    aState.SetLabel(TextToUtf8(columns.ColumnItem(column).Caption));
    for (auto _ : aState) {
        aState.PauseTiming();
        property.SetListViewColumnSortIndex(column == 0 ? 1 : 0);
        aState.ResumeTiming();
        property.SetListViewColumnSortIndex(column);
        PaintList(*window);
    }
    aState.counters["rows"] = window->ListView()->Count();
}

// The folder with the most children, browsed from the tree and painted.
void BM_BrowseFolder(benchmark::State& aState)
{
    TVexaFormMain* window = LoadedWindow(aState, true);
    if (!window)
        return;
    TKyFile* largest = nullptr;
    for (TKyFile* file : window->Vexa().Base().Items())
        if (file->ChildFiles() && (!largest || file->ChildFiles()->Count() > largest->ChildFiles()->Count()))
            largest = file;
    if (!largest) {
        aState.SkipWithError("no folder");
        return;
    }
    for (auto _ : aState) {
        aState.PauseTiming();
        window->TreeView()->OpenFile(nullptr);
        QApplication::processEvents();
        aState.ResumeTiming();
        window->TreeView()->OpenFile(largest);
        PaintList(*window);
    }
    aState.counters["rows"] = window->ListView()->Count();
}

void WindowSizes(benchmark::internal::Benchmark* aBenchmark)
{
    aBenchmark->Arg(kFullSize)->Arg(kQuickSize)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

void QuerySizes(benchmark::internal::Benchmark* aBenchmark)
{
    for (const std::int64_t size : {kFullSize, kQuickSize})
        for (int limit = 1; limit >= 0; --limit)
            for (int query = 0; query < static_cast<int>(std::size(kQueries)); ++query)
                aBenchmark->Args({size, limit, query});
    aBenchmark->Unit(benchmark::kMillisecond)->Iterations(7);
}

void ColumnSizes(benchmark::internal::Benchmark* aBenchmark)
{
    for (const std::int64_t size : {kFullSize, kQuickSize})
        for (int column = 0; column < TKyColumnList::kDefaultCount; ++column)
            aBenchmark->Args({size, 0, column});
    aBenchmark->Unit(benchmark::kMillisecond)->Iterations(5);
}

BENCHMARK(BM_WindowFirstPaint)->Apply(WindowSizes);
BENCHMARK(BM_WindowSearchable)->Apply(WindowSizes);
BENCHMARK(BM_QueryToRows)->Apply(QuerySizes);
BENCHMARK(BM_HeaderClick)->Apply(ColumnSizes);
BENCHMARK(BM_BrowseFolder)->Arg(kFullSize)->Arg(kQuickSize)->Unit(benchmark::kMillisecond)->Iterations(7);

// The window's settings, catalogue copies and caches go to a home of the run's own.
void UsePrivateHome()
{
    char folder[] = "/tmp/vexa-bench-window-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    const std::string home = folder;
    for (const char* sub : {"/.config", "/.local/share", "/.cache", "/run"})
        std::filesystem::create_directories(home + sub);
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
}

} // namespace
} // namespace vexa

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vexa::UsePrivateHome();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    vexa::LoadedWindows().clear();
    benchmark::Shutdown();
    std::error_code error;
    std::filesystem::remove_all(std::getenv("HOME"), error);
    return 0;
}
