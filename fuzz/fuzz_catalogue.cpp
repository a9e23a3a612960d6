// The catalogue file: a load of any bytes either fails with a message or gives a catalogue that saves and loads
// again to the same bytes; saved name ranks of any contents are taken only when they fit.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "catalogue/KyVexaBase.h"
#include "catalogue/format/KyNameRanks.h"
#include "catalogue/scan/KyPosixFileSystem.h"
#include "support/KyStream.h"

namespace
{

using namespace vexa;

std::vector<std::uint8_t> Saved(TVexaBase& aBase)
{
    TKyWriteStream out;
    aBase.SaveToStream(out);
    return out.TakeBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    TKyPosixFileSystem fileSystem;
    const std::span<const std::uint8_t> bytes(aData, aSize);
    std::vector<std::uint8_t> first;
    TDateTime lastUpdate = 0;
    {
        TVexaBase base(fileSystem);
        TKyReadStream in(bytes);
        std::u16string error;
        const TKyLoadStatus status = base.LoadFromStream(in, error);
        if (status == TKyLoadStatus::Damaged && error.empty())
            std::abort(); // a damaged file must be named as such to the user
        if (status != TKyLoadStatus::Loaded)
            return 0;
        first = Saved(base);
        lastUpdate = base.LastUpdate();
    }
    {
        TVexaBase again(fileSystem);
        TKyReadStream in(first);
        std::u16string error;
        if (again.LoadFromStream(in, error) != TKyLoadStatus::Loaded || Saved(again) != first)
            std::abort();
    }
    // Ranks taken from the input itself: out of range, repeated or fitting, as a stale cache could hold.
    TKyNameRanks ranks;
    ranks.FileSize = aSize;
    ranks.LastUpdate = lastUpdate;
    for (std::size_t i = 0; i + 4 <= aSize && ranks.Ranks.size() < 4096; i += 4)
        ranks.Ranks.push_back(static_cast<std::uint32_t>(aData[i] | aData[i + 1] << 8 | aData[i + 2] << 16)
                              | static_cast<std::uint32_t>(aData[i + 3]) << 24);
    TVexaBase ranked(fileSystem);
    TKyReadStream in(bytes);
    std::u16string error;
    if (ranked.LoadFromStream(in, error, {}, &ranks) != TKyLoadStatus::Loaded || Saved(ranked) != first)
        std::abort();
    return 0;
}
