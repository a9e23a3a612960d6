#pragma once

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
// An absolute path without "." components, doubled or trailing delimiters ("/" stays "/").
std::string AbsolutePath(const std::string& aPath);

// Ctrl+C and termination requests: installed once, polled by long commands.
void InstallInterruptHandler();
bool Interrupted();

int RunScan(const std::vector<std::string>& aArgs);
int RunInfo(const std::vector<std::string>& aArgs);
int RunSearch(const std::vector<std::string>& aArgs);
int RunThumbnails(const std::vector<std::string>& aArgs);
void PrintHelp();

} // namespace vexa::cli
