#include "thumbnails/UKyDB.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <span>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/KestrinUtil.h"
#include "thumbnails/KySha256.h"

namespace vexa
{

namespace
{

constexpr std::uint8_t kTag[4] = {'K', 'y', 'D', 'B'};
// 1: keys are paths compared exactly. Version 0 folded ASCII case, so that a slot of "A.jpg" may hold the picture
// of "a.jpg": such a file is emptied when opened, as nothing in it tells which slots are right.
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kFoldedVersion = 0;
// Room a BMP writer may take beyond our own 54-byte headers (larger info headers, colour masks, padding).
constexpr std::int64_t kBitmapSlack = 65536;
// Keeps every slot offset far inside 64 bits and one slot's buffer within reason.
constexpr std::int64_t kMaxBitmapSize =
    54 + 4 * std::int64_t{TKyPicture::kMaxSide} * TKyPicture::kMaxSide + kBitmapSlack;
// Shorter files are someone's few bytes, never a cache: the tag and the version alone say too little.
constexpr std::size_t kMinCacheFile = 6;
constexpr std::size_t kKeyDigestUnits = 64;
constexpr std::size_t kKeyPrefixUnits = TKyDBItem::kFileNameUnits - 1 - kKeyDigestUnits;
static_assert(kKeyPrefixUnits + kKeyDigestUnits > TKyDBItem::kCutNameUnits);

// What our own BMP writer makes of a aWidth x aHeight picture; -1 for sizes it cannot hold.
std::int64_t StandardBitmapSize(std::int32_t aWidth, std::int32_t aHeight) noexcept
{
    if (aWidth <= 0 || aHeight <= 0 || aWidth > TKyPicture::kMaxSide || aHeight > TKyPicture::kMaxSide)
        return -1;
    return static_cast<std::int64_t>(TKyPicture::kBmpHeaderSize) + 4 * std::int64_t{aWidth} * aHeight;
}

// Whether aHead, the first bytes of a slot's picture, starts a 32-bit BMP of aWidth x aHeight whose length fits
// its slot; aLength receives that length.
bool PictureHeadFits(std::span<const std::uint8_t> aHead,
                     std::int32_t aWidth,
                     std::int32_t aHeight,
                     std::int64_t aBitmapSize,
                     std::int64_t& aLength)
{
    TKyReadStream head(aHead);
    std::uint8_t magic[2] = {};
    std::uint32_t fileSize = 0, reserved = 0, pixelOffset = 0, infoSize = 0, compression = 0;
    std::int32_t width = 0, height = 0;
    std::uint16_t planes = 0, bitCount = 0;
    if (!head.ReadBytes(magic, sizeof magic) || !head.ReadU32(fileSize) || !head.ReadU32(reserved)
        || !head.ReadU32(pixelOffset) || !head.ReadU32(infoSize) || !head.ReadI32(width) || !head.ReadI32(height)
        || !head.ReadU16(planes) || !head.ReadU16(bitCount) || !head.ReadU32(compression))
        return false;
    const std::int64_t smallest = StandardBitmapSize(aWidth, aHeight);
    aLength = fileSize;
    return magic[0] == 'B' && magic[1] == 'M' && width == aWidth && (height == aHeight || height == -aHeight)
        && planes == 1 && bitCount == 32 && compression == 0 && smallest > 0 && aLength >= smallest
        && aLength <= aBitmapSize;
}

// Paths as they are: on Linux "A.jpg" and "a.jpg" are two files with two pictures.
int CompareKey(const TKyDBItem& aItem, std::u16string_view aName, std::int64_t aSize, TDateTime aDate) noexcept
{
    if (const int c = aItem.FileName().compare(aName); c != 0)
        return c < 0 ? -1 : 1;
    if (const int c = Int64Dif(aItem.FileSize(), aSize); c != 0)
        return c;
    return DoubleDif(aItem.FileDate(), aDate);
}

// The worker only serves the display; it must never take time from the main thread or other programs.
void LowerThreadPriority() noexcept
{
    sched_param param{};
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

// Reads up to aSize bytes at aOffset; aGot is less than aSize only at the end of the file.
bool ReadAt(int aFd, std::int64_t aOffset, std::uint8_t* aData, std::size_t aSize, std::size_t& aGot) noexcept
{
    aGot = 0;
    while (aGot < aSize) {
        const ssize_t got =
            pread(aFd, aData + aGot, aSize - aGot, static_cast<off_t>(aOffset) + static_cast<off_t>(aGot));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        aGot += static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAt(int aFd, std::int64_t aOffset, std::span<const std::uint8_t> aData) noexcept
{
    std::size_t done = 0;
    while (done < aData.size()) {
        const ssize_t written = pwrite(aFd,
                                       aData.data() + done,
                                       aData.size() - done,
                                       static_cast<off_t>(aOffset) + static_cast<off_t>(done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::int64_t GetBitmapSize(const TKyPicture& aBitmap)
{
    TKyWriteStream stream;
    aBitmap.SaveToStream(stream);
    return static_cast<std::int64_t>(stream.Size());
}

std::u16string DBItemKeyName(std::u16string_view aPath)
{
    if (aPath.find(u'\0') != std::u16string_view::npos)
        return {};
    if (aPath.size() < TKyDBItem::kCutNameUnits)
        return std::u16string(aPath);
    std::vector<std::uint8_t> bytes(2 * aPath.size());
    for (std::size_t i = 0; i < aPath.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(aPath[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(aPath[i] >> 8);
    }
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string key(aPath.substr(0, kKeyPrefixUnits));
    for (const std::uint8_t byte : KySha256(bytes)) {
        key.push_back(kHex[byte >> 4]);
        key.push_back(kHex[byte & 0x0F]);
    }
    return key;
}

TKyDBItem::TKyDBItem(std::u16string_view aFileName, std::int64_t aFileSize, TDateTime aFileDate)
    : fFileSize(aFileSize)
    , fFileDate(aFileDate)
{
    SetFileName(aFileName);
}

void TKyDBItem::SetFileName(std::u16string_view aValue)
{
    fFileName.fill(0);
    const std::u16string key = DBItemKeyName(aValue);
    std::copy(key.begin(), key.end(), fFileName.begin());
    fFileNameLength = key.size();
}

void TKyDBItem::SaveToStream(TKyWriteStream& aStream) const
{
    aStream.WriteDouble(fDBItemDate);
    for (const char16_t unit : fFileName)
        aStream.WriteU16(unit);
    aStream.WriteI64(fFileSize);
    aStream.WriteDouble(fFileDate);
}

bool TKyDBItem::LoadFromStream(TKyReadStream& aStream)
{
    std::array<char16_t, kFileNameUnits> name{};
    double itemDate = 0, fileDate = 0;
    std::int64_t fileSize = 0;
    if (!aStream.ReadDouble(itemDate))
        return false;
    for (char16_t& unit : name) {
        std::uint16_t value = 0;
        if (!aStream.ReadU16(value))
            return false;
        unit = value;
    }
    if (!aStream.ReadI64(fileSize) || !aStream.ReadDouble(fileDate))
        return false;
    fDBItemDate = itemDate;
    fFileName = name;
    fFileNameLength = std::find(fFileName.begin(), fFileName.end(), u'\0') - fFileName.begin();
    fFileSize = fileSize;
    fFileDate = fileDate;
    return true;
}

bool TKyDBItemSortedList::Find(std::u16string_view aName,
                               std::int64_t aSize,
                               TDateTime aDate,
                               std::int32_t& aIndex) const
{
    std::int32_t low = 0;
    std::int32_t high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const auto middle =
            static_cast<std::int32_t>((static_cast<std::uint32_t>(low) + static_cast<std::uint32_t>(high)) >> 1);
        const int c = CompareKey(*fItems[static_cast<std::size_t>(middle)], aName, aSize, aDate);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) {
                found = true;
                low = middle;
            }
        }
    }
    aIndex = low;
    return found;
}

std::int32_t TKyDBItemSortedList::AddDBItem(TKyDBItem* aDBItem)
{
    std::int32_t index = 0;
    if (Find(aDBItem->FileName(), aDBItem->FileSize(), aDBItem->FileDate(), index))
        return -1;
    fItems.insert(fItems.begin() + index, aDBItem);
    return index;
}

void TKyDBItemSortedList::Remove(const TKyDBItem* aDBItem)
{
    std::int32_t index = 0;
    if (!Find(aDBItem->FileName(), aDBItem->FileSize(), aDBItem->FileDate(), index))
        return;
    // Duplicate keys never enter the index, so the item, if present, is at the first match.
    if (fItems[static_cast<std::size_t>(index)] == aDBItem)
        fItems.erase(fItems.begin() + index);
}

TKyDBItemList::TKyDBItemList(std::string aPath)
    : fPath(std::move(aPath))
{
}

TKyDBItemList::~TKyDBItemList()
{
    if (fFileStream >= 0)
        close(fFileStream);
}

std::unique_ptr<TKyDBItemList>
TKyDBItemList::Create(const std::string& aPath, std::int32_t aWidth, std::int32_t aHeight, TKyDBError& aError)
{
    aError = {};
    std::unique_ptr<TKyDBItemList> list(new TKyDBItemList(aPath));
    for (int attempt = 0; attempt < 2; ++attempt) {
        list->fFileStream = open(aPath.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (list->fFileStream >= 0 || errno != ENOENT)
            break;
        switch (list->CreateNew(aWidth, aHeight)) {
        case TKyCreate::Created:
            return list;
        case TKyCreate::Failed:
            aError.Errno = errno;
            return nullptr;
        case TKyCreate::Exists: // made by another program meanwhile: opened as any existing file
            break;
        }
    }
    if (list->fFileStream < 0) {
        aError.Errno = errno;
        return nullptr;
    }
    struct stat info = {};
    if (fstat(list->fFileStream, &info) != 0) {
        aError.Errno = errno;
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        aError.NotCacheFile = true;
        return nullptr;
    }
    const int flags = fcntl(list->fFileStream, F_GETFL);
    if (flags < 0 || fcntl(list->fFileStream, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        aError.Errno = errno;
        return nullptr;
    }
    switch (list->LoadFromStream()) {
    case TKyLoad::Loaded:
    case TKyLoad::Damaged:
        break;
    case TKyLoad::NotCacheFile:
        aError.NotCacheFile = true;
        return nullptr;
    case TKyLoad::Failed:
        aError.Errno = errno;
        return nullptr;
    }
    if (!list->SetSize(aWidth, aHeight)) {
        aError.Errno = errno;
        return nullptr;
    }
    return list;
}

TKyDBItemList::TKyCreate TKyDBItemList::CreateNew(std::int32_t aWidth, std::int32_t aHeight)
{
    // 0666 lets the umask decide, as for any new file.
    const std::size_t slash = fPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : fPath.substr(0, slash));
    fFileStream = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fFileStream >= 0) {
        // Unnamed until its header is whole: a file a crash left empty would be no cache, and refused.
        if (!SetSize(aWidth, aHeight))
            return CloseNew(TKyCreate::Failed);
        const std::string self = "/proc/self/fd/" + std::to_string(fFileStream);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, fPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return TKyCreate::Created;
        if (errno == EEXIST)
            return CloseNew(TKyCreate::Exists);
        CloseNew(TKyCreate::Failed);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return TKyCreate::Failed;
    }
    // A file system without unnamed files, or without /proc: made in place, its header written at once.
    fFileStream = open(fPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fFileStream < 0)
        return errno == EEXIST ? TKyCreate::Exists : TKyCreate::Failed;
    if (SetSize(aWidth, aHeight))
        return TKyCreate::Created;
    const int error = errno;
    unlink(fPath.c_str());
    errno = error;
    return CloseNew(TKyCreate::Failed);
}

TKyDBItemList::TKyCreate TKyDBItemList::CloseNew(TKyCreate aResult) noexcept
{
    const int error = errno;
    close(fFileStream);
    fFileStream = -1;
    Clear();
    fHeaderValid = false;
    fBroken = false;
    errno = error;
    return aResult;
}

TKyDBItemList::TKyLoad TKyDBItemList::LoadFromStream()
{
    Clear();
    fHeaderValid = false;
    struct stat info = {};
    if (fstat(fFileStream, &info) != 0)
        return TKyLoad::Failed;
    const std::int64_t length = info.st_size;

    std::uint8_t header[DBItemListHeader] = {};
    std::size_t got = 0;
    if (!ReadAt(fFileStream, 0, header, sizeof header, got))
        return TKyLoad::Failed;
    // Only a file that starts as a cache file does may be emptied or written; anything else is someone's data.
    // A header cut off after the version is what a crash while the header was written leaves.
    const std::uint8_t fileVersion = got > sizeof kTag ? header[sizeof kTag] : 0xFF;
    if (got < kMinCacheFile || std::memcmp(header, kTag, sizeof kTag) != 0
        || (fileVersion != kVersion && fileVersion != kFoldedVersion))
        return TKyLoad::NotCacheFile;
    if (got < sizeof header)
        return TKyLoad::Damaged;

    TKyReadStream stream({header, sizeof header});
    std::uint8_t tag[4] = {}, version = 0;
    std::int32_t count = 0;
    if (!stream.ReadBytes(tag, sizeof tag) || !stream.ReadU8(version) || !stream.ReadI32(fImageWidth)
        || !stream.ReadI32(fImageHeight) || !stream.ReadI64(fBitmapSize) || !stream.ReadI32(count))
        return TKyLoad::Damaged;
    if (fBitmapSize <= 0 || fBitmapSize > kMaxBitmapSize || count < 0)
        return TKyLoad::Damaged;
    fHeaderValid = true;
    // Emptied on disk before anything is stored: a crash leaves an empty cache of the new version, or the old file.
    if (fileVersion == kFoldedVersion)
        return Reset() ? TKyLoad::Loaded : TKyLoad::Failed;
    // Our own writer fills slots of exactly this size. Other slots are trusted only when every counted picture
    // lies whole where they put it: a BitmapSize damaged within the slack would make every later slot misread.
    const bool standardSlots = fBitmapSize == StandardBitmapSize(fImageWidth, fImageHeight);

    // Slots whose header lies beyond the end of the file are dropped; in standard slots, a slot whose picture is
    // cut off or damaged stays and is answered as not found.
    std::uint8_t slotHeader[DBItemHeader + TKyPicture::kBmpHeaderSize];
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int64_t position = SlotPosition(i);
        if (position + DBItemHeader > length)
            break;
        if (!ReadAt(fFileStream, position, slotHeader, sizeof slotHeader, got))
            return TKyLoad::Failed;
        std::int64_t pictureLength = 0;
        if (!standardSlots
            && (got != sizeof slotHeader
                || !PictureHeadFits({slotHeader + DBItemHeader, TKyPicture::kBmpHeaderSize},
                                    fImageWidth,
                                    fImageHeight,
                                    fBitmapSize,
                                    pictureLength)
                || DataPosition(i) + pictureLength > length)) {
            Clear();
            fHeaderValid = false;
            return TKyLoad::Damaged;
        }
        TKyReadStream slot({slotHeader, std::min<std::size_t>(got, DBItemHeader)});
        auto item = std::make_unique<TKyDBItem>();
        if (!item->LoadFromStream(slot))
            break;
        item->fDataIndex = i;
        // A duplicate key stays in its slot but is never found; an empty name is no file's, and a cut one may
        // be any of several files'.
        if (!item->FileName().empty() && item->FileName().size() != TKyDBItem::kCutNameUnits)
            fSortedNameList.AddDBItem(item.get());
        fItems.push_back(std::move(item));
    }
    if (Count() < count) {
        // The count must not cover slots that a later store could fill only in part before a crash.
        if (!SaveHeader(Count()) || fdatasync(fFileStream) != 0)
            return TKyLoad::Failed;
        return TKyLoad::Damaged;
    }
    return TKyLoad::Loaded;
}

std::int64_t TKyDBItemList::SlotPosition(std::int32_t aIndex) const noexcept
{
    return DBItemListHeader + static_cast<std::int64_t>(aIndex) * (DBItemHeader + fBitmapSize);
}

std::int64_t TKyDBItemList::DataPosition(std::int32_t aIndex) const noexcept
{
    return SlotPosition(aIndex) + DBItemHeader;
}

bool TKyDBItemList::SaveHeader(std::int32_t aCount)
{
    TKyWriteStream stream;
    stream.WriteBytes(kTag, sizeof kTag);
    stream.WriteU8(kVersion);
    stream.WriteI32(fImageWidth);
    stream.WriteI32(fImageHeight);
    stream.WriteI64(fBitmapSize);
    stream.WriteI32(aCount);
    return WriteAt(fFileStream, 0, stream.Bytes());
}

bool TKyDBItemList::SaveToStream()
{
    if (fBroken)
        return false;
    TKyWriteStream stream;
    for (const auto& item : fItems) {
        stream = TKyWriteStream();
        item->SaveToStream(stream);
        if (!WriteAt(fFileStream, SlotPosition(item->fDataIndex), stream.Bytes()))
            return false;
    }
    // The pictures and slot headers reach the disk before a count that covers them.
    return fdatasync(fFileStream) == 0 && SaveHeader(Count()) && fdatasync(fFileStream) == 0;
}

bool TKyDBItemList::Reset()
{
    // A header with count 0 first, on disk before any new picture overwrites an old slot: a crash at any
    // point leaves a file that describes only whole, matching slots.
    fBroken = !(SaveHeader(0) && ftruncate(fFileStream, DBItemListHeader) == 0 && fdatasync(fFileStream) == 0);
    fHeaderValid = !fBroken;
    return !fBroken;
}

bool TKyDBItemList::SetSize(std::int32_t aWidth, std::int32_t aHeight)
{
    if (fHeaderValid && !fBroken && aWidth == fImageWidth && aHeight == fImageHeight) {
        // A file of this size from elsewhere must hold our pictures whole in its slots.
        const std::int64_t needed = GetBitmapSize(TKyPicture(aWidth, aHeight));
        if (fBitmapSize >= needed && fBitmapSize <= needed + kBitmapSlack)
            return true;
    }
    fImageWidth = aWidth;
    fImageHeight = aHeight;
    fBitmapSize = GetBitmapSize(TKyPicture(aWidth, aHeight));
    Clear();
    return Reset();
}

void TKyDBItemList::Clear() noexcept
{
    fSortedNameList.Clear();
    fItems.clear();
}

std::int32_t TKyDBItemList::FindImage(std::u16string_view aFileName, std::int64_t aFileSize, TDateTime aFileDate) const
{
    const std::u16string key = DBItemKeyName(aFileName);
    std::int32_t index = 0;
    if (key.empty() || !fSortedNameList.Find(key, aFileSize, aFileDate, index))
        return -1;
    return fSortedNameList.DBItem(index)->DataIndex();
}

bool TKyDBItemList::GetImage(std::u16string_view aFileName,
                             std::int64_t aFileSize,
                             TDateTime aFileDate,
                             std::unique_ptr<TKyPicture>& aBmp)
{
    const std::int32_t index = FindImage(aFileName, aFileSize, aFileDate);
    return index >= 0 && GetImageFromIndex(index, aBmp);
}

bool TKyDBItemList::GetImageFromIndex(std::int32_t aIndex, std::unique_ptr<TKyPicture>& aBmp)
{
    if (fBroken || aIndex < 0 || aIndex >= Count())
        return false;
    fBuffer.resize(static_cast<std::size_t>(fBitmapSize));
    std::size_t got = 0;
    if (!ReadAt(fFileStream, DataPosition(aIndex), fBuffer.data(), fBuffer.size(), got))
        return false;
    // The last slot of a file whose slots are wider than its pictures ends with the picture: the file may stop
    // there. The picture's own length decides whether it is whole.
    TKyReadStream stream({fBuffer.data(), got});
    TKyPicture picture;
    if (!picture.LoadFromStream(stream) || picture.Width() != fImageWidth || picture.Height() != fImageHeight)
        return false;
    fItems[static_cast<std::size_t>(aIndex)]->fDBItemDate = NowDateTime();
    if (!aBmp)
        aBmp = std::make_unique<TKyPicture>();
    *aBmp = std::move(picture);
    return true;
}

void TKyDBItemList::Forget(TKyDBItem& aDBItem)
{
    fSortedNameList.Remove(&aDBItem);
    aDBItem.SetFileName(u"");
    aDBItem.fFileSize = 0;
    aDBItem.fFileDate = 0;
}

void TKyDBItemList::AddImage(std::u16string_view aFileName,
                             std::int64_t aFileSize,
                             TDateTime aFileDate,
                             const TKyPicture& aBmp)
{
    if (fBroken || aBmp.Width() != fImageWidth || aBmp.Height() != fImageHeight)
        return;
    TKyWriteStream stream;
    aBmp.SaveToStream(stream);
    if (static_cast<std::int64_t>(stream.Size()) > fBitmapSize)
        return;
    const std::u16string key = DBItemKeyName(aFileName);
    if (key.empty())
        return;

    std::int32_t index = 0;
    if (fSortedNameList.Find(key, aFileSize, aFileDate, index)) {
        TKyDBItem& item = *fSortedNameList.DBItem(index);
        // The slot is rewritten in place, where the saved count may cover it: its header is blank on disk while
        // the picture is written, so that a picture cut off by a crash is never shown under this key.
        TKyWriteStream blank;
        TKyDBItem().SaveToStream(blank);
        TKyWriteStream named;
        item.SaveToStream(named);
        // A picture written only in part must not be shown under this key again, now or after a restart.
        if (!WriteAt(fFileStream, SlotPosition(item.fDataIndex), blank.Bytes()) || fdatasync(fFileStream) != 0
            || !WriteAt(fFileStream, DataPosition(item.fDataIndex), stream.Bytes()) || fdatasync(fFileStream) != 0
            || !WriteAt(fFileStream, SlotPosition(item.fDataIndex), named.Bytes()))
            Forget(item);
        return;
    }
    if (Count() == std::numeric_limits<std::int32_t>::max())
        return;
    // Beyond the saved count a picture written in part is ignored, and the slot is taken again next time.
    const std::int32_t slot = Count();
    if (!WriteAt(fFileStream, DataPosition(slot), stream.Bytes()))
        return;
    auto item = std::make_unique<TKyDBItem>(aFileName, aFileSize, aFileDate);
    item->fDBItemDate = NowDateTime();
    item->fDataIndex = slot;
    fSortedNameList.AddDBItem(item.get());
    fItems.push_back(std::move(item));
}

std::unique_ptr<TKyImgItem> TKyImgItemList::ExtractLast()
{
    if (fItems.empty())
        return nullptr;
    std::unique_ptr<TKyImgItem> item = std::move(fItems.back());
    fItems.pop_back();
    return item;
}

TKyDBThread::TKyDBThread(TKyDBItemList& aDBItemList, std::unique_ptr<TKyImgItem> aImgItem, bool aIsGet)
    : DBItemList(aDBItemList)
    , ImgItem(std::move(aImgItem))
    , IsGet(aIsGet)
{
}

TKyDBThread::~TKyDBThread()
{
    Join();
}

void TKyDBThread::Start(std::function<void()> aOnTerminate)
{
    fThread = std::jthread([this, onTerminate = std::move(aOnTerminate)] {
        LowerThreadPriority();
        Execute();
        onTerminate();
    });
}

void TKyDBThread::Join()
{
    if (fThread.joinable())
        fThread.join();
}

void TKyDBThread::Execute()
{
    if (IsGet)
        (void)DBItemList.GetImage(ImgItem->FileName, ImgItem->FileSize, ImgItem->FileDate, ImgItem->Bitmap);
    else if (ImgItem->Bitmap)
        DBItemList.AddImage(ImgItem->FileName, ImgItem->FileSize, ImgItem->FileDate, *ImgItem->Bitmap);
}

std::unique_ptr<TKyDB> TKyDB::Create(const std::string& aPath,
                                     std::int32_t aWidth,
                                     std::int32_t aHeight,
                                     TKyMainThreadDispatcher& aDispatcher,
                                     TKyDBError& aError)
{
    std::unique_ptr<TKyDBItemList> list = TKyDBItemList::Create(aPath, aWidth, aHeight, aError);
    if (!list)
        return nullptr;
    return std::unique_ptr<TKyDB>(new TKyDB(aPath, std::move(list), aDispatcher));
}

TKyDB::TKyDB(std::string aPath, std::unique_ptr<TKyDBItemList> aDBItemList, TKyMainThreadDispatcher& aDispatcher)
    : fDispatcher(aDispatcher)
    , fReceiver(aDispatcher.Register())
    , fPath(std::move(aPath))
    , fDBItemList(std::move(aDBItemList))
{
}

TKyDB::~TKyDB()
{
    fGetList.Clear();
    fAddList.Clear();
    // Drops an end handler not yet run; then nothing of this object is touched by the worker but its item.
    fDispatcher.Withdraw(fReceiver);
    fDBThread.reset();
    (void)fDBItemList->Save();
}

void TKyDB::GetImgItem(std::unique_ptr<TKyImgItem> aImgItem)
{
    if (!aImgItem)
        return;
    // A picture left in a look-up would be answered as found.
    aImgItem->Bitmap.reset();
    fGetList.AddImgItem(std::move(aImgItem));
    DoThread();
}

void TKyDB::AddImgItem(std::unique_ptr<TKyImgItem> aImgItem)
{
    if (!aImgItem || !aImgItem->Bitmap)
        return;
    fAddList.AddImgItem(std::move(aImgItem));
    DoThread();
}

void TKyDB::SetSize(std::int32_t aWidth, std::int32_t aHeight)
{
    if (aWidth == Width() && aHeight == Height())
        return;
    fGetList.Clear();
    fAddList.Clear();
    // The file is the worker's until it ends; its end handler still runs later and finds the size changed.
    if (fDBThread)
        fDBThread->Join();
    (void)fDBItemList->SetSize(aWidth, aHeight);
}

void TKyDB::DoThread()
{
    if (fDBThread || (fGetList.Count() == 0 && fAddList.Count() == 0))
        return;
    const bool isGet = fGetList.Count() > 0;
    std::unique_ptr<TKyImgItem> item = isGet ? fGetList.ExtractLast() : fAddList.ExtractLast();
    fDBThread = std::make_unique<TKyDBThread>(*fDBItemList, std::move(item), isGet);
    fDBThread->Start([this] {
        fDispatcher.Post(fReceiver, [this] {
            DBThreadOnTerminate();
        });
    });
}

void TKyDB::DBThreadOnTerminate()
{
    if (!fDBThread)
        return;
    fDBThread->Join();
    TKyImgItem& item = *fDBThread->ImgItem;
    if (fDBThread->IsGet && OnGetImgItem) {
        // A picture found before a size change is not of the cache's size any more.
        if (!item.Bitmap || (item.Bitmap->Width() == Width() && item.Bitmap->Height() == Height()))
            OnGetImgItem(*this, item);
    }
    fDBThread.reset();
    DoThread();
}

} // namespace vexa
