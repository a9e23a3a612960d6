// vexa-cli search: runs a query over a catalogue file, as the search box would, and prints the result list.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/KyVexa.h"
#include "catalogue/scan/KyPosixFileSystem.h"
#include "cli/CliArgs.h"
#include "cli/CliCommon.h"
#include "query/KyColumnText.h"
#include "query/KyVexaSearch.h"
#include "support/KyEventLoop.h"
#include "support/KyFileIO.h"
#include "support/KyUnicode.h"

namespace vexa::cli
{

namespace
{

enum class TOutputFormat { Path, Name, AsIs };
enum class TModeChoice { All, Explorer, Active, SubDir };

struct TSearchOptions {
    std::string Catalogue;
    std::vector<std::u16string> Words; // the search box's text, word by word
    std::u16string CommandOption;
    std::optional<std::string> Folder; // bytes, as given
    std::optional<TModeChoice> Mode;
    std::optional<TKySortType> SortType;
    std::optional<bool> ListUp;
    TOutputFormat Format = TOutputFormat::Path;
    std::optional<std::vector<TKySortType>> Columns;
    std::optional<int> MaxCount;
    std::optional<std::string> QueriesFile; // bytes, as given; "-" is standard input
    bool Null = false; // records end with NUL instead of LF, and names go out as they are
};

template<typename T>
struct TNamed {
    const char* Name;
    T Value;
};

constexpr TNamed<TKySortType> kColumnNames[] = {
    {"name", TKySortType::stName},
    {"date", TKySortType::stDate},
    {"size", TKySortType::stSize},
    {"ext", TKySortType::stExt},
    {"folder", TKySortType::stFolder},
    {"count", TKySortType::stCount},
    {"path", TKySortType::stPath},
    {"revpath", TKySortType::stRevPath},
};
constexpr TNamed<TModeChoice> kModeNames[] = {
    {"all", TModeChoice::All},
    {"explorer", TModeChoice::Explorer},
    {"active", TModeChoice::Active},
    {"subdir", TModeChoice::SubDir},
};
constexpr TNamed<TOutputFormat> kFormatNames[] = {
    {"path", TOutputFormat::Path},
    {"name", TOutputFormat::Name},
    {"asis", TOutputFormat::AsIs},
};

template<typename T, std::size_t N>
bool FindNamed(const TNamed<T> (&aTable)[N], std::string_view aName, T& aValue)
{
    for (const TNamed<T>& item : aTable) {
        if (aName == item.Name) {
            aValue = item.Value;
            return true;
        }
    }
    return false;
}

bool ParseColumns(std::string_view aList, std::vector<TKySortType>& aColumns, std::string& aBad)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = aList.find(',', start);
        const std::string_view name = aList.substr(start, comma == std::string_view::npos ? aList.npos : comma - start);
        TKySortType column = TKySortType::stNone;
        if (!FindNamed(kColumnNames, name, column)) {
            aBad = name;
            return false;
        }
        aColumns.push_back(column);
        if (comma == std::string_view::npos)
            return true;
        start = comma + 1;
    }
}

constexpr TOptionDef kSearchOptions[] = {
    Valued("--option"),
    Valued("--folder"),
    Valued("--mode"),
    Valued("--sort"),
    Flag("--asc"),
    Flag("--desc"),
    Valued("--format"),
    Valued("--columns"),
    Valued("--max"),
    Flag("--null", "-0"),
    Valued("--queries"),
};

int ParseSearchOptions(const std::vector<std::string>& aArgs, TSearchOptions& aOptions)
{
    TArgReader args("search", aArgs, kSearchOptions);
    while (args.Next()) {
        const std::string& value = args.Value();
        if (!args.IsOption()) {
            AddCatalogueOrWord(args.Arg(), aOptions.Catalogue, aOptions.Words);
        } else if (args.Is("--option")) {
            aOptions.CommandOption = ArgText(value.c_str());
        } else if (args.Is("--folder")) {
            if (value.empty())
                return args.Wrong();
            aOptions.Folder = value;
        } else if (args.Is("--mode")) {
            TModeChoice mode = TModeChoice::All;
            if (!FindNamed(kModeNames, value, mode))
                return args.Wrong();
            aOptions.Mode = mode;
        } else if (args.Is("--sort")) {
            TKySortType sortType = TKySortType::stNone;
            if (!FindNamed(kColumnNames, value, sortType))
                return args.Wrong();
            aOptions.SortType = sortType;
        } else if (args.Is("--asc") || args.Is("--desc")) {
            const bool up = args.Is("--asc");
            if (aOptions.ListUp && *aOptions.ListUp != up)
                return UsageError(u"--asc と --desc は同時に指定できません。");
            aOptions.ListUp = up;
        } else if (args.Is("--format")) {
            if (!FindNamed(kFormatNames, value, aOptions.Format))
                return args.Wrong();
        } else if (args.Is("--columns")) {
            std::vector<TKySortType> columns;
            std::string bad;
            if (!ParseColumns(value, columns, bad))
                return UsageError(u"--columns に不明な列があります：" + ArgText(bad.c_str()));
            aOptions.Columns = std::move(columns);
        } else if (args.Is("--max")) {
            long long count = 0;
            if (!ParseInteger(value, 1, INT32_MAX, count))
                return args.Wrong();
            aOptions.MaxCount = static_cast<int>(count);
        } else if (args.Is("--null")) {
            aOptions.Null = true;
        } else if (args.Is("--queries")) {
            if (value.empty())
                return args.Wrong();
            aOptions.QueriesFile = value;
        }
    }
    if (args.Stopped())
        return args.Status();
    if (aOptions.Catalogue.empty())
        return UsageError(u"カタログファイルを指定してください。");
    if (aOptions.Columns && aOptions.Format != TOutputFormat::AsIs)
        return UsageError(u"--columns は --format asis と一緒に指定してください。");
    if (aOptions.QueriesFile) {
        if (!aOptions.Words.empty())
            return UsageError(
                u"--queries を指定したときは検索語を引数に指定できません（ファイルの各行が検索語です）。");
        if (aOptions.Mode == TModeChoice::Explorer)
            return UsageError(u"--mode explorer と --queries は同時に指定できません。");
    }
    if (aOptions.Mode == TModeChoice::Explorer) {
        if (!aOptions.Folder)
            return UsageError(u"--mode explorer には --folder で表示するフォルダーを指定してください。");
        if (!aOptions.Words.empty() || !aOptions.CommandOption.empty())
            return UsageError(
                u"--mode explorer はフォルダーの中身を表示するため、検索語と --option は指定できません。");
    }
    return kRunCommand;
}

void ApplyMode(TModeChoice aMode, TKyVexaCommand& aState)
{
    switch (aMode) {
    case TModeChoice::All:
        aState.SetSearchMode(TKyVexaSearchMode::smAll);
        break;
    case TModeChoice::Explorer:
        aState.SetSearchMode(TKyVexaSearchMode::smExplorer);
        break;
    case TModeChoice::Active:
        aState.SetSubDir(false);
        break;
    case TModeChoice::SubDir:
        aState.SetSubDir(true);
        break;
    }
}

char16_t RecordEnd(const TSearchOptions& aOptions)
{
    return aOptions.Null ? u'\0' : u'\n';
}

// One line per entry of the result list, up to the limit; true when any line was printed.
bool PrintResult(const TKyFileList& aResult, const TSearchOptions& aOptions)
{
    const int count = aOptions.MaxCount ? std::min(*aOptions.MaxCount, aResult.Count()) : aResult.Count();
    const std::vector<TKySortType> columns = aOptions.Columns ? *aOptions.Columns : DefaultVisibleColumns();
    // A name may hold any character but the delimiter and NUL: a terminal is shown escapes, a script that must
    // tell every name apart asks for NUL-terminated records.
    const bool escaped = !aOptions.Null && StandardOutputIsTerminal();
    const auto field = [escaped](std::u16string_view aText) {
        return escaped ? EscapeForTerminal(aText) : std::u16string(aText);
    };
    std::u16string out;
    for (int i = 0; i < count; ++i) {
        const TKyFile& file = *aResult.GetFile(i);
        switch (aOptions.Format) {
        case TOutputFormat::Path:
            out += field(file.Path());
            break;
        case TOutputFormat::Name:
            out += field(file.DataName());
            break;
        case TOutputFormat::AsIs:
            for (const TKySortType column : columns) {
                out += field(GetColumnText(file, column));
                out += u'\t';
            }
            break;
        }
        out += RecordEnd(aOptions);
        if (out.size() >= 32768) {
            PrintOut(out);
            out.clear();
        }
    }
    PrintOut(out);
    return count > 0;
}

} // namespace

namespace
{

// Runs one query as a single search command runs it and prints the result list; true when any line was printed.
// Each query starts from a fresh browse state, so a line of a queries file answers as the same words would.
// aResult is emptied first; one list for all the queries keeps its room, which a million results need.
bool RunQuery(TVexaBase& aBase,
              TKyFile* aFolder,
              const TSearchOptions& aOptions,
              const std::u16string& aText,
              TKyFileList& aResult)
{
    TKyCommand command;
    TKyVexaCommand state;
    TKyVexaSearchHistory history;
    aResult.ClearFile();
    aResult.SetSortState(TKySortType::stNone, false);
    TKyVexaSearch search(command, state, history, aResult);
    if (aFolder)
        state.SetFocusFolder(aFolder);
    if (aOptions.Mode)
        ApplyMode(*aOptions.Mode, state);

    // A folder alone is shown as its folder view; anything else is what Enter in the search box runs.
    const bool folderView = aOptions.Mode == TModeChoice::Explorer
        || (aFolder && !aOptions.Mode && aText.empty() && aOptions.CommandOption.empty());
    // The sort options apply to the pair of the mode the search ends in, so the query goes in first.
    if (!folderView)
        state.SetCommand(MargeCommand(aText, aOptions.CommandOption));
    if (aOptions.SortType) {
        state.SetSortType(*aOptions.SortType);
        state.SetListUp(DefaultListUp(*aOptions.SortType));
    }
    if (aOptions.ListUp)
        state.SetListUp(*aOptions.ListUp);

    if (folderView)
        search.SetFolder(aBase, state.FocusFolder());
    else
        search.Search(aBase, aText, aOptions.CommandOption);
    return PrintResult(aResult, aOptions);
}

struct TFileCloser {
    void operator()(std::FILE* aStream) const { std::fclose(aStream); }
};
using TFileHandle = std::unique_ptr<std::FILE, TFileCloser>;

std::u16string QueriesFileName(const std::string& aPath)
{
    return aPath == "-" ? std::u16string(u"標準入力") : ArgText(aPath.c_str());
}

int QueriesFileError(const std::string& aPath, int aError)
{
    const std::u16string reason =
        aError == kErrorTooLarge ? u"1 行が長すぎます。1 行は 1 MiB までです" : ErrnoText(aError);
    PrintError(u"vexa-cli: 検索語のファイルを読めません：" + QueriesFileName(aPath) + u"（" + reason + u"）");
    return kExitFileError;
}

// A queries file other than standard input: a regular file, opened without waiting on a FIFO's writer.
TFileHandle OpenQueriesFile(const std::string& aPath, int& aError)
{
    const int fd = open(aPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {
    };
    if (fd < 0 || fstat(fd, &info) != 0) {
        aError = errno;
    } else if (!S_ISREG(info.st_mode)) {
        aError = S_ISDIR(info.st_mode) ? EISDIR : kErrorNotRegularFile;
    } else if (std::FILE* stream = fdopen(fd, "rb")) {
        return TFileHandle(stream);
    } else {
        aError = errno;
    }
    if (fd >= 0)
        close(fd);
    return nullptr;
}

// No query is longer than this many bytes; a longer line (of a file that is no queries file, or of a stream that
// never ends a line) is refused before it takes up memory.
constexpr std::size_t kMaxQueryLine = std::size_t(1) << 20;

// One line without its LF and without a CR before it; false at the end of the input, and on a read error with
// aError set to its errno value (kErrorTooLarge for a line past kMaxQueryLine).
bool ReadLine(std::FILE* aStream, std::string& aLine, int& aError)
{
    aLine.clear();
    int c = EOF;
    while ((c = getc_unlocked(aStream)) != EOF && c != '\n') {
        if (aLine.size() == kMaxQueryLine) {
            aError = kErrorTooLarge;
            return false;
        }
        aLine += static_cast<char>(c);
    }
    if (c == EOF && std::ferror(aStream)) {
        aError = errno;
        return false;
    }
    if (c == EOF && aLine.empty())
        return false;
    if (!aLine.empty() && aLine.back() == '\r')
        aLine.pop_back();
    return true;
}

} // namespace

int RunSearch(const std::vector<std::string>& aArgs)
{
    TSearchOptions options;
    if (const int status = ParseSearchOptions(aArgs, options); status != kRunCommand)
        return status;

    // The queries file is opened first, so that a wrong name is told before a long load.
    TFileHandle ownQueries;
    std::FILE* queries = nullptr;
    if (options.QueriesFile) {
        if (*options.QueriesFile == "-") {
            queries = stdin;
        } else {
            int error = 0;
            ownQueries = OpenQueriesFile(*options.QueriesFile, error);
            if (!ownQueries)
                return QueriesFileError(*options.QueriesFile, error);
            queries = ownQueries.get();
        }
    }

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
    TVexaBase& base = vexa.Base();

    TKyFile* folder = nullptr;
    if (options.Folder) {
        const std::u16string path = DecodeFileName(AbsolutePath(*options.Folder));
        folder = base.GetFileFromPath(path);
        if (!folder) {
            PrintError(u"vexa-cli: フォルダーがカタログにありません：" + path);
            return kExitUsage;
        }
        if (!folder->IsFolder()) {
            PrintError(u"vexa-cli: --folder にはフォルダーを指定してください：" + path);
            return kExitUsage;
        }
    }

    TKyFileList result;
    if (!queries)
        ExitLeavingMemory(RunQuery(base, folder, options, JoinWords(options.Words), result) ? kExitOk : kExitFailed);

    // One query per line, each result list closed by an empty line and flushed at once, so that a program
    // writing queries into a pipe can read each answer before it sends the next.
    bool anyPrinted = false;
    std::string line;
    int readError = 0;
    while (ReadLine(queries, line, readError)) {
        anyPrinted = RunQuery(base, folder, options, DecodeFileName(line), result) || anyPrinted;
        PrintOut(std::u16string(1, RecordEnd(options)));
        std::fflush(stdout);
    }
    if (readError != 0)
        return QueriesFileError(*options.QueriesFile, readError);
    ExitLeavingMemory(anyPrinted ? kExitOk : kExitFailed);
}

} // namespace vexa::cli
