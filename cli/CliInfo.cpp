// vexa-cli info: what a catalogue file holds.
#include "catalogue/KyFileTexts.h"
#include "catalogue/KyVexa.h"
#include "catalogue/scan/KyPosixFileSystem.h"
#include "cli/CliArgs.h"
#include "cli/CliCommon.h"
#include "query/KyColumnText.h"
#include "support/KyEventLoop.h"
#include "support/KyUnicode.h"

namespace vexa::cli
{

namespace
{

// Returns "yes" or "no" in Japanese for each true/false setting in the listing.
std::u16string YesNo(bool aValue)
{
    return aValue ? u"はい" : u"いいえ";
}

} // namespace

// Loads the one catalogue named and prints its last update time, its conditions, its search
// folders with whether each is searched, the total count, and the count under each root. Returns
// kExitOk, kExitUsage when the catalogue is missing or doubled, and kExitFileError when it cannot
// be loaded.
int RunInfo(const std::vector<std::string>& aArgs)
{
    std::string catalogue;
    // The empty option table leaves info with no options of its own.
    TArgReader args("info", aArgs, {});
    while (args.Next()) {
        // Every positional argument is a catalogue, so a second one is refused and named in the
        // message.
        if (!catalogue.empty())
            return UsageError(u"info にはカタログファイルを一つだけ指定してください：" + ArgText(args.Arg().c_str()));
        catalogue = args.Arg();
    }
    // When the reader stopped early, its status is returned as it stands.
    if (args.Stopped())
        return args.Status();
    if (catalogue.empty())
        return UsageError(u"カタログファイルを指定してください。");
    TKyPosixFileSystem fileSystem;
    TKyEventLoop loop;
    TVexa vexa(fileSystem, loop);
    // Messages raised while loading go to standard error, keeping standard output for the listing.
    vexa.OnMessage = [](const std::u16string& aMessage) {
        PrintError(aMessage);
    };
    std::u16string error;
    if (!vexa.LoadFromFile(catalogue, error)) {
        PrintError(error);
        return kExitFileError;
    }
    const TVexaBase& base = vexa.Base();
    // Names are escaped only when standard output is a terminal, so piped output keeps the exact
    // text.
    const auto shown = [](std::u16string_view aText) {
        return StandardOutputIsTerminal() ? EscapeForTerminal(aText) : std::u16string(aText);
    };
    std::u16string out;
    const std::u16string lastUpdate = DateTimeString(base.LastUpdate());
    // A last update time that gives an empty date string is printed as "-".
    out += u"最終更新：" + (lastUpdate.empty() ? u"-" : lastUpdate) + u"\n";
    out += u"大文字と小文字を区別しない：" + YesNo(base.IgnoreBigSmall) + u"\n";
    out += u"全角と半角を区別しない：" + YesNo(base.IgnoreZenHan) + u"\n";
    out += u"フォルダーごとの件数を制限する：" + YesNo(base.FileLimitation) + u"\n";
    out += u"制限件数：" + Utf8ToText(std::to_string(base.FileLimitationCount)) + u"\n";
    out += u"名前に拡張子を含める：" + YesNo(base.IncludeExtension) + u"\n";
    out += u"検索フォルダー：\n";
    // One tab-separated line for each search folder: the display name, then the path, then whether
    // it is searched.
    for (int i = 0; i < base.RootDirs().Count(); ++i) {
        const TKyKeyValueItem& item = base.RootDirs().KeyValueItem(i);
        out += u"  " + shown(item.Key) + u"\t" + shown(item.Value) + u"\t"
            + (item.Visible ? u"検索する" : u"検索しない") + u"\n";
    }
    out += u"件数：" + Utf8ToText(std::to_string(base.Count())) + u"\n";
    // One line for each root entry: its name, its path and its count text.
    for (const TKyFile* root : base.RootFiles().Items())
        out += u"  " + shown(root->Name()) + u"\t" + shown(root->Path()) + u"\t" + GetCountString(*root) + u"\n";
    PrintOut(out);
    return kExitOk;
}

} // namespace vexa::cli
