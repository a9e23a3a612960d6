#include "catalogue/KySearchIndex.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexa
{

namespace
{

// Below this many entries a second thread costs more than it saves.
constexpr std::size_t kSplitAt = 1 << 16;
// Units of NUL after the last key, so that wide loads near the end stay inside the buffer.
constexpr std::size_t kPadding = 32;

// The first aUnit in [aFirst, aLast), or aLast.
const char16_t* FindUnit(const char16_t* aFirst, const char16_t* aLast, char16_t aUnit) noexcept
{
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(aUnit));
    while (aLast - aFirst >= 32) {
        const auto* block = reinterpret_cast<const __m128i*>(aFirst);
        const __m128i hit0 = _mm_cmpeq_epi16(_mm_loadu_si128(block), wanted);
        const __m128i hit1 = _mm_cmpeq_epi16(_mm_loadu_si128(block + 1), wanted);
        const __m128i hit2 = _mm_cmpeq_epi16(_mm_loadu_si128(block + 2), wanted);
        const __m128i hit3 = _mm_cmpeq_epi16(_mm_loadu_si128(block + 3), wanted);
        const __m128i any = _mm_or_si128(_mm_or_si128(hit0, hit1), _mm_or_si128(hit2, hit3));
        if (_mm_movemask_epi8(any) != 0) {
            const std::uint64_t low = static_cast<std::uint32_t>(_mm_movemask_epi8(hit0))
                | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hit1))) << 16);
            const std::uint64_t high = static_cast<std::uint32_t>(_mm_movemask_epi8(hit2))
                | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hit3))) << 16);
            const std::uint64_t mask = low | (high << 32);
            return aFirst + __builtin_ctzll(mask) / 2;
        }
        aFirst += 32;
    }
#endif
    while (aFirst != aLast && *aFirst != aUnit)
        ++aFirst;
    return aFirst;
}

bool HoldsAll(std::u16string_view aKey, const std::vector<std::u16string_view>& aWords) noexcept
{
    return std::all_of(aWords.begin(), aWords.end(), [&](std::u16string_view aWord) {
        return aKey.find(aWord) != std::u16string_view::npos;
    });
}

// Numbers for distinct pairs of folder bit and extension: a catalogue has a few thousand of them at most, met
// a million times, so an open table keyed by a short hash of the units.
class TKindTable final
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

} // namespace

template<typename Work>
void TKySearchIndex::Split(TRange aRange, Work aWork)
{
    // Two halves on two threads; each mark is written by exactly one of them.
    const std::uint32_t count = aRange.Last - aRange.First;
    if (count < kSplitAt || std::thread::hardware_concurrency() < 2) {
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

    const std::vector<TKyFile*>& items = aMainList.Items();
    const auto count = static_cast<std::uint32_t>(items.size());
    if (items.size() >= kNone)
        throw std::length_error("catalogue too large to search");

    // Places: a walk of the tree from the roots, each folder's entries before its next sibling.
    fMainPlaces.assign(count, kNone);
    const std::int64_t start = aMainList.StartIndex();
    std::vector<const TKyFile*> walk; // place -> entry
    std::vector<std::uint32_t> parents; // place -> the parent's place, kNone below a root
    walk.reserve(count);
    parents.reserve(count);
    fStarts.clear();
    fStarts.reserve(std::size_t(count) + 1); // key lengths at first, made into starts below
    fTreeShaped = true;
    fRoots.assign(aRoots.Items().begin(), aRoots.Items().end());
    fRootRanges.clear();
    const bool walkKnown = aWalk && aWalk->Order.size() == count && aWalk->Parents.size() == count
        && aWalk->RootEnds.size() == fRoots.size() && (fRoots.empty() || aWalk->RootEnds.back() == count);
    if (walkKnown) {
        // The order is known: the entries, all over memory, are asked for well ahead.
        constexpr std::uint32_t kAhead = 16;
        for (std::uint32_t place = 0; place < count; ++place) {
            if (place + 2 * kAhead < count)
                __builtin_prefetch(&items[aWalk->Order[place + 2 * kAhead]]);
            if (place + kAhead < count)
                __builtin_prefetch(items[aWalk->Order[place + kAhead]]);
            const std::uint32_t index = aWalk->Order[place];
            const std::uint32_t parent = aWalk->Parents[index];
            fMainPlaces[index] = place;
            walk.push_back(items[index]);
            parents.push_back(parent < count ? fMainPlaces[parent] : kNone);
            fStarts.push_back(
                static_cast<std::uint32_t>(std::min<std::size_t>(items[index]->Name().size(), kNone - 1)));
        }
        std::uint32_t first = 0;
        for (const std::uint32_t end : aWalk->RootEnds) {
            fRootRanges.push_back({first, end});
            first = end;
        }
    } else {
        // Along the child lists, checking that they make a tree.
        struct TPending {
            const TKyFile* File;
            const TKyFile* Parent;
            std::uint32_t ParentPlace;
        };
        std::vector<TPending> pending;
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
                const std::int64_t index = static_cast<std::int64_t>(next.File->ListIndex()) - start;
                if (pending.size() > kAheadInWalk) {
                    // Unless a folder comes first, this entry is taken a few steps on; it was asked for when it was
                    // pushed, so it is in the cache by now: ask for its slots in the lists.
                    const TKyFile* coming = pending[pending.size() - 1 - kAheadInWalk].File;
                    const std::int64_t comingIndex = static_cast<std::int64_t>(coming->ListIndex()) - start;
                    if (comingIndex >= 0 && comingIndex < count) {
                        __builtin_prefetch(&items[static_cast<std::size_t>(comingIndex)]);
                        __builtin_prefetch(&fMainPlaces[static_cast<std::size_t>(comingIndex)]);
                    }
                }
                const bool inMainList =
                    index >= 0 && index < count && items[static_cast<std::size_t>(index)] == next.File;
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
                fStarts.push_back(
                    static_cast<std::uint32_t>(std::min<std::size_t>(next.File->Name().size(), kNone - 1)));
                pushChildren(next.File, place);
            }
            fRootRanges.push_back({first, static_cast<std::uint32_t>(walk.size())});
        }
    }
    for (std::uint32_t position = 0; position < count; ++position) {
        if (fMainPlaces[position] == kNone) {
            fTreeShaped = false;
            fMainPlaces[position] = static_cast<std::uint32_t>(walk.size());
            walk.push_back(items[position]);
            parents.push_back(kNone);
            fStarts.push_back(
                static_cast<std::uint32_t>(std::min<std::size_t>(items[position]->Name().size(), kNone - 1)));
        }
    }

    // The runs below entries, children counted before their parents; kept only for the few entries (folders)
    // with something below them.
    {
        std::vector<std::uint32_t> sizes(count, 1);
        for (std::uint32_t place = count; place-- > 0;) {
            if (parents[place] != kNone)
                sizes[parents[place]] += sizes[place];
        }
        fRunsBelow.clear();
        for (std::uint32_t place = 0; place < count; ++place) {
            if (sizes[place] > 1)
                fRunsBelow.push_back({place, place + sizes[place]});
        }
        fRunsBelow.shrink_to_fit();
    }

    // Keys, one after another in the order of the walk.
    std::size_t units = 0;
    for (std::uint32_t place = 0; place < count; ++place) {
        const std::size_t length = fStarts[place];
        fStarts[place] = static_cast<std::uint32_t>(units);
        units += length + 1;
        if (units >= kNone)
            throw std::length_error("catalogue too large to search");
    }
    fStarts.push_back(static_cast<std::uint32_t>(units));
    fKeys.assign(units + kPadding, u'\0');
    fUnitCounts.assign(std::size_t(1) << 16, 0);
    std::vector<std::uint32_t> secondCounts(std::size_t(1) << 16, 0);
    fKinds.resize(count);
    TKindTable kindTables[2];
    TRange second{0, 0};
    // The entries are read in the order they lie in memory, and their keys written to their places: after a
    // load (the walk was given) that is the main list's order, after a scan the walk's own.
    const bool inListOrder = walkKnown;
    const auto placeAt = [&](std::uint32_t aPosition) {
        return inListOrder ? fMainPlaces[aPosition] : aPosition;
    };
    const auto copyKeys = [&](TRange aRange) {
        const bool first = aRange.First == 0;
        // Unit counts from every fourth key are enough to tell rare units from common ones.
        std::vector<std::uint32_t>& counts = first ? fUnitCounts : secondCounts;
        TKindTable& kinds = kindTables[first ? 0 : 1];
        for (std::uint32_t position = aRange.First; position < aRange.Last; ++position) {
            if (inListOrder) {
                // The places are all over the block: where the key goes is asked for ahead.
                if (position + 16 < aRange.Last)
                    __builtin_prefetch(&fStarts[fMainPlaces[position + 16]]);
                if (position + 8 < aRange.Last)
                    __builtin_prefetch(&fKeys[fStarts[fMainPlaces[position + 8]]], 1);
            } else {
                // Entries and their texts lie anywhere in memory: the entry is asked for first, its texts once
                // it has arrived.
                if (position + 16 < aRange.Last)
                    __builtin_prefetch(walk[position + 16]);
                if (position + 8 < aRange.Last) {
                    const std::u16string_view key = walk[position + 8]->Name();
                    __builtin_prefetch(key.data());
                    __builtin_prefetch(key.data() + key.size()); // the extension is near the key's end
                }
            }
            const std::uint32_t place = placeAt(position);
            const TKyFile* file = inListOrder ? items[position] : walk[place];
            const std::u16string_view key = file->Name();
            std::copy(key.begin(), key.end(), fKeys.begin() + fStarts[place]);
            if (position % 4 == 0) {
                for (const char16_t unit : key)
                    ++counts[unit];
            }
            fKinds[place] = kinds.Number(file->IsFolder(), file->Ext());
        }
        if (!first)
            second = aRange;
    };
    Split(TRange{0, count}, copyKeys);
    for (std::size_t unit = 0; unit < fUnitCounts.size(); ++unit)
        fUnitCounts[unit] += secondCounts[unit];

    // Kinds: every distinct pair of folder bit and extension gets a number; the second half's numbers are
    // its own until they are joined to the first half's here.
    std::vector<std::uint32_t> joined(kindTables[1].Size());
    for (std::uint32_t number = 0; number < joined.size(); ++number)
        joined[number] = kindTables[0].Number(kindTables[1].IsFolder(number), kindTables[1].Ext(number));
    for (std::uint32_t position = second.First; position < second.Last; ++position) {
        std::uint32_t& kind = fKinds[placeAt(position)];
        kind = joined[kind];
    }
    fKindExts = kindTables[0].TakeExts();
    fKindIsFolder = kindTables[0].TakeFolderBits();

    fChangedKeys.clear();
    fMarks.assign(count, 0);
    fMarked = {0, 0};
}

void TKySearchIndex::PlaceNameOrder(const TKyFileList& aByName, bool aRanksCurrent)
{
    fByName = &aByName;
    fByNameVersion = aByName.Version();
    const std::vector<TKyFile*>& byName = aByName.Items();
    fByNamePlaces.assign(byName.size(), kNone);
    if (aRanksCurrent) {
        // From the ranks, over the main list: after a load it lies in memory in its own order.
        const std::vector<TKyFile*>& items = fMainList->Items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i + 16 < items.size())
                __builtin_prefetch(items[i + 16]);
            const std::uint32_t rank = items[i]->NameRank();
            if (rank < byName.size())
                fByNamePlaces[rank] = fMainPlaces[i];
        }
    }
    // Entries without a current rank, by lookup.
    for (std::size_t rank = 0; rank < byName.size(); ++rank) {
        if (fByNamePlaces[rank] == kNone)
            fByNamePlaces[rank] = PlaceOf(byName[rank]);
    }
}

bool TKySearchIndex::Update(const TKyFile* aFile)
{
    const std::uint32_t place = PlaceOf(aFile);
    if (place == kNone)
        return false;
    std::fill(fKeys.begin() + fStarts[place], fKeys.begin() + fStarts[place + 1] - 1, u'\0');
    fChangedKeys[place] = std::u16string(aFile->Name());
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
    const std::vector<TKyFile*>& items = fMainList->Items();
    const std::int64_t index = static_cast<std::int64_t>(aFile->ListIndex()) - fMainList->StartIndex();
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
    const std::vector<TKyFile*>& items = fMainList->Items();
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
    std::vector<std::u16string_view> words(aWords.begin(), aWords.end());
    NarrowRange(words, aInclude, fMarked);
}

void TKySearchIndex::NarrowRange(const std::vector<std::u16string_view>& aWords, bool aInclude, TRange aRange)
{
    if (aRange.First >= aRange.Last)
        return;
    const auto marked = static_cast<std::size_t>(
        std::count(fMarks.begin() + aRange.First, fMarks.begin() + aRange.Last, std::uint8_t(1)));
    // A NUL in a word could match across two keys in the block; few marks are cheaper to test one by one.
    const bool hasNul = std::any_of(aWords.begin(), aWords.end(), [](std::u16string_view aWord) {
        return aWord.find(u'\0') != std::u16string_view::npos;
    });
    if (hasNul || marked * 8 < aRange.Last - aRange.First) {
        Split(aRange, [&](TRange aPart) {
            NarrowEntryByEntry(aWords, aInclude, aPart);
        });
        return;
    }
    Split(aRange, [&](TRange aPart) {
        NarrowByScanning(aWords, aInclude, aPart);
    });
}

void TKySearchIndex::NarrowEntryByEntry(const std::vector<std::u16string_view>& aWords, bool aInclude, TRange aRange)
{
    for (std::uint32_t place = aRange.First; place < aRange.Last; ++place) {
        if (fMarks[place] && HoldsAll(KeyAt(place), aWords) != aInclude)
            fMarks[place] = 0;
    }
}

void TKySearchIndex::NarrowByScanning(const std::vector<std::u16string_view>& aWords, bool aInclude, TRange aRange)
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

void TKySearchIndex::ScanBlock(const std::vector<std::u16string_view>& aWords, bool aInclude, TRange aRange)
{
    // The word whose rarest unit is rarest leads: the block of keys is searched for that unit alone, and only
    // where it occurs are the words compared and the key found.
    std::size_t leader = 0;
    std::size_t anchor = 0;
    std::uint32_t rarest = UINT32_MAX;
    for (std::size_t w = 0; w < aWords.size(); ++w) {
        for (std::size_t i = 0; i < aWords[w].size(); ++i) {
            const std::uint32_t seen = fUnitCounts[aWords[w][i]];
            if (seen < rarest) {
                rarest = seen;
                leader = w;
                anchor = i;
            }
        }
    }
    const std::u16string_view word = aWords[leader];
    const char16_t unit = word[anchor];
    const char16_t* const keys = fKeys.data();
    const char16_t* const end = keys + fStarts[aRange.Last];
    std::uint32_t entry = aRange.First; // the entry that holds the current position
    std::uint32_t settled = aRange.First; // marks before this one are settled
    const char16_t* at = keys + fStarts[aRange.First] + anchor;
    while (at < end) {
        at = FindUnit(at, end, unit);
        if (at >= end)
            break;
        const char16_t* begin = at - anchor;
        if (begin + word.size() > end)
            break; // a match must end inside the range, and later ones start later
        if (word.size() > 1 && !std::equal(word.begin(), word.end(), begin)) {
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
    const std::vector<std::uint32_t>& places = aByName ? fByNamePlaces : fMainPlaces;
    const std::vector<TKyFile*>& items = aByName ? fByName->Items() : fMainList->Items();
    const auto marked = static_cast<std::size_t>(std::count(fMarks.begin(), fMarks.end(), std::uint8_t(1)));
    const auto collect = [&](TKyFile** aTaken) {
        std::size_t taken = 0;
        const auto take = [&](std::size_t aIndex) {
            const std::uint32_t place = places[aIndex];
            // Places are distinct, so no more than the marks are taken; the bound only guards the room.
            if (place != kNone && fMarks[place] && taken < marked)
                aTaken[taken++] = items[aIndex];
        };
        if (aForward) {
            for (std::size_t i = 0; i < places.size(); ++i)
                take(i);
        } else {
            for (std::size_t i = places.size(); i-- > 0;)
                take(i);
        }
        return taken;
    };
    if (!aOut.OnAdd) {
        aOut.AddFilled(marked, collect);
        return;
    }
    std::vector<TKyFile*> taken(marked);
    taken.resize(collect(taken.data()));
    aOut.AddFiles(taken);
}

bool TKySearchIndex::Marked(const TKyFile* aFile) const
{
    const std::uint32_t place = PlaceOf(aFile);
    return place != kNone && fMarks[place] != 0;
}

} // namespace vexa
