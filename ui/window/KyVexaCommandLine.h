#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa
{

// What the program Vexa was asked to do on its command line: "Vexa [FILE.vexa]", "--help", "--version".
struct TKyVexaCommandLine {
    enum class TAction { Run, Help, Version, Usage };
    TAction Action = TAction::Run;
    std::string Path; // bytes, absolute; the catalogue to open; empty: the last one
    std::u16string Error; // what is wrong, for TAction::Usage
};

// Reads the arguments after the program's name. A file is a path (bytes, relative to the current folder) or a
// local file:// URI, percent-encoded byte by byte; "--" ends the options.
TKyVexaCommandLine ParseVexaCommandLine(const std::vector<std::string>& aArgs);

// The path of a local file:// URI ("file:///p", "file://localhost/p"), its escapes decoded to bytes; false for
// another host, a broken escape, a NUL byte or a path that is not absolute.
bool FileUriToPath(std::string_view aUri, std::string& aPath);

// aPath made absolute against the current folder, without "." components and doubled delimiters; ".." stays, as
// a link may stand before it.
std::string AbsoluteFilePath(const std::string& aPath);

// The usage text and the version text of the program, as printed on the terminal.
std::string VexaUsageText();
std::string VexaVersionText();

} // namespace vexa
