#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "catalogue/sorting/KyFolderNodes.h"
#include "catalogue/sorting/KyPathTokens.h"
#include "catalogue/sorting/KyRadixSort.h"
#include "catalogue/sorting/KySortCompare.h"
#include "catalogue/sorting/KyTreeOrders.h"
#include "support/KyPrefetch.h"

namespace vexa
{

namespace
{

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

} // namespace

bool SortByPathTree(TKyFileVector& aItems, bool aBeginSmall)
{
    return TPathWalk(aItems).Sort(aBeginSmall);
}

} // namespace vexa
