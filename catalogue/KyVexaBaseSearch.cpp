// Searching the catalogue: one mark per entry, narrowed request by request.
#include <algorithm>
#include <thread>

#include "catalogue/KyHankaku.h"
#include "catalogue/KyVexaBase.h"

namespace vexa
{

namespace
{

// Each query word is folded once here, before the pass, so every entry is compared against the
// same folded words.
std::vector<std::u16string> FoldAll(const TVexaBase& aBase, const std::vector<std::u16string>& aWords)
{
    std::vector<std::u16string> folded;
    folded.reserve(aWords.size());
    for (const std::u16string& word : aWords)
        folded.push_back(aBase.FoldWord(word));
    return folded;
}

// An empty word never matches. In FindByName's all-of test it unmarks every entry when aInclude is
// true, and in FindByKind's any-of test it adds nothing.
bool Contains(std::u16string_view aText, std::u16string_view aWord)
{
    return !aWord.empty() && aText.find(aWord) != std::u16string_view::npos;
}

} // namespace

template<typename Visit>
void TVexaBase::ForEachEntry(Visit aVisit)
{
    // Entries in the order they sit in memory (with their texts beside them), not in list order: a pass
    // over a million entries then streams through memory instead of jumping. Large catalogues are split
    // between two threads; every entry is visited by exactly one.
    const std::size_t blocks = fBlocks.size();
    // Visits blocks from aFirst up to, but not including, aLast; only the last block stops at its
    // used count, the others are walked whole.
    const auto run = [&](std::size_t aFirst, std::size_t aLast) {
        for (std::size_t block = aFirst; block < aLast; ++block) {
            const std::size_t used = block + 1 == blocks ? fUsedInLastBlock : kEntriesPerBlock;
            TKyFile* entries = fBlocks[block].get();
            for (std::size_t i = 0; i < used; ++i)
                aVisit(&entries[i]);
        }
    };
    // With fewer than 16 blocks or a single hardware thread, the caller does the whole pass.
    // Otherwise, with 20 blocks for example, blocks 0–9 run on the jthread while this thread does
    // 10–19.
    if (blocks < 16 || std::thread::hardware_concurrency() < 2) {
        run(0, blocks);
        return;
    }
    // The jthread joins when it leaves scope, so the method returns only after both halves are
    // done.
    std::jthread firstHalf(run, 0, blocks / 2);
    run(blocks / 2, blocks);
}

std::u16string TVexaBase::FoldWord(std::u16string_view aWord) const
{
    // Only ASCII A–Z are shifted by 32 when case is ignored: "AbC" becomes "abc", and other
    // letters keep their case.
    std::u16string folded = IgnoreZenHan ? Hankaku(aWord) : std::u16string(aWord);
    if (IgnoreBigSmall) {
        for (char16_t& unit : folded) {
            if (unit >= u'A' && unit <= u'Z')
                unit += 32;
        }
    }
    return folded;
}

void TVexaBase::SetList(const TKyFile* aFile, bool aSubFolders)
{
    if (!aFile) {
        // Both the whole-catalogue and the subfolder start set a mark on every entry, so no
        // clearing pass is needed first.
        ForEachEntry([](TKyFile* aEntry) {
            aEntry->SetCheck(true);
        });
        return;
    }
    if (aSubFolders) {
        ForEachEntry([aFile](TKyFile* aEntry) {
            aEntry->SetCheck(IsLowerFile(aEntry, aFile));
        });
        return;
    }
    // Direct children only: every mark is cleared first, then just aFile's child list is marked.
    ForEachEntry([](TKyFile* aEntry) {
        aEntry->SetCheck(false);
    });
    if (const TKyFileList* children = aFile->ChildFiles()) {
        for (TKyFile* child : children->Items())
            child->SetCheck(true);
    }
}

void TVexaBase::FindByName(const std::vector<std::u16string>& aCommands, bool aInclude)
{
    const std::vector<std::u16string> words = FoldAll(*this, aCommands);
    ForEachEntry([&](TKyFile* aFile) {
        // Entries already dropped by an earlier request stay dropped. Each request can only narrow
        // the set.
        if (!aFile->Check())
            return;
        const std::u16string_view key = aFile->Name();
        const bool matches = std::all_of(words.begin(), words.end(), [&](const std::u16string& aWord) {
            return Contains(key, aWord);
        });
        // All-of over an empty word list is true, so no words with aInclude false unmarks every
        // entry still marked.
        if (matches != aInclude)
            aFile->SetCheck(false);
    });
}

void TVexaBase::FindByKind(const std::vector<std::u16string>& aCommands, bool aInclude)
{
    std::vector<std::u16string> words = FoldAll(*this, aCommands);
    bool folders = false;
    bool files = false;
    // After folding, the two kind markers become flags and leave the list; returning the
    // assignment removes them, so they are never searched for in extensions.
    std::erase_if(words, [&](const std::u16string& aWord) {
        if (aWord == u"\\folder")
            return folders = true;
        if (aWord == u"\\file")
            return files = true;
        return false;
    });
    ForEachEntry([&](TKyFile* aFile) {
        if (!aFile->Check())
            return;
        const bool folder = aFile->IsFolder();
        const std::u16string_view ext = aFile->Ext();
        // An entry matches when its kind fits a flag or any remaining word occurs in its
        // extension.
        const bool matches = (folders && folder) || (files && !folder)
            || std::any_of(words.begin(), words.end(), [&](const std::u16string& aWord) {
                                 return Contains(ext, aWord);
                             });
        if (matches != aInclude)
            aFile->SetCheck(false);
    });
}

void TVexaBase::GetResultList(TKyFileList& aFileList, TKySortType aSortType, bool aBeginSmall) const
{
    aFileList.ClearFile();
    const TKyFileList& source = aSortType == TKySortType::stName ? fSortedByNameFiles : *this;
    // The main list is newest first, so ascending dates walk it backwards; the name copy is ascending.
    const bool forward = aSortType == TKySortType::stName ? aBeginSmall : !aBeginSmall;
    const std::vector<TKyFile*>& items = source.Items();
    if (forward) {
        for (TKyFile* file : items) {
            if (file->Check())
                aFileList.AddFile(file);
        }
    } else {
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if ((*it)->Check())
                aFileList.AddFile(*it);
        }
    }
    // Every sort type other than stName is recorded as stDate.
    aFileList.SetSortState(aSortType == TKySortType::stName ? TKySortType::stName : TKySortType::stDate, aBeginSmall);
}

} // namespace vexa
