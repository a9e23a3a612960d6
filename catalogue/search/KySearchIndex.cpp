#include "catalogue/search/KySearchIndex.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalogue/search/KyKeyBytes.h"
#include "catalogue/search/KyMarkBits.h"
#include "support/KyTwoThreads.h"

namespace vexa
{

namespace
{

// Bytes of NUL after the last key, so that wide loads near the end stay inside the buffer.
constexpr std::size_t kPadding = 80;
// How far ahead a pass over a long array asks for its memory: the processor's own prefetching, one page at a time,
// leaves a pass over keys of millions of entries waiting on memory a third of the time.
constexpr std::size_t kPrefetchBytes = 4096;

#if defined(__SSE2__)
// One bit per byte of the 64 at aAt that begins a match: the byte aFirst, followed by aSecond when aPair.
template<bool aPair>
std::uint64_t HitsAt(const char* aAt, __m128i aFirst, __m128i aSecond) noexcept
{
    std::uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const char* at = aAt + 16 * part;
        __m128i hits = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), aFirst);
        if constexpr (aPair)
            hits =
                _mm_and_si128(hits, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), aSecond));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits))) << (16 * part);
    }
    return mask;
}
#endif

// The first place in [aFirst, aLast) where aFirstByte occurs, followed by aSecondByte when aPair; else aLast.
// The buffer goes on for kPadding bytes past aLast.
template<bool aPair>
const char* FindBytes(const char* aFirst, const char* aLast, char aFirstByte, char aSecondByte) noexcept
{
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(aFirstByte);
    const __m128i second = _mm_set1_epi8(aSecondByte);
    while (aLast - aFirst >= 64) {
        __builtin_prefetch(aFirst + kPrefetchBytes);
        if (const std::uint64_t mask = HitsAt<aPair>(aFirst, first, second); mask != 0)
            return aFirst + __builtin_ctzll(mask);
        aFirst += 64;
    }
#endif
    for (; aFirst != aLast; ++aFirst) {
        if (aFirst[0] == aFirstByte && (!aPair || aFirst[1] == aSecondByte))
            return aFirst;
    }
    return aLast;
}

template<typename Text>
bool HoldsAll(Text aKey, const std::vector<Text>& aWords) noexcept
{
    return std::all_of(aWords.begin(), aWords.end(), [&](Text aWord) {
        return aKey.find(aWord) != Text::npos;
    });
}

} // namespace

// Numbers for distinct pairs of folder bit and extension: a catalogue has a few thousand of them at most, met
// a million times, so an open table keyed by a short hash of the units.
class TKySearchIndex::TKindTable final
{
public:
    std::uint32_t Number(bool aFolder, std::u16string_view aExt)
    {
        if ((fExts.size() + 1) * 2 > fSlots.size())
            Grow();
        const std::size_t mask = fSlots.size() - 1;
        for (std::size_t slot = Hash(aFolder, aExt) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t held = fSlots[slot];
            if (held == 0) {
                fExts.emplace_back(aExt);
                fFolderBits.push_back(aFolder ? 1 : 0);
                fSlots[slot] = static_cast<std::uint32_t>(fExts.size());
                return static_cast<std::uint32_t>(fExts.size()) - 1;
            }
            if ((fFolderBits[held - 1] != 0) == aFolder && fExts[held - 1] == aExt)
                return held - 1;
        }
    }
    std::size_t Size() const noexcept { return fExts.size(); }
    bool IsFolder(std::uint32_t aNumber) const { return fFolderBits[aNumber] != 0; }
    const std::u16string& Ext(std::uint32_t aNumber) const { return fExts[aNumber]; }
    std::vector<std::u16string> TakeExts() { return std::move(fExts); }
    std::vector<std::uint8_t> TakeFolderBits() { return std::move(fFolderBits); }

private:
    static std::size_t Hash(bool aFolder, std::u16string_view aExt) noexcept
    {
        std::uint64_t hash = aFolder ? 0x9e3779b97f4a7c15u : 0xcbf29ce484222325u;
        for (const char16_t unit : aExt)
            hash = (hash ^ unit) * 0x100000001b3u;
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }
    void Grow()
    {
        fSlots.assign(std::max<std::size_t>(fSlots.size() * 2, 256), 0);
        const std::size_t mask = fSlots.size() - 1;
        for (std::uint32_t number = 0; number < fExts.size(); ++number) {
            std::size_t slot = Hash(fFolderBits[number] != 0, fExts[number]) & mask;
            while (fSlots[slot] != 0)
                slot = (slot + 1) & mask;
            fSlots[slot] = number + 1;
        }
    }

    std::vector<std::uint32_t> fSlots; // a number plus one; 0 for an empty slot
    std::vector<std::u16string> fExts;
    std::vector<std::uint8_t> fFolderBits;
};

template<typename Work>
void TKySearchIndex::Split(TRange aRange, Work aWork)
{
    // Two halves on two threads; each mark is written by exactly one of them.
    const std::uint32_t count = aRange.Last - aRange.First;
    if (!UseTwoThreads(count, kParallelMarksFrom)) {
        aWork(aRange);
        return;
    }
    const std::uint32_t middle = aRange.First + count / 2;
    std::jthread firstHalf(aWork, TRange{aRange.First, middle});
    aWork(TRange{middle, aRange.Last});
}

void TKySearchIndex::Build(TKyFileList& aMainList,
                           const TKyFileList& aByName,
                           bool aRanksCurrent,
                           const TKyFileList& aRoots)
{
    BuildWithoutNameOrder(aMainList, aRoots);
    PlaceNameOrder(aByName, aRanksCurrent);
}

void TKySearchIndex::BuildWithoutNameOrder(TKyFileList& aMainList, const TKyFileList& aRoots, const TWalk* aWalk)
{
    aMainList.SetFileIndex();
    fMainList = &aMainList;
    fByName = nullptr;
    fMainVersion = aMainList.Version();
    fRootsList = &aRoots;
    fRootsVersion = aRoots.Version();

    const TKyFileVector& items = aMainList.Items();
    const auto count = static_cast<std::uint32_t>(items.size());
    if (items.size() >= kNone)
        throw std::length_error("catalogue too large to search");

    // Places: a walk of the tree from the roots, each folder's entries before its next sibling.
    fMainPlaces.assign(count, kNone);
    fRunsBelow.clear();
    fTreeShaped = true;
    fRoots.assign(aRoots.Items().begin(), aRoots.Items().end());
    fRootRanges.clear();
    const bool walkKnown = aWalk && aWalk->Order.size() == count && aWalk->Sizes.size() == count
        && aWalk->RootEnds.size() == fRoots.size() && (fRoots.empty() || aWalk->RootEnds.back() == count);
    TEntrySource source{*this, items, {}, walkKnown};
    std::vector<std::uint32_t> parents; // place -> the parent's place, kNone below a root; when the walk is not given
    if (walkKnown) {
        PlaceByKnownWalk(*aWalk);
        PlaceUnreached(source, parents, count);
    } else {
        PlaceUnreached(source, parents, PlaceByChildLists(items, aMainList.StartIndex(), source.Walk, parents));
        CountRunsBelow(parents);
    }
    fRunsBelow.shrink_to_fit();

    // Keys as bytes, one after another in the order of the walk. The entries are read in the order they lie in
    // memory and their keys written to their places: after a load (the walk was given) that is the main list's
    // order, after a scan the walk's own.
    TKindTable kindTables[2];
    const TRange second = MeasureKeys(source, kindTables);
    LayOutKeys();
    WriteKeys(source);
    JoinKinds(source, kindTables, second);

    fChangedKeys.clear();
    fMarks.assign(count, 0);
    fMarked = {0, 0};
}

// The order and the subtrees are known, and the entries themselves are not needed here: the slots the walk jumps
// to are asked for well ahead. An entry's subtree is the run from its place on.
void TKySearchIndex::PlaceByKnownWalk(const TWalk& aWalk)
{
    const auto count = static_cast<std::uint32_t>(fMainPlaces.size());
    constexpr std::uint32_t kAhead = 16;
    for (std::uint32_t place = 0; place < count; ++place) {
        if (place + kAhead < count) {
            const std::uint32_t coming = aWalk.Order[place + kAhead];
            __builtin_prefetch(&aWalk.Sizes[coming]);
            __builtin_prefetch(&fMainPlaces[coming], 1);
        }
        const std::uint32_t index = aWalk.Order[place];
        fMainPlaces[index] = place;
        if (const std::uint32_t size = aWalk.Sizes[index]; size > 1)
            fRunsBelow.push_back({place, place + std::min(size, count - place)});
    }
    std::uint32_t first = 0;
    for (const std::uint32_t end : aWalk.RootEnds) {
        fRootRanges.push_back({first, end});
        first = end;
    }
}

// Along the child lists, checking that they make a tree.
std::uint32_t TKySearchIndex::PlaceByChildLists(const TKyFileVector& aItems,
                                                std::int32_t aStart,
                                                std::vector<const TKyFile*>& aWalk,
                                                std::vector<std::uint32_t>& aParents)
{
    const auto count = static_cast<std::uint32_t>(aItems.size());
    const TKyFileVector& items = aItems;
    const std::int32_t start = aStart;
    std::vector<const TKyFile*>& walk = aWalk;
    std::vector<std::uint32_t>& parents = aParents;
    struct TPending {
        const TKyFile* File;
        const TKyFile* Parent;
        std::uint32_t ParentPlace;
    };
    std::vector<TPending> pending;
    walk.reserve(count);
    parents.reserve(count);
    constexpr std::size_t kAheadInWalk = 6;
    const auto pushChildren = [&](const TKyFile* aFolder, std::uint32_t aPlace) {
        if (const TKyFileList* children = aFolder->ChildFiles()) {
            // The walk jumps between entries all over memory (a loaded catalogue lies in date order): ask
            // for the children early so that their fetches overlap.
            for (auto it = children->Items().rbegin(); it != children->Items().rend(); ++it) {
                __builtin_prefetch(*it);
                pending.push_back({*it, aFolder, aPlace});
            }
        }
    };
    for (const TKyFile* root : fRoots) {
        const auto first = static_cast<std::uint32_t>(walk.size());
        pushChildren(root, kNone);
        while (!pending.empty()) {
            const TPending next = pending.back();
            pending.pop_back();
            const std::int64_t index = IndexOfSerial(next.File->ListIndex(), start);
            if (pending.size() > kAheadInWalk) {
                // Unless a folder comes first, this entry is taken a few steps on; it was asked for when it was
                // pushed, so it is in the cache by now: ask for its slots in the lists.
                const TKyFile* coming = pending[pending.size() - 1 - kAheadInWalk].File;
                const std::int64_t comingIndex = IndexOfSerial(coming->ListIndex(), start);
                if (comingIndex >= 0 && comingIndex < count) {
                    __builtin_prefetch(&items[static_cast<std::size_t>(comingIndex)]);
                    __builtin_prefetch(&fMainPlaces[static_cast<std::size_t>(comingIndex)]);
                }
            }
            const bool inMainList = index >= 0 && index < count && items[static_cast<std::size_t>(index)] == next.File;
            if (!inMainList || next.File->Parent() != next.Parent
                || fMainPlaces[static_cast<std::size_t>(index)] != kNone) {
                // Not a plain tree: the runs below folders cannot be trusted; the entry is placed after the walk.
                fTreeShaped = false;
                continue;
            }
            const auto place = static_cast<std::uint32_t>(walk.size());
            fMainPlaces[static_cast<std::size_t>(index)] = place;
            walk.push_back(next.File);
            parents.push_back(next.ParentPlace);
            pushChildren(next.File, place);
        }
        fRootRanges.push_back({first, static_cast<std::uint32_t>(walk.size())});
    }
    return static_cast<std::uint32_t>(walk.size());
}

// Entries the walk did not reach (not a plain tree) come after it, from aPlaced on.
void TKySearchIndex::PlaceUnreached(TEntrySource& aSource, std::vector<std::uint32_t>& aParents, std::uint32_t aPlaced)
{
    const auto count = static_cast<std::uint32_t>(fMainPlaces.size());
    std::uint32_t placed = aPlaced;
    for (std::uint32_t position = 0; position < count; ++position) {
        if (fMainPlaces[position] == kNone) {
            fTreeShaped = false;
            fMainPlaces[position] = placed++;
            if (!aSource.InListOrder) {
                aSource.Walk.push_back(aSource.Items[position]);
                aParents.push_back(kNone);
            }
        }
    }
}

// The runs below entries, children counted before their parents; kept only for the few entries (folders) with
// something below them.
void TKySearchIndex::CountRunsBelow(const std::vector<std::uint32_t>& aParents)
{
    const auto count = static_cast<std::uint32_t>(aParents.size());
    std::vector<std::uint32_t> sizes(count, 1);
    for (std::uint32_t place = count; place-- > 0;) {
        if (aParents[place] != kNone)
            sizes[aParents[place]] += sizes[place];
    }
    for (std::uint32_t place = 0; place < count; ++place) {
        if (sizes[place] > 1)
            fRunsBelow.push_back({place, place + sizes[place]});
    }
}

// Entries and their texts lie anywhere in memory: the entry is asked for first, its texts once it has arrived. In
// list order the places are scattered too: a place's start is asked for as far ahead as the entry, so that it is
// at hand when the place's key bytes are asked for.
void TKySearchIndex::TEntrySource::FetchAhead(std::uint32_t aPosition, TRange aRange) const
{
    if (aPosition + 16 < aRange.Last) {
        __builtin_prefetch(FileAt(aPosition + 16));
        if (InListOrder)
            __builtin_prefetch(&Index.fStarts[Index.fMainPlaces[aPosition + 16]], 1);
    }
    if (aPosition + 8 < aRange.Last) {
        const TKyFile* file = FileAt(aPosition + 8);
        __builtin_prefetch(file->Name().data());
        __builtin_prefetch(file->Name().data() + file->Name().size()); // the extension is near the key's end
    }
}

// The first of two passes over the entries: the lengths of their keys' bytes, into fStarts, and their kinds, each
// half numbered by its own table. Returns the second half's range (empty when there is one half).
TKySearchIndex::TRange TKySearchIndex::MeasureKeys(const TEntrySource& aSource, TKindTable (&aKindTables)[2])
{
    const auto count = static_cast<std::uint32_t>(fMainPlaces.size());
    fStarts.assign(std::size_t(count) + 1, 0);
    fKinds.resize(count);
    TRange second{0, 0};
    Split(TRange{0, count}, [&](TRange aRange) {
        const int half = aRange.First == 0 ? 0 : 1;
        if (half == 1)
            second = aRange;
        TKindTable& kinds = aKindTables[half];
        for (std::uint32_t position = aRange.First; position < aRange.Last; ++position) {
            aSource.FetchAhead(position, aRange);
            if (aSource.InListOrder && position + 16 < aRange.Last)
                __builtin_prefetch(&fKinds[fMainPlaces[position + 16]], 1);
            const TKyFile* file = aSource.FileAt(position);
            const std::uint32_t place = aSource.PlaceAt(position);
            fStarts[place] = static_cast<std::uint32_t>(std::min<std::size_t>(KeyBytesLength(file->Name()), kNone));
            fKinds[place] = kinds.Number(file->IsFolder(), file->Ext());
        }
    });
    return second;
}

// The lengths in fStarts become where each key begins, each followed by a NUL; the keys' room is made.
void TKySearchIndex::LayOutKeys()
{
    const std::size_t count = fStarts.size() - 1;
    std::size_t total = 0;
    for (std::size_t place = 0; place < count; ++place) {
        const std::size_t length = fStarts[place];
        fStarts[place] = static_cast<std::uint32_t>(total);
        total += length + 1;
        if (total >= kNone)
            throw std::length_error("catalogue too large to search");
    }
    fStarts[count] = static_cast<std::uint32_t>(total);
    fKeys.assign(total + kPadding, '\0');
}

// The second pass: the keys' bytes, and how often bytes and pairs occur, from every fourth key: enough to tell
// rare ones from common ones.
void TKySearchIndex::WriteKeys(const TEntrySource& aSource)
{
    const auto count = static_cast<std::uint32_t>(fMainPlaces.size());
    std::vector<std::uint32_t> byteCounts[2];
    std::vector<std::uint32_t> pairCounts[2];
    Split(TRange{0, count}, [&](TRange aRange) {
        const int half = aRange.First == 0 ? 0 : 1;
        byteCounts[half].assign(std::size_t(1) << 8, 0);
        pairCounts[half].assign(std::size_t(1) << 16, 0);
        for (std::uint32_t position = aRange.First; position < aRange.Last; ++position) {
            aSource.FetchAhead(position, aRange);
            if (aSource.InListOrder && position + 8 < aRange.Last)
                __builtin_prefetch(&fKeys[fStarts[fMainPlaces[position + 8]]], 1);
            char* const at = fKeys.data() + fStarts[aSource.PlaceAt(position)];
            const auto length = static_cast<std::size_t>(WriteKeyBytes(aSource.FileAt(position)->Name(), at) - at);
            if (position % 4 == 0) {
                const auto* written = reinterpret_cast<const unsigned char*>(at);
                for (std::size_t i = 0; i < length; ++i) {
                    ++byteCounts[half][written[i]];
                    if (i + 1 < length)
                        ++pairCounts[half][(unsigned(written[i]) << 8) | written[i + 1]];
                }
            }
        }
    });
    fByteCounts = std::move(byteCounts[0]);
    fPairCounts = std::move(pairCounts[0]);
    if (!byteCounts[1].empty()) {
        for (std::size_t pair = 0; pair < fPairCounts.size(); ++pair)
            fPairCounts[pair] += pairCounts[1][pair];
        for (std::size_t byte = 0; byte < fByteCounts.size(); ++byte)
            fByteCounts[byte] += byteCounts[1][byte];
    }
}

void TKySearchIndex::JoinKinds(const TEntrySource& aSource, TKindTable (&aKindTables)[2], TRange aSecond)
{
    // Kinds: every distinct pair of folder bit and extension gets a number; the second half's numbers are
    // its own until they are joined to the first half's here.
    std::vector<std::uint32_t> joined(aKindTables[1].Size());
    for (std::uint32_t number = 0; number < joined.size(); ++number)
        joined[number] = aKindTables[0].Number(aKindTables[1].IsFolder(number), aKindTables[1].Ext(number));
    for (std::uint32_t position = aSecond.First; position < aSecond.Last; ++position) {
        std::uint32_t& kind = fKinds[aSource.PlaceAt(position)];
        kind = joined[kind];
    }
    fKindExts = aKindTables[0].TakeExts();
    fKindIsFolder = aKindTables[0].TakeFolderBits();
}

void TKySearchIndex::PlaceNameOrder(const TKyFileList& aByName, bool aRanksCurrent)
{
    fByName = &aByName;
    fByNameVersion = aByName.Version();
    const TKyFileVector& byName = aByName.Items();
    fByNamePlaces.assign(byName.size(), kNone);
    if (aRanksCurrent) {
        // From the ranks, over the main list: after a load it lies in memory in its own order. Current ranks are
        // all different: the halves write different places.
        const TKyFileVector& items = fMainList->Items();
        RunInHalves(items.size(), [&](std::size_t aBegin, std::size_t aEnd) {
            for (std::size_t i = aBegin; i < aEnd; ++i) {
                if (i + 16 < aEnd)
                    __builtin_prefetch(items[i + 16]);
                const std::uint32_t rank = items[i]->NameRank();
                if (rank < byName.size())
                    fByNamePlaces[rank] = fMainPlaces[i];
            }
        });
    }
    // Entries without a current rank, by lookup.
    for (std::size_t rank = 0; rank < byName.size(); ++rank) {
        if (fByNamePlaces[rank] == kNone)
            fByNamePlaces[rank] = PlaceOf(byName[rank]);
    }
}

bool TKySearchIndex::FollowMainOrder(TKyFileList& aMainList)
{
    const TKyFileVector& items = aMainList.Items();
    const std::int32_t start = aMainList.StartIndex();
    const std::size_t count = fMainPlaces.size();
    // Each entry still carries its number in the old order; each number must come once.
    TKyLargeVector<std::uint32_t> places(items.size());
    std::vector<bool> seen(count);
    bool same = fMainList == &aMainList && items.size() == count;
    for (std::size_t i = 0; same && i < count; ++i) {
        if (i + 16 < count)
            __builtin_prefetch(items[i + 16], 1);
        const std::uint32_t old = IndexOfSerial(items[i]->ListIndex(), start);
        if (old >= count || seen[old]) {
            same = false;
            break;
        }
        seen[old] = true;
        places[i] = fMainPlaces[old];
        items[i]->SetListIndex(SerialAt(i, start));
    }
    if (!same) {
        fMainList = nullptr;
        return false;
    }
    fMainPlaces = std::move(places);
    fMainVersion = aMainList.Version();
    return true;
}

bool TKySearchIndex::Update(const TKyFile* aFile)
{
    const std::uint32_t place = PlaceOf(aFile);
    if (place == kNone)
        return false;
    std::fill(fKeys.begin() + fStarts[place], fKeys.begin() + fStarts[place + 1] - 1, '\0');
    fChangedKeys[place] = KeyBytes(aFile->Name());
    fKinds[place] = KindNumber(aFile->IsFolder(), aFile->Ext());
    return true;
}

std::uint32_t TKySearchIndex::KindNumber(bool aFolder, std::u16string_view aExt)
{
    for (std::size_t kind = 0; kind < fKindExts.size(); ++kind) {
        if ((fKindIsFolder[kind] != 0) == aFolder && fKindExts[kind] == aExt)
            return static_cast<std::uint32_t>(kind);
    }
    fKindExts.emplace_back(aExt);
    fKindIsFolder.push_back(aFolder ? 1 : 0);
    return static_cast<std::uint32_t>(fKindExts.size() - 1);
}

bool TKySearchIndex::IsCurrentFor(const TKyFileList& aMainList,
                                  const TKyFileList& aByName,
                                  const TKyFileList& aRoots,
                                  std::uint64_t aKeysVersion) const
{
    return IsCurrentWithoutNameOrder(aMainList, aRoots, aKeysVersion) && fByName == &aByName
        && fByNameVersion == aByName.Version();
}

bool TKySearchIndex::IsCurrentWithoutNameOrder(const TKyFileList& aMainList,
                                               const TKyFileList& aRoots,
                                               std::uint64_t aKeysVersion) const
{
    return fMainList == &aMainList && fRootsList == &aRoots && fMainVersion == aMainList.Version()
        && fRootsVersion == aRoots.Version() && fKeysVersion == aKeysVersion;
}

std::uint32_t TKySearchIndex::PlaceOf(const TKyFile* aFile) const
{
    if (!fMainList || !aFile)
        return kNone;
    const TKyFileVector& items = fMainList->Items();
    const std::int64_t index = IndexOfSerial(aFile->ListIndex(), fMainList->StartIndex());
    if (index < 0 || index >= static_cast<std::int64_t>(items.size())
        || items[static_cast<std::size_t>(index)] != aFile)
        return kNone;
    return fMainPlaces[static_cast<std::size_t>(index)];
}

void TKySearchIndex::MarkAll()
{
    std::fill(fMarks.begin(), fMarks.end(), 1);
    fMarked = {0, static_cast<std::uint32_t>(fMarks.size())};
}

void TKySearchIndex::MarkBelow(const TKyFile* aFolder)
{
    std::fill(fMarks.begin(), fMarks.end(), 0);
    fMarked = {0, 0};
    if (fTreeShaped) {
        TRange below{0, 0};
        const auto root = std::find(fRoots.begin(), fRoots.end(), aFolder);
        if (root != fRoots.end()) {
            below = fRootRanges[static_cast<std::size_t>(root - fRoots.begin())];
        } else if (const std::uint32_t place = PlaceOf(aFolder); place != kNone) {
            below = {place + 1, place + 1};
            const auto run = std::lower_bound(fRunsBelow.begin(),
                                              fRunsBelow.end(),
                                              place,
                                              [](const TRange& aRun, std::uint32_t aPlace) {
                                                  return aRun.First < aPlace;
                                              });
            if (run != fRunsBelow.end() && run->First == place)
                below.Last = run->Last;
        }
        // An entry that is neither a root nor in the main list has nothing of the catalogue below it.
        std::fill(fMarks.begin() + below.First, fMarks.begin() + below.Last, 1);
        fMarked = below;
        return;
    }
    const TKyFileVector& items = fMainList->Items();
    for (std::size_t position = 0; position < items.size(); ++position) {
        if (TKyFileList::IsLowerFile(items[position], aFolder))
            fMarks[fMainPlaces[position]] = 1;
    }
    fMarked = {0, static_cast<std::uint32_t>(fMarks.size())};
}

void TKySearchIndex::MarkChildren(const TKyFile* aFolder)
{
    std::fill(fMarks.begin(), fMarks.end(), 0);
    fMarked = {0, 0};
    const TKyFileList* children = aFolder ? aFolder->ChildFiles() : nullptr;
    if (!children)
        return;
    std::uint32_t first = kNone;
    std::uint32_t last = 0;
    for (const TKyFile* child : children->Items()) {
        const std::uint32_t place = PlaceOf(child);
        if (place == kNone)
            continue;
        fMarks[place] = 1;
        first = std::min(first, place);
        last = std::max(last, place + 1);
    }
    if (first != kNone)
        fMarked = {first, last};
}

void TKySearchIndex::NarrowByName(const std::vector<std::u16string>& aWords, bool aInclude)
{
    if (aWords.empty()) {
        // Every key holds all of no words.
        if (!aInclude) {
            std::fill(fMarks.begin(), fMarks.end(), 0);
            fMarked = {0, 0};
        }
        return;
    }
    const bool emptyWord = std::any_of(aWords.begin(), aWords.end(), [](const std::u16string& aWord) {
        return aWord.empty();
    });
    if (emptyWord) {
        // No key holds an empty word.
        if (aInclude) {
            std::fill(fMarks.begin(), fMarks.end(), 0);
            fMarked = {0, 0};
        }
        return;
    }
    // A NUL in a word could match across two keys in the block, and a word that begins or ends inside a
    // surrogate pair matches units that its bytes do not: such words are compared as units, key by key.
    const bool comparedAsUnits = std::any_of(aWords.begin(), aWords.end(), [](const std::u16string& aWord) {
        return aWord.find(u'\0') != std::u16string::npos || !KeyBytesMatchLikeUnits(aWord);
    });
    if (comparedAsUnits) {
        NarrowByUnits(aWords, aInclude, fMarked);
        return;
    }
    std::vector<std::string> bytes;
    bytes.reserve(aWords.size());
    for (const std::u16string& word : aWords)
        bytes.push_back(KeyBytes(word));
    NarrowRange(std::vector<std::string_view>(bytes.begin(), bytes.end()), aInclude, fMarked);
}

void TKySearchIndex::NarrowRange(const std::vector<std::string_view>& aWords, bool aInclude, TRange aRange)
{
    if (aRange.First >= aRange.Last)
        return;
    const auto marked = static_cast<std::size_t>(
        std::count(fMarks.begin() + aRange.First, fMarks.begin() + aRange.Last, std::uint8_t(1)));
    // Few marks are cheaper to test one by one.
    if (marked * 8 < aRange.Last - aRange.First) {
        Split(aRange, [&](TRange aPart) {
            NarrowEntryByEntry(aWords, aInclude, aPart);
        });
        return;
    }
    Split(aRange, [&](TRange aPart) {
        NarrowByScanning(aWords, aInclude, aPart);
    });
}

void TKySearchIndex::NarrowEntryByEntry(const std::vector<std::string_view>& aWords, bool aInclude, TRange aRange)
{
    for (std::uint32_t place = aRange.First; place < aRange.Last; ++place) {
        if (fMarks[place] && HoldsAll(KeyAt(place), aWords) != aInclude)
            fMarks[place] = 0;
    }
}

void TKySearchIndex::NarrowByUnits(const std::vector<std::u16string>& aWords, bool aInclude, TRange aRange)
{
    const std::vector<std::u16string_view> words(aWords.begin(), aWords.end());
    Split(aRange, [&](TRange aPart) {
        for (std::uint32_t place = aPart.First; place < aPart.Last; ++place) {
            if (fMarks[place] && HoldsAll(std::u16string_view(KeyFromBytes(KeyAt(place))), words) != aInclude)
                fMarks[place] = 0;
        }
    });
}

void TKySearchIndex::NarrowByScanning(const std::vector<std::string_view>& aWords, bool aInclude, TRange aRange)
{
    // Changed keys are blank in the block: the scan below would take them for keys without the words.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> changed;
    for (const auto& [place, key] : fChangedKeys) {
        if (place >= aRange.First && place < aRange.Last)
            changed.emplace_back(place, fMarks[place]);
    }
    ScanBlock(aWords, aInclude, aRange);
    for (const auto& [place, mark] : changed)
        fMarks[place] = mark && HoldsAll(KeyAt(place), aWords) == aInclude ? 1 : 0;
}

void TKySearchIndex::ScanBlock(const std::vector<std::string_view>& aWords, bool aInclude, TRange aRange)
{
    // The word whose rarest pair of bytes is rarest leads (a word of one byte by that byte): the block of keys
    // is searched for that pair alone, and only where it occurs are the words compared and the key found.
    std::size_t leader = 0;
    std::size_t anchor = 0;
    std::uint64_t rarest = UINT64_MAX;
    for (std::size_t w = 0; w < aWords.size(); ++w) {
        const auto* word = reinterpret_cast<const unsigned char*>(aWords[w].data());
        if (aWords[w].size() == 1 && fByteCounts[word[0]] < rarest) {
            rarest = fByteCounts[word[0]];
            leader = w;
            anchor = 0;
        }
        for (std::size_t i = 0; i + 1 < aWords[w].size(); ++i) {
            const std::uint32_t seen = fPairCounts[(unsigned(word[i]) << 8) | word[i + 1]];
            if (seen < rarest) {
                rarest = seen;
                leader = w;
                anchor = i;
            }
        }
    }
    const std::string_view word = aWords[leader];
    const bool pair = word.size() > 1;
    const char first = word[anchor];
    const char second = pair ? word[anchor + 1] : '\0';
    const char* const keys = fKeys.data();
    const char* const end = keys + fStarts[aRange.Last];
    std::uint32_t entry = aRange.First; // the entry that holds the current position
    std::uint32_t settled = aRange.First; // marks before this one are settled
    const char* at = keys + fStarts[aRange.First] + anchor;
    while (at < end) {
        at = pair ? FindBytes<true>(at, end, first, second) : FindBytes<false>(at, end, first, second);
        if (at >= end)
            break;
        const char* begin = at - anchor;
        if (begin + word.size() > end)
            break; // a match must end inside the range, and later ones start later
        if (word.size() > 2 && !std::equal(word.begin(), word.end(), begin)) {
            ++at;
            continue;
        }
        // The key that holds the match: usually close by, so step before searching.
        const auto offset = static_cast<std::uint32_t>(begin - keys);
        for (int steps = 0; steps < 8 && fStarts[entry + 1] <= offset; ++steps)
            ++entry;
        if (fStarts[entry + 1] <= offset)
            entry = static_cast<std::uint32_t>(
                std::upper_bound(fStarts.begin() + entry, fStarts.begin() + aRange.Last + 1, offset) - fStarts.begin()
                - 1);
        if (fMarks[entry] && (aWords.size() == 1 || HoldsAll(KeyAt(entry), aWords))) {
            if (aInclude)
                std::fill(fMarks.begin() + settled, fMarks.begin() + entry, 0);
            else
                fMarks[entry] = 0;
            settled = entry + 1;
        }
        at = keys + fStarts[entry + 1] + anchor;
        ++entry;
        if (entry >= aRange.Last)
            break;
    }
    if (aInclude)
        std::fill(fMarks.begin() + settled, fMarks.begin() + aRange.Last, 0);
}

void TKySearchIndex::NarrowByKind(const std::vector<std::u16string>& aWords, bool aFolders, bool aFiles, bool aInclude)
{
    std::vector<std::uint8_t> matches(fKindExts.size());
    for (std::size_t kind = 0; kind < fKindExts.size(); ++kind) {
        const bool folder = fKindIsFolder[kind] != 0;
        const std::u16string_view ext = fKindExts[kind];
        const bool match = (aFolders && folder) || (aFiles && !folder)
            || std::any_of(aWords.begin(), aWords.end(), [&](const std::u16string& aWord) {
                               return !aWord.empty() && ext.find(aWord) != std::u16string_view::npos;
                           });
        matches[kind] = match == aInclude ? 1 : 0;
    }
    Split(fMarked, [&](TRange aPart) {
        for (std::uint32_t place = aPart.First; place < aPart.Last; ++place)
            fMarks[place] &= matches[fKinds[place]];
    });
}

void TKySearchIndex::Collect(bool aByName, bool aForward, TKyFileList& aOut) const
{
    const TKyLargeVector<std::uint32_t>& places = aByName ? fByNamePlaces : fMainPlaces;
    const TKyFileVector& items = aByName ? fByName->Items() : fMainList->Items();
    const TKyMarkBits marks(fMarks.data(), fMarks.size(), fMarked.First, fMarked.Last);
    const std::size_t marked = marks.Count();
    if (marked == 0)
        return;
    // Many marks lie scattered through the order: taking each entry without a branch (written to the next slot
    // always, kept when marked) beats mispredicting a third of them. Few marks are cheaper to branch over. Each
    // room has one slot more than the marks for the writes that are not kept.
    const bool dense = marked * 16 > places.size();
    const bool sparse = marks.Sparse();
    // The marked entries among the order's indices [aFirst, aLast), in the order asked for, into aTaken.
    const auto collectPart = [&](std::size_t aFirst, std::size_t aLast, TKyFile** aTaken) {
        std::size_t taken = 0;
        // Places are distinct, so no more than the marks are taken; the bound only guards the room.
        const auto run = [&](auto aIsMarked) {
            const auto takeDense = [&](std::size_t aIndex) {
                const std::uint32_t place = places[aIndex];
                const bool mark = place != kNone && aIsMarked(place);
                aTaken[taken] = items[aIndex];
                taken += static_cast<std::size_t>(mark & (taken < marked));
            };
            const auto takeSparse = [&](std::size_t aIndex) {
                const std::uint32_t place = places[aIndex];
                if (place != kNone && aIsMarked(place) && taken < marked)
                    aTaken[taken++] = items[aIndex];
            };
            const auto walk = [&](auto aTake) {
                if (aForward) {
                    for (std::size_t i = aFirst; i < aLast; ++i)
                        aTake(i);
                } else {
                    for (std::size_t i = aLast; i-- > aFirst;)
                        aTake(i);
                }
            };
            if (dense)
                walk(takeDense);
            else
                walk(takeSparse);
        };
        if (sparse)
            run([&](std::uint32_t aPlace) {
                return marks.TestNearMarks(aPlace);
            });
        else
            run([&](std::uint32_t aPlace) {
                return marks.Test(aPlace);
            });
        return taken;
    };
    // A long order in two parts on two threads: the part that comes first is taken straight into the room, the
    // other into a room of its own and then moved behind it.
    const auto collect = [&](TKyFile** aTaken) {
        const std::size_t count = places.size();
        if (!UseTwoThreads(count, CollectSplitFrom))
            return collectPart(0, count, aTaken);
        const std::size_t middle = count / 2;
        const std::unique_ptr<TKyFile*[]> laterRoom(new TKyFile*[marked + 1]);
        std::size_t later = 0;
        std::jthread laterPart([&] {
            later = aForward ? collectPart(middle, count, laterRoom.get()) : collectPart(0, middle, laterRoom.get());
        });
        const std::size_t first = aForward ? collectPart(0, middle, aTaken) : collectPart(middle, count, aTaken);
        laterPart.join();
        later = std::min(later, marked - first);
        std::copy_n(laterRoom.get(), later, aTaken + first);
        return first + later;
    };
    if (!aOut.OnAdd) {
        aOut.AddFilled(marked + 1, collect);
        return;
    }
    TKyFileVector taken(marked + 1);
    taken.resize(collect(taken.data()));
    aOut.AddFiles(taken);
}

bool TKySearchIndex::Marked(const TKyFile* aFile) const
{
    const std::uint32_t place = PlaceOf(aFile);
    return place != kNone && fMarks[place] != 0;
}

} // namespace vexa
