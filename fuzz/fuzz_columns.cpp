// The stored column layout ("ListViewColumn"): any bytes are refused with the list unchanged, or give columns
// that store and read back as the same layout.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "controller/KestrinColumn.h"
#include "support/KyStream.h"

namespace
{

std::vector<std::uint8_t> Stored(const vexa::TKyColumnList& aList)
{
    vexa::TKyWriteStream out;
    aList.SaveToStream(out);
    return out.TakeBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    using namespace vexa;
    TKyColumnList list;
    list.AddDefaultColumns();
    const std::vector<std::uint8_t> before = Stored(list);
    TKyReadStream in(std::span(aData, aSize));
    if (!list.LoadFromStream(in)) {
        if (Stored(list) != before)
            std::abort();
        return 0;
    }
    const std::vector<std::uint8_t> first = Stored(list);
    TKyColumnList again;
    TKyReadStream back(first);
    if (!again.LoadFromStream(back) || Stored(again) != first)
        std::abort();
    return 0;
}
