// The shared region as the other program may have left it: the request record at its start, a long path at its
// end and the answer picture behind the record. The input's first 552 bytes are the record; the rest is both the
// long path and the answer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "channel/ComMem.h"
#include "channel/KyVexaResource.h"
#include "fuzz/FuzzSupport.h"
#include "support/KyPicture.h"
#include "support/KyStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    using namespace vexa;
    static const std::unique_ptr<TCommonMemoryStream> region = [] {
        setenv("XDG_RUNTIME_DIR", fuzz::ScratchFolder().c_str(), 1);
        return std::make_unique<TCommonMemoryStream>(Thumbnail_StreamName, Thumbnail_StreamSize);
    }();
    std::uint8_t* memory = region->Memory();
    const std::size_t recordBytes = std::min(aSize, TKyCDRequest::kSize);
    const std::span<const std::uint8_t> rest(aData + recordBytes, aSize - recordBytes);
    const std::size_t pathBytes = std::min(rest.size(), 2 * Thumbnail_PathMaxUnits);
    std::memset(memory, 0, Thumbnail_AnswerOffset + rest.size());
    std::memset(memory + Thumbnail_LongPathOffset, 0, 2 * Thumbnail_PathMaxUnits);
    std::memcpy(memory, aData, recordBytes);
    std::memcpy(memory + Thumbnail_AnswerOffset, rest.data(), rest.size());
    std::memcpy(memory + Thumbnail_LongPathOffset, rest.data(), pathBytes);

    TKyCDRequest record;
    std::u16string path;
    if (KyReadCDRequest(*region, record, path)) {
        // What a request names is a path Opticor can write back the same way.
        if (path.size() > Thumbnail_PathMaxUnits || path.find(u'\0') != std::u16string::npos)
            std::abort();
        TKyCDRequest copy;
        if (!path.empty() && !KyWriteCDRequest(*region, copy, path))
            std::abort();
    }
    TKyPicture answer;
    TKyReadStream in(std::span<const std::uint8_t>(memory + Thumbnail_AnswerOffset,
                                                   static_cast<std::size_t>(region->Size()) - Thumbnail_AnswerOffset));
    static_cast<void>(answer.LoadFromStream(in));
    return 0;
}
