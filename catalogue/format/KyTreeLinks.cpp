#include "catalogue/format/KyTreeLinks.h"

#include <algorithm>
#include <vector>

#include "catalogue/KyCatalogueTexts.h"
#include "support/KyTwoThreads.h"

namespace vexa
{

namespace
{

// How many entries ahead the links ask for an entry: parents lie anywhere.
constexpr std::size_t kAhead = 32;

bool Fail(std::u16string& aError, const char16_t* aText)
{
    aError = aText;
    return false;
}

} // namespace

bool LinkByParentSerials(const TKyFileVector& aEntries,
                         std::int64_t aStart,
                         const TKyFileVector& aRoots,
                         const TKyLargeVector<std::int32_t>& aParentSerials,
                         std::u16string& aError,
                         TKySearchIndex::TWalk* aWalk)
{
    // The tree is checked and counted on numbers alone, before any entry is touched: nodes 0 to n - 1 are the
    // block's entries, n onwards the roots.
    const std::int64_t start = aStart;
    const std::size_t count = aEntries.size();
    const auto roots = static_cast<std::int64_t>(aRoots.size());
    if (aParentSerials.size() != count)
        return Fail(aError, texts::kBadParent);
    TKyLargeVector<std::uint32_t> parents(count);
    // Serials at or above the block's start name entries of the block; below it, roots.
    std::atomic<bool> badParent = false;
    RunInHalves(count, [&](std::size_t aBegin, std::size_t aEnd) {
        for (std::size_t i = aBegin; i < aEnd; ++i) {
            const std::int64_t serial = aParentSerials[i];
            std::int64_t node = -1;
            if (serial >= start && serial - start < static_cast<std::int64_t>(count))
                node = serial - start;
            else if (serial < start && serial >= 0 && serial < roots)
                node = static_cast<std::int64_t>(count) + serial;
            if (node < 0 || node == static_cast<std::int64_t>(i)) {
                badParent = true;
                return;
            }
            parents[i] = static_cast<std::uint32_t>(node);
        }
    });
    if (badParent)
        return Fail(aError, texts::kBadParent);
    // Each node's children, in list order: firstChild[p] to firstChild[p + 1] in children.
    // The arrays below are indexed by node, and most passes meet the nodes in no order: in a large catalogue
    // each such access would wait for memory. What is looked up out of order is asked for ahead, and the nodes
    // with children (a folder or two in a hundred) are told apart by a bit each, which the cache holds.
    const std::size_t nodes = count + static_cast<std::size_t>(roots);
    TKyLargeVector<std::uint32_t> firstChild(nodes + 1, 0);
    std::vector<std::uint64_t> hasChildren((nodes + 63) / 64, 0);
    for (const std::uint32_t parent : parents) {
        ++firstChild[parent + 1];
        hasChildren[parent / 64] |= std::uint64_t(1) << (parent % 64);
    }
    for (std::size_t p = 0; p < nodes; ++p)
        firstChild[p + 1] += firstChild[p];
    TKyLargeVector<std::uint32_t> children(count);
    {
        TKyLargeVector<std::uint32_t> next(firstChild.begin(), firstChild.end() - 1);
        for (std::size_t i = 0; i < count; ++i) {
            if (i + kAhead < count)
                __builtin_prefetch(&next[parents[i + kAhead]], 1);
            children[next[parents[i]]++] = static_cast<std::uint32_t>(i);
        }
    }
    // Every entry must hang below a root: walk the tree down from the roots, depth first with each folder's
    // entries in list order, as the search index walks the linked tree; whatever is not reached sits in a loop.
    TKyLargeVector<std::uint32_t> order;
    order.reserve(count);
    std::vector<std::uint32_t> rootEnds;
    rootEnds.reserve(static_cast<std::size_t>(roots));
    {
        std::vector<std::uint32_t> pending;
        const auto pushChildren = [&](std::size_t aNode) {
            if (((hasChildren[aNode / 64] >> (aNode % 64)) & 1) == 0)
                return;
            for (std::uint32_t k = firstChild[aNode + 1]; k-- > firstChild[aNode];)
                pending.push_back(children[k]);
        };
        for (std::size_t r = count; r < nodes; ++r) {
            pushChildren(r);
            while (!pending.empty()) {
                const std::uint32_t node = pending.back();
                pending.pop_back();
                order.push_back(node);
                pushChildren(node);
            }
            rootEnds.push_back(static_cast<std::uint32_t>(order.size()));
        }
    }
    if (order.size() != count)
        return Fail(aError, texts::kParentLoop);
    // Counts are rebuilt, children before parents; folder sizes are kept as stored.
    TKyLargeVector<std::int32_t> counts(nodes, 1);
    for (std::size_t k = order.size(); k-- > 0;) {
        if (k >= kAhead) {
            __builtin_prefetch(&counts[order[k - kAhead]]);
            __builtin_prefetch(&parents[order[k - kAhead]]);
        }
        const std::uint32_t node = order[k];
        counts[parents[node]] += counts[node];
    }

    const auto fileOf = [&](std::uint32_t aNode) {
        return aNode < count ? aEntries[aNode] : aRoots[aNode - count];
    };
    // Each folder's child list in one run, in list order; first, as a folder's count is kept with its list. The
    // folders are apart from one another: half of them on a second thread, and so the entries below.
    RunInHalves(nodes, [&](std::size_t aBegin, std::size_t aEnd) {
        TKyFileVector level;
        for (std::size_t node = aBegin; node < aEnd; ++node) {
            if (((hasChildren[node / 64] >> (node % 64)) & 1) == 0)
                continue;
            const std::uint32_t first = firstChild[node];
            const std::uint32_t last = firstChild[node + 1];
            level.clear();
            for (std::uint32_t k = first; k < last; ++k) {
                if (k + kAhead < count)
                    __builtin_prefetch(&aEntries[children[k + kAhead]]);
                level.push_back(aEntries[children[k]]);
            }
            fileOf(static_cast<std::uint32_t>(node))->AppendChildren(level);
        }
    });
    for (std::size_t r = count; r < nodes; ++r)
        fileOf(static_cast<std::uint32_t>(r))->SetSubFileCount(counts[r]);
    // The entries in list order, which after a load is their order in memory; the few folders stay cached.
    RunInHalves(count, [&](std::size_t aBegin, std::size_t aEnd) {
        for (std::size_t i = aBegin; i < aEnd; ++i) {
            TKyFile* file = aEntries[i];
            file->SetSubFileCount(counts[i]);
            file->SetParentAlone(fileOf(parents[i]));
        }
    });
    if (aWalk) {
        aWalk->Order = std::move(order);
        aWalk->Sizes.assign(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(count));
        aWalk->RootEnds = std::move(rootEnds);
    }
    return true;
}

} // namespace vexa
