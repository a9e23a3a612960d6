// The browse state: modes, the two sort pairs, the query in force, and the upper-folder command.
#include <gtest/gtest.h>

#include "catalogue/KyFile.h"
#include "query/KyVexaCommand.h"

namespace vexa::testing
{
namespace
{

using M = TKyVexaSearchMode;
using S = TKySortType;

// D:/Docs/Work/a.txt in miniature: a root, two folders below it and a file.
class TBrowseTree : public ::testing::Test
{
protected:
    // Marks the three folders as directories and links each entry to its parent. The pointers
    // refer to fixture members, which live as long as the test.
    void SetUp() override
    {
        for (TKyFile* folder : {&fRoot, &fDocs, &fWork})
            folder->SetAttr(kAttrDirectory);
        fFile.SetAttr(kAttrNormal);
        fDocs.SetParent(&fRoot);
        fWork.SetParent(&fDocs);
        fFile.SetParent(&fWork);
    }

    TKyFile fRoot;
    TKyFile fDocs;
    TKyFile fWork;
    TKyFile fFile;
    TKyVexaCommand fState;
};

// Whole-catalogue mode uses the search pair, date descending. A focus folder switches to the
// folder-view pair, name ascending, and clearing it switches back.
TEST_F(TBrowseTree, EachModeReportsItsOwnSortPair)
{
    EXPECT_EQ(fState.SearchMode(), M::smAll);
    EXPECT_EQ(fState.GetSortType(), S::stDate);
    EXPECT_FALSE(fState.GetListUp());

    fState.SetFocusFolder(&fDocs);
    EXPECT_EQ(fState.SearchMode(), M::smExplorer);
    EXPECT_EQ(fState.GetSortType(), S::stName);
    EXPECT_TRUE(fState.GetListUp());

    fState.SetFocusFolder(nullptr);
    EXPECT_EQ(fState.SearchMode(), M::smAll);
    EXPECT_EQ(fState.GetSortType(), S::stDate);
    EXPECT_FALSE(fState.GetListUp());
}

TEST_F(TBrowseTree, SameSortTypeReversesOtherTypeStartsInItsDefault)
{
    // In whole-catalogue mode a new type sets the search pair to that type's default direction,
    // size descending. Setting size again flips it, and the folder-view pair is untouched.
    fState.SetSortType(S::stSize);
    EXPECT_EQ(fState.GetSortType(), S::stSize);
    EXPECT_FALSE(fState.GetListUp());
    fState.SetSortType(S::stSize);
    EXPECT_TRUE(fState.GetListUp());
    EXPECT_EQ(fState.SortTypeExplorer, S::stName);
    EXPECT_TRUE(fState.ListUpExplorer);

    struct {
        S Type;
        bool Up;
    } const defaults[] = {{S::stNone, true},
                          {S::stName, true},
                          {S::stDate, false},
                          {S::stSize, false},
                          {S::stExt, true},
                          {S::stFolder, true},
                          {S::stCount, false},
                          {S::stPath, true},
                          {S::stRevPath, true}};
    for (const auto& item : defaults) {
        SCOPED_TRACE(static_cast<int>(item.Type));
        TKyVexaCommand state;
        state.SetFocusFolder(&fDocs); // the folder-view pair starts as stName: pick another type first
        // Picks any type other than the one under test, so the call at the loop's end is always a
        // change of type and not a flip.
        state.SetSortType(item.Type == S::stExt ? S::stPath : S::stExt);
        // Sets the opposite of the default, so the check sees the default applied rather than left
        // in place.
        state.SetListUp(!item.Up);
        state.SetSortType(item.Type);
        EXPECT_EQ(state.GetListUp(), item.Up);
        // The direction the state applies agrees with DefaultListUp for every type in the table.
        EXPECT_EQ(DefaultListUp(item.Type), item.Up);
    }
}

TEST_F(TBrowseTree, SetListUpWritesTheCurrentPairOnly)
{
    fState.SetFocusFolder(&fDocs);
    // ListUpSearch is already false by default, so this proves nothing about it. After SetCommand
    // the search pair is current, and only it turns true.
    fState.SetListUp(false);
    EXPECT_FALSE(fState.ListUpExplorer);
    EXPECT_FALSE(fState.ListUpSearch);
    fState.SetCommand(u"x");
    fState.SetListUp(true);
    EXPECT_TRUE(fState.ListUpSearch);
    EXPECT_FALSE(fState.ListUpExplorer);
}

TEST_F(TBrowseTree, QueryTurnsFolderViewIntoSearchInThatFolder)
{
    fState.SetFocusFolder(&fDocs);
    fState.SetCommand(u"memo");
    EXPECT_EQ(fState.SearchMode(), M::smSubDir); // sub-folders are on by default
    EXPECT_EQ(fState.FocusFolder(), &fDocs);
    EXPECT_EQ(fState.GetCommand(), u"memo");

    fState.SetSubDir(false);
    EXPECT_EQ(fState.SearchMode(), M::smActiveFolder);
    fState.SetFocusFolder(&fWork);
    EXPECT_EQ(fState.GetCommand(), u""); // a folder view uses no query...
    EXPECT_EQ(fState.RawCommand(), u"memo"); // ...though the last one is kept
    fState.SetCommand(u"report");
    EXPECT_EQ(fState.SearchMode(), M::smActiveFolder); // the last sub-folder choice holds
    EXPECT_EQ(fState.GetCommand(), u"report");

    // The empty text leaves the folder view as well; the search pair applies from then on.
    fState.SetFocusFolder(&fDocs);
    // With sub-folders still off, the mode lands on smActiveFolder rather than smSubDir.
    fState.SetCommand(u"");
    EXPECT_EQ(fState.SearchMode(), M::smActiveFolder);
    EXPECT_EQ(fState.GetSortType(), S::stDate);
    EXPECT_FALSE(fState.GetListUp());
}

TEST_F(TBrowseTree, SetSubDirFromEachMode)
{
    // Whatever the starting mode, the flag alone decides the result: true gives smSubDir and false
    // gives smActiveFolder. The focus folder is kept, and stays null for smAll.
    struct {
        M From;
        bool Value;
        M To;
    } const cases[] = {
        {M::smAll, true, M::smSubDir},
        {M::smAll, false, M::smActiveFolder},
        {M::smExplorer, true, M::smSubDir},
        {M::smExplorer, false, M::smActiveFolder},
        {M::smActiveFolder, true, M::smSubDir},
        {M::smActiveFolder, false, M::smActiveFolder},
        {M::smSubDir, true, M::smSubDir},
        {M::smSubDir, false, M::smActiveFolder},
    };
    for (const auto& item : cases) {
        // Folds the pair into one trace number: the mode's value times ten plus the flag.
        SCOPED_TRACE(static_cast<int>(item.From) * 10 + item.Value);
        TKyVexaCommand state;
        // Only smAll starts without a focus folder.
        if (item.From != M::smAll)
            state.SetFocusFolder(&fDocs);
        state.SetSearchMode(item.From);
        state.SetSubDir(item.Value);
        EXPECT_EQ(state.SearchMode(), item.To);
        EXPECT_EQ(state.GetSubDir(), item.To == M::smSubDir);
        EXPECT_EQ(state.FocusFolder(), item.From == M::smAll ? nullptr : &fDocs);
    }
}

TEST_F(TBrowseTree, SearchModeSideEffects)
{
    fState.SetFocusFolder(&fDocs);
    fState.SetFocusFile(&fWork);
    fState.SetSearchMode(M::smActiveFolder);
    EXPECT_FALSE(fState.GetSubDir());
    fState.SetSearchMode(M::smExplorer);
    fState.SetCommand(u"x");
    EXPECT_EQ(fState.SearchMode(), M::smActiveFolder); // entering smActiveFolder cleared the sub-folder flag
    EXPECT_EQ(fState.FocusFile(), &fWork);
    // Returning to the whole catalogue drops the focus folder and turns sub-folders back on.
    fState.SetSearchMode(M::smAll);
    EXPECT_EQ(fState.FocusFolder(), nullptr);
    EXPECT_TRUE(fState.GetSubDir());
}

TEST_F(TBrowseTree, UpperFolderMovesFromTheFocusEntryOrTheFocusFolder)
{
    // Folder view and smActiveFolder move up from the focus folder and focus the folder just left.
    // smAll and smSubDir with a focused row start from that row instead: its parent becomes the
    // focus folder and the row stays focused. With no parent, or nothing to start from, nothing
    // moves.
    struct {
        const char* Name;
        M Mode;
        TKyFile* Folder;
        TKyFile* File;
        bool Can;
        TKyFile* NewFolder;
        TKyFile* NewFile;
    } const cases[] = {
        {"folder view of Work", M::smExplorer, &fWork, nullptr, true, &fDocs, &fWork},
        {"folder view ignores the focused row", M::smExplorer, &fWork, &fFile, true, &fDocs, &fWork},
        {"search result of the whole catalogue", M::smAll, nullptr, &fFile, true, &fWork, &fFile},
        {"whole catalogue without focus", M::smAll, nullptr, nullptr, false, nullptr, nullptr},
        {"sub-folder search with a focused row", M::smSubDir, &fDocs, &fFile, true, &fWork, &fFile},
        {"sub-folder search without one", M::smSubDir, &fWork, nullptr, true, &fDocs, &fWork},
        {"active folder uses the folder", M::smActiveFolder, &fWork, &fFile, true, &fDocs, &fWork},
        {"a search-folder root has no upper folder", M::smExplorer, &fRoot, nullptr, false, &fRoot, nullptr},
        {"sub-folder search from a root", M::smSubDir, &fRoot, nullptr, false, &fRoot, nullptr},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.Name);
        TKyVexaCommand state;
        state.SetRawFocusFolder(item.Folder);
        state.SetSearchMode(item.Mode);
        state.SetFocusFile(item.File);
        EXPECT_EQ(state.CanUpperFolder(), item.Can);
        // Called even when CanUpperFolder is false, to show that it then changes nothing.
        state.UpperFolder();
        EXPECT_EQ(state.FocusFolder(), item.NewFolder);
        EXPECT_EQ(state.FocusFile(), item.NewFile);
        // Any successful move ends in folder view; a refused one keeps the mode.
        EXPECT_EQ(state.SearchMode(), item.Can ? M::smExplorer : item.Mode);
    }
}

} // namespace
} // namespace vexa::testing
