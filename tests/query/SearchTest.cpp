// Evaluating queries over a catalogue: start sets of each mode, requests, sort orders and the history a
// search leaves.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "query/KyVexaSearch.h"
#include "tests/query/QueryTestTree.h"

namespace vexa::testing
{
namespace
{

using M = TKyVexaSearchMode;
using S = TKySortType;
using Names = std::vector<std::string>;

// Dates are distinct so that every date order shows; newest first the main list reads
// docs, sub, memo 2012.txt, memo.tmp, notes.TXT, ｒｅｐｏｒｔ２０１２.txt, Report_2012.xls, REPORT-2012,
// Report.xls, report copy.doc, report copy old.docx, deep.
class TSearchTest : public ::testing::Test
{
protected:
    // Builds the tree through the fake file system, whose AddFile takes folder, name, size, then
    // date, and whose AddFolder takes a date. It then maps root key R to /r and loads the list, so
    // every test starts from the same catalogue.
    TSearchTest()
        : fBase(fFileSystem)
        , fSearch(fCommand, fState, fHistory, fResult)
    {
        fFileSystem.AddRoot("/r");
        fFileSystem.AddFolder("/r", "docs", 100);
        // File sizes drive the size order checked below: ascending 5, 7, 10, 100, 200, 300 gives
        // report copy.doc, report copy old.docx, REPORT-2012, Report.xls, the full-width name,
        // then Report_2012.xls.
        fFileSystem.AddFile("/r/docs", "Report_2012.xls", 300, 50);
        fFileSystem.AddFile("/r/docs", "REPORT-2012", 10, 40);
        fFileSystem.AddFile("/r/docs", "ｒｅｐｏｒｔ２０１２.txt", 200, 60);
        fFileSystem.AddFile("/r/docs", "Report.xls", 100, 30);
        fFileSystem.AddFile("/r/docs", "report copy.doc", 5, 20);
        fFileSystem.AddFile("/r/docs", "report copy old.docx", 7, 10);
        fFileSystem.AddFolder("/r/docs", "sub", 90);
        fFileSystem.AddFile("/r/docs/sub", "memo 2012.txt", 0, 80);
        fFileSystem.AddFile("/r/docs/sub", "memo.tmp", 0, 70);
        fFileSystem.AddFolder("/r/docs/sub", "deep", 5);
        fFileSystem.AddFile("/r", "notes.TXT", 0, 65);
        fBase.RootDirs().AddKeyValue(u"R", u"/r");
        fBase.GetFileList();
    }

    TKyFile* Docs() { return EntryAt(fBase, "/r/docs"); }

    // Declared before fBase, which is built from it; members are constructed in declaration order,
    // so this order must hold.
    TFakeFileSystem fFileSystem;
    TVexaBase fBase;
    TKyCommand fCommand;
    TKyVexaCommand fState;
    TKyVexaSearchHistory fHistory;
    TKyFileList fResult;
    // Declared last, so the command, state, history and result list it is handed already exist.
    TKyVexaSearch fSearch;
};

const Names kEverything = {"docs",
                           "sub",
                           "memo 2012.txt",
                           "memo.tmp",
                           "notes.TXT",
                           "ｒｅｐｏｒｔ２０１２.txt",
                           "Report_2012.xls",
                           "REPORT-2012",
                           "Report.xls",
                           "report copy.doc",
                           "report copy old.docx",
                           "deep"};

TEST_F(TSearchTest, QueriesOverTheWholeCatalogueNewestFirst)
{
    // Twelve entries: the root /r itself is not counted, matching kEverything.
    ASSERT_EQ(fBase.Count(), 12);
    // The table shows the grammar. All words must match, in any order. After not, an entry is
    // dropped only if it holds every following word, so report copy.doc survives 'not copy old'. A
    // not with nothing before the next switch negates nothing, and NOT in capitals is a plain
    // word. Words after /k match extensions or \folder and \file, any one sufficing, and .doc also
    // catches .docx. /n returns to name words, '/folder abc' filters nothing, and quotes demand
    // the words in order.
    struct {
        std::u16string Query;
        Names Result;
    } const cases[] = {
        {u"", kEverything},
        {u"re 2012", {"ｒｅｐｏｒｔ２０１２.txt", "Report_2012.xls", "REPORT-2012"}},
        {u"ＲＥ　2012", {}}, // the ideographic space joins the two into one word
        {u"report not copy", {"ｒｅｐｏｒｔ２０１２.txt", "Report_2012.xls", "REPORT-2012", "Report.xls"}},
        {u"report not copy old",
         {"ｒｅｐｏｒｔ２０１２.txt", "Report_2012.xls", "REPORT-2012", "Report.xls", "report copy.doc"}},
        {u"/k .doc .xls", {"Report_2012.xls", "Report.xls", "report copy.doc", "report copy old.docx"}},
        {u"memo /k .txt /n 2012", {"memo 2012.txt"}},
        {u"2012 not /k .txt", {"memo 2012.txt", "ｒｅｐｏｒｔ２０１２.txt"}},
        {u"not /k .tmp", {"memo.tmp"}},
        {u"/k not .tmp",
         {"docs",
          "sub",
          "memo 2012.txt",
          "notes.TXT",
          "ｒｅｐｏｒｔ２０１２.txt",
          "Report_2012.xls",
          "REPORT-2012",
          "Report.xls",
          "report copy.doc",
          "report copy old.docx",
          "deep"}},
        {u"/K .TXT", {"memo 2012.txt", "notes.TXT", "ｒｅｐｏｒｔ２０１２.txt"}},
        {u"NOT", {"notes.TXT"}},
        {u"not", kEverything},
        {u"/folder abc", kEverything},
        {u"/k /n", kEverything},
        {u"\"report copy\"", {"report copy.doc", "report copy old.docx"}},
        {u"\"copy report\"", {}},
        {u"copy report", {"report copy.doc", "report copy old.docx"}},
        {u"/k \\folder", {"docs", "sub", "deep"}},
        {u"/k ＼ＦＯＬＤＥＲ", {"docs", "sub", "deep"}},
        {u"/k \\folder .txt", {"docs", "sub", "memo 2012.txt", "notes.TXT", "ｒｅｐｏｒｔ２０１２.txt", "deep"}},
        {u"/k not \\file", {"docs", "sub", "deep"}},
        {u"\"\"", {}},
    };
    // A new state and history per case keep one query's mode and history out of the next. fResult
    // is shared, but each Search replaces its contents, as the exact list checks show.
    for (const auto& item : cases) {
        SCOPED_TRACE(TextToUtf8(item.Query));
        TKyVexaCommand state;
        TKyVexaSearchHistory history;
        TKyVexaSearch search(fCommand, state, history, fResult);
        search.Search(fBase, item.Query, u"");
        EXPECT_EQ(NamesOf(fResult), item.Result);
        EXPECT_EQ(state.SearchMode(), M::smAll);
    }
}

TEST_F(TSearchTest, CommandOptionIsAppendedToTheBoxText)
{
    // The option is joined to the box text with a space and recorded whole. /k words are
    // alternatives, so .ppt matches nothing and removes nothing.
    fSearch.Search(fBase, u"report", u"/k .doc .ppt .xls");
    EXPECT_EQ(fState.RawCommand(), u"report /k .doc .ppt .xls");
    EXPECT_EQ(NamesOf(fResult), (Names{"Report_2012.xls", "Report.xls", "report copy.doc", "report copy old.docx"}));
    ASSERT_EQ(fHistory.Count(), 1);
    EXPECT_EQ(fHistory.Selected()->Search, u"report /k .doc .ppt .xls");
}

TEST_F(TSearchTest, FolderViewThenEmptyBoxSearchesInThatFolder)
{
    // The folder view lists only direct children: folders first, then names ascending with case
    // ignored. 'report copy old.docx' precedes 'report copy.doc' because a space sorts before a
    // dot.
    fSearch.SetFolder(fBase, Docs());
    EXPECT_EQ(fState.SearchMode(), M::smExplorer);
    EXPECT_EQ(NamesOf(fResult),
              (Names{"sub",
                     "report copy old.docx",
                     "report copy.doc",
                     "REPORT-2012",
                     "Report.xls",
                     "ｒｅｐｏｒｔ２０１２.txt",
                     "Report_2012.xls"}));

    // Enter on an empty box: everything below the folder, in the search order.
    fSearch.Search(fBase, u"", u"");
    // An empty box from a folder view becomes a sub-folder search rooted at that folder. The
    // folder itself is absent from the result, as is notes.TXT, which lies outside it.
    EXPECT_EQ(fState.SearchMode(), M::smSubDir);
    EXPECT_EQ(fState.FocusFolder(), Docs());
    EXPECT_EQ(NamesOf(fResult),
              (Names{"sub",
                     "memo 2012.txt",
                     "memo.tmp",
                     "ｒｅｐｏｒｔ２０１２.txt",
                     "Report_2012.xls",
                     "REPORT-2012",
                     "Report.xls",
                     "report copy.doc",
                     "report copy old.docx",
                     "deep"}));

    // Without sub-folders the folder's children are listed, now newest first.
    fState.SetSubDir(false);
    fSearch.Search(fBase, u"", u"");
    EXPECT_EQ(fState.SearchMode(), M::smActiveFolder);
    EXPECT_EQ(NamesOf(fResult),
              (Names{"sub",
                     "ｒｅｐｏｒｔ２０１２.txt",
                     "Report_2012.xls",
                     "REPORT-2012",
                     "Report.xls",
                     "report copy.doc",
                     "report copy old.docx"}));

    // A request narrows the children only; nothing comes from deeper levels.
    fSearch.Search(fBase, u"2012", u"");
    EXPECT_EQ(NamesOf(fResult), (Names{"ｒｅｐｏｒｔ２０１２.txt", "Report_2012.xls", "REPORT-2012"}));
    fState.SetSubDir(true);
    fSearch.Search(fBase, u"2012", u"");
    // With sub-folders back on, the same query reaches memo 2012.txt in sub.
    EXPECT_EQ(NamesOf(fResult), (Names{"memo 2012.txt", "ｒｅｐｏｒｔ２０１２.txt", "Report_2012.xls", "REPORT-2012"}));
}

TEST_F(TSearchTest, SearchFolderRootAsFocusFolder)
{
    TKyFile* root = EntryAt(fBase, "/r");
    fSearch.SetFolder(fBase, root);
    EXPECT_EQ(NamesOf(fResult), (Names{"docs", "notes.TXT"}));
    // The query searches below the root and reaches sub. The history records the root's path as
    // the item's folder.
    fSearch.Search(fBase, u"memo", u"");
    EXPECT_EQ(NamesOf(fResult), (Names{"memo 2012.txt", "memo.tmp"}));
    EXPECT_EQ(fHistory.Selected()->Folder, u"/r");
    // Sub-folders chosen without a focus folder: the whole catalogue is the start set.
    fSearch.SetFolder(fBase, nullptr);
    fState.SetSubDir(true);
    // Turning sub-folders on sets no folder of its own, so the focus stays null.
    EXPECT_EQ(fState.FocusFolder(), nullptr);
    fSearch.Search(fBase, u"", u"");
    EXPECT_EQ(NamesOf(fResult), kEverything);
}

TEST_F(TSearchTest, DescendingNameResultPutsFoldersLastUnlikeAFolderView)
{
    fState.SetSortType(S::stName);
    fState.SetListUp(false);
    // Descending name order over a search result reverses a folders-first list, so files come
    // first and folders last, each group descending.
    fSearch.Search(fBase, u"/k \\folder .xls", u"");
    EXPECT_EQ(NamesOf(fResult), (Names{"Report_2012.xls", "Report.xls", "sub", "docs", "deep"}));

    // Setting the focus folder first makes the folder-view pair current, so the following
    // SetListUp lands on it rather than on the search pair.
    fState.SetFocusFolder(Docs());
    fState.SetListUp(false);
    fSearch.SetFolder(fBase, Docs());
    // Folders still lead here; only the files reverse, with Report_2012.xls now first.
    EXPECT_EQ(NamesOf(fResult),
              (Names{"sub",
                     "Report_2012.xls",
                     "ｒｅｐｏｒｔ２０１２.txt",
                     "Report.xls",
                     "REPORT-2012",
                     "report copy.doc",
                     "report copy old.docx"}));
}

TEST_F(TSearchTest, OtherSortTypesSortTheDateOrderedResult)
{
    fState.SetSortType(S::stSize);
    fState.SetListUp(true);
    // The date-ordered matches for report are re-sorted by size ascending: 5, 7, 10, 100, 200,
    // 300.
    fSearch.Search(fBase, u"report", u"");
    EXPECT_EQ(NamesOf(fResult),
              (Names{"report copy.doc",
                     "report copy old.docx",
                     "REPORT-2012",
                     "Report.xls",
                     "ｒｅｐｏｒｔ２０１２.txt",
                     "Report_2012.xls"}));
    EXPECT_EQ(fResult.SortType(), S::stSize);

    // The whole catalogue by name is the catalogue's own name order: folders first.
    fState.SetSortType(S::stName);
    // stName replaces stSize, a different type, so the pair takes the name default, ascending.
    fSearch.Search(fBase, u"", u"");
    const Names names = NamesOf(fResult);
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(Names(names.begin(), names.begin() + 4), (Names{"deep", "docs", "sub", "memo 2012.txt"}));
    EXPECT_EQ(names.back(), "Report_2012.xls");
}

TEST_F(TSearchTest, SortPairIsStoredInTheModeCurrentAtTheCall)
{
    // The mode at the call is still smAll, so stSize ascending is written to the search pair even
    // though the call ends in smExplorer. The explorer pair keeps stName.
    fSearch.Search(fBase, u"", Docs(), S::stSize, true, M::smExplorer);
    EXPECT_EQ(fState.SearchMode(), M::smExplorer);
    EXPECT_EQ(fState.SortTypeSearch, S::stSize);
    EXPECT_TRUE(fState.ListUpSearch);
    EXPECT_EQ(fState.SortTypeExplorer, S::stName);
    // The list follows the arguments all the same.
    EXPECT_EQ(NamesOf(fResult).front(), "sub");
    // Docs' children by size ascending with the folder first: sub, then sizes 5 up to 300.
    EXPECT_EQ(NamesOf(fResult).back(), "Report_2012.xls");

    // A query passed with smExplorer is not used: the folder view stays a folder view.
    fSearch.Search(fBase, u"memo", Docs(), S::stName, true, M::smExplorer);
    EXPECT_EQ(fState.RawCommand(), u"memo");
    EXPECT_EQ(fResult.Count(), 7);
}

TEST_F(TSearchTest, HistoryRecordsSearchesAndNavigationRepeatsThem)
{
    // Three items result: the folder view, memo and report. The second, identical memo search adds
    // none.
    fSearch.SetFolder(fBase, Docs());
    fSearch.Search(fBase, u"memo", u"");
    fSearch.Search(fBase, u"memo", u"");
    fSearch.Search(fBase, u"report", u"");
    ASSERT_EQ(fHistory.Count(), 3);
    const TKyVexaSearchHistoryItem& view = *fHistory.Item(0);
    EXPECT_EQ(view.Search, u"");
    EXPECT_EQ(view.Folder, u"/r/docs");
    EXPECT_EQ(view.SortType, S::stName);
    EXPECT_TRUE(view.SortUp);
    EXPECT_EQ(view.SearchMode, M::smExplorer);

    // Back: the item's own search finds itself current and adds nothing.
    const TKyVexaSearchHistoryItem* item = fHistory.Pre();
    fSearch.Search(fBase,
                   item->Search,
                   fBase.GetFileFromPath(item->Folder),
                   item->SortType,
                   item->SortUp,
                   item->SearchMode);
    EXPECT_EQ(fHistory.Count(), 3);
    EXPECT_EQ(fHistory.Position(), 1);
    EXPECT_EQ(NamesOf(fResult), (Names{"memo 2012.txt", "memo.tmp"}));

    // The item's folder is gone: the search runs without it, as a new item that drops the forward one.
    fSearch.Search(fBase, item->Search, nullptr, item->SortType, item->SortUp, item->SearchMode);
    EXPECT_EQ(fHistory.Count(), 3);
    EXPECT_EQ(fHistory.Position(), 2);
    EXPECT_FALSE(fHistory.CanNext());
    EXPECT_EQ(fHistory.Selected()->Folder, u"");
    EXPECT_EQ(fHistory.Selected()->Search, u"memo");
    EXPECT_EQ(NamesOf(fResult), (Names{"memo 2012.txt", "memo.tmp"}));
}

} // namespace
} // namespace vexa::testing
