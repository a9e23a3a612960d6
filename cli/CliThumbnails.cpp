// vexa-cli thumbnails: loads the thumbnail of every entry a query finds into a thumbnail cache file, as the list
// menu's command that loads all shown thumbnails does, through the thumbnail server.
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <set>

#include <sys/stat.h>

#include "catalogue/KyFile.h"
#include "catalogue/KyVexa.h"
#include "catalogue/scan/KyPosixFileSystem.h"
#include "channel/ComMem.h"
#include "channel/KyEndpointLoopHook.h"
#include "channel/KyMessageEndpoint.h"
#include "channel/KyRuntimeFolder.h"
#include "channel/KyVexaResource.h"
#include "cli/CliArgs.h"
#include "cli/CliCommon.h"
#include "cli/CliPng.h"
#include "query/KyVexaSearch.h"
#include "support/KyEventLoop.h"
#include "support/KyFileIO.h"
#include "support/KyUnicode.h"
#include "thumbnails/KyImageListIcon.h"
#include "thumbnails/KyThumbnailDB.h"

namespace vexa::cli
{

namespace
{

constexpr long long kMaxSide = 1024; // pixels; a cache slot of 1024 x 1024 is 4 MiB already
constexpr auto kWatchInterval = std::chrono::milliseconds(500);

struct TThumbnailOptions {
    std::string Catalogue;
    std::string Cache; // bytes, as given
    std::int32_t Width = 150;
    std::int32_t Height = 150;
    std::optional<std::string> OutFolder; // bytes, as given
    std::vector<std::u16string> Words;
};

// Remembers that the thumbnail server could not be started, which makes missing pictures a failure of the run.
class TRecordingProcessStarter final : public TKyProcessStarter
{
public:
    bool Start(const std::string& aFile, const std::string& aFolder) override
    {
        const bool started = fStarter.Start(aFile, aFolder);
        fFailed = fFailed || !started;
        return started;
    }
    void Reap() noexcept override { fStarter.Reap(); }
    bool LastEnded() noexcept override { return fStarter.LastEnded(); }
    bool Failed() const noexcept { return fFailed; }

private:
    TKyPosixProcessStarter fStarter;
    bool fFailed = false;
};

// The command line's icon lists never draw shell icons: only thumbnails go through them.
class TNoShellIcons final : public TKyShellIconProvider
{
public:
    void GetShellIconFromPath(std::u16string_view, TKyPicture&) override { }
    void GetShellIconFromExt(std::u16string_view, TKyPicture&) override { }
    void GetShellIconDefaultFolder(TKyPicture&) override { }
};

bool ParseSize(std::string_view aText, std::int32_t& aWidth, std::int32_t& aHeight)
{
    const std::size_t x = aText.find_first_of("xX");
    long long width = 0;
    long long height = 0;
    if (x == std::string_view::npos || !ParseInteger(aText.substr(0, x), 1, kMaxSide, width)
        || !ParseInteger(aText.substr(x + 1), 1, kMaxSide, height))
        return false;
    aWidth = static_cast<std::int32_t>(width);
    aHeight = static_cast<std::int32_t>(height);
    return true;
}

constexpr TOptionDef kThumbnailOptions[] = {
    Valued("--cache"),
    Valued("--size"),
    Valued("--out"),
};

int ParseThumbnailOptions(const std::vector<std::string>& aArgs, TThumbnailOptions& aOptions)
{
    bool haveCache = false;
    TArgReader args("thumbnails", aArgs, kThumbnailOptions);
    while (args.Next()) {
        const std::string& value = args.Value();
        if (!args.IsOption()) {
            AddCatalogueOrWord(args.Arg(), aOptions.Catalogue, aOptions.Words);
        } else if (args.Is("--cache")) {
            if (value.empty())
                return args.Wrong();
            aOptions.Cache = value;
            haveCache = true;
        } else if (args.Is("--size")) {
            if (!ParseSize(value, aOptions.Width, aOptions.Height))
                return args.Wrong();
        } else if (args.Is("--out")) {
            if (value.empty())
                return args.Wrong();
            aOptions.OutFolder = value;
        }
    }
    if (args.Stopped())
        return args.Status();
    if (aOptions.Catalogue.empty())
        return UsageError(u"カタログファイルを指定してください。");
    if (!haveCache)
        return UsageError(u"--cache でサムネイルキャッシュファイルを指定してください。");
    return kRunCommand;
}

// What stands at the --out name, checked before the long run: a folder, or nothing in a folder that exists (the
// folder itself is made only once there is a picture to write). False when told that it cannot be used.
bool CheckOutFolder(const std::string& aFolder)
{
    struct stat info {
    };
    if (::stat(aFolder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        PrintError(u"vexa-cli: --out に指定した名前はフォルダーではなくファイルです：" + ArgText(aFolder.c_str()));
        return false;
    }
    const int error = errno;
    if (error == ENOENT) {
        // The folder above: what comes before the last component, trailing delimiters aside.
        std::string parent = aFolder.substr(0, aFolder.find_last_not_of('/') + 1);
        const std::size_t slash = parent.rfind('/');
        if (slash == std::string::npos)
            parent = ".";
        else
            parent.resize(slash == 0 ? 1 : slash);
        if (::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return true;
    }
    PrintError(u"vexa-cli: 出力フォルダーを作れません：" + ArgText(aFolder.c_str()) + u"（" + ErrnoText(error) + u"）");
    return false;
}

// Makes the --out folder unless it is there; false when told that it cannot be made.
bool MakeOutFolder(const std::string& aFolder)
{
    struct stat info {
    };
    if (::mkdir(aFolder.c_str(), 0777) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST && ::stat(aFolder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    PrintError(u"vexa-cli: 出力フォルダーを作れません：" + ArgText(aFolder.c_str()) + u"（" + ErrnoText(error) + u"）");
    return false;
}

std::u16string CacheError(const std::string& aPath, const TKyDBError& aError)
{
    if (aError.NotCacheFile)
        return u"vexa-cli: サムネイルキャッシュファイルではありません：" + ArgText(aPath.c_str());
    return u"vexa-cli: サムネイルキャッシュファイルを開けません：" + ArgText(aPath.c_str()) + u"（"
        + ErrnoText(aError.Errno) + u"）";
}

// A file name in aFolder for the entry's picture that no earlier picture of this run took.
std::string OutName(const std::string& aFolder, const TKyFile& aFile, std::set<std::string>& aTaken)
{
    const std::string name = EncodeFileName(aFile.DataName());
    std::string candidate = name + ".png";
    for (int n = 2; !aTaken.insert(candidate).second; ++n)
        candidate = name + " (" + std::to_string(n) + ").png";
    return aFolder + "/" + candidate;
}

// Writes the cached picture of every entry that has one into aFolder; the number written, or -1 on a failure
// that was told.
int WritePictures(const TThumbnailOptions& aOptions, const TKyFileList& aResult)
{
    const std::string& folder = *aOptions.OutFolder;
    TKyDBError error;
    std::unique_ptr<TKyDBItemList> cache =
        TKyDBItemList::Create(aOptions.Cache, aOptions.Width, aOptions.Height, error);
    if (!cache) {
        PrintError(CacheError(aOptions.Cache, error));
        return -1;
    }
    std::set<std::string> taken;
    int written = 0;
    for (int i = 0; i < aResult.Count() && !Interrupted(); ++i) {
        const TKyFile& file = *aResult.GetFile(i);
        std::unique_ptr<TKyPicture> picture;
        if (!cache->GetImage(file.Path(), file.Size(), file.LastWriteTime(), picture))
            continue;
        if (written == 0 && !MakeOutFolder(folder))
            return -1;
        const std::string path = OutName(folder, file, taken);
        if (!SavePng(*picture, path)) {
            PrintError(u"vexa-cli: 画像を書き込めません：" + DecodeFileName(path) + u"（" + ErrnoText(errno) + u"）");
            return -1;
        }
        ++written;
    }
    return written;
}

} // namespace

int RunThumbnails(const std::vector<std::string>& aArgs)
{
    TThumbnailOptions options;
    if (const int status = ParseThumbnailOptions(aArgs, options); status != kRunCommand)
        return status;
    if (options.OutFolder && !CheckOutFolder(*options.OutFolder))
        return kExitFileError;

    TKyPosixFileSystem fileSystem;
    TKyEventLoop loop;
    TVexa vexa(fileSystem, loop);
    vexa.OnMessage = [](const std::u16string& aMessage) {
        PrintError(aMessage);
    };
    std::u16string error;
    if (!vexa.LoadFromFile(options.Catalogue, error)) {
        PrintError(error);
        return kExitFileError;
    }

    // The query runs as Enter in the search box runs it.
    const std::u16string text = JoinWords(options.Words);
    TKyCommand command;
    TKyVexaCommand state;
    TKyVexaSearchHistory history;
    TKyFileList result;
    TKyVexaSearch search(command, state, history, result);
    state.SetCommand(MargeCommand(text, u""));
    search.Search(vexa.Base(), text, u"");
    if (result.Count() == 0) {
        PrintError(u"vexa-cli: 該当するファイルはありません。");
        return kExitFailed;
    }

    InstallInterruptHandler();
    TKyMessageEndpoint endpoint;
    if (!endpoint.Open()) {
        std::string reason;
        static_cast<void>(KyRuntimeFolder(&reason));
        PrintError(u"vexa-cli: サムネイルサーバーとの通信を準備できません"
                   + (reason.empty() ? std::u16string() : u"（" + Utf8ToText(reason) + u"）") + u"。");
        return kExitFailed;
    }
    TKyEndpointLoopHook hook(endpoint, loop);
    TRecordingProcessStarter starter;
    std::unique_ptr<TKyThumbnailDB> client;
    try {
        client = std::make_unique<TKyThumbnailDB>(loop, starter);
    } catch (const ECommonMemoryError& aError) {
        const std::string& reason = aError.Reason();
        PrintError(u"vexa-cli: " + Utf8ToText(aError.what())
                   + (reason.empty() ? std::u16string() : u"（" + Utf8ToText(reason) + u"）"));
        return kExitFailed;
    }
    client->Handle = endpoint.Handle();
    client->SetDBSave(true);
    if (!client->SetDB(options.Cache, options.Width, options.Height)) {
        PrintError(CacheError(options.Cache, client->DBError()));
        return kExitFileError;
    }
    endpoint.OnMessage = [&client](const TKyMessage& aMessage) {
        if (aMessage.Msg != FM_THUMBNAIL)
            return;
        client->SetThumbnail(aMessage.LParam != 0);
        client->Next();
    };
    client->OnRequest = [](TKyThumbnailDB& aSender) {
        PrintProgress(u"読込：" + Utf8ToText(std::to_string(aSender.ThumbnailItemList().Count())));
    };

    TNoShellIcons icons;
    TKyImageListIcon imageList(icons);
    imageList.SetIconSize(options.Width, options.Height);
    for (int i = 0; i < result.Count(); ++i)
        client->GetThumbnail(*result.GetFile(i), imageList, false);

    // The client never blocks: waits for the server, for another run's turn at the region and for answers all go
    // through this loop, which looks at Ctrl+C and termination requests at least every 100 ms.
    auto lastWatch = std::chrono::steady_clock::now();
    while (!client->Idle() && !Interrupted()) {
        loop.ProcessEvents(std::chrono::milliseconds(100));
        if (std::chrono::steady_clock::now() - lastWatch >= kWatchInterval) {
            client->Watch();
            lastWatch = std::chrono::steady_clock::now();
        }
    }
    const bool interrupted = Interrupted();
    // The cache writes its headers as it goes; what is still queued is dropped on interruption.
    client->Clear();
    client.reset();
    EndProgress();
    if (interrupted) {
        PrintError(u"vexa-cli: 中断しました。");
        return kExitInterrupted;
    }

    int failed = 0;
    for (int i = 0; i < result.Count(); ++i)
        failed += result.GetFile(i)->LargeImageState() == TImageState::isNo ? 1 : 0;
    std::u16string summary = Utf8ToText(std::to_string(result.Count() - failed)) + u" 件のサムネイルを読み込みました";
    if (failed > 0)
        summary += u"（" + Utf8ToText(std::to_string(failed)) + u" 件は作れませんでした）";
    PrintError(summary + u"。");
    if (options.OutFolder) {
        const int written = WritePictures(options, result);
        if (written < 0)
            return kExitFileError;
        PrintError(Utf8ToText(std::to_string(written)) + u" 件の画像を書き込みました："
                   + ArgText(options.OutFolder->c_str()));
    }
    if (failed > 0 && starter.Failed()) {
        PrintError(u"vexa-cli: サムネイルサーバー Opticor.ex_ を起動できませんでした（vexa-cli "
                   u"と同じフォルダーに必要です）。");
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace vexa::cli
