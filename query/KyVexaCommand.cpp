// The browse state: the small transitions between folder views and searches.
#include "query/KyVexaCommand.h"

namespace vexa
{

// Date, size and count start descending; every other sort type starts ascending.
bool DefaultListUp(TKySortType aSortType) noexcept
{
    switch (aSortType) {
    case TKySortType::stDate:
    case TKySortType::stSize:
    case TKySortType::stCount:
        return false;
    default:
        return true;
    }
}

// smExplorer changes only the mode, so fSubDir and the focus folder stay as they were; no mode
// touches the focus entry.
void TKyVexaCommand::SetSearchMode(TKyVexaSearchMode aValue) noexcept
{
    fSearchMode = aValue;
    switch (aValue) {
    case TKyVexaSearchMode::smAll:
        fFocusFolder = nullptr;
        break;
    case TKyVexaSearchMode::smActiveFolder:
        fSubDir = false;
        break;
    case TKyVexaSearchMode::smSubDir:
        fSubDir = true;
        break;
    case TKyVexaSearchMode::smExplorer:
        break;
    }
}

void TKyVexaCommand::SetFocusFolder(TKyFile* aValue) noexcept
{
    fFocusFolder = aValue;
    fFocusFile = nullptr;
    // The mode is written directly, not through SetSearchMode, so fSubDir keeps the last search
    // choice.
    fSearchMode = aValue ? TKyVexaSearchMode::smExplorer : TKyVexaSearchMode::smAll;
}

bool TKyVexaCommand::GetSubDir() const noexcept
{
    // smAll counts as including sub-folders; smExplorer and smActiveFolder do not.
    return fSearchMode == TKyVexaSearchMode::smAll || fSearchMode == TKyVexaSearchMode::smSubDir;
}

void TKyVexaCommand::SetSubDir(bool aValue) noexcept
{
    switch (fSearchMode) {
    case TKyVexaSearchMode::smAll:
    case TKyVexaSearchMode::smExplorer:
        // From smAll or a folder view, either value switches to a search mode. In the two search
        // modes, only a change of value switches.
        SetSearchMode(aValue ? TKyVexaSearchMode::smSubDir : TKyVexaSearchMode::smActiveFolder);
        break;
    case TKyVexaSearchMode::smActiveFolder:
        if (aValue)
            SetSearchMode(TKyVexaSearchMode::smSubDir);
        break;
    case TKyVexaSearchMode::smSubDir:
        if (!aValue)
            SetSearchMode(TKyVexaSearchMode::smActiveFolder);
        break;
    }
}

std::u16string TKyVexaCommand::GetCommand() const
{
    return InExplorer() ? std::u16string() : fCommand;
}

void TKyVexaCommand::SetCommand(std::u16string_view aValue)
{
    fCommand = aValue;
    // Leaving the folder view takes the last sub-folder choice: fSubDir true gives smSubDir, false
    // gives smActiveFolder.
    if (InExplorer())
        fSearchMode = fSubDir ? TKyVexaSearchMode::smSubDir : TKyVexaSearchMode::smActiveFolder;
}

TKySortType TKyVexaCommand::GetSortType() const noexcept
{
    return InExplorer() ? SortTypeExplorer : SortTypeSearch;
}

bool TKyVexaCommand::GetListUp() const noexcept
{
    return InExplorer() ? ListUpExplorer : ListUpSearch;
}

void TKyVexaCommand::SetSortType(TKySortType aValue) noexcept
{
    // Both references are bound before either is written, so the toggle and the new type land in
    // the same pair. Example: with the search pair at stDate/false, SetSortType(stDate) gives
    // stDate/true, and SetSortType(stSize) then gives stSize/false.
    TKySortType& sortType = InExplorer() ? SortTypeExplorer : SortTypeSearch;
    bool& listUp = InExplorer() ? ListUpExplorer : ListUpSearch;
    listUp = aValue == sortType ? !listUp : DefaultListUp(aValue);
    sortType = aValue;
}

void TKyVexaCommand::SetListUp(bool aValue) noexcept
{
    (InExplorer() ? ListUpExplorer : ListUpSearch) = aValue;
}

bool TKyVexaCommand::CanUpperFolder() const noexcept
{
    switch (fSearchMode) {
    case TKyVexaSearchMode::smAll:
        // smAll goes up from the focus entry alone.
        return fFocusFile != nullptr;
    case TKyVexaSearchMode::smSubDir:
        if (fFocusFile)
            return fFocusFile->Parent() != nullptr;
        break;
    case TKyVexaSearchMode::smExplorer:
    case TKyVexaSearchMode::smActiveFolder:
        break;
    }
    // smExplorer, smActiveFolder, and smSubDir without a focus entry go up from the focus folder,
    // which needs a parent.
    return fFocusFolder && fFocusFolder->Parent();
}

void TKyVexaCommand::UpperFolder() noexcept
{
    const bool fromFile =
        fSearchMode == TKyVexaSearchMode::smAll || (fSearchMode == TKyVexaSearchMode::smSubDir && fFocusFile);
    TKyFile* from = fromFile ? fFocusFile : fFocusFolder;
    // A search-folder root has nowhere to go: a folder view without a folder is no state of the browser.
    if (!from || !from->Parent())
        return;
    // Example: the view of folder B, whose parent is A, becomes the view of A with B as the focus
    // entry.
    fFocusFile = from;
    fFocusFolder = from->Parent();
    fSearchMode = TKyVexaSearchMode::smExplorer;
}

} // namespace vexa
