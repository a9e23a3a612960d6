// The thumbnail cache file as another program or a crash may have left it: opened, every slot's picture read,
// a picture added and saved. A file refused is left as it was; one taken opens again after the save.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "support/KyFileIO.h"
#include "support/KyPicture.h"
#include "thumbnails/UKyDB.h"

// The cache's flushes to disk would hold this target to a few runs a second; what reaches the disk after a
// crash is the crash tests' matter, not the reader's.
extern "C" int fdatasync(int)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    using namespace vexa;
    static const std::string path = fuzz::ScratchFolder() + "/Default.vexath";
    // Small pictures keep a slot near 600 bytes, so that inputs of a few slots reach every reader.
    constexpr std::int32_t kSide = 4;
    fuzz::WriteScratchFile(path, std::span(aData, aSize));
    TKyDBError error;
    std::unique_ptr<TKyDBItemList> list = TKyDBItemList::Create(path, kSide, kSide, error);
    if (!list) {
        std::vector<std::uint8_t> after;
        int readError = 0;
        if (!ReadWholeFile(path, after, readError) || after.size() != aSize
            || !std::equal(after.begin(), after.end(), aData))
            std::abort(); // a file that is not the cache's must never be touched
        return 0;
    }
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        std::unique_ptr<TKyPicture> picture;
        if (list->GetImageFromIndex(i, picture)
            && (picture->Width() != list->ImageWidth() || picture->Height() != list->ImageHeight()))
            std::abort();
        const TKyDBItem& item = list->DBItem(i);
        static_cast<void>(list->FindImage(item.FileName(), item.FileSize(), item.FileDate()));
    }
    TKyPicture added(kSide, kSide);
    added.Fill(0xFF00FF00u);
    list->AddImage(u"/home/user/added.png", 123, 45678.5, added);
    const std::int32_t count = list->Count();
    if (!list->Save())
        return 0;
    list.reset();
    list = TKyDBItemList::Create(path, kSide, kSide, error);
    std::unique_ptr<TKyPicture> back;
    if (!list || list->Count() != count || !list->GetImage(u"/home/user/added.png", 123, 45678.5, back)
        || !(*back == added))
        std::abort();
    return 0;
}
