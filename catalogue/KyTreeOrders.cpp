#include "catalogue/KyTreeOrders.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "catalogue/KyParallelSort.h"
#include "catalogue/KySortCompare.h"

namespace vexa
{

namespace
{

constexpr std::uint32_t kNoNode = UINT32_MAX;

// Folders by address, numbered 0, 1, ... in the order they are first met. Every entry of a list is looked up, in
// no order its folders share: the table starts small and grows with the folders met (a folder or two in a hundred
// entries), so that it stays in the cache, and a folder's number lies in the slot with its address.
class TFolderIndex
{
public:
    TFolderIndex() { Resize(kFirstSlots); }

    std::uint32_t Count() const noexcept { return fCount; }

    // The number of aFolder; aAdded tells whether it was new and took the next number.
    std::uint32_t Insert(const TKyFile* aFolder, bool& aAdded)
    {
        std::size_t slot = Slot(aFolder);
        while (fSlots[slot].Folder) {
            if (fSlots[slot].Folder == aFolder) {
                aAdded = false;
                return fSlots[slot].Number;
            }
            slot = (slot + 1) & (fSlots.size() - 1);
        }
        aAdded = true;
        fSlots[slot] = {aFolder, fCount++};
        if (fCount * 2 > fSlots.size())
            Resize(fSlots.size() * 2);
        return fCount - 1;
    }

private:
    static constexpr std::size_t kFirstSlots = 1024;

    struct TSlot {
        const TKyFile* Folder = nullptr; // nullptr: a free slot
        std::uint32_t Number = 0;
    };

    std::size_t Slot(const TKyFile* aFolder) const noexcept
    {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(aFolder) * 0x9E3779B97F4A7C15ull) >> fShift);
    }

    void Resize(std::size_t aSlots)
    {
        std::vector<TSlot> slots(aSlots);
        fSlots.swap(slots);
        fShift = 64 - std::countr_zero(aSlots);
        for (const TSlot& old : slots) {
            if (!old.Folder)
                continue;
            std::size_t slot = Slot(old.Folder);
            while (fSlots[slot].Folder)
                slot = (slot + 1) & (aSlots - 1);
            fSlots[slot] = old;
        }
    }

    std::vector<TSlot> fSlots;
    int fShift = 0;
    std::uint32_t fCount = 0;
};

// The folders of a tree walk: their entries and parents, numbered by a TFolderIndex.
struct TFolderNodes {
    // The node of aFolder and of each of its ancestors up to the first already known; aFolder's node.
    std::uint32_t Add(const TKyFile* aFolder)
    {
        bool added = false;
        const std::uint32_t node = Insert(aFolder, added);
        for (std::uint32_t child = node; added;) {
            const TKyFile* up = Files[child]->Parent();
            if (!up)
                break;
            const std::uint32_t upNode = Insert(up, added);
            Parents[child] = upNode;
            child = upNode;
        }
        return node;
    }

    std::uint32_t Insert(const TKyFile* aFolder, bool& aAdded)
    {
        const std::uint32_t node = Index.Insert(aFolder, aAdded);
        if (aAdded) {
            Files.push_back(aFolder);
            Parents.push_back(kNoNode);
        }
        return node;
    }

    std::uint32_t Count() const noexcept { return Index.Count(); }

    TFolderIndex Index;
    std::vector<const TKyFile*> Files;
    std::vector<std::uint32_t> Parents; // kNoNode: a search-folder root
};

// A path, or a reversed path, is a chain of names each followed by a mark: '/' where the chain goes on, kEnd where
// it ends. Compared unit by unit, chains order as their texts do (a text that ends sorts first), and where no name
// holds '/' or U+0000, two different steps differ before either's mark is passed: chains compare step by step.
// (A name holding one makes a step that begins another, which the path walk notices.)
constexpr char16_t kEnd = 0;
constexpr std::size_t kTokenUnits = 8; // units of a step packed into its key, its mark included
constexpr std::uint32_t kGoesOn = std::uint32_t(1) << 31; // in TToken::Ref: the mark is '/'

struct TToken {
    std::uint64_t High; // units 0 to 3 of the name and its mark, folded; then 0
    std::uint64_t Low; // units 4 to 7
    const char16_t* Text; // the name
    std::uint32_t Length;
    std::uint32_t Ref; // what the step stands for; with kGoesOn, the mark is '/', else kEnd
};

std::uint64_t Fold(char16_t aUnit)
{
    return aUnit >= u'a' && aUnit <= u'z' ? aUnit - 32 : aUnit;
}

char16_t MarkOf(const TToken& aToken)
{
    return (aToken.Ref & kGoesOn) != 0 ? u'/' : kEnd;
}

std::u16string_view TextOf(const TToken& aToken)
{
    return {aToken.Text, aToken.Length};
}

TToken MakeToken(std::u16string_view aName, std::uint32_t aRef)
{
    std::uint64_t units[kTokenUnits] = {};
    const std::size_t length = std::min(aName.size(), kTokenUnits);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned unit = aName[i];
        units[i] = unit - ((unit - u'a' < 26u) << 5); // a to z folded to upper case
    }
    if (aName.size() < kTokenUnits)
        units[aName.size()] = (aRef & kGoesOn) != 0 ? u'/' : kEnd;
    return {(units[0] << 48) | (units[1] << 32) | (units[2] << 16) | units[3],
            (units[4] << 48) | (units[5] << 32) | (units[6] << 16) | units[7],
            aName.data(),
            static_cast<std::uint32_t>(aName.size()),
            aRef};
}

// aText1 then aMark1 against aText2 then aMark2, from unit aFrom on (the units before are equal). aBeginning is
// set when one chain is a proper beginning of the other.
int CompareMarked(std::u16string_view aText1,
                  char16_t aMark1,
                  std::u16string_view aText2,
                  char16_t aMark2,
                  std::size_t aFrom,
                  bool& aBeginning)
{
    const std::size_t common = std::min(aText1.size(), aText2.size());
    for (std::size_t i = aFrom; i < common; ++i) {
        const std::uint64_t unit1 = Fold(aText1[i]);
        const std::uint64_t unit2 = Fold(aText2[i]);
        if (unit1 != unit2)
            return unit1 < unit2 ? -1 : 1;
    }
    const std::uint64_t next1 = aText1.size() > common ? Fold(aText1[common]) : aMark1;
    const std::uint64_t next2 = aText2.size() > common ? Fold(aText2[common]) : aMark2;
    if (next1 != next2)
        return next1 < next2 ? -1 : 1;
    if (aText1.size() == aText2.size())
        return 0;
    aBeginning = true;
    return aText1.size() < aText2.size() ? -1 : 1; // the shorter chain ended where the other goes on
}

// Sets aBeginning when one step is a proper beginning of the other, which steps of plain names never are (the
// first difference lies past the shorter one's mark, in its padding).
int CompareTokens(const TToken& a, const TToken& b, bool& aBeginning)
{
    if (a.High != b.High || a.Low != b.Low) {
        const int unit =
            a.High != b.High ? std::countl_zero(a.High ^ b.High) / 16 : 4 + std::countl_zero(a.Low ^ b.Low) / 16;
        if (static_cast<std::uint32_t>(unit) > std::min(a.Length, b.Length))
            aBeginning = true;
        if (a.High != b.High)
            return a.High < b.High ? -1 : 1;
        return a.Low < b.Low ? -1 : 1;
    }
    if (a.Length >= kTokenUnits && b.Length >= kTokenUnits)
        return CompareMarked(TextOf(a), MarkOf(a), TextOf(b), MarkOf(b), kTokenUnits, aBeginning);
    if (a.Length == b.Length && MarkOf(a) == MarkOf(b))
        return 0;
    return CompareMarked(TextOf(a), MarkOf(a), TextOf(b), MarkOf(b), 0, aBeginning);
}

// For steps of plain names, which no step begins.
int CompareTokens(const TToken& a, const TToken& b)
{
    bool beginning = false;
    return CompareTokens(a, b, beginning);
}

// A name a chain can hold: no '/' (it would read as a mark) and no U+0000 (the mark kEnd). Every listed name is
// checked, so four units are tested at a time: a unit equal to 0 sets the top bit of its lane in
// (units - ones) & ~units.
bool IsPlainName(std::u16string_view aName)
{
    constexpr std::uint64_t kOnes = 0x0001000100010001ull;
    constexpr std::uint64_t kTops = 0x8000800080008000ull;
    std::uint64_t found = 0;
    std::size_t i = 0;
    for (; i + 4 <= aName.size(); i += 4) {
        std::uint64_t units;
        std::memcpy(&units, aName.data() + i, sizeof units);
        const std::uint64_t slashes = units ^ (kOnes * u'/');
        found |= ((units - kOnes) & ~units) | ((slashes - kOnes) & ~slashes);
    }
    found &= kTops;
    for (; i < aName.size(); ++i)
        found |= aName[i] == u'/' || aName[i] == 0;
    return found == 0;
}

// The steps below each folder, and the steps of the search folders, ready for the walk.
class TPathWalk
{
public:
    explicit TPathWalk(TKyFileVector& aItems)
        : fItems(aItems)
    {
    }

    bool Sort(bool aBeginSmall)
    {
        if (fItems.size() >= kGoesOn)
            return false;
        Collect();
        SortTop();
        SortSegments();
        const std::size_t count = fItems.size();
        TKyLargeVector<std::uint32_t> order(count); // item indices in path order
        TKyLargeVector<std::uint8_t> tied(count); // 1: the entry's path equals the previous one's
        if (Walk(order, tied) != count || fBeginning)
            return false;
        TKyFileVector sorted(count);
        if (aBeginSmall) {
            RunInHalves(count, [&](std::size_t aBegin, std::size_t aEnd) {
                for (std::size_t i = aBegin; i < aEnd; ++i)
                    sorted[i] = fItems[order[i]];
            });
        } else {
            // Descending: runs of equal paths in reverse, each still in SortByName order.
            std::size_t out = 0;
            for (std::size_t end = count; end > 0;) {
                std::size_t begin = end - 1;
                while (begin > 0 && tied[begin])
                    --begin;
                for (std::size_t i = begin; i < end; ++i)
                    sorted[out++] = fItems[order[i]];
                end = begin;
            }
        }
        fItems.swap(sorted);
        return true;
    }

private:
    // Numbers the folders, lays out each folder's steps (its listed children, and its sub-folders with listed
    // entries below) as one segment, the search folders' own steps in segments after them, the top level last,
    // and fills the steps.
    void Collect()
    {
        // Reading the entries and their names is what takes time: they are read in memory order, and the steps of
        // each segment are laid out in that order too.
        const std::size_t count = fItems.size();
        const TKyLargeVector<std::uint32_t> byAddress = MemoryOrder(fItems);
        TKyLargeVector<const TKyFile*> parents(count); // by address
        RunInHalves(count, [&](std::size_t aBegin, std::size_t aEnd) {
            for (std::size_t k = aBegin; k < aEnd; ++k) {
                if (k + kPrefetchAhead < aEnd)
                    Prefetch(fItems[byAddress[k + kPrefetchAhead]]);
                parents[k] = fItems[byAddress[k]]->Parent();
            }
        });
        TKyLargeVector<std::uint32_t> folderOf(count); // by address: the node of the item's folder; kNoNode for a root
        std::vector<std::uint32_t> listedRoots;
        for (std::size_t k = 0; k < count; ++k) {
            folderOf[k] = parents[k] ? fNodes.Add(parents[k]) : kNoNode;
            if (!parents[k])
                listedRoots.push_back(byAddress[k]);
        }
        const std::uint32_t nodes = fNodes.Count();
        std::vector<TRootStep> rootSteps;
        fTop = LayOutRoots(listedRoots, rootSteps);
        fStarts.assign(fTop + 2, 0);
        const auto segmentOf = [&](std::uint32_t aFolder) {
            return aFolder == kNoNode ? fTop : aFolder;
        };
        for (std::size_t k = 0; k < count; ++k) {
            if (folderOf[k] != kNoNode)
                ++fStarts[folderOf[k] + 1];
        }
        for (std::uint32_t n = 0; n < nodes; ++n) {
            if (fNodes.Parents[n] != kNoNode)
                ++fStarts[fNodes.Parents[n] + 1];
        }
        for (const TRootStep& step : rootSteps)
            ++fStarts[segmentOf(step.Segment) + 1];
        for (std::size_t s = 1; s < fStarts.size(); ++s)
            fStarts[s] += fStarts[s - 1];
        // What each step stands for, segment by segment; the steps are then filled in place.
        TKyLargeVector<std::uint32_t> refs(fStarts.back(), kNoNode); // kNoNode: a search folder's step
        std::vector<std::uint32_t> next(fStarts.begin(), fStarts.end() - 1);
        for (std::size_t k = 0; k < count; ++k) {
            if (folderOf[k] != kNoNode)
                refs[next[folderOf[k]]++] = byAddress[k];
        }
        for (std::uint32_t n = 0; n < nodes; ++n) {
            if (fNodes.Parents[n] != kNoNode)
                refs[next[fNodes.Parents[n]]++] = n | kGoesOn;
        }
        fTokens.resize(refs.size());
        for (const TRootStep& step : rootSteps)
            fTokens[next[segmentOf(step.Segment)]++] = MakeToken(step.Text, step.Ref);
        RunInHalves(refs.size(), [&](std::size_t aBegin, std::size_t aEnd) {
            for (std::size_t p = aBegin; p < aEnd; ++p) {
                if (p + kPrefetchAhead < aEnd && refs[p + kPrefetchAhead] != kNoNode)
                    Prefetch(FileOf(refs[p + kPrefetchAhead]));
                if (p + kPrefetchAhead / 2 < aEnd && refs[p + kPrefetchAhead / 2] != kNoNode)
                    __builtin_prefetch(FileOf(refs[p + kPrefetchAhead / 2])->DataName().data());
                if (refs[p] != kNoNode)
                    fTokens[p] = MakeToken(FileOf(refs[p])->DataName(), refs[p]);
            }
        });
    }

    // A step of a search folder's own: in Segment (kNoNode: the top level), Text, then the mark Ref gives.
    struct TRootStep {
        std::uint32_t Segment;
        std::u16string_view Text;
        std::uint32_t Ref;
    };

    // The search folders, listed or holding listed entries (the nodes without a parent). The text that begins
    // the paths of a root's children (its path with one '/') is laid out as a chain of steps, one a component,
    // each with a node of its own numbered after the folders', the root's step last: where two roots' texts agree,
    // their steps are equal and merge in the walk, so that a search folder inside another mixes with it as its
    // paths do. A listed root's own step is the last component, ended; the root "/" is its own path at the top
    // level. Returns the number of the top level.
    std::uint32_t LayOutRoots(const std::vector<std::uint32_t>& aListedRoots, std::vector<TRootStep>& aSteps)
    {
        struct TRoot {
            const TKyFile* File;
            std::uint32_t Node; // kNoNode: none
            std::vector<std::uint32_t> Listed; // item indices
        };
        std::vector<TRoot> roots;
        std::unordered_map<const TKyFile*, std::size_t> rootOf;
        const auto rootFor = [&](const TKyFile* aFile) -> TRoot& {
            const auto [it, added] = rootOf.try_emplace(aFile, roots.size());
            if (added)
                roots.push_back({aFile, kNoNode, {}});
            return roots[it->second];
        };
        for (std::uint32_t n = 0; n < fNodes.Count(); ++n) {
            if (fNodes.Parents[n] == kNoNode)
                rootFor(fNodes.Files[n]).Node = n;
        }
        for (const std::uint32_t item : aListedRoots)
            rootFor(fItems[item]).Listed.push_back(item);
        std::uint32_t nextNode = fNodes.Count();
        for (const TRoot& root : roots) {
            std::u16string& begin = fRootTexts.emplace_back(root.File->DataName());
            if (begin.empty() || begin.back() != u'/')
                begin.push_back(u'/');
            std::uint32_t segment = kNoNode;
            std::size_t from = 0;
            for (std::size_t slash = begin.find(u'/'); slash + 1 < begin.size(); slash = begin.find(u'/', from)) {
                aSteps.push_back({segment, std::u16string_view(begin).substr(from, slash - from), nextNode | kGoesOn});
                segment = nextNode++;
                from = slash + 1;
            }
            const std::u16string_view last = std::u16string_view(begin).substr(from, begin.size() - 1 - from);
            if (root.Node != kNoNode)
                aSteps.push_back({segment, last, root.Node | kGoesOn});
            for (const std::uint32_t item : root.Listed)
                aSteps.push_back(begin == u"/" ? TRootStep{kNoNode, begin, item} : TRootStep{segment, last, item});
        }
        return nextNode;
    }

    // The entry a step stands for (for a step below a folder, the folder).
    const TKyFile* FileOf(std::uint32_t aRef) const
    {
        return (aRef & kGoesOn) != 0 ? fNodes.Files[aRef & ~kGoesOn] : fItems[aRef];
    }

    std::span<TToken> Segment(std::uint32_t aNode)
    {
        return {fTokens.data() + fStarts[aNode], fTokens.data() + fStarts[aNode + 1]};
    }

    // Entries of equal paths fall to the name comparator.
    bool StepLess(const TToken& a, const TToken& b, bool& aBeginning) const
    {
        const int order = CompareTokens(a, b, aBeginning);
        if (order != 0)
            return order < 0;
        return (a.Ref & kGoesOn) == 0 && SortByName(fItems[a.Ref], fItems[b.Ref]) < 0;
    }

    // Notes in fBeginning a step that begins a sibling: a name holding '/' or U+0000, whose path the walk would
    // misplace. A sort compares every pair it leaves side by side, and a step that begins another has such a one
    // next to it.
    bool StepLess(const TToken& a, const TToken& b)
    {
        bool beginning = false;
        const bool less = StepLess(a, b, beginning);
        if (beginning)
            fBeginning = true;
        return less;
    }

    // The top level: the first components of the search folders' texts, and the root "/" itself, whose path
    // ends before the paths below it ("" then '/') go on.
    void SortTop()
    {
        const std::span<TToken> top = Segment(fTop);
        const auto isRootPath = [](const TToken& aStep) {
            return (aStep.Ref & kGoesOn) == 0 && TextOf(aStep) == u"/";
        };
        const auto isBelowRoot = [](const TToken& aStep) {
            return (aStep.Ref & kGoesOn) != 0 && aStep.Length == 0;
        };
        std::sort(top.begin(), top.end(), [&](const TToken& a, const TToken& b) {
            if (isRootPath(a) && isBelowRoot(b))
                return true;
            if (isBelowRoot(a) && isRootPath(b))
                return false;
            return StepLess(a, b);
        });
    }

    // Every segment but the top level's.
    void SortSegments()
    {
        const std::uint32_t nodes = fTop;
        const auto sortNodes = [&](std::uint32_t aBegin, std::uint32_t aEnd) {
            for (std::uint32_t n = aBegin; n < aEnd; ++n) {
                const std::span<TToken> segment = Segment(n);
                std::sort(segment.begin(), segment.end(), [&](const TToken& a, const TToken& b) {
                    return StepLess(a, b);
                });
            }
        };
        if (!UseTwoThreads(fTokens.size())) {
            sortNodes(0, nodes);
            return;
        }
        // Two shares of about the same number of steps.
        const std::uint32_t half = fStarts[nodes] / 2;
        const auto split = static_cast<std::uint32_t>(std::upper_bound(fStarts.begin(), fStarts.begin() + nodes, half)
                                                      - fStarts.begin());
        std::jthread second(sortNodes, split, nodes);
        sortNodes(0, split);
    }

    // Depth first through the sorted steps. Sub-folders whose names are equal (folded) have their steps merged.
    // Returns how many entries it put into aOrder.
    std::size_t Walk(TKyLargeVector<std::uint32_t>& aOrder, TKyLargeVector<std::uint8_t>& aTied)
    {
        struct TFrame {
            const TToken* Next;
            const TToken* End;
        };
        std::vector<TFrame> frames;
        std::deque<std::vector<TToken>> merged;
        std::size_t out = 0;
        const std::span<TToken> top = Segment(fTop);
        frames.push_back({top.data(), top.data() + top.size()});
        while (!frames.empty()) {
            TFrame& frame = frames.back();
            if (frame.Next == frame.End) {
                frames.pop_back();
                continue;
            }
            const TToken* first = frame.Next;
            const TToken* last = first + 1;
            while (last != frame.End && CompareTokens(*first, *last) == 0)
                ++last;
            frame.Next = last;
            if ((first->Ref & kGoesOn) == 0) {
                for (const TToken* step = first; step != last && out < aOrder.size(); ++step) {
                    aOrder[out] = step->Ref;
                    aTied[out++] = step != first;
                }
            } else if (last - first == 1) {
                const std::span<TToken> below = Segment(first->Ref & ~kGoesOn);
                frames.push_back({below.data(), below.data() + below.size()});
            } else {
                std::vector<TToken>& steps = merged.emplace_back();
                for (const TToken* step = first; step != last; ++step) {
                    const std::span<TToken> below = Segment(step->Ref & ~kGoesOn);
                    steps.insert(steps.end(), below.begin(), below.end());
                }
                std::sort(steps.begin(), steps.end(), [&](const TToken& a, const TToken& b) {
                    return StepLess(a, b);
                });
                frames.push_back({steps.data(), steps.data() + steps.size()});
            }
        }
        return out;
    }

    TKyFileVector& fItems;
    TFolderNodes fNodes;
    TKyLargeVector<TToken> fTokens; // the steps below each folder, segment by segment
    std::vector<std::uint32_t> fStarts; // where each node's segment begins; the top level is fTop
    std::uint32_t fTop = 0;
    std::deque<std::u16string> fRootTexts; // the texts of search folders, which their steps point into
    std::atomic<bool> fBeginning = false;
};

struct TKeyedFile {
    std::uint64_t Key;
    TKyFile* File;
};

void SortByKeys(TKyFileVector& aItems, TKyLargeVector<TKeyedFile>& aKeys)
{
    RadixSortByKey(aKeys);
    for (std::size_t i = 0; i < aKeys.size(); ++i)
        aItems[i] = aKeys[i].File;
}

// Dense ranks of aCount texts in CompareText order: equal texts (folded) share a rank.
template<typename TextOf>
std::vector<std::uint32_t> RankTexts(std::size_t aCount, TextOf aTextOf, std::uint32_t& aRanks)
{
    std::vector<std::uint32_t> order(aCount);
    for (std::size_t i = 0; i < aCount; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    ParallelSort(order, [&](std::uint32_t a, std::uint32_t b) {
        return CompareText(aTextOf(a), aTextOf(b)) < 0;
    });
    std::vector<std::uint32_t> ranks(aCount);
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < aCount; ++i) {
        if (i > 0 && CompareText(aTextOf(order[i - 1]), aTextOf(order[i])) != 0)
            ++rank;
        ranks[order[i]] = rank;
    }
    aRanks = aCount == 0 ? 0 : rank + 1;
    return ranks;
}

} // namespace

bool SortByPathTree(TKyFileVector& aItems, bool aBeginSmall)
{
    return TPathWalk(aItems).Sort(aBeginSmall);
}

bool SortByRevPathChains(TKyFileVector& aItems, bool aBeginSmall)
{
    // A file's reversed path is its folder's chain, a folder's its own: the chain of a folder is its name and
    // '/', then its parent's chain; a root's is the last component of its path, which ends it.
    // Entries are read once: their chains, and what settles ties of equal chains: ascending, the name rank
    // (SortByName); descending, folders first, then the name rank reversed (SortByNameR).
    const std::size_t count = aItems.size();
    TFolderNodes nodes;
    TKyLargeVector<std::uint32_t> chainOf(count);
    TKyLargeVector<TKeyedFile> keyed(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (k + kPrefetchAhead < count)
            Prefetch(aItems[k + kPrefetchAhead]);
        TKyFile* file = aItems[k];
        if (!file->Parent())
            return false;
        chainOf[k] = nodes.Add(file->IsFolder() ? file : file->Parent());
        const std::uint64_t tie = aBeginSmall
            ? file->NameRank()
            : (std::uint64_t(file->IsFolder() ? 0 : 1) << 32) | (~file->NameRank() & 0xFFFFFFFFu);
        keyed[k] = {tie, file};
    }
    const std::uint32_t nodeCount = nodes.Count();
    if (nodeCount >= kGoesOn)
        return false;
    std::vector<TToken> steps(nodeCount);
    for (std::uint32_t n = 0; n < nodeCount; ++n) {
        const TKyFile* folder = nodes.Files[n];
        const bool root = nodes.Parents[n] == kNoNode;
        const std::u16string_view name = root ? LastPathComponent(folder->DataName()) : folder->DataName();
        if (!IsPlainName(name))
            return false;
        steps[n] = MakeToken(name, root ? n : n | kGoesOn);
    }
    ParallelSort(steps, [](const TToken& a, const TToken& b) {
        return CompareTokens(a, b) < 0;
    });
    // Ranks of the chains' first 2^k steps, from those of the first step, doubling k each round (the
    // 2^k-th ancestor's rank carries the next 2^k steps) until the ranks are all different or every chain is
    // ranked whole.
    std::vector<std::uint32_t> ranks(nodeCount);
    std::uint32_t distinct = 0;
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        if (i > 0 && CompareTokens(steps[i - 1], steps[i]) != 0)
            ++distinct;
        ranks[steps[i].Ref & ~kGoesOn] = distinct;
    }
    distinct = nodeCount == 0 ? 0 : distinct + 1;
    std::vector<std::uint32_t> jumps = nodes.Parents;
    struct TRankKey {
        std::uint64_t Key;
        std::uint32_t Node;
    };
    std::vector<TRankKey> keys(nodeCount);
    std::vector<std::uint32_t> nextRanks(nodeCount);
    std::vector<std::uint32_t> nextJumps(nodeCount);
    while (distinct < nodeCount && std::any_of(jumps.begin(), jumps.end(), [](std::uint32_t aJump) {
               return aJump != kNoNode;
           })) {
        for (std::uint32_t n = 0; n < nodeCount; ++n) {
            const std::uint64_t rest = jumps[n] == kNoNode ? 0 : std::uint64_t(ranks[jumps[n]]) + 1;
            keys[n] = {(std::uint64_t(ranks[n]) << 32) | rest, n};
        }
        RadixSortByKey(keys);
        std::uint32_t rank = 0;
        for (std::uint32_t i = 0; i < nodeCount; ++i) {
            if (i > 0 && keys[i].Key != keys[i - 1].Key)
                ++rank;
            nextRanks[keys[i].Node] = rank;
        }
        distinct = rank + 1;
        for (std::uint32_t n = 0; n < nodeCount; ++n)
            nextJumps[n] = jumps[n] == kNoNode ? kNoNode : jumps[jumps[n]];
        ranks.swap(nextRanks);
        jumps.swap(nextJumps);
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t rank = ranks[chainOf[k]];
        keyed[k].Key |= std::uint64_t(aBeginSmall ? rank : distinct - 1 - rank) << 33;
    }
    SortByKeys(aItems, keyed);
    return true;
}

bool SortByFolderNames(TKyFileVector& aItems, bool aBeginSmall)
{
    // The folder text belongs to the parent (a root shows its own): the parents' texts are ranked once.
    const std::size_t count = aItems.size();
    TFolderIndex parents;
    std::vector<std::uint32_t> textOfParent;
    std::vector<std::u16string_view> texts;
    TKyLargeVector<std::uint32_t> textOf(count);
    TKyLargeVector<TKeyedFile> keyed(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (k + kPrefetchAhead < count)
            Prefetch(aItems[k + kPrefetchAhead]);
        TKyFile* file = aItems[k];
        keyed[k] = {file->NameRank(), file};
        const TKyFile* parent = file->Parent();
        if (!parent) {
            textOf[k] = static_cast<std::uint32_t>(texts.size());
            texts.push_back(LastPathComponent(file->Name()));
            continue;
        }
        bool added = false;
        const std::uint32_t number = parents.Insert(parent, added);
        if (added) {
            textOfParent.push_back(static_cast<std::uint32_t>(texts.size()));
            texts.push_back(parent->Parent() ? parent->DataName() : LastPathComponent(parent->DataName()));
        }
        textOf[k] = textOfParent[number];
    }
    std::uint32_t distinct = 0;
    const std::vector<std::uint32_t> ranks = RankTexts(
        texts.size(),
        [&](std::uint32_t aText) {
            return texts[aText];
        },
        distinct);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t rank = ranks[textOf[k]];
        keyed[k].Key |= std::uint64_t(aBeginSmall ? rank : distinct - 1 - rank) << 32;
    }
    SortByKeys(aItems, keyed);
    return true;
}

} // namespace vexa
