// vexa-cli: the catalogue and its searches from the command line.
#include <clocale>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "support/KyHeap.h"

#if defined(__SANITIZE_THREAD__)
// Qt and GLib are not built with ThreadSanitizer: update-check's requests run on Qt's own network thread, which
// synchronises with ours in code the sanitizer cannot see (GLib's wake-up descriptors among it). The catalogue's
// workers are ours and stay checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt6Core.so\n"
           "race:libQt6Network.so\n"
           "race:libglib-2.0.so\n";
}
#endif

int main(int argc, char** argv)
{
    using namespace vexa::cli;
    vexa::PreferHeapForLargeBlocks();
    std::setlocale(LC_ALL, "");
    if (argc < 2)
        return UsageError(u"コマンドを指定してください。");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h") {
        PrintHelp();
        return kExitOk;
    }
    if (command == "help") {
        // "help COMMAND" as "COMMAND --help"; a name that is no command gets the whole help.
        if (args.empty())
            PrintHelp();
        else
            PrintCommandHelp(args[0]);
        return kExitOk;
    }
    if (command == "--version") {
        PrintVersion();
        return kExitOk;
    }
    struct TCommand {
        const char* Name;
        int (*Run)(const std::vector<std::string>&);
    };
    static constexpr TCommand kCommands[] = {
        {"scan", RunScan},
        {"info", RunInfo},
        {"search", RunSearch},
        {"thumbnails", RunThumbnails},
        {"update-check", RunUpdateCheckCommand},
    };
    for (const TCommand& known : kCommands) {
        if (command == known.Name) {
            SetUsageCommand(known.Name);
            return known.Run(args);
        }
    }
    if (command.starts_with("-"))
        return UsageError(u"不明なオプションです：" + ArgText(argv[1]));
    return UsageError(u"不明なコマンドです：" + ArgText(argv[1]));
}
