#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/KyDateTime.h"
#include "support/KyDispatcher.h"
#include "support/KyPicture.h"
#include "support/KyStream.h"
#include "support/KyTextOrder.h"

namespace vexa
{

class TKyImageListIcon;

// The thumbnail cache file, little-endian and packed: a file header, then fixed-size slots in slot order, each a
// slot header followed by one BMP picture of BitmapSize bytes. Slots never move; a slot's number is its place.
inline constexpr std::int64_t DBItemListHeader = 25; // "KyDB", version 1, width, height, BitmapSize, count
inline constexpr std::int64_t DBItemHeader = 544; // item date, 260-unit name, file size, file date

// Byte length of aBitmap's BMP serialisation.
std::int64_t GetBitmapSize(const TKyPicture& aBitmap);

// The name a path is keyed on in a slot's 260-unit name field. A path of at most 257 units is its own key. A
// longer one would not fit whole; its key is its first 195 units and the SHA-256 of all its units (UTF-16LE) in
// 64 upper-case hex digits: 259 units, a length no path of its own has, so it meets neither a shorter path nor
// another long path with the same beginning. Empty for a path with a zero unit, which names no file.
std::u16string DBItemKeyName(std::u16string_view aPath);
// Keys are ordered by the key name's code units as they are (no case is folded), then Int64Dif of the sizes and
// DoubleDif of the dates, the catalogue's own number orders.

// One slot header. The key is (FileName, FileSize, FileDate); FileName is the path's key name (DBItemKeyName).
class TKyDBItem final
{
public:
    static constexpr std::size_t kFileNameUnits = 260;
    // A name of this length is what earlier writers left of any longer path: it may stand for several files.
    static constexpr std::size_t kCutNameUnits = 258;

    TKyDBItem() = default;
    // aFileName is a full path.
    TKyDBItem(std::u16string_view aFileName, std::int64_t aFileSize, TDateTime aFileDate);

    std::int32_t DataIndex() const noexcept { return fDataIndex; }
    TDateTime DBItemDate() const noexcept { return fDBItemDate; }
    std::u16string_view FileName() const noexcept { return {fFileName.data(), fFileNameLength}; }
    // Keeps the key name of the path aValue; the rest of the field is zero.
    void SetFileName(std::u16string_view aValue);
    std::int64_t FileSize() const noexcept { return fFileSize; }
    TDateTime FileDate() const noexcept { return fFileDate; }

    // The slot header as it is in the file: 544 bytes.
    void SaveToStream(TKyWriteStream& aStream) const;
    [[nodiscard]] bool LoadFromStream(TKyReadStream& aStream);

private:
    friend class TKyDBItemList;

    std::int32_t fDataIndex = -1; // slot number
    TDateTime fDBItemDate = 0; // when the slot was made or last read
    std::array<char16_t, kFileNameUnits> fFileName{};
    std::size_t fFileNameLength = 0; // units before the first zero unit
    std::int64_t fFileSize = 0;
    TDateTime fFileDate = 0;
};

// Slot headers in key order: key names compared unit by unit with only a-z folded to A-Z (a prefix sorts first),
// then the file size, then the file date. A view: the items belong to the TKyDBItemList. Names given to Find
// are key names.
class TKyDBItemSortedList final
{
public:
    // Binary search. True when the key is present; aIndex is then its first occurrence, otherwise the place
    // where it would be inserted.
    [[nodiscard]] bool Find(std::u16string_view aName, std::int64_t aSize, TDateTime aDate, std::int32_t& aIndex) const;
    // The item's place; -1, with nothing inserted, when its key is already present.
    std::int32_t AddDBItem(TKyDBItem* aDBItem);
    void Remove(const TKyDBItem* aDBItem);
    TKyDBItem* DBItem(std::int32_t aIndex) const { return fItems.at(static_cast<std::size_t>(aIndex)); }
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(fItems.size()); }
    void Clear() noexcept { fItems.clear(); }

private:
    std::vector<TKyDBItem*> fItems; // not owned
};

// Why a cache file could not be used.
struct TKyDBError {
    bool NotCacheFile = false; // the path holds something other than a cache file; it was left as it was
    int Errno = 0; // otherwise the system's error number
};

// The open cache file: its slot headers in slot order (owned) and their key index. One thread at a time.
// Pictures are written at once; the slot headers and the file header only by Save.
class TKyDBItemList final
{
public:
    // Opens the file at aPath (bytes) or creates it, for pictures of aWidth x aHeight; a file made for another
    // size, or with a damaged header, is emptied. nullptr when the file cannot be opened or created, or holds
    // something else (also a file too short to hold the tag and the version). aFileName arguments below are
    // full paths.
    static std::unique_ptr<TKyDBItemList>
    Create(const std::string& aPath, std::int32_t aWidth, std::int32_t aHeight, TKyDBError& aError);
    ~TKyDBItemList(); // closes the file without saving
    TKyDBItemList(const TKyDBItemList&) = delete;
    TKyDBItemList& operator=(const TKyDBItemList&) = delete;

    // On success the picture goes into aBmp (made when empty). False, with aBmp unchanged, when the key is
    // unknown or its slot cannot be read back as a picture of the cache's size.
    [[nodiscard]] bool GetImage(std::u16string_view aFileName,
                                std::int64_t aFileSize,
                                TDateTime aFileDate,
                                std::unique_ptr<TKyPicture>& aBmp);
    // A picture of another size than the cache's is ignored; a known key reuses its slot.
    void AddImage(std::u16string_view aFileName, std::int64_t aFileSize, TDateTime aFileDate, const TKyPicture& aBmp);
    std::int32_t FindImage(std::u16string_view aFileName, std::int64_t aFileSize, TDateTime aFileDate) const;
    [[nodiscard]] bool GetImageFromIndex(std::int32_t aIndex, std::unique_ptr<TKyPicture>& aBmp);
    std::int64_t DataPosition(std::int32_t aIndex) const noexcept; // byte offset of the slot's picture

    // Writes every slot header, then the file header, so that a crash leaves the old count or the new one,
    // each describing complete slots.
    [[nodiscard]] bool SaveToStream();
    [[nodiscard]] bool Save() { return SaveToStream(); }
    // A size other than the current one empties the file. False when the file could not be rewritten; the
    // cache then keeps nothing until the next size change.
    [[nodiscard]] bool SetSize(std::int32_t aWidth, std::int32_t aHeight);
    void Clear() noexcept;

    const std::string& Path() const noexcept { return fPath; }
    std::int32_t ImageWidth() const noexcept { return fImageWidth; }
    std::int32_t ImageHeight() const noexcept { return fImageHeight; }
    std::int64_t BitmapSize() const noexcept { return fBitmapSize; }
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(fItems.size()); }
    const TKyDBItem& DBItem(std::int32_t aIndex) const { return *fItems.at(static_cast<std::size_t>(aIndex)); }
    const TKyDBItemSortedList& SortedNameList() const noexcept { return fSortedNameList; }

private:
    enum class TKyLoad { Loaded, Damaged, NotCacheFile, Failed };
    enum class TKyCreate { Created, Exists, Failed };

    explicit TKyDBItemList(std::string aPath);
    TKyLoad LoadFromStream();
    // Makes the missing file at fPath with its header for aWidth x aHeight; Exists when another program made it
    // first. errno tells why it failed.
    TKyCreate CreateNew(std::int32_t aWidth, std::int32_t aHeight);
    TKyCreate CloseNew(TKyCreate aResult) noexcept; // forgets the file being made
    [[nodiscard]] bool SaveHeader(std::int32_t aCount);
    [[nodiscard]] bool Reset();
    std::int64_t SlotPosition(std::int32_t aIndex) const noexcept;
    void Forget(TKyDBItem& aDBItem);

    std::string fPath; // bytes
    int fFileStream = -1; // owned descriptor
    std::int32_t fImageWidth = 0;
    std::int32_t fImageHeight = 0;
    std::int64_t fBitmapSize = 0;
    bool fHeaderValid = false; // the header on disk describes fImageWidth x fImageHeight and fBitmapSize
    bool fBroken = false; // the file could not be rewritten: nothing is read, written or saved
    std::vector<std::unique_ptr<TKyDBItem>> fItems; // slot order
    TKyDBItemSortedList fSortedNameList;
    std::vector<std::uint8_t> fBuffer; // one slot's picture bytes
};

// One unit of work and its result.
class TKyImgItem final
{
public:
    std::u16string FileName;
    std::int64_t FileSize = 0;
    TDateTime FileDate = 0;
    std::unique_ptr<TKyPicture> Bitmap; // none: not found, or nothing to store
    TKyImageListIcon* ImageList = nullptr; // not owned; not used by the cache
    void* Data = nullptr; // the caller's, carried through unchanged
};

class TKyImgItemList final
{
public:
    void AddImgItem(std::unique_ptr<TKyImgItem> aImgItem) { fItems.push_back(std::move(aImgItem)); }
    TKyImgItem* GetImgItem(std::int32_t aIndex) const { return fItems.at(static_cast<std::size_t>(aIndex)).get(); }
    std::unique_ptr<TKyImgItem> ExtractLast();
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(fItems.size()); }
    void Clear() noexcept { fItems.clear(); }

private:
    std::vector<std::unique_ptr<TKyImgItem>> fItems;
};

// The worker of one work item, at the lowest thread priority. While it runs it owns DBItemList and ImgItem.
class TKyDBThread final
{
public:
    TKyDBThread(TKyDBItemList& aDBItemList, std::unique_ptr<TKyImgItem> aImgItem, bool aIsGet);
    ~TKyDBThread(); // joins
    TKyDBThread(const TKyDBThread&) = delete;
    TKyDBThread& operator=(const TKyDBThread&) = delete;

    // aOnTerminate runs on the worker after Execute.
    void Start(std::function<void()> aOnTerminate);
    void Join();

    TKyDBItemList& DBItemList;
    std::unique_ptr<TKyImgItem> ImgItem;
    const bool IsGet; // true: look up, false: store

private:
    void Execute();

    std::jthread fThread;
};

// The thumbnail cache as the program uses it. Main thread only; one worker reads and writes the file.
class TKyDB final
{
public:
    // nullptr, with aError, when the file cannot be used (see TKyDBItemList::Create).
    static std::unique_ptr<TKyDB> Create(const std::string& aPath,
                                         std::int32_t aWidth,
                                         std::int32_t aHeight,
                                         TKyMainThreadDispatcher& aDispatcher,
                                         TKyDBError& aError);
    // Drops the queues, waits for a running worker (its result is not reported) and saves the headers.
    ~TKyDB();
    TKyDB(const TKyDB&) = delete;
    TKyDB& operator=(const TKyDB&) = delete;

    // Queues a look-up of the item's key; OnGetImgItem answers later. Any picture the item carries is dropped.
    void GetImgItem(std::unique_ptr<TKyImgItem> aImgItem);
    // Queues a store of the item's picture; an item without one is dropped. No answer.
    void AddImgItem(std::unique_ptr<TKyImgItem> aImgItem);
    // Another size drops the queued work without answers and empties the file.
    void SetSize(std::int32_t aWidth, std::int32_t aHeight);

    std::int32_t Width() const noexcept { return fDBItemList->ImageWidth(); }
    std::int32_t Height() const noexcept { return fDBItemList->ImageHeight(); }
    const std::string& Path() const noexcept { return fPath; }
    bool Busy() const noexcept { return fDBThread != nullptr; }

    // Main thread, when a look-up ends: aImgItem.Bitmap holds the picture, or is empty when none was found.
    // The item and its picture are freed after the handler returns; the handler must not destroy the cache.
    std::function<void(TKyDB& aSender, TKyImgItem& aImgItem)> OnGetImgItem;

private:
    TKyDB(std::string aPath, std::unique_ptr<TKyDBItemList> aDBItemList, TKyMainThreadDispatcher& aDispatcher);
    void DoThread();
    void DBThreadOnTerminate(); // main thread

    TKyMainThreadDispatcher& fDispatcher;
    const TKyReceiverId fReceiver;
    std::string fPath; // bytes
    std::unique_ptr<TKyDBItemList> fDBItemList; // the worker's while one runs
    TKyImgItemList fAddList; // stores, served newest first
    TKyImgItemList fGetList; // look-ups, served newest first and before any store
    std::unique_ptr<TKyDBThread> fDBThread; // none: idle
};

} // namespace vexa
