#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/KyFileTypes.h"
#include "query/KyVexaCommand.h"

namespace vexa
{

// A back/forward list with a current item. The base neither owns nor frees its items; a derived history that
// owns them frees them in its DeleteItem and ClearItem, and clears itself in its own destructor.
template<typename T>
class TKyHistory
{
public:
    TKyHistory() = default;
    virtual ~TKyHistory() { TKyHistory::ClearItem(); }
    TKyHistory(const TKyHistory&) = delete;
    TKyHistory& operator=(const TKyHistory&) = delete;

    int Count() const noexcept { return static_cast<int>(fItems.size()); }
    int Position() const noexcept { return fPosition; }
    T* Item(int aIndex) const { return fItems.at(static_cast<std::size_t>(aIndex)); }

    // Drops every item after the current one, then appends aItem as the current one.
    void Add(T* aItem)
    {
        for (int i = Count() - 1; i > fPosition; --i)
            DeleteItem(i);
        fItems.push_back(aItem);
        fPosition = Count() - 1;
    }
    bool CanNext() const noexcept { return !fItems.empty() && fPosition < Count() - 1; }
    bool CanPre() const noexcept { return !fItems.empty() && fPosition > 0; }
    // Move and return the current item; none on an empty history, which they leave as it is.
    T* Next() noexcept
    {
        if (fItems.empty())
            return nullptr;
        if (fPosition < Count() - 1)
            ++fPosition;
        return Selected();
    }
    T* Pre() noexcept
    {
        if (fItems.empty())
            return nullptr;
        if (fPosition > 0)
            --fPosition;
        return Selected();
    }
    T* Selected() const noexcept { return fPosition >= 0 ? fItems[static_cast<std::size_t>(fPosition)] : nullptr; }

    virtual void ClearItem()
    {
        fItems.clear();
        fPosition = -1;
    }
    // Removes one item; the current one stays current where it can.
    virtual void DeleteItem(int aIndex)
    {
        fItems.erase(fItems.begin() + aIndex);
        if (fPosition >= Count())
            fPosition = Count() - 1;
    }

private:
    std::vector<T*> fItems; // not owned here
    int fPosition = -1; // -1: empty
};

// One search or folder view as the history keeps it: by paths, so that it outlives a rescan.
class TKyVexaSearchHistoryItem final
{
public:
    std::u16string Search; // the query; empty for a folder view
    std::u16string Folder; // Path of the focus folder; empty without one
    std::u16string FocusedFile; // Path of the entry last focused while the item was current
    TKySortType SortType = TKySortType::stNone;
    bool SortUp = false;
    TKyVexaSearchMode SearchMode = TKyVexaSearchMode::smAll;
};

// The navigation history of the result list; owns its items.
class TKyVexaSearchHistory final : public TKyHistory<TKyVexaSearchHistoryItem>
{
public:
    TKyVexaSearchHistory() = default;
    ~TKyVexaSearchHistory() override;

    // Adds a new current item, unless the current one already is this search.
    void AddItem(std::u16string_view aSearch,
                 std::u16string_view aFolder,
                 TKySortType aSortType,
                 bool aSortUp,
                 TKyVexaSearchMode aSearchMode);
    // The current item remembers aFocusedFile when it is the view of aFolder.
    void ChangeFocusedFile(std::u16string_view aFolder, std::u16string_view aFocusedFile);

    void ClearItem() override;
    void DeleteItem(int aIndex) override;
};

} // namespace vexa
