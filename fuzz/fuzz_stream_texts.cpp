// Stream texts and the key/value block (search folders, command options): any bytes read either fail or give
// a list that writes back as a block that reads as the same list.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "support/KestrinUtil.h"
#include "support/KyKeyValueList.h"
#include "support/KyStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    using namespace vexa;
    const std::span<const std::uint8_t> bytes(aData, aSize);
    {
        TKyReadStream in(bytes);
        std::u16string text;
        if (GetTextStream(in, text)) {
            // an odd count's last byte is no unit and is dropped; every other byte comes back as it was
            TKyWriteStream out;
            SetTextStream(out, text);
            const bool odd = (in.Position() - 4) % 2 != 0;
            if (!odd
                && (out.Size() != in.Position() || !std::equal(out.Bytes().begin() + 4, out.Bytes().end(), aData + 4)))
                std::abort();
        }
    }
    TKyKeyValueList list;
    TKyReadStream in(bytes);
    if (!list.LoadFromStream(in)) {
        if (list.Count() != 0)
            std::abort(); // a block that fails leaves the list empty
        return 0;
    }
    TKyWriteStream out;
    list.SaveToStream(out);
    TKyKeyValueList again;
    TKyReadStream back(out.Bytes());
    if (!again.LoadFromStream(back) || back.Remaining() != 0 || again.Count() != list.Count())
        std::abort();
    for (int i = 0; i < list.Count(); ++i) {
        const TKyKeyValueItem& a = list.KeyValueItem(i);
        const TKyKeyValueItem& b = again.KeyValueItem(i);
        if (a.Key != b.Key || a.Value != b.Value || a.Visible != b.Visible)
            std::abort();
    }
    return 0;
}
