#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::cli
{

// Exit statuses of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2; // wrong usage or a catalogue that cannot be read
inline constexpr int kExitInterrupted = 130;

void PrintOut(std::u16string_view aText); // standard output, no newline added
void PrintError(std::u16string_view aText); // standard error, a newline added
// A progress line on standard error: rewritten in place on a terminal, one line each time otherwise.
void PrintProgress(std::u16string_view aText);
void EndProgress(); // clears a progress line left on a terminal
// A usage error: the message, then where to find help. Returns kExitUsage.
int UsageError(std::u16string_view aMessage);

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

// Walks a command's arguments in order. "-", anything not starting with "-" and everything after "--" are
// positional; "--" itself is skipped. The usage errors name the current argument.
class TArgReader final
{
public:
    explicit TArgReader(const std::vector<std::string>& aArgs)
        : fArgs(aArgs)
    {
    }
    bool Next(); // to the next argument; false at the end
    const std::string& Arg() const { return fArgs[fArg]; }
    bool IsOption() const { return fIsOption; }
    bool Value(std::string& aValue); // takes the next argument as the option's value; false when there is none
    int Missing() const; // the option has no value
    int Wrong(const std::string& aValue) const; // the option's value is not valid
    int Unknown() const; // the option is not one of the command's

private:
    const std::vector<std::string>& fArgs;
    std::size_t fIndex = static_cast<std::size_t>(-1); // the last argument taken; -1: none yet
    std::size_t fArg = 0; // the current argument; an option's value comes after it
    bool fOptionsEnded = false;
    bool fIsOption = false;
};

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
void PrintHelp();

} // namespace vexa::cli
