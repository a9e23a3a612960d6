// vexa-cli: the catalogue and its searches from the command line.
#include <clocale>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "support/KyHeap.h"

int main(int argc, char** argv)
{
    using namespace vexa::cli;
    vexa::PreferHeapForLargeBlocks();
    std::setlocale(LC_ALL, "");
    if (argc < 2)
        return UsageError(u"コマンドを指定してください。");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        PrintHelp();
        return kExitOk;
    }
    if (command == "scan")
        return RunScan(args);
    if (command == "info")
        return RunInfo(args);
    if (command == "search")
        return RunSearch(args);
    if (command == "thumbnails")
        return RunThumbnails(args);
    return UsageError(u"不明なコマンドです：" + ArgText(argv[1]));
}
