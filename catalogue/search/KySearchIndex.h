#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/KyFileList.h"
#include "support/KyLargeMemory.h"
#include "support/KyTwoThreads.h"

namespace vexa
{

// What a search over a catalogue reads, laid out for passes over a million entries in a few milliseconds:
// every search key in one block of bytes (see KyKeyBytes.h), the search marks one byte each, the extensions as small
// numbers, all in the order of a walk of the folder tree so that the entries below a folder are one run. Built from a
// catalogue's main list and name order; a catalogue rebuilds it when either list or a key changed (see IsCurrentFor).
class TKySearchIndex final
{
public:
    // Orders of at least this many entries are collected by two threads, each over one half. Tests set it to walk
    // both ways.
    static inline std::size_t CollectSplitFrom = kParallelCollectFrom;

    // Numbers the main list's entries (SetFileIndex) and copies what the search reads. aRanksCurrent: every
    // entry's NameRank, where it has one, is its index in aByName.
    void Build(TKyFileList& aMainList, const TKyFileList& aByName, bool aRanksCurrent, const TKyFileList& aRoots);
    bool IsCurrentFor(const TKyFileList& aMainList,
                      const TKyFileList& aByName,
                      const TKyFileList& aRoots,
                      std::uint64_t aKeysVersion) const;
    // Build in two steps, so that all but the name order can be made while the name order is being sorted: an
    // index of the main list and the roots, then the name order's places.
    // A walk the caller found already, as Build would take it: each root's entries in turn, every folder's
    // entries right after it in the order of its child list.
    struct TWalk {
        TKyLargeVector<std::uint32_t> Order; // indices into the main list, in the order of the walk
        TKyLargeVector<std::uint32_t> Sizes; // by index: the entries of its subtree, itself included
        std::vector<std::uint32_t> RootEnds; // per root of the roots list: one past its last place
    };
    // aWalk, when given, must be the walk of these lists; it spares following the child lists entry by entry.
    void BuildWithoutNameOrder(TKyFileList& aMainList, const TKyFileList& aRoots, const TWalk* aWalk = nullptr);
    void PlaceNameOrder(const TKyFileList& aByName, bool aRanksCurrent);
    // The main list was put in another order since the index was built without its name order, its entries
    // the same: the places follow the new order. False, leaving the index to be built again, when the list
    // does not hold the entries the index numbered.
    bool FollowMainOrder(TKyFileList& aMainList);
    bool IsCurrentWithoutNameOrder(const TKyFileList& aMainList,
                                   const TKyFileList& aRoots,
                                   std::uint64_t aKeysVersion) const;
    void SetKeysVersion(std::uint64_t aValue) noexcept { fKeysVersion = aValue; }

    // The entry's key or extension changed (a rename): from now on its place holds the new ones. Cheaper than
    // a new index; false when the entry is not in the main list.
    bool Update(const TKyFile* aFile);

    // The start sets: everything; everything below aFolder (aFolder itself excluded); aFolder's child list.
    void MarkAll();
    void MarkBelow(const TKyFile* aFolder);
    void MarkChildren(const TKyFile* aFolder);
    // Keeps the marked entries whose key holds every word (the words folded already) when aInclude; removes
    // them otherwise. An empty word occurs nowhere.
    void NarrowByName(const std::vector<std::u16string>& aWords, bool aInclude);
    // Keeps (aInclude) or removes the marked entries that are folders when aFolders, files when aFiles, or
    // whose extension holds one of the words.
    void NarrowByKind(const std::vector<std::u16string>& aWords, bool aFolders, bool aFiles, bool aInclude);
    // Appends the marked entries to aOut in the order of the name list (aByName) or of the main list, forwards
    // or backwards.
    void Collect(bool aByName, bool aForward, TKyFileList& aOut) const;
    // The mark of an entry of the main list; false for any other entry.
    bool Marked(const TKyFile* aFile) const;

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    struct TRange {
        std::uint32_t First;
        std::uint32_t Last; // one past
    };

    // The entry's place in the walk, kNone when it is not in the main list.
    std::uint32_t PlaceOf(const TKyFile* aFile) const;
    std::string_view KeyAt(std::uint32_t aPlace) const
    {
        if (!fChangedKeys.empty()) {
            if (const auto changed = fChangedKeys.find(aPlace); changed != fChangedKeys.end())
                return changed->second;
        }
        return {fKeys.data() + fStarts[aPlace], fStarts[aPlace + 1] - fStarts[aPlace] - 1};
    }
    std::uint32_t KindNumber(bool aFolder, std::u16string_view aExt);
    void NarrowRange(const std::vector<std::string_view>& aWords, bool aInclude, TRange aRange);
    void NarrowEntryByEntry(const std::vector<std::string_view>& aWords, bool aInclude, TRange aRange);
    void NarrowByUnits(const std::vector<std::u16string>& aWords, bool aInclude, TRange aRange);
    void NarrowByScanning(const std::vector<std::string_view>& aWords, bool aInclude, TRange aRange);
    void ScanBlock(const std::vector<std::string_view>& aWords, bool aInclude, TRange aRange);
    template<typename Work>
    void Split(TRange aRange, Work aWork);

    // The steps of BuildWithoutNameOrder.
    class TKindTable;
    // What the steps read: the entries in the main list's order (after a load), or in the walk's (after a scan).
    struct TEntrySource {
        const TKySearchIndex& Index;
        const TKyFileVector& Items;
        std::vector<const TKyFile*> Walk; // place -> entry, when the walk is not given
        bool InListOrder;

        std::uint32_t PlaceAt(std::uint32_t aPosition) const
        {
            return InListOrder ? Index.fMainPlaces[aPosition] : aPosition;
        }
        const TKyFile* FileAt(std::uint32_t aPosition) const
        {
            return InListOrder ? Items[aPosition] : Walk[aPosition];
        }
        void FetchAhead(std::uint32_t aPosition, TRange aRange) const;
    };
    void PlaceByKnownWalk(const TWalk& aWalk);
    // Returns how many entries got a place; aWalk and aParents get, by place, the entry and its parent's place.
    std::uint32_t PlaceByChildLists(const TKyFileVector& aItems,
                                    std::int32_t aStart,
                                    std::vector<const TKyFile*>& aWalk,
                                    std::vector<std::uint32_t>& aParents);
    void PlaceUnreached(TEntrySource& aSource, std::vector<std::uint32_t>& aParents, std::uint32_t aPlaced);
    void CountRunsBelow(const std::vector<std::uint32_t>& aParents);
    TRange MeasureKeys(const TEntrySource& aSource, TKindTable (&aKindTables)[2]);
    void LayOutKeys();
    void WriteKeys(const TEntrySource& aSource);
    void JoinKinds(const TEntrySource& aSource, TKindTable (&aKindTables)[2], TRange aSecond);

    const TKyFileList* fMainList = nullptr;
    std::uint64_t fMainVersion = 0;
    std::uint64_t fByNameVersion = 0;
    std::uint64_t fKeysVersion = 0;
    const TKyFileList* fByName = nullptr;
    const TKyFileList* fRootsList = nullptr;
    std::uint64_t fRootsVersion = 0;

    // Indexed by place in the walk.
    TKyLargeVector<char> fKeys; // each key's bytes followed by a NUL, then padding for wide loads
    TKyLargeVector<std::uint32_t> fStarts; // where each key begins; one more at the end
    // For each entry with something below it, in the order of places: its place, and one past the last place
    // below it.
    std::vector<TRange> fRunsBelow;
    TKyLargeVector<std::uint32_t> fKinds; // numbers of (folder, extension) pairs
    std::vector<std::u16string> fKindExts; // the extension of each number
    std::vector<std::uint8_t> fKindIsFolder;
    TKyLargeVector<std::uint8_t> fMarks;
    TRange fMarked{0, 0}; // no mark lies outside this run
    bool fTreeShaped = true; // the walk reached every entry once, each below its own parent
    std::vector<TRange> fRootRanges; // per root of the roots list: the places below it
    std::vector<const TKyFile*> fRoots;

    // Places of the main list's and the name list's entries, in their orders.
    TKyLargeVector<std::uint32_t> fMainPlaces;
    TKyLargeVector<std::uint32_t> fByNamePlaces;

    // Keys changed since the index was made, by place; their old texts in fKeys are blanked (NUL units), so the
    // search of the block passes them by and looks at them here.
    std::unordered_map<std::uint32_t, std::string> fChangedKeys;

    // How often each byte, and each pair of neighbouring bytes, occurs in the keys: a word is looked for by its
    // rarest pair (a word of one byte by that byte).
    std::vector<std::uint32_t> fByteCounts;
    std::vector<std::uint32_t> fPairCounts;
};

} // namespace vexa
