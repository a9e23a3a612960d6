// Evaluating a query over the catalogue into the result list.
#include "query/KyVexaSearch.h"

namespace vexa
{

// Several spellings map to each of the three request IDs; each entry is registered with its own
// AddCommand call, in table order.
void AddSearchCommands(TKyCommand& aCommand)
{
    static constexpr struct {
        const char16_t* Text;
        std::int32_t ID;
    } kSwitches[] = {
        {u"/n", kRequestName},
        {u"/name", kRequestName},
        {u"/f", kRequestName},
        {u"/file", kRequestName},
        {u"/名前", kRequestName},
        {u"/ファイル", kRequestName},
        {u"/", kRequestName},
        {u"/e", kRequestName},
        {u"/end", kRequestName},
        {u"/k", kRequestKind},
        {u"/kind", kRequestKind},
        {u"/種類", kRequestKind},
        {u"/folder", kRequestFolder},
        {u"/dir", kRequestFolder},
        {u"/フォルダ", kRequestFolder},
    };
    for (const auto& item : kSwitches)
        aCommand.AddCommand(item.Text, item.ID);
}

TKyVexaSearch::TKyVexaSearch(TKyCommand& aCommand,
                             TKyVexaCommand& aVexaCommand,
                             TKyVexaSearchHistory& aHistory,
                             TKyFileList& aFileList)
    : fCommand(aCommand)
    , fVexaCommand(aVexaCommand)
    , fHistory(aHistory)
    , fFileList(aFileList)
{
    // Registration happens on every construction, on the parser the owner passes in.
    AddSearchCommands(fCommand);
}

void TKyVexaSearch::Search(TVexaBase& aBase, std::u16string_view aText, std::u16string_view aCommandOption)
{
    // SetCommand turns a folder view into a search before the values are read back, so the mode
    // and sort pair passed on are those of the search.
    fVexaCommand.SetCommand(MargeCommand(aText, aCommandOption));
    Search(aBase,
           fVexaCommand.GetCommand(),
           fVexaCommand.FocusFolder(),
           fVexaCommand.GetSortType(),
           fVexaCommand.GetListUp(),
           fVexaCommand.SearchMode());
}

void TKyVexaSearch::Search(TVexaBase& aBase,
                           std::u16string_view aSearchStr,
                           TKyFile* aFile,
                           TKySortType aSortType,
                           bool aSortUp,
                           TKyVexaSearchMode aSearchMode)
{
    // The history gets the values as passed, before the browse state changes; an item equal to the
    // current one is not added again.
    fHistory.AddItem(aSearchStr, aFile ? aFile->Path() : std::u16string(), aSortType, aSortUp, aSearchMode);

    // The sort pair is written before the mode, so it lands in the pair of the mode current at the call.
    fVexaCommand.SetRawCommand(aSearchStr);
    // SetRawFocusFolder keeps the mode and focus entry that SetFocusFolder would reset.
    fVexaCommand.SetRawFocusFolder(aFile);
    fVexaCommand.SetSortType(aSortType);
    // SetSortType reverses the direction when the type is unchanged; SetListUp then sets it to
    // aSortUp, so the stored pair is exactly the one passed.
    fVexaCommand.SetListUp(aSortUp);
    fVexaCommand.SetSearchMode(aSearchMode);

    // GetCommand is empty in a folder view, so a leftover query is not applied there.
    Evaluate(aBase, fVexaCommand.GetCommand(), aSortType, aSortUp);
    fFileList.Sort(aSortType, aSortUp);
}

void TKyVexaSearch::SetFolder(TVexaBase& aBase, TKyFile* aFile)
{
    // Reopening the current folder keeps the mode and focus entry: for example, a search in it
    // with sub-folders stays smSubDir and runs with an empty query.
    if (aFile != fVexaCommand.FocusFolder())
        fVexaCommand.SetFocusFolder(aFile);
    Search(aBase,
           u"",
           fVexaCommand.FocusFolder(),
           fVexaCommand.GetSortType(),
           fVexaCommand.GetListUp(),
           fVexaCommand.SearchMode());
}

void TKyVexaSearch::Evaluate(TVexaBase& aBase, const std::u16string& aText, TKySortType aSortType, bool aSortUp)
{
    const TKyFile* folder = fVexaCommand.FocusFolder();
    const bool subFolders = fVexaCommand.GetSubDir();
    if (aText.empty() && !folder) {
        // With no query and no folder, the whole base is shown; for stName, the base's name-sorted
        // list is taken instead.
        fFileList.Assign(aSortType == TKySortType::stName ? aBase.SortedByNameFiles() : aBase);
        return;
    }
    // This point is reached only with a focus folder, since the case above returns when there is
    // none. smExplorer and smActiveFolder with an empty query take this path.
    if (aText.empty() && !subFolders) {
        // A folder view: the children as the folder holds them.
        if (const TKyFileList* children = folder->ChildFiles())
            fFileList.Assign(*children);
        else
            fFileList.ClearFile();
        return;
    }
    // Every other case, including smSubDir with an empty query, is parsed and filtered. The base
    // starts from the focus folder (none in smAll) and, with subFolders, everything below it.
    fCommand.SetCommand(aText);
    aBase.SetList(folder, subFolders);
    // Name and kind requests narrow the base's list in order, each passing its keywords and
    // Include flag.
    for (const auto& request : fCommand.RequestList()) {
        if (request->ID == kRequestName)
            aBase.FindByName(request->Keywords(), request->Include);
        else if (request->ID == kRequestKind)
            aBase.FindByKind(request->Keywords(), request->Include);
    }
    // The base writes the filtered entries into the result list with the given sort pair.
    aBase.GetResultList(fFileList, aSortType, aSortUp);
}

} // namespace vexa
