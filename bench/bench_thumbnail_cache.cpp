// vexa-bench-thumbnail-cache: look-ups and stores of the thumbnail cache file on caches of generated 150 x 150
// pictures. The caches go to $TMPDIR (default /tmp) and are removed at the end.
// Look-ups and stores through TKyDB include the worker thread and the answer's way back to the main thread;
// the TKyDBItemList ones are the file work alone.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "support/KyEventLoop.h"
#include "thumbnails/UKyDB.h"

namespace vexa
{
namespace
{

namespace texts
{
constexpr const char* kCannotCreate = "キャッシュファイルを作れません：";
constexpr const char* kNotFound = "保存した画像が見つかりません";
constexpr const char* kNoAnswer = "検索の応答がありません";
} // namespace texts

constexpr std::int32_t kSide = 150;
constexpr std::int64_t kBatch = 64; // look-ups or stores queued at once through TKyDB

TKyEventLoop& EventLoop()
{
    static TKyEventLoop loop;
    return loop;
}

// Keys are "/home/user/Pictures/<n mod 37>/IMG_<n>.JPG" with a size and a date that follow from n.
std::u16string KeyName(std::int64_t aIndex)
{
    const std::string name =
        "/home/user/Pictures/" + std::to_string(aIndex % 37) + "/IMG_" + std::to_string(aIndex) + ".JPG";
    return {name.begin(), name.end()};
}

std::int64_t KeySize(std::int64_t aIndex)
{
    return 1'000'000 + aIndex * 13;
}
double KeyDate(std::int64_t aIndex)
{
    return 45000.0 + static_cast<double>(aIndex) / 1000.0;
}

TKyPicture MakePicture(std::int64_t aSeed)
{
    TKyPicture picture(kSide, kSide);
    auto& pixels = picture.Pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(aSeed * 7919 + static_cast<std::int64_t>(i));
    return picture;
}

// Cache files of this run, one per size, made on first use and removed when the run ends.
struct TCaches {
    std::map<std::int64_t, std::string> Paths;
    ~TCaches()
    {
        for (const auto& [count, path] : Paths)
            unlink(path.c_str());
    }
};

const std::string* CachePath(std::int64_t aCount, benchmark::State& aState)
{
    static TCaches caches;
    if (auto found = caches.Paths.find(aCount); found != caches.Paths.end())
        return &found->second;
    const char* env = std::getenv("TMPDIR");
    std::string path = std::string(env && *env ? env : "/tmp") + "/vexa-bench-" + std::to_string(getpid()) + "-"
        + std::to_string(aCount) + ".vexath";
    TKyDBError error;
    auto list = TKyDBItemList::Create(path, kSide, kSide, error);
    if (!list) {
        aState.SkipWithError((texts::kCannotCreate + path).c_str());
        return nullptr;
    }
    caches.Paths.emplace(aCount, path);
    for (std::int64_t i = 0; i < aCount; ++i)
        list->AddImage(KeyName(i), KeySize(i), KeyDate(i), MakePicture(i));
    if (list->Count() != aCount || !list->Save()) {
        aState.SkipWithError((texts::kCannotCreate + path).c_str());
        return nullptr;
    }
    return &caches.Paths.at(aCount);
}

// The keys to look up, in a fixed random order over the whole cache.
std::vector<std::int64_t> Order(std::int64_t aCount)
{
    std::vector<std::int64_t> order(static_cast<std::size_t>(aCount));
    for (std::int64_t i = 0; i < aCount; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937_64(42));
    return order;
}

std::unique_ptr<TKyImgItem> Item(std::int64_t aIndex)
{
    auto item = std::make_unique<TKyImgItem>();
    item->FileName = KeyName(aIndex);
    item->FileSize = KeySize(aIndex);
    item->FileDate = KeyDate(aIndex);
    return item;
}

void BM_Open(benchmark::State& aState)
{
    const std::string* path = CachePath(aState.range(0), aState);
    if (!path)
        return;
    for (auto _ : aState) {
        TKyDBError error;
        auto list = TKyDBItemList::Create(*path, kSide, kSide, error);
        if (!list || list->Count() != aState.range(0)) {
            aState.SkipWithError(texts::kNotFound);
            return;
        }
    }
}

void BM_FindImage(benchmark::State& aState)
{
    const std::string* path = CachePath(aState.range(0), aState);
    if (!path)
        return;
    TKyDBError error;
    auto list = TKyDBItemList::Create(*path, kSide, kSide, error);
    const std::vector<std::int64_t> order = Order(aState.range(0));
    std::vector<std::u16string> names;
    for (const std::int64_t index : order)
        names.push_back(KeyName(index));
    std::size_t next = 0;
    for (auto _ : aState) {
        const std::int64_t index = order[next];
        benchmark::DoNotOptimize(list->FindImage(names[next], KeySize(index), KeyDate(index)));
        next = (next + 1) % order.size();
    }
    aState.SetItemsProcessed(aState.iterations());
}

void BM_GetImage(benchmark::State& aState)
{
    const std::string* path = CachePath(aState.range(0), aState);
    if (!path)
        return;
    TKyDBError error;
    auto list = TKyDBItemList::Create(*path, kSide, kSide, error);
    const std::vector<std::int64_t> order = Order(aState.range(0));
    std::unique_ptr<TKyPicture> picture;
    std::size_t next = 0;
    for (auto _ : aState) {
        const std::int64_t index = order[next];
        if (!list->GetImage(KeyName(index), KeySize(index), KeyDate(index), picture)) {
            aState.SkipWithError(texts::kNotFound);
            return;
        }
        next = (next + 1) % order.size();
    }
    aState.SetItemsProcessed(aState.iterations());
}

// Look-ups through the worker: a batch is queued, then the main thread waits for every answer.
void BM_DBLookUp(benchmark::State& aState)
{
    const std::string* path = CachePath(aState.range(0), aState);
    if (!path)
        return;
    TKyDBError error;
    auto db = TKyDB::Create(*path, kSide, kSide, EventLoop(), error);
    std::int64_t answers = 0, found = 0;
    db->OnGetImgItem = [&](TKyDB&, TKyImgItem& aItem) {
        ++answers;
        found += aItem.Bitmap ? 1 : 0;
    };
    const std::vector<std::int64_t> order = Order(aState.range(0));
    std::size_t next = 0;
    for (auto _ : aState) {
        const std::int64_t wanted = answers + kBatch;
        for (std::int64_t i = 0; i < kBatch; ++i) {
            db->GetImgItem(Item(order[next]));
            next = (next + 1) % order.size();
        }
        if (!EventLoop().RunUntil(
                [&] {
                    return answers == wanted;
                },
                std::chrono::seconds(60))) {
            aState.SkipWithError(texts::kNoAnswer);
            return;
        }
    }
    if (found != answers)
        aState.SkipWithError(texts::kNotFound);
    aState.SetItemsProcessed(aState.iterations() * kBatch);
}

// Stores through the worker, each replacing the picture of a key already cached, so the file keeps its size.
void BM_DBStore(benchmark::State& aState)
{
    const std::string* path = CachePath(aState.range(0), aState);
    if (!path)
        return;
    TKyDBError error;
    auto db = TKyDB::Create(*path, kSide, kSide, EventLoop(), error);
    const std::vector<std::int64_t> order = Order(aState.range(0));
    std::vector<TKyPicture> pictures;
    for (std::int64_t i = 0; i < kBatch; ++i)
        pictures.push_back(MakePicture(i));
    std::size_t next = 0;
    for (auto _ : aState) {
        for (std::int64_t i = 0; i < kBatch; ++i) {
            auto item = Item(order[next]);
            item->Bitmap = std::make_unique<TKyPicture>(pictures[static_cast<std::size_t>(i)]);
            db->AddImgItem(std::move(item));
            next = (next + 1) % order.size();
        }
        if (!EventLoop().RunUntil(
                [&] {
                    return !db->Busy();
                },
                std::chrono::seconds(60))) {
            aState.SkipWithError(texts::kNoAnswer);
            return;
        }
    }
    aState.SetItemsProcessed(aState.iterations() * kBatch);
}

void Sizes(benchmark::internal::Benchmark* aBenchmark)
{
    aBenchmark->Arg(1000)->Arg(4000)->UseRealTime();
}

BENCHMARK(BM_Open)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindImage)->Apply(Sizes);
BENCHMARK(BM_GetImage)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBLookUp)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DBStore)->Apply(Sizes)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vexa

BENCHMARK_MAIN();
