#pragma once

#include <string>
#include <string_view>

#include "catalogue/KyFileList.h"
#include "catalogue/KyVexaBase.h"
#include "query/KyCommand.h"
#include "query/KyVexaCommand.h"
#include "query/KyVexaHistory.h"

namespace vexa
{

// Registers the switches of the query language with a parser. This is the one table of them.
void AddSearchCommands(TKyCommand& aCommand);

// Rebuilds the result list from a query: the search the window and the command-line tool share. It works on
// objects its owner keeps (none is owned here) and on the catalogue passed to each call, so a catalogue
// replaced in between is never read through a stale reference.
class TKyVexaSearch final
{
public:
    // Registers the switch table with aCommand.
    TKyVexaSearch(TKyCommand& aCommand,
                  TKyVexaCommand& aVexaCommand,
                  TKyVexaSearchHistory& aHistory,
                  TKyFileList& aFileList);
    TKyVexaSearch(const TKyVexaSearch&) = delete;
    TKyVexaSearch& operator=(const TKyVexaSearch&) = delete;

    // The search box's text merged with the chosen command option, handed to the browse state (which leaves a
    // folder view for a search in that folder) and run with what the browse state then holds.
    void Search(TVexaBase& aBase, std::u16string_view aText, std::u16string_view aCommandOption);
    // The one place the result list is rebuilt: records the search in the history, stores it in the browse
    // state, evaluates it and sorts the result. History navigation calls it with an item's values.
    void Search(TVexaBase& aBase,
                std::u16string_view aSearchStr,
                TKyFile* aFile,
                TKySortType aSortType,
                bool aSortUp,
                TKyVexaSearchMode aSearchMode);
    // Opens a folder (none: the whole catalogue) with an empty query.
    void SetFolder(TVexaBase& aBase, TKyFile* aFile);

private:
    void Evaluate(TVexaBase& aBase, const std::u16string& aText, TKySortType aSortType, bool aSortUp);

    TKyCommand& fCommand;
    TKyVexaCommand& fVexaCommand;
    TKyVexaSearchHistory& fHistory;
    TKyFileList& fFileList; // the result list
};

} // namespace vexa
