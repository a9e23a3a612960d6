#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "catalogue/KyFile.h"
#include "support/KyStream.h"

namespace vexa
{

// The serial number (ListIndex) of the entry at aIndex of a list whose serials begin at aStart. Serials wrap
// around past the largest 32-bit number, as a damaged or foreign file can make them, instead of overflowing.
inline std::int32_t SerialAt(std::size_t aIndex, std::int32_t aStart) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(aIndex) + static_cast<std::uint32_t>(aStart));
}
// The index that serial aSerial stands for in such a list (beyond the list for a serial before aStart).
inline std::uint32_t IndexOfSerial(std::int32_t aSerial, std::int32_t aStart) noexcept
{
    return static_cast<std::uint32_t>(aSerial) - static_cast<std::uint32_t>(aStart);
}

// An ordered list of entries it does not own: the result list, child lists, the by-name copy.
class TKyFileList
{
public:
    TKyFileList() = default;
    virtual ~TKyFileList() = default;
    TKyFileList(const TKyFileList&) = delete;
    TKyFileList& operator=(const TKyFileList&) = delete;

    int Count() const noexcept { return static_cast<int>(fItems.size()); }
    TKyFile* GetFile(int aIndex) const { return fItems.at(static_cast<std::size_t>(aIndex)); }
    void SetFile(int aIndex, TKyFile* aValue)
    {
        fItems.at(static_cast<std::size_t>(aIndex)) = aValue;
        ++fVersion;
    }
    const TKyFileVector& Items() const noexcept { return fItems; }

    void AddFile(TKyFile* aFile);
    void AddFiles(std::span<TKyFile* const> aFiles); // as AddFile for each, in order
    // Appends what aFill writes at the pointer it is given, at most aMost entries, returning how many: millions
    // of entries without a copy, in the room the list already has. Not for a list with OnAdd.
    template<typename Fill>
    void AddFilled(std::size_t aMost, Fill aFill)
    {
        const std::size_t before = fItems.size();
        fItems.resize(before + aMost);
        const std::size_t written = aFill(fItems.data() + before);
        fItems.resize(before + written);
        ++fVersion;
    }
    // The same entries in the same order, with the other list's sort type and direction.
    void Assign(const TKyFileList& aFileList);
    // Empties the list; the catalogue's override also frees the entries.
    virtual void ClearFile();
    int FindFile(const TKyFile* aFile) const; // -1: not in the list
    // The first entry whose Path is exactly aPath; none for an empty path.
    virtual TKyFile* GetFileFromPath(std::u16string_view aPath) const;
    bool HasSubItem(const TKyFile* aFile, bool aFolderOnly) const;
    // aBaseFile is a proper ancestor of aFile.
    static bool IsLowerFile(const TKyFile* aFile, const TKyFile* aBaseFile) noexcept;
    void InvertItems();
    void ResetLargeIcon();
    void SetFileIndex(); // serial numbers for the catalogue file: index plus StartIndex
    void Sort(TKySortType aSortType, bool aBeginSmall);
    // aItems, which the caller sorted by aSortType, become the list's entries.
    void TakeSorted(TKyFileVector&& aItems, TKySortType aSortType, bool aBeginSmall);
    void Reserve(std::size_t aCount) { fItems.reserve(aCount); }

    // One block of the catalogue file; the parent serials are taken from the parents' ListIndex.
    void SaveToStream(TKyWriteStream& aStream);

    std::int32_t StartIndex() const noexcept { return fStartIndex; }
    void SetStartIndex(std::int32_t aValue) noexcept { fStartIndex = aValue; }
    TKySortType SortType() const noexcept { return fSortType; }
    bool SortBeginSmall() const noexcept { return fSortBeginSmall; }
    // Records an order the caller produced itself, without sorting.
    void SetSortState(TKySortType aSortType, bool aBeginSmall) noexcept
    {
        fSortType = aSortType;
        fSortBeginSmall = aBeginSmall;
    }

    std::function<void(TKyFileList&)> OnAdd; // raised after every AddFile

    // Changes whenever the list's entries or their order change, so that what was derived from it can tell
    // that it is out of date.
    std::uint64_t Version() const noexcept { return fVersion; }

protected:
    TKyFileVector fItems; // not owned

private:
    std::int32_t fStartIndex = 0;
    TKySortType fSortType = TKySortType::stNone;
    bool fSortBeginSmall = false;
    std::uint64_t fVersion = 0;
};

} // namespace vexa
