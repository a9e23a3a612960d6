// The query language over a small catalogue: any search box text and command option (the input's units, split at
// the first line feed) parses and runs; every result is an entry of the catalogue.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <string>

#include <sys/stat.h>

#include "catalogue/KyVexaBase.h"
#include "catalogue/scan/KyPosixFileSystem.h"
#include "fuzz/FuzzSupport.h"
#include "query/KyCommand.h"
#include "query/KyVexaCommand.h"
#include "query/KyVexaHistory.h"
#include "query/KyVexaSearch.h"
#include "support/KyStream.h"
#include "support/KyUnicode.h"

namespace
{

using namespace vexa;

// A scanned and reloaded catalogue of a few names that the switches, words and folds of a query can tell apart.
TVexaBase& Catalogue()
{
    static TKyPosixFileSystem fileSystem;
    static const std::unique_ptr<TVexaBase> base = [] {
        const std::string root = fuzz::ScratchFolder() + "/root";
        for (const char* folder : {"", "/Docs", "/Docs/old", "/写真", "/.hidden"})
            mkdir((root + folder).c_str(), 0700);
        for (const char* file : {"/Docs/Report.DOC",
                                 "/Docs/old/report.txt",
                                 "/写真/ＡＢＣ.jpg",
                                 "/.hidden/not",
                                 "/a\"b.ppt",
                                 "/Docs/xls.xls",
                                 "/noext"})
            std::ofstream(root + file) << file;
        TVexaBase scanned(fileSystem);
        scanned.RootDirs().AddKeyValue(u"root", Utf8ToText(root), true);
        scanned.GetFileList();
        TKyWriteStream out;
        scanned.SaveToStream(out);
        auto loaded = std::make_unique<TVexaBase>(fileSystem);
        TKyReadStream in(out.Bytes());
        std::u16string error;
        if (loaded->LoadFromStream(in, error) != TKyLoadStatus::Loaded || loaded->Count() < 7)
            std::abort();
        return loaded;
    }();
    return *base;
}

bool Holds(const TKyFileList& aList, const TKyFile* aFile)
{
    for (int i = 0; i < aList.Count(); ++i) {
        if (aList.GetFile(i) == aFile)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    TVexaBase& base = Catalogue();
    const std::u16string units = fuzz::BytesToUnits(std::span(aData, aSize));
    const std::size_t split = units.find(u'\n');
    const std::u16string_view text = std::u16string_view(units).substr(0, split);
    const std::u16string_view option =
        split == std::u16string::npos ? std::u16string_view() : std::u16string_view(units).substr(split + 1);

    TKyCommand command;
    TKyVexaCommand state;
    TKyVexaSearchHistory history;
    TKyFileList result;
    TKyVexaSearch search(command, state, history, result);
    search.Search(base, text, option);
    for (int i = 0; i < result.Count(); ++i) {
        if (!Holds(base, result.GetFile(i)) && !Holds(base.RootFiles(), result.GetFile(i)))
            std::abort();
    }
    static_cast<void>(SplitCommandText(MargeCommand(text, option)));
    return 0;
}
