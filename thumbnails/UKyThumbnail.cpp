/*
 * Keeps a queue of picture requests served newest first, together with a count of queued requests
 * for each entry and icon list pair. AddThumbnailItem checks the counts to skip a scan of the
 * queue when nothing matching is queued. Add, Forget and ExtractLast keep each count equal to the
 * number of matching items in fItems. Clear resets both, and the busy mark with them.
 */
#include "thumbnails/UKyThumbnail.h"

namespace vexa
{

void TKyThumbnailItemList::AddThumbnailItem(std::unique_ptr<TKyThumbnailItem> aThumbnailItem)
{
    if (fQueued.contains(KeyOf(*aThumbnailItem))) {
        // Walking down from the end means erase never shifts an item still to be visited, and
        // every match is removed, not only the first.
        for (std::size_t i = fItems.size(); i-- > 0;) {
            if (!fItems[i]->IsSame(*aThumbnailItem))
                continue;
            if (fItems[i]->AddImageList != aThumbnailItem->AddImageList)
                aThumbnailItem->AddImageList = true;
            Forget(*fItems[i]);
            fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    Add(std::move(aThumbnailItem));
}

void TKyThumbnailItemList::Add(std::unique_ptr<TKyThumbnailItem> aThumbnailItem)
{
    ++fQueued[KeyOf(*aThumbnailItem)];
    fItems.push_back(std::move(aThumbnailItem));
}

void TKyThumbnailItemList::Forget(const TKyThumbnailItem& aItem)
{
    const auto found = fQueued.find(KeyOf(aItem));
    // The key is dropped at zero so that contains in AddThumbnailItem is false again and the next
    // request skips the scan.
    if (found != fQueued.end() && --found->second <= 0)
        fQueued.erase(found);
}

std::unique_ptr<TKyThumbnailItem> TKyThumbnailItemList::ExtractLast()
{
    if (fItems.empty())
        return nullptr;
    std::unique_ptr<TKyThumbnailItem> item = std::move(fItems.back());
    fItems.pop_back();
    Forget(*item);
    return item;
}

void TKyThumbnailItemList::Clear() noexcept
{
    fItems.clear();
    fQueued.clear();
    InProcess = false;
}

} // namespace vexa
