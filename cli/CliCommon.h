#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::cli
{

// Exit statuses, one meaning each across every command (the top help lists them).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1; // nothing found, or a server could not be reached or refused
inline constexpr int kExitUsage = 2; // wrong usage: an unknown option, a missing or wrong value or argument
inline constexpr int kExitFileError = 3; // a file could not be read or written (or is not of the kind asked for)
inline constexpr int kExitInterrupted = 130;
// Returned by a command's option parsing when the command is to run: help ends it with kExitOk.
inline constexpr int kRunCommand = -1;

void PrintOut(std::u16string_view aText); // standard output, no newline added
void PrintError(std::u16string_view aText); // standard error, a newline added
// A progress line on standard error: rewritten in place on a terminal, one line each time otherwise.
void PrintProgress(std::u16string_view aText);
void EndProgress(); // clears a progress line left on a terminal
// A usage error: the message, then where to find help (the command's own once it is known). Returns kExitUsage.
int UsageError(std::u16string_view aMessage);
void SetUsageCommand(std::string_view aCommand); // the command being run, for the pointer to its help

// The texts of arguments as given (bytes, converted losslessly).
std::u16string ArgText(const char* aArgument);
// A whole decimal number in [aMin, aMax]; false for anything else.
bool ParseInteger(std::string_view aText, long long aMin, long long aMax, long long& aValue);
// An absolute path without "." or ".." components, doubled or trailing delimiters ("/" stays "/"): ".." takes
// away the component before it as it stands, links are not resolved.
std::string AbsolutePath(const std::string& aPath);

// Whether standard output or standard error is a terminal, where names are shown escaped.
bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();
// aText with what a terminal would act on or not show (control characters, bytes that are not UTF-8) and the
// backslash written as C escapes ("\n", "\033", "\\"), as ls -b shows names.
std::u16string EscapeForTerminal(std::u16string_view aText);

// A positional argument of a command over a catalogue: the first is the catalogue file, the rest are search words.
void AddCatalogueOrWord(const std::string& aArg, std::string& aCatalogue, std::vector<std::u16string>& aWords);
// Search words as the search box holds them: joined by single spaces.
std::u16string JoinWords(const std::vector<std::u16string>& aWords);

// Ends the process with aStatus once the standard streams are flushed, without running destructors. For a
// command done with a loaded catalogue: freeing millions of entries one by one only delays the exit, and the
// system takes the memory back at once.
[[noreturn]] void ExitLeavingMemory(int aStatus);

// Ctrl+C and termination requests: installed once, polled by long commands.
void InstallInterruptHandler();
bool Interrupted();

int RunScan(const std::vector<std::string>& aArgs);
int RunInfo(const std::vector<std::string>& aArgs);
int RunSearch(const std::vector<std::string>& aArgs);
int RunThumbnails(const std::vector<std::string>& aArgs);
int RunUpdateCheckCommand(const std::vector<std::string>& aArgs);

// The whole help, one command's help (the whole one for a name that is no command), and the version.
void PrintHelp();
void PrintCommandHelp(std::string_view aCommand);
void PrintVersion();

} // namespace vexa::cli
