#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalogue/KyFile.h"

namespace vexa
{

// The folders met in a list of entries, numbered as they are met: what the tree orders walk instead of every
// entry's path.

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

} // namespace vexa
