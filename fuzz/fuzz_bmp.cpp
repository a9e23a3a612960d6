// The BMP reader (pictures of the thumbnail cache and of Opticor's answers): any bytes are refused with the
// picture unchanged, or give a picture of the size the header promises.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "support/KyPicture.h"
#include "support/KyStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    using namespace vexa;
    TKyPicture picture(3, 2);
    picture.Fill(0x12345678);
    const TKyPicture before = picture;
    TKyReadStream in(std::span(aData, aSize));
    if (!picture.LoadFromStream(in)) {
        if (!(picture == before))
            std::abort();
        return 0;
    }
    if (picture.Pixels().size()
        != static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(picture.Height()))
        std::abort();
    // What was read writes as a BMP that reads back as the same picture.
    TKyWriteStream out;
    picture.SaveToStream(out);
    TKyPicture again;
    TKyReadStream back(out.Bytes());
    if (!again.LoadFromStream(back) || !(again == picture))
        std::abort();
    return 0;
}
