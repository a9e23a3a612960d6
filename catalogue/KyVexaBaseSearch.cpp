// Searching the catalogue: one mark per entry, narrowed request by request.
#include "catalogue/KyVexaBase.h"

#include <algorithm>

#include "catalogue/KyHankaku.h"

namespace vexa {

namespace {

std::vector<std::u16string> FoldAll(const TVexaBase& aBase, const std::vector<std::u16string>& aWords)
{
    std::vector<std::u16string> folded;
    folded.reserve(aWords.size());
    for (const std::u16string& word : aWords)
        folded.push_back(aBase.FoldWord(word));
    return folded;
}

bool Contains(std::u16string_view aText, std::u16string_view aWord)
{
    return !aWord.empty() && aText.find(aWord) != std::u16string_view::npos;
}

} // namespace

std::u16string TVexaBase::FoldWord(std::u16string_view aWord) const
{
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
        for (TKyFile* file : fItems)
            file->SetCheck(true);
        return;
    }
    if (aSubFolders) {
        for (TKyFile* file : fItems)
            file->SetCheck(IsLowerFile(file, aFile));
        return;
    }
    for (TKyFile* file : fItems)
        file->SetCheck(false);
    if (const TKyFileList* children = aFile->ChildFiles()) {
        for (TKyFile* child : children->Items())
            child->SetCheck(true);
    }
}

void TVexaBase::FindByName(const std::vector<std::u16string>& aCommands, bool aInclude)
{
    const std::vector<std::u16string> words = FoldAll(*this, aCommands);
    for (auto it = fItems.rbegin(); it != fItems.rend(); ++it) {
        TKyFile* file = *it;
        if (!file->Check())
            continue;
        const std::u16string_view key = file->Name();
        const bool matches
            = std::all_of(words.begin(), words.end(), [&](const std::u16string& aWord) { return Contains(key, aWord); });
        if (matches != aInclude)
            file->SetCheck(false);
    }
}

void TVexaBase::FindByKind(const std::vector<std::u16string>& aCommands, bool aInclude)
{
    std::vector<std::u16string> words = FoldAll(*this, aCommands);
    bool folders = false;
    bool files = false;
    std::erase_if(words, [&](const std::u16string& aWord) {
        if (aWord == u"\\folder")
            return folders = true;
        if (aWord == u"\\file")
            return files = true;
        return false;
    });
    for (auto it = fItems.rbegin(); it != fItems.rend(); ++it) {
        TKyFile* file = *it;
        if (!file->Check())
            continue;
        const bool folder = file->IsFolder();
        const std::u16string_view ext = file->Ext();
        const bool matches = (folders && folder) || (files && !folder)
                             || std::any_of(words.begin(), words.end(), [&](const std::u16string& aWord) {
                                    return Contains(ext, aWord);
                                });
        if (matches != aInclude)
            file->SetCheck(false);
    }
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
    aFileList.SetSortState(aSortType == TKySortType::stName ? TKySortType::stName : TKySortType::stDate, aBeginSmall);
}

} // namespace vexa
