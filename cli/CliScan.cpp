// vexa-cli scan: builds or rescans a catalogue file.
#include <cerrno>
#include <chrono>
#include <optional>

#include <sys/stat.h>

#include "catalogue/KyCatalogueTexts.h"
#include "catalogue/KyVexa.h"
#include "catalogue/scan/KyPosixFileSystem.h"
#include "cli/CliArgs.h"
#include "cli/CliCommon.h"
#include "support/KyEventLoop.h"
#include "support/KyFileIO.h"
#include "support/KyUnicode.h"

namespace vexa::cli
{

namespace
{

// The scan options exactly as given. An option left unset keeps the value the catalogue was loaded
// with, or the value a new catalogue starts with.
struct TScanOptions {
    std::string Catalogue;
    std::vector<std::pair<std::u16string, std::u16string>> Roots; // display name, path
    // Set true by --limit and false by --no-limit.
    std::optional<bool> FileLimitation;
    // Set only by --limit.
    std::optional<std::int32_t> FileLimitationCount;
    std::optional<bool> IgnoreBigSmall;
    std::optional<bool> IgnoreZenHan;
    std::optional<bool> IncludeExtension;
};

// The count as decimal text, for the progress line and the final total.
std::u16string CountText(int aCount)
{
    return Utf8ToText(std::to_string(aCount));
}

// NAME=PATH, or a bare PATH shown under its last component. An empty PATH is no folder (not the current one).
bool ParseRoot(const std::string& aValue, std::pair<std::u16string, std::u16string>& aRoot)
{
    // The text is split at the first '=', so a path may itself contain '='. "docs=/a=b" gives the
    // name "docs" and the path "/a=b".
    const std::size_t equals = aValue.find('=');
    const std::string given = equals == std::string::npos ? aValue : aValue.substr(equals + 1);
    if (given.empty())
        return false;
    // Relative paths become absolute and "." and ".." are folded by name. From /home, "./x/../y"
    // gives "/home/y".
    const std::string path = AbsolutePath(given);
    if (equals == std::string::npos) {
        const std::size_t slash = path.find_last_of('/');
        // A bare path is shown under its last component, so "/home/me/docs" is shown as "docs".
        // The root "/" keeps "/" as its name.
        aRoot.first = DecodeFileName(path.size() == 1 ? path : path.substr(slash + 1));
    } else {
        aRoot.first = DecodeFileName(aValue.substr(0, equals));
    }
    aRoot.second = DecodeFileName(path);
    // An empty name, as in "=/tmp", is refused.
    return !aRoot.first.empty();
}

// A search folder that is missing or no folder is kept as an empty root, as the scan records it; the user hears
// of it, since such a root is most often a mistyped path.
void TellOfMissingFolders(const TKyKeyValueList& aFolders)
{
    for (int i = 0; i < aFolders.Count(); ++i) {
        // Only folders that are searched are checked.
        if (!aFolders.KeyValueItem(i).Visible)
            continue;
        const std::u16string& path = aFolders.Values(i);
        const std::u16string shown = StandardErrorIsTerminal() ? EscapeForTerminal(path) : path;
        struct stat info {
        };
        // stat follows links. errno is taken at once, before the next call can change it.
        const int error = stat(EncodeFileName(path).c_str(), &info) == 0 ? 0 : errno;
        if (error != 0)
            PrintError(u"vexa-cli: 検索フォルダーがありません（空の検索フォルダーとして記録します）：" + shown + u"（"
                       + ErrnoText(error) + u"）");
        else if (!S_ISDIR(info.st_mode))
            PrintError(u"vexa-cli: 検索フォルダーがフォルダーではありません（空の検索フォルダーとして記録します）："
                       + shown);
    }
}

// Only --root and --limit take values. Each pair of opposite flags sets one optional, so the later
// flag of a pair wins.
constexpr TOptionDef kScanOptions[] = {
    Valued("--root"),
    Valued("--limit"),
    Flag("--no-limit"),
    Flag("--case-sensitive"),
    Flag("--case-insensitive"),
    Flag("--width-sensitive"),
    Flag("--width-insensitive"),
    Flag("--no-extension"),
    Flag("--extension"),
};

int ParseScanOptions(const std::vector<std::string>& aArgs, TScanOptions& aOptions)
{
    TArgReader args("scan", aArgs, kScanOptions);
    while (args.Next()) {
        const std::string& value = args.Value();
        if (!args.IsOption()) {
            // Every positional argument is a catalogue, so a second one is refused.
            if (!aOptions.Catalogue.empty())
                return UsageError(u"カタログファイルは一つだけ指定してください：" + ArgText(args.Arg().c_str()));
            aOptions.Catalogue = args.Arg();
        } else if (args.Is("--root")) {
            std::pair<std::u16string, std::u16string> root;
            if (!ParseRoot(value, root))
                return UsageError(u"--root の指定が正しくありません（名前とフォルダーは空にできません）：「"
                                  + ArgText(value.c_str()) + u"」");
            // Roots keep the order given, which is the order they are added to the catalogue.
            aOptions.Roots.push_back(std::move(root));
        } else if (args.Is("--limit")) {
            long long count = 0;
            // The count range 0 to INT32_MAX fits the int32 count field.
            if (!ParseInteger(value, 0, INT32_MAX, count))
                return args.Wrong();
            aOptions.FileLimitation = true;
            aOptions.FileLimitationCount = static_cast<std::int32_t>(count);
        } else if (args.Is("--no-limit")) {
            aOptions.FileLimitation = false;
        } else if (args.Is("--case-sensitive") || args.Is("--case-insensitive")) {
            // "--case-sensitive --case-insensitive" leaves IgnoreBigSmall true, because the last
            // flag wins.
            aOptions.IgnoreBigSmall = args.Is("--case-insensitive");
        } else if (args.Is("--width-sensitive") || args.Is("--width-insensitive")) {
            aOptions.IgnoreZenHan = args.Is("--width-insensitive");
        } else if (args.Is("--no-extension") || args.Is("--extension")) {
            aOptions.IncludeExtension = args.Is("--extension");
        }
    }
    if (args.Stopped())
        return args.Status();
    if (aOptions.Catalogue.empty())
        return UsageError(u"カタログファイルを指定してください。");
    // FileLimitation false with a count set arises when --no-limit comes after --limit.
    if (aOptions.FileLimitation == false && aOptions.FileLimitationCount)
        return UsageError(u"--limit と --no-limit は同時に指定できません。");
    return kRunCommand;
}

void ApplyConditions(const TScanOptions& aOptions, TVexaBase& aBase)
{
    // Only options that were given override the base. Settings loaded from the file stay
    // otherwise.
    if (aOptions.FileLimitation)
        aBase.FileLimitation = *aOptions.FileLimitation;
    if (aOptions.FileLimitationCount)
        aBase.FileLimitationCount = *aOptions.FileLimitationCount;
    if (aOptions.IgnoreBigSmall)
        aBase.IgnoreBigSmall = *aOptions.IgnoreBigSmall;
    if (aOptions.IgnoreZenHan)
        aBase.IgnoreZenHan = *aOptions.IgnoreZenHan;
    if (aOptions.IncludeExtension)
        aBase.IncludeExtension = *aOptions.IncludeExtension;
}

} // namespace

// The steps run in order: parse, check the save target, then load the catalogue or add the given
// roots. Then the conditions are applied, missing folders are reported, and the scan runs on the
// event loop. The file is saved only after the scan has completed.
int RunScan(const std::vector<std::string>& aArgs)
{
    TScanOptions options;
    if (const int status = ParseScanOptions(aArgs, options); status != kRunCommand)
        return status;

    // What stands at the catalogue's path is checked before a scan that may take long.
    std::u16string saveError;
    // The check comes first, so an unusable target fails before a long scan with exit status 3.
    if (!TVexa::CanSaveTo(options.Catalogue, saveError)) {
        PrintError(saveError);
        return kExitFileError;
    }

    TKyPosixFileSystem fileSystem;
    TKyEventLoop loop;
    TVexa vexa(fileSystem, loop);
    vexa.OnMessage = [](const std::u16string& aMessage) {
        PrintError(aMessage);
    };
    // Without --root the existing catalogue is rescanned, so it must load. If it does not, the
    // status is 3.
    if (options.Roots.empty()) {
        std::u16string error;
        if (!vexa.LoadFromFile(options.Catalogue, error)) {
            PrintError(error);
            return kExitFileError;
        }
    } else {
        // A new catalogue takes the roots in the order given, each marked as searched.
        for (const auto& [name, path] : options.Roots)
            vexa.Base().RootDirs().AddKeyValue(name, path, true);
    }
    // The options are applied after loading, so options given on the command line replace the
    // stored conditions.
    ApplyConditions(options, vexa.Base());
    TellOfMissingFolders(vexa.Base().RootDirs());

    // Called while the scan runs. It shows the running count of the scanning thread's base on the
    // progress line.
    vexa.OnThreadProcess = [](TVexa& aVexa) {
        PrintProgress(texts::kScanTotal + CountText(aVexa.BaseThread()->Count()));
    };
    bool completed = false;
    // Set only when the scan finishes. After a Stop it stays false.
    vexa.OnGetFileListComplete = [&](TVexa&) {
        completed = true;
    };

    // The handler is installed just before the scan, so a Ctrl+C during parsing or loading still
    // ends the process the default way.
    InstallInterruptHandler();
    vexa.GetFileList();
    bool stopping = false;
    // The loop polls every 50 ms. Stop is asked for only once, and the loop keeps running until
    // reloading ends, so the scan has wound down before the status is chosen.
    while (vexa.ReLoading()) {
        loop.ProcessEvents(std::chrono::milliseconds(50));
        if (Interrupted() && !stopping) {
            vexa.Stop();
            stopping = true;
        }
    }
    EndProgress();
    // An interrupted scan leaves the catalogue file untouched and returns 130.
    if (!completed) {
        PrintError(u"中断しました。カタログファイルは変更していません。");
        return kExitInterrupted;
    }
    // The final total goes out as a plain line after the progress line has been cleared.
    PrintError(texts::kScanTotal + CountText(vexa.Base().Count()));
    std::u16string error;
    if (!vexa.SaveToFile(options.Catalogue, error)) {
        PrintError(error);
        return kExitFileError;
    }
    // Flushes the streams and ends the process without freeing the loaded entries one by one.
    ExitLeavingMemory(kExitOk);
}

} // namespace vexa::cli
