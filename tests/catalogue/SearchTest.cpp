#include <algorithm>

#include <gtest/gtest.h>

#include "catalogue/KyVexaBase.h"
#include "support/KyUnicode.h"
#include "tests/catalogue/TestTrees.h"

namespace vexa::testing
{
namespace
{

using Names = std::vector<std::string>;

// /r holds the files and folders below; docs/ holds two more files and a folder with one.
class SearchTest : public ::testing::Test
{
protected:
    SearchTest()
    {
        fFileSystem.AddRoot("/r");
        double date = 40000;
        for (const char* name : {"Report_2012.xls",
                                 "REPORT-2012",
                                 "ｒｅｐｏｒｔ２０１２.txt",
                                 "Report.xls",
                                 "memo.doc",
                                 "memo.docx",
                                 "plan.txt",
                                 "ab.txt",
                                 "a_only.txt",
                                 "noext"}) {
            fFileSystem.AddFile("/r", name, 1, date);
            date += 1;
        }
        const std::string docs = fFileSystem.AddFolder("/r", "docs", date++);
        fFileSystem.AddFolder("/r", "report.d", date++);
        fFileSystem.AddFile(docs, "inner.txt", 1, date++);
        fFileSystem.AddFile(docs, "inner.xls", 1, date++);
        const std::string deeper = fFileSystem.AddFolder(docs, "deeper", date++);
        fFileSystem.AddFile(deeper, "deep.txt", 1, date++);
        fBase.RootDirs().AddKeyValue(u"R", u"/r");
    }

    void Scan() { fBase.GetFileList(); }

    TKyFile* Entry(const std::string& aPath) { return fBase.GetFileFromPath(DecodeFileName(aPath)); }

    // The marked entries' real names, sorted so that the comparison ignores order.
    Names Marked()
    {
        Names names;
        for (const TKyFile* file : fBase.Items()) {
            if (fBase.Check(file))
                names.push_back(EncodeFileName(file->DataName()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static Names Sorted(Names aNames)
    {
        std::sort(aNames.begin(), aNames.end());
        return aNames;
    }

    TFakeFileSystem fFileSystem;
    TVexaBase fBase{fFileSystem};
};

TEST_F(SearchTest, NameWordsCombineWithAndUnderBothFoldings)
{
    Scan();
    fBase.SetList(nullptr, false);
    fBase.FindByName({u"RE", u"２０１２"}, true);
    EXPECT_EQ(Marked(), Sorted({"Report_2012.xls", "REPORT-2012", "ｒｅｐｏｒｔ２０１２.txt"}));

    fBase.SetList(nullptr, false);
    fBase.FindByName({u"a", u"b"}, false); // removes only what holds both
    const Names left = Marked();
    EXPECT_EQ(std::count(left.begin(), left.end(), "ab.txt"), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), "a_only.txt"), 1);
    EXPECT_EQ(left.size(), fBase.Items().size() - 1);

    fBase.SetList(nullptr, false);
    fBase.FindByName({u""}, true); // an empty word never occurs
    EXPECT_TRUE(Marked().empty());
}

TEST_F(SearchTest, ConditionsDecideWhatNameWordsReach)
{
    struct Case {
        bool IgnoreBigSmall;
        bool IgnoreZenHan;
        bool IncludeExtension;
        std::u16string Word;
        Names Expected;
    };
    const Case cases[] = {
        {true, true, true, u"xls", {"Report.xls", "Report_2012.xls", "inner.xls"}},
        {true, true, false, u"xls", {}},
        {false, true, true, u"REPORT", {"REPORT-2012"}},
        {true, false, true, u"２０１２", {"ｒｅｐｏｒｔ２０１２.txt"}},
        {true, false, true, u"2012", {"REPORT-2012", "Report_2012.xls"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EncodeFileName(c.Word) + (c.IncludeExtension ? " ext" : " no ext"));
        fBase.IgnoreBigSmall = c.IgnoreBigSmall;
        fBase.IgnoreZenHan = c.IgnoreZenHan;
        fBase.IncludeExtension = c.IncludeExtension;
        Scan();
        fBase.SetList(nullptr, false);
        fBase.FindByName({c.Word}, true);
        EXPECT_EQ(Marked(), Sorted(c.Expected));
    }
}

// Conditions edited after the scan (the settings page) apply from the next scan: until then query words and keys
// made by a rename fold as the scan's keys did, never one way while the keys went the other.
TEST_F(SearchTest, ConditionsEditedAfterTheScanWaitForTheNextScan)
{
    Scan();
    fBase.PrepareSearch();
    fBase.IgnoreBigSmall = false;
    fBase.IgnoreZenHan = false;
    fBase.IncludeExtension = false;
    struct Case {
        std::u16string Word;
        Names Expected;
    };
    const Case cases[] = {
        {u"REPORT", {"REPORT-2012", "Report.xls", "Report_2012.xls", "report.d", "ｒｅｐｏｒｔ２０１２.txt"}},
        {u"ＲＥＰＯＲＴ－２０１２", {"REPORT-2012"}},
        {u"ｍｅｍｏ.DOCX", {"memo.docx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EncodeFileName(c.Word));
        fBase.SetList(nullptr, false);
        fBase.FindByName({c.Word}, true);
        EXPECT_EQ(Marked(), Sorted(c.Expected));
    }

    // A rename's new key, as Rename makes it once the disk took the name.
    TKyFile* memo = Entry("/r/memo.doc");
    ASSERT_NE(memo, nullptr);
    memo->SetDataName(u"ＭＥＭＯ２.DOC");
    fBase.SetFileNameAndExtItem(memo);
    fBase.SetList(nullptr, false);
    fBase.FindByName({u"memo2.doc"}, true);
    EXPECT_EQ(Marked(), Names{"ＭＥＭＯ２.DOC"});

    // The next scan makes its keys under the edited conditions, and words follow them.
    Scan();
    fBase.PrepareSearch();
    fBase.SetList(nullptr, false);
    fBase.FindByName({u"REPORT"}, true);
    EXPECT_EQ(Marked(), Names{"REPORT-2012"});
}

TEST_F(SearchTest, KindWordsCombineWithOrAndNameFoldersAndFiles)
{
    Scan();
    struct Case {
        std::vector<std::u16string> Words;
        bool Include;
        Names Expected;
    };
    const Case cases[] = {
        {{u".doc", u".xls"}, true, {"Report.xls", "Report_2012.xls", "inner.xls", "memo.doc", "memo.docx"}},
        {{u"\\folder"}, true, {"deeper", "docs", "report.d"}},
        {{u"\\FOLDER", u".TXT"},
         true,
         {"a_only.txt",
          "ab.txt",
          "deep.txt",
          "deeper",
          "docs",
          "inner.txt",
          "plan.txt",
          "report.d",
          "ｒｅｐｏｒｔ２０１２.txt"}},
        {{u"＼ｆｏｌｄｅｒ"}, true, {"deeper", "docs", "report.d"}}, // full-width spelling folds too
        {{u"\\file"}, false, {"deeper", "docs", "report.d"}},
        {{u"."}, false, {"REPORT-2012", "deeper", "docs", "noext", "report.d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EncodeFileName(c.Words[0]));
        fBase.SetList(nullptr, false);
        fBase.FindByKind(c.Words, c.Include);
        EXPECT_EQ(Marked(), Sorted(c.Expected));
    }

    fBase.IgnoreBigSmall = false;
    Scan();
    fBase.SetList(nullptr, false);
    fBase.FindByKind({u".TXT"}, true); // extensions are always lower case
    EXPECT_TRUE(Marked().empty());
}

TEST_F(SearchTest, StartSetsOfEachMode)
{
    Scan();
    TKyFile* docs = Entry("/r/docs");
    ASSERT_NE(docs, nullptr);
    fBase.SetList(docs, true);
    EXPECT_EQ(Marked(), Sorted({"inner.txt", "inner.xls", "deeper", "deep.txt"}));

    fBase.SetList(docs, false);
    EXPECT_EQ(Marked(), Sorted({"inner.txt", "inner.xls", "deeper"}));
    fBase.FindByName({u"deep"}, true); // narrows the children only: deep.txt below is never added
    EXPECT_EQ(Marked(), Names{"deeper"});

    fBase.SetList(fBase.RootFiles().GetFile(0), true);
    EXPECT_EQ(Marked().size(), fBase.Items().size()); // the root itself is never a result

    fBase.SetList(Entry("/r/plan.txt"), false); // a file has no children
    EXPECT_TRUE(Marked().empty());
}

TEST_F(SearchTest, ResultsArriveInNameOrDateOrder)
{
    Scan();
    const auto names = [](const TKyFileList& aList) {
        Names out;
        for (const TKyFile* file : aList.Items())
            out.push_back(EncodeFileName(file->DataName()));
        return out;
    };
    TKyFileList result;
    fBase.SetList(fBase.GetFileFromPath(u"/r/docs"), true);
    fBase.GetResultList(result, TKySortType::stName, true);
    EXPECT_EQ(names(result), (Names{"deeper", "deep.txt", "inner.txt", "inner.xls"}));
    EXPECT_EQ(result.SortType(), TKySortType::stName);
    EXPECT_TRUE(result.SortBeginSmall());

    fBase.GetResultList(result, TKySortType::stName, false); // the name order reversed: folders last
    EXPECT_EQ(names(result), (Names{"inner.xls", "inner.txt", "deep.txt", "deeper"}));

    // Any other type comes in date order, ready to be sorted; ascending is oldest first.
    fBase.GetResultList(result, TKySortType::stSize, true);
    EXPECT_EQ(names(result), (Names{"inner.txt", "inner.xls", "deeper", "deep.txt"}));
    EXPECT_EQ(result.SortType(), TKySortType::stDate);
    EXPECT_TRUE(result.SortBeginSmall());
    fBase.GetResultList(result, TKySortType::stDate, false);
    EXPECT_EQ(names(result), (Names{"deep.txt", "deeper", "inner.xls", "inner.txt"}));
    EXPECT_FALSE(result.SortBeginSmall());
}

} // namespace
} // namespace vexa::testing
