#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vexa
{

class TKyFile;
class TKyImageListIcon;

// One picture request: an entry at the size of an icon list.
class TKyThumbnailItem final
{
public:
    TKyThumbnailItem(TKyFile* aKyFile, TKyImageListIcon* aImageList, bool aAddImageList) noexcept
        : KyFile(aKyFile)
        , ImageList(aImageList)
        , AddImageList(aAddImageList)
    {
    }

    bool IsSame(const TKyThumbnailItem& aThumbnailItem) const noexcept
    {
        return KyFile == aThumbnailItem.KyFile && ImageList == aThumbnailItem.ImageList;
    }

    TKyFile* KyFile; // not owned
    TKyImageListIcon* ImageList; // not owned; gives the picture's size and, with AddImageList, receives it
    bool AddImageList; // false: the picture only goes into the cache
};

// A queue of requests, served from the end (newest first). Owns its items.
class TKyThumbnailItemList final
{
public:
    // Replaces every queued request for the same entry and list (the new one then wants the picture in the list
    // if any of them did) and appends it.
    void AddThumbnailItem(std::unique_ptr<TKyThumbnailItem> aThumbnailItem);
    // Appends without merging.
    void Add(std::unique_ptr<TKyThumbnailItem> aThumbnailItem);
    std::unique_ptr<TKyThumbnailItem> ExtractLast(); // nullptr when empty
    // Frees every item and the busy mark.
    void Clear() noexcept;

    TKyThumbnailItem* ThumbnailItem(std::int32_t aIndex) const
    {
        return fItems.at(static_cast<std::size_t>(aIndex)).get();
    }
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(fItems.size()); }

    bool InProcess = false; // one item taken from this queue is being served

private:
    struct TKeyHash {
        std::size_t operator()(const std::pair<const void*, const void*>& aKey) const noexcept
        {
            return std::hash<const void*>()(aKey.first) * 31 + std::hash<const void*>()(aKey.second);
        }
    };
    using TKey = std::pair<const void*, const void*>; // entry, icon list
    static TKey KeyOf(const TKyThumbnailItem& aItem) noexcept { return {aItem.KyFile, aItem.ImageList}; }
    void Forget(const TKyThumbnailItem& aItem);

    std::vector<std::unique_ptr<TKyThumbnailItem>> fItems;
    // Queued items per key, so that a request for something not queued (the usual case when every shown entry is
    // asked for) appends without a scan of the queue.
    std::unordered_map<TKey, std::int32_t, TKeyHash> fQueued;
};

} // namespace vexa
