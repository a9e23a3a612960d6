#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileTypes.h"

namespace vexa
{

enum class TKyVexaSearchMode : std::int32_t {
    smAll, // the whole catalogue; no focus folder
    smExplorer, // folder view: the focus folder's children; the query is not used
    smActiveFolder, // a search among the focus folder's children
    smSubDir, // a search among everything below the focus folder
};

// The direction a sort type starts in when it is chosen: true for ascending.
bool DefaultListUp(TKySortType aSortType) noexcept;

// What the result list shows: mode, focus folder and entry, query, and a sort pair for folder views and one for
// searches. The focus entries point into the current catalogue; whoever replaces the catalogue resets them.
class TKyVexaCommand final
{
public:
    TKySortType SortTypeExplorer = TKySortType::stName;
    TKySortType SortTypeSearch = TKySortType::stDate;
    bool ListUpSearch = false; // searches list newest first
    bool ListUpExplorer = true;

    TKyVexaSearchMode SearchMode() const noexcept { return fSearchMode; }
    // Entering smAll drops the focus folder; smActiveFolder and smSubDir remember the sub-folder choice.
    void SetSearchMode(TKyVexaSearchMode aValue) noexcept;

    TKyFile* FocusFolder() const noexcept { return fFocusFolder; }
    // A folder opens its folder view, none returns to the whole catalogue; the focus entry is dropped.
    void SetFocusFolder(TKyFile* aValue) noexcept;
    // The focus folder alone, with no change of mode or focus entry (a search restoring its own state).
    void SetRawFocusFolder(TKyFile* aValue) noexcept { fFocusFolder = aValue; }
    TKyFile* FocusFile() const noexcept { return fFocusFile; }
    void SetFocusFile(TKyFile* aValue) noexcept { fFocusFile = aValue; }

    // Whether a search includes sub-folders: in smAll and smSubDir.
    bool GetSubDir() const noexcept;
    void SetSubDir(bool aValue) noexcept;

    const std::u16string& RawCommand() const noexcept { return fCommand; }
    void SetRawCommand(std::u16string_view aValue) { fCommand = aValue; }
    // The query in force: none in a folder view.
    std::u16string GetCommand() const;
    // A query, even an empty one, turns a folder view into a search in that folder.
    void SetCommand(std::u16string_view aValue);

    // The sort pair of the current mode.
    TKySortType GetSortType() const noexcept;
    bool GetListUp() const noexcept;
    // The current type again reverses the direction; another type starts in its own default direction.
    void SetSortType(TKySortType aValue) noexcept;
    void SetListUp(bool aValue) noexcept;

    bool CanUpperFolder() const noexcept;
    // Moves the view to the folder that holds the focus entry (or the focus folder), which becomes the focus
    // entry.
    void UpperFolder() noexcept;

private:
    bool InExplorer() const noexcept { return fSearchMode == TKyVexaSearchMode::smExplorer; }

    std::u16string fCommand;
    bool fSubDir = true; // the last choice between smSubDir and smActiveFolder
    TKyVexaSearchMode fSearchMode = TKyVexaSearchMode::smAll;
    TKyFile* fFocusFolder = nullptr; // not owned
    TKyFile* fFocusFile = nullptr; // not owned
};

} // namespace vexa
