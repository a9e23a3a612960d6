#include "ui/window/KyVexaCommandLine.h"

#include <unistd.h>

#include "support/KyFileIO.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

constexpr std::string_view kFileScheme = "file://";
constexpr std::string_view kLocalHost = "localhost";

// Returns -1 for anything that is not a hexadecimal digit, which FileUriToPath takes as a broken
// escape.
int HexValue(char aCharacter)
{
    if (aCharacter >= '0' && aCharacter <= '9')
        return aCharacter - '0';
    if (aCharacter >= 'a' && aCharacter <= 'f')
        return aCharacter - 'a' + 10;
    if (aCharacter >= 'A' && aCharacter <= 'F')
        return aCharacter - 'A' + 10;
    return -1;
}

bool StartsWithFileScheme(std::string_view aText)
{
    if (aText.size() < kFileScheme.size())
        return false;
    for (std::size_t i = 0; i < kFileScheme.size(); ++i) {
        const char lower = aText[i] >= 'A' && aText[i] <= 'Z' ? static_cast<char>(aText[i] - 'A' + 'a') : aText[i];
        if (lower != kFileScheme[i])
            return false;
    }
    return true;
}

TKyVexaCommandLine Usage(std::u16string aError)
{
    TKyVexaCommandLine line;
    line.Action = TKyVexaCommandLine::TAction::Usage;
    line.Error = std::move(aError);
    return line;
}

} // namespace

bool FileUriToPath(std::string_view aUri, std::string& aPath)
{
    if (!StartsWithFileScheme(aUri))
        return false;
    std::string_view rest = aUri.substr(kFileScheme.size());
    if (rest.starts_with(kLocalHost))
        rest.remove_prefix(kLocalHost.size());
    if (!rest.starts_with('/'))
        return false; // another host's file, or no path
    // A query or fragment has no meaning for a file; "#" and "?" in a name arrive escaped.
    if (rest.find_first_of("?#") != std::string_view::npos)
        return false;
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // An escape needs two digits inside the text, so a trailing "%4" fails; "%41" adds the
        // byte 4 * 16 + 1 = 65, and "%00" is refused so the path holds no NUL.
        const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // aPath changes only on success.
    aPath = std::move(path);
    return true;
}

std::string AbsoluteFilePath(const std::string& aPath)
{
    // ".." stays: the file is reached as the shell would, also through a link to a folder.
    return KyAbsolutePath(aPath, false);
}

TKyVexaCommandLine ParseVexaCommandLine(const std::vector<std::string>& aArgs)
{
    TKyVexaCommandLine line;
    // Help and the version are asked for wherever they stand before "--", whatever else is given.
    for (const std::string& arg : aArgs) {
        // "--" ends this search too, so "-- --help" names a file rather than asking for help.
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            line.Action = arg == "--version" ? TKyVexaCommandLine::TAction::Version : TKyVexaCommandLine::TAction::Help;
            return line;
        }
    }
    bool optionsEnded = false;
    std::string file; // as given
    // A lone "-" and anything after "--" is a file name; "a.vexa b.vexa" fails at the second name.
    for (const std::string& arg : aArgs) {
        if (!optionsEnded && arg == "--")
            optionsEnded = true;
        else if (!optionsEnded && arg.starts_with("-") && arg != "-")
            return Usage(u"不明なオプションです：" + DecodeFileName(arg));
        else if (!file.empty())
            return Usage(u"開くカタログファイルは一つだけ指定してください：" + DecodeFileName(arg));
        else if (arg.empty())
            return Usage(u"カタログファイルの名前が空です。");
        else
            file = arg;
    }
    if (file.empty())
        return line;
    // The same case-insensitive test as in FileUriToPath decides, so any argument starting with
    // the scheme is read as a URI, never as a relative path.
    if (StartsWithFileScheme(file)) {
        if (!FileUriToPath(file, line.Path))
            return Usage(u"ローカルのファイルを指す file:// URI ではありません：" + DecodeFileName(file));
    } else {
        line.Path = file;
    }
    line.Path = AbsoluteFilePath(line.Path);
    return line;
}

std::string VexaUsageText()
{
    return "使い方：Vexa [カタログファイル]\n"
           "        Vexa --help | Vexa --version\n"
           "\n"
           "ファイル検索のウィンドウを開きます。カタログファイル（.vexa、パスまたは file:// URI）を指定すると、\n"
           "前回のカタログの代わりにそのファイルを開きます。Vexa がすでに動いているときは、\n"
           "そのウィンドウを前面に出して指定したファイルを開かせ、すぐに終了します。\n"
           "\n"
           "  -h, --help     この説明を表示します\n"
           "  --version      バージョンを表示します\n"
           "\n"
           "終了ステータス：0 成功（ファイルを動いている Vexa に渡したときも）、\n"
           "1 作業フォルダーを使えない・動いている Vexa にファイルを渡せない、2 使い方の誤り・画面がない。\n";
}

std::string VexaVersionText()
{
    return std::string("Vexa ") + VEXA_VERSION_TEXT + "\n";
}

} // namespace vexa
