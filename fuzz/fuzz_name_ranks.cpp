// The saved name order of a catalogue, read from the user's cache folder: any bytes there are refused or give
// exactly the ranks their count promises.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "catalogue/format/KyNameRanks.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    using namespace vexa;
    static const std::string catalogue = [] {
        setenv("XDG_CACHE_HOME", fuzz::ScratchFolder().c_str(), 1);
        const std::string path = fuzz::ScratchFolder() + "/default.vexa";
        // the folders a first write makes
        WriteNameRanks(path, TKyNameRanks{});
        return path;
    }();
    static const std::string ranksPath = NameRanksPath(catalogue);
    fuzz::WriteScratchFile(ranksPath, std::span(aData, aSize));
    TKyNameRanks ranks;
    if (ReadNameRanks(catalogue, ranks) && 48 + 4 * ranks.Ranks.size() != aSize)
        std::abort();
    return 0;
}
