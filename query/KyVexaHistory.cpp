// The back/forward history of searches and folder views.
#include "query/KyVexaHistory.h"

namespace vexa
{

TKyVexaSearchHistory::~TKyVexaSearchHistory()
{
    ClearItem();
}

void TKyVexaSearchHistory::AddItem(std::u16string_view aSearch,
                                   std::u16string_view aFolder,
                                   TKySortType aSortType,
                                   bool aSortUp,
                                   TKyVexaSearchMode aSearchMode)
{
    // Only the current item is compared, and FocusedFile is not part of the comparison, so a
    // search matching an item further back is still added again.
    if (const TKyVexaSearchHistoryItem* current = Selected()) {
        if (current->Search == aSearch && current->Folder == aFolder && current->SortType == aSortType
            && current->SortUp == aSortUp && current->SearchMode == aSearchMode)
            return;
    }
    auto item = std::make_unique<TKyVexaSearchHistoryItem>();
    item->Search = aSearch;
    item->Folder = aFolder;
    item->SortType = aSortType;
    item->SortUp = aSortUp;
    item->SearchMode = aSearchMode;
    Add(item.release()); // owned from here on; freed by DeleteItem or ClearItem
}

void TKyVexaSearchHistory::ChangeFocusedFile(std::u16string_view aFolder, std::u16string_view aFocusedFile)
{
    TKyVexaSearchHistoryItem* current = Selected();
    // A different current folder means the focus belongs to another view, so the call is ignored;
    // so is a call on an empty history.
    if (current && current->Folder == aFolder)
        current->FocusedFile = aFocusedFile;
}

void TKyVexaSearchHistory::ClearItem()
{
    // Each item is freed before the base drops the pointers. The base destructor calls only its
    // own ClearItem, so items are freed once, here.
    for (int i = 0; i < Count(); ++i)
        delete Item(i);
    TKyHistory::ClearItem();
}

void TKyVexaSearchHistory::DeleteItem(int aIndex)
{
    // Item checks the index with at(), so a bad index throws before anything is removed. The item
    // is freed when owned leaves scope, after the base has erased it.
    const std::unique_ptr<TKyVexaSearchHistoryItem> owned(Item(aIndex));
    TKyHistory::DeleteItem(aIndex);
}

} // namespace vexa
