/*
 * Shared helpers for the command-line commands: UTF-16 text is written to standard output or error
 * as UTF-8, a progress line is redrawn in place on a terminal, usage errors point to the help of
 * the command being run, and integers, paths and terminal escapes are handled here. Three pieces
 * of file-level state link the calls. SetUsageCommand stores the name that UsageError later shows.
 * PrintProgress records that a line is on screen so EndProgress knows to clear it. The signal
 * handler that InstallInterruptHandler sets sets the flag that Interrupted reads. PrintError
 * flushes standard output first, so the two streams keep their order when both go to one place.
 */
#include "cli/CliCommon.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <unistd.h>

#include "support/KyFileIO.h"
#include "support/KyUnicode.h"

namespace vexa::cli
{

namespace
{

// Written by the signal handler and read by Interrupted. It is atomic so that the exchange in the
// handler and the load in the polling loop act on one value. It is never reset.
std::atomic<bool> gInterrupted = false;

// The first request is polled by the command, which ends cleanly; a second one ends the process at once, as the
// signal's default does, should the command not have come round to the first.
extern "C" void OnInterruptSignal(int aSignal)
{
    // exchange returns the previous value. The first signal finds false and only sets the flag. A
    // second signal finds true, restores the default action and raises the signal again, which
    // ends the process.
    if (gInterrupted.exchange(true)) {
        ::signal(aSignal, SIG_DFL);
        ::raise(aSignal);
    }
}

void WriteBytes(std::FILE* aStream, const std::string& aBytes)
{
    std::fwrite(aBytes.data(), 1, aBytes.size(), aStream);
}

} // namespace

void PrintOut(std::u16string_view aText)
{
    // Standard output stays buffered here. PrintError and ExitLeavingMemory flush it.
    WriteBytes(stdout, TextToUtf8(aText));
}

void ExitLeavingMemory(int aStatus)
{
    // A null argument flushes every output stream. This is needed because _Exit flushes no stdio
    // buffers and runs no atexit handlers or destructors.
    std::fflush(nullptr);
    std::_Exit(aStatus);
}

void PrintError(std::u16string_view aText)
{
    // Flushing standard output first keeps results already printed ahead of the error line when
    // both streams share a terminal or file.
    std::fflush(stdout);
    WriteBytes(stderr, TextToUtf8(aText) + "\n");
}

bool StandardErrorIsTerminal()
{
    // isatty is asked once, on the first call, and the answer is kept for the rest of the run.
    static const bool terminal = isatty(STDERR_FILENO) != 0;
    return terminal;
}

namespace
{

// Set only on the terminal path of PrintProgress, so EndProgress writes nothing when progress went
// out as plain lines.
bool gProgressShown = false;

} // namespace

void PrintProgress(std::u16string_view aText)
{
    // When standard error is not a terminal, each update becomes its own line through PrintError
    // and no clearing is needed later.
    if (!StandardErrorIsTerminal()) {
        PrintError(aText);
        return;
    }
    // The "\r" returns to the line start and "\x1b[K" erases what follows. So after "12345",
    // writing "99" shows "99" and not "99345".
    WriteBytes(stderr, "\r" + TextToUtf8(aText) + "\x1b[K");
    std::fflush(stderr);
    gProgressShown = true;
}

void EndProgress()
{
    // The line is cleared so that the next message starts on an empty line.
    if (gProgressShown)
        WriteBytes(stderr, "\r\x1b[K");
    gProgressShown = false;
}

namespace
{

std::string gUsageCommand; // empty: none yet

} // namespace

void SetUsageCommand(std::string_view aCommand)
{
    gUsageCommand = aCommand;
}

int UsageError(std::u16string_view aMessage)
{
    PrintError(std::u16string(u"vexa-cli: ") + std::u16string(aMessage));
    // With "scan" stored, the hint reads "vexa-cli scan --help". With nothing stored it reads
    // "vexa-cli --help". The space is added only after a name, so no space is doubled.
    const std::u16string command = gUsageCommand.empty() ? std::u16string() : Utf8ToText(gUsageCommand) + u" ";
    PrintError(u"使い方は vexa-cli " + command + u"--help で表示されます。");
    return kExitUsage;
}

std::u16string ArgText(const char* aArgument)
{
    return DecodeFileName(aArgument);
}

bool ParseInteger(std::string_view aText, long long aMin, long long aMax, long long& aValue)
{
    long long value = 0;
    const char* end = aText.data() + aText.size();
    // from_chars accepts a leading '-' but neither '+' nor leading white space, and it reports
    // result_out_of_range past the range of long long.
    const auto [ptr, error] = std::from_chars(aText.data(), end, value);
    // Refused: empty text, no digits, trailing characters (ptr stops short of end, as at the "x"
    // in "12x"), overflow, or a value outside [aMin, aMax]. aValue is left untouched on failure.
    if (aText.empty() || error != std::errc() || ptr != end || value < aMin || value > aMax)
        return false;
    aValue = value;
    return true;
}

std::string AbsolutePath(const std::string& aPath)
{
    // Compared with the catalogue's folders by name, so ".." is folded by name as well.
    return KyAbsolutePath(aPath, true);
}

bool StandardOutputIsTerminal()
{
    static const bool terminal = isatty(STDOUT_FILENO) != 0;
    return terminal;
}

std::u16string EscapeForTerminal(std::u16string_view aText)
{
    // Each pair maps a control character to the letter of its C escape. Any other control
    // character is written in octal.
    static constexpr char16_t kNamed[][2] =
        {{u'\a', u'a'}, {u'\b', u'b'}, {u'\t', u't'}, {u'\n', u'n'}, {u'\v', u'v'}, {u'\f', u'f'}, {u'\r', u'r'}};
    std::u16string out;
    out.reserve(aText.size());
    for (const char16_t unit : aText) {
        // A byte that is not UTF-8 stands as U+DC80..U+DCFF (see KyUnicode.h): shown as that byte.
        const bool foreignByte = unit >= 0xDC80 && unit <= 0xDCFF;
        // C0 controls, DEL, and the C1 controls U+0080 to U+009F.
        const bool control = unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
        // The backslash is doubled so that an escaped "\n" cannot be mistaken for a real backslash
        // followed by n.
        if (unit == u'\\') {
            out += u"\\\\";
        } else if (!foreignByte && !control) {
            out += unit;
        } else if (const auto* named = std::find_if(std::begin(kNamed),
                                                    std::end(kNamed),
                                                    [unit](const auto& aPair) {
                                                        return aPair[0] == unit;
                                                    });
                   named != std::end(kNamed)) {
            // For example, a tab becomes "\t".
            out += u'\\';
            out += named[0][1];
        } else {
            // Octal of the byte; a C1 control is shown as the two bytes UTF-8 gives it.
            const auto octal = [&out](unsigned aByte) {
                // The loop always writes three octal digits, using shifts 6, 3 and 0. ESC (0x1B)
                // becomes "\033".
                out += u'\\';
                for (int shift = 6; shift >= 0; shift -= 3)
                    out += static_cast<char16_t>(u'0' + ((aByte >> shift) & 7));
            };
            if (foreignByte) {
                // U+DC9F stands for byte 0x9F and is written "\237".
                octal(unit - 0xDC00u);
            } else if (unit >= 0x80) {
                // U+0085 becomes the UTF-8 bytes 0xC2 0x85, written "\302\205".
                octal(0xC0u | (unit >> 6));
                octal(0x80u | (unit & 0x3Fu));
            } else {
                // DEL (0x7F) is written "\177".
                octal(unit);
            }
        }
    }
    return out;
}

void AddCatalogueOrWord(const std::string& aArg, std::string& aCatalogue, std::vector<std::u16string>& aWords)
{
    // The catalogue stays raw bytes because it is a path to open. The words are decoded to text.
    if (aCatalogue.empty())
        aCatalogue = aArg;
    else
        aWords.push_back(ArgText(aArg.c_str()));
}

std::u16string JoinWords(const std::vector<std::u16string>& aWords)
{
    std::u16string text;
    // Words are joined by one space each. An empty list gives an empty text.
    for (const std::u16string& word : aWords) {
        if (!text.empty())
            text += u' ';
        text += word;
    }
    return text;
}

void InstallInterruptHandler()
{
    // The struct is value-initialised, so sa_flags is 0 and no flag is set.
    struct sigaction action {
    };
    action.sa_handler = OnInterruptSignal;
    // No further signals are blocked while the handler runs.
    sigemptyset(&action.sa_mask);
    // Ctrl+C (SIGINT) and SIGTERM share one handler and so share one flag. A second signal of
    // either kind ends the process.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted()
{
    // True once either signal has arrived after InstallInterruptHandler ran.
    return gInterrupted.load();
}

} // namespace vexa::cli
