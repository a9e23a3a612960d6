// vexa-gentree: a reproducible tree of files and folders for the benchmarks.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include <unistd.h>

#include "bench/KyTreeGenerator.h"
#include "support/KyUnicode.h"

namespace
{

using namespace vexa;

namespace texts
{
constexpr const char16_t* kUsage =
    u"使い方：vexa-gentree フォルダー [--entries 件数] [--seed 種]\n"
    u"  フォルダーが無いか空のときに、件数（既定 1000000）の見えるファイルとフォルダーを作ります。\n"
    u"  同じ件数と種で前に作った木があれば、何もせずに終わります。";
constexpr const char16_t* kBadNumber = u"数値が正しくありません：";
constexpr const char16_t* kUnknownOption = u"不明なオプションです：";
constexpr const char16_t* kAlreadyThere = u"生成済みの木があります：";
constexpr const char16_t* kOtherOptions = u"別の件数または種で生成した木があります：";
constexpr const char16_t* kUnfinished = u"前回の生成が途中で終わっています。削除してからやり直してください：";
constexpr const char16_t* kForeign = u"空でなく、vexa-gentree が作ったものでもないフォルダーには書き込みません：";
constexpr const char16_t* kProgress = u"作成中：";
constexpr const char16_t* kDone = u"作成しました：";
// printf format: files, folders, hidden entries, non-ASCII share, mean name length, leaf depths, future times,
// apparent GiB, seconds.
constexpr const char* kSummary =
    "  ファイル %lld、フォルダー %lld、隠し %lld、ASCII 以外の名前 %.1f%%、"
    "名前の平均 %.1f 単位（UTF-16）\n"
    "  末端フォルダーの深さ %d〜%d、未来の日時 %lld 件、見かけの大きさ %.1f GiB、%.1f 秒\n";
} // namespace texts

// Exit codes: 0 for success, for --help, and when an identical tree already exists; 1 for a tree
// that cannot be used or a failed generation; 2 for bad command lines, returned through Usage.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Converts the UTF-16 text to UTF-8 and writes the bytes with fwrite, so any '%' in a folder name
// is printed as it is.
void PrintError(std::u16string_view aText)
{
    const std::string bytes = "vexa-gentree: " + TextToUtf8(aText) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

// Returns kExitUsage so callers can write "return Usage(...)"; --help calls it but returns kExitOk
// itself.
int Usage(std::u16string_view aMessage)
{
    if (!aMessage.empty())
        PrintError(aMessage);
    const std::string bytes = TextToUtf8(texts::kUsage) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    return kExitUsage;
}

// Accepts only plain decimal digits, with no sign, spaces or exponent, so "1e6" and "" fail. The
// 19-digit cap keeps value*10+digit below 2^64: at most 9999999999999999999 against
// 18446744073709551615. On failure aValue is left unchanged.
bool ParseCount(std::string_view aText, std::uint64_t aMax, std::uint64_t& aValue)
{
    if (aText.empty() || aText.size() > 19)
        return false;
    std::uint64_t value = 0;
    for (const char digit : aText) {
        if (digit < '0' || digit > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    if (value > aMax)
        return false;
    aValue = value;
    return true;
}

std::u16string Number(std::int64_t aValue)
{
    return Utf8ToText(std::to_string(aValue));
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir;
    TKyTreeOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage({});
            return kExitOk;
        }
        if (arg == "--entries" || arg == "--seed") {
            // An option given as the last argument has no value, so the error names the option
            // itself.
            if (i + 1 == argc)
                return Usage(std::u16string(texts::kBadNumber) + Utf8ToText(arg));
            std::uint64_t value = 0;
            // Entries are capped at 2,000,000,000, which also keeps the later cast to int64_t
            // exact. Seeds are capped at UINT64_MAX / 10.
            const std::uint64_t max = arg == "--entries" ? 2'000'000'000 : UINT64_MAX / 10;
            // The ++i consumes the value, so the loop does not read it again as a folder.
            if (!ParseCount(argv[++i], max, value))
                return Usage(std::u16string(texts::kBadNumber) + Utf8ToText(argv[i]));
            if (arg == "--entries")
                options.Entries = static_cast<std::int64_t>(value);
            else
                options.Seed = value;
        } else if (arg.starts_with("-") || !dir.empty()) {
            // Reached for any other argument starting with '-', including a lone "-", and for a
            // second folder once dir is set.
            return Usage(std::u16string(texts::kUnknownOption) + Utf8ToText(arg));
        } else {
            dir = arg;
        }
    }
    // With no folder given, only the usage text is printed, and the exit code is 2.
    if (dir.empty())
        return Usage({});

    std::u16string error;
    TKyTreeOptions found;
    // Only an absent or empty folder goes on to generation; every other state ends the run here.
    switch (InspectTree(dir, found, error)) {
    case TKyTreeState::tsAbsent:
    case TKyTreeState::tsEmpty:
        break;
    case TKyTreeState::tsGenerated:
        // Scripts call the generator before every run; a tree made with the same options is left as it is.
        if (found.Entries == options.Entries && found.Seed == options.Seed) {
            PrintError(texts::kAlreadyThere + DecodeFileName(dir));
            return kExitOk;
        }
        PrintError(texts::kOtherOptions + DecodeFileName(dir) + u"（" + Number(found.Entries) + u" 件、種 "
                   + Number(static_cast<std::int64_t>(found.Seed)) + u"）");
        return kExitFailed;
    case TKyTreeState::tsUnfinished:
        PrintError(texts::kUnfinished + DecodeFileName(dir));
        return kExitFailed;
    case TKyTreeState::tsForeign:
        PrintError(texts::kForeign + DecodeFileName(dir));
        return kExitFailed;
    case TKyTreeState::tsUnusable:
        PrintError(error);
        return kExitFailed;
    }

    // On a terminal, progress overwrites one line using '\r' and the erase-to-end-of-line escape;
    // otherwise it is logged as separate lines.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const auto start = std::chrono::steady_clock::now();
    TKyTreeGenerator generator(options);
    // Starts at -1 so the first callback always logs. With aTotal 1,000,000, aDone 250,000 gives
    // tenth 2, which is printed once on entering that tenth.
    std::int64_t lastTenth = -1;
    generator.OnProgress = [&](std::int64_t aDone, std::int64_t aTotal) {
        const std::string line = TextToUtf8(texts::kProgress) + std::to_string(aDone) + " / " + std::to_string(aTotal);
        if (terminal) {
            const std::string text = "\r" + line + "\x1b[K";
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fflush(stderr);
            return;
        }
        // Into a log: one line per tenth.
        const std::int64_t tenth = aTotal > 0 ? aDone * 10 / aTotal : 10;
        if (tenth != lastTenth) {
            lastTenth = tenth;
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    };
    const bool done = generator.Generate(dir, error);
    // Clears the last progress line before the error or summary, on success and on failure alike.
    if (terminal)
        std::fputs("\r\x1b[K", stderr);
    if (!done) {
        PrintError(error);
        return kExitFailed;
    }
    const TKyTreeReport& report = generator.Report();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Hidden entries are not counted here. The non-ASCII share and mean name length divide by this
    // number, and both fall back to 0 when it is zero.
    const std::int64_t visible = report.Files + report.Folders;
    const std::string head = TextToUtf8(texts::kDone) + dir + "\n";
    std::fputs(head.c_str(), stderr);
    // Apparent bytes are divided by 2^30. For example, 5,368,709,120 bytes prints as 5.0 GiB.
    std::fprintf(stderr,
                 texts::kSummary,
                 static_cast<long long>(report.Files),
                 static_cast<long long>(report.Folders),
                 static_cast<long long>(report.HiddenEntries),
                 visible > 0 ? 100.0 * static_cast<double>(report.NonAsciiNames) / static_cast<double>(visible) : 0.0,
                 visible > 0 ? static_cast<double>(report.NameUnits) / static_cast<double>(visible) : 0.0,
                 report.ShallowestLeaf,
                 report.DeepestLeaf,
                 static_cast<long long>(report.FutureTimes),
                 static_cast<double>(report.ApparentBytes) / (1024.0 * 1024.0 * 1024.0),
                 seconds);
    return kExitOk;
}
