// vexa-bench-opticor: thumbnails per second through the thumbnail server, for a folder of generated JPEG photos
// at 150 x 150, the way the main program asks: one request at a time over the shared region and the endpoints.
// The provider's own speed, without the server around it, is measured beside it.
// The photos, the runtime folder and an empty home go to $TMPDIR (default /tmp) and are removed at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "channel/ComMem.h"
#include "channel/KyEndpointLoopHook.h"
#include "channel/KyMessageEndpoint.h"
#include "channel/KyVexaResource.h"
#include "platform/KyThumbnailProvider.h"
#include "support/KyEventLoop.h"
#include "support/KyUnicode.h"

extern char** environ;

namespace vexa
{
namespace
{

namespace texts
{
constexpr const char* kGenerating = "写真を生成しています（%d 枚）：%s\n";
constexpr const char* kNoServer = "Opticor が起動しません";
constexpr const char* kNoAnswer = "Opticor から応答がありません";
constexpr const char* kFailed = "サムネイルを作れませんでした";
} // namespace texts

constexpr int kPhotoCount = 200;
constexpr int kPhotoWidth = 1600; // a small camera picture, 4:3
constexpr int kPhotoHeight = 1200;
constexpr int kThumbnailSide = 150;
constexpr auto kPatience = std::chrono::seconds(60);

std::string gBase; // everything the benchmark makes lives below it
std::vector<std::u16string> gPhotos;

// A photo-like picture: soft gradients with shapes and grain, so that the JPEG has detail to decode.
bool WritePhoto(const std::string& aPath, int aSeed)
{
    QImage image(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
    QRandomGenerator random(static_cast<quint32>(aSeed));
    QLinearGradient sky(0, 0, 0, kPhotoHeight);
    sky.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 200, 90));
    QPainter painter(&image);
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(256), random.bounded(256)));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(random.bounded(kPhotoWidth), random.bounded(kPhotoHeight)),
                            random.bounded(20, 300),
                            random.bounded(20, 300));
    }
    painter.end();
    for (int y = 0; y < kPhotoHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kPhotoWidth; ++x) {
            const int grain = random.bounded(-12, 13);
            row[x] = qRgb(std::clamp(qRed(row[x]) + grain, 0, 255),
                          std::clamp(qGreen(row[x]) + grain, 0, 255),
                          std::clamp(qBlue(row[x]) + grain, 0, 255));
        }
    }
    QImageWriter writer(QString::fromStdString(aPath), "JPEG");
    writer.setQuality(90);
    return writer.write(image);
}

// The main program's side of one exchange, reduced to what the benchmark needs.
class TBenchRequester final
{
public:
    TBenchRequester()
        : fRegion(Thumbnail_StreamName, Thumbnail_StreamSize)
    {
        if (!fEndpoint.Open(Vexa_EndpointName))
            return;
        fEndpoint.OnMessage = [this](const TKyMessage& aMessage) {
            if (aMessage.Msg != FM_THUMBNAIL)
                return;
            ++fAnswers;
            fSucceeded = fSucceeded && aMessage.LParam != 0;
        };
        fHook = std::make_unique<TKyEndpointLoopHook>(fEndpoint, fLoop);
    }
    ~TBenchRequester()
    {
        fHook.reset();
        if (fServer > 0) {
            TKyMessage close;
            close.Msg = WM_CLOSE;
            if (!KySendMessage(fServerEndpoint, close))
                ::kill(fServer, SIGKILL);
            ::waitpid(fServer, nullptr, 0);
        }
    }

    bool Start()
    {
        std::string program = VEXA_OPTICOR_PATH;
        char* argv[] = {program.data(), nullptr};
        if (!fHook || ::posix_spawn(&fServer, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while ((fServerEndpoint = KyFindEndpoint(Opticor_EndpointName)) == 0
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fServerEndpoint != 0;
    }

    // One request, answered; false on time-out.
    bool Request(const std::u16string& aPath)
    {
        TKyCDRequest request;
        request.SetPath(aPath);
        request.Width = kThumbnailSide;
        request.Height = kThumbnailSide;
        const auto bytes = request.ToBytes();
        fRegion.Seek(0, 0);
        fRegion.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        const int before = fAnswers;
        return KyPostMessage(fServerEndpoint, FM_THUMBNAIL, fEndpoint.Handle(), 0)
            && fLoop.RunUntil(
                [&] {
                    return fAnswers > before;
                },
                kPatience);
    }

    bool AllSucceeded() const { return fSucceeded; }

private:
    TCommonMemoryStream fRegion;
    TKyEventLoop fLoop;
    TKyMessageEndpoint fEndpoint;
    std::unique_ptr<TKyEndpointLoopHook> fHook;
    pid_t fServer = 0;
    TKyEndpointHandle fServerEndpoint = 0;
    int fAnswers = 0;
    bool fSucceeded = true;
};

void BM_OpticorThumbnails(benchmark::State& aState)
{
    TBenchRequester requester;
    if (!requester.Start()) {
        aState.SkipWithError(texts::kNoServer);
        return;
    }
    for (auto _ : aState) {
        for (const std::u16string& photo : gPhotos) {
            if (!requester.Request(photo)) {
                aState.SkipWithError(texts::kNoAnswer);
                return;
            }
        }
    }
    if (!requester.AllSucceeded())
        aState.SkipWithError(texts::kFailed);
    aState.SetItemsProcessed(aState.iterations() * static_cast<std::int64_t>(gPhotos.size()));
}
BENCHMARK(BM_OpticorThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same pictures from the provider in this process: what the server adds is the difference.
void BM_ProviderThumbnails(benchmark::State& aState)
{
    TKyThumbnailProvider provider;
    for (auto _ : aState) {
        for (const std::u16string& photo : gPhotos) {
            TKyPicture picture(kThumbnailSide, kThumbnailSide);
            if (!provider.GetThumbnail(photo, picture)) {
                aState.SkipWithError(texts::kFailed);
                return;
            }
            benchmark::DoNotOptimize(picture.Pixels().data());
        }
    }
    aState.SetItemsProcessed(aState.iterations() * static_cast<std::int64_t>(gPhotos.size()));
}
BENCHMARK(BM_ProviderThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace vexa

int main(int argc, char** argv)
{
    using namespace vexa;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexa-bench-opticor-XXXXXX";
    if (::mkdtemp(base.data()) == nullptr)
        return 2;
    gBase = base;
    // A home of its own: no desktop thumbnail cache of the user's, and a runtime folder no running server shares.
    for (const char* folder : {"/photos", "/.cache", "/runtime"})
        std::filesystem::create_directories(gBase + folder);
    std::filesystem::permissions(gBase + "/runtime", std::filesystem::perms::owner_all);
    ::setenv("HOME", gBase.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (gBase + "/.cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (gBase + "/runtime").c_str(), 1);
    ::setenv("TMPDIR", gBase.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    int result = 0;
    {
        QGuiApplication application(argc, argv);
        std::fprintf(stderr, texts::kGenerating, kPhotoCount, (gBase + "/photos").c_str());
        for (int i = 0; i < kPhotoCount && result == 0; ++i) {
            const std::string path = gBase + "/photos/photo-" + std::to_string(i) + ".jpg";
            if (!WritePhoto(path, i))
                result = 1;
            gPhotos.push_back(DecodeFileName(path));
        }
        if (result == 0) {
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(gBase, ignored);
    return result;
}
