/*
 * Drives the save page, which shows the recent catalogue list, and the thumbnail page on the
 * controller of a started main window. It checks what the pages show and what clicks, keys and
 * dialogs do to the file history, the thumbnail client and the icon size. The fixture starts one
 * window per test and replaces the file dialog, icon size and page message hooks with lambdas that
 * record each request and answer as a user would. Names that are not UTF-8 pass through
 * DecodeFileName and EncodeFileName, so each check compares bytes. The last test gives the pages a
 * controller built without a window, so there is no client and no history.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "catalogue/KyVexa.h"
#include "catalogue/KyVexaBase.h"
#include "controller/KyVexaProperty.h"
#include "platform/KyFileAssociation.h"
#include "query/KyFileHistoryList.h"
#include "support/KyKeyValueList.h"
#include "support/KyUnicode.h"
#include "tests/TestHome.h"
#include "tests/window/MainWindowFixture.h"
#include "thumbnails/KyImageListIcon.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/settings/UnitFramePropertySave.h"
#include "ui/settings/UnitFramePropertyThumbnail.h"

// Failures name the texts, not their code units.
static void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}

namespace vexa::testing
{
namespace
{

// Wraps UTF-16 text as the QString a widget holds, so expectations compare directly with widget
// text.
QString Shown(const std::u16string& aText)
{
    return QString::fromStdU16String(aText);
}

// Column 0 of each top-level row, in row order. The save page leaves the open file out, so these
// are the history entries from the second one on.
std::vector<QString> ListRows(const QTreeWidget& aList)
{
    std::vector<QString> rows;
    for (int row = 0; row < aList.topLevelItemCount(); ++row)
        rows.push_back(aList.topLevelItem(row)->text(0));
    return rows;
}

// History entries in index order; index 0 is the open file.
std::vector<std::u16string> HistoryPaths(const TKyFileHistoryList& aHistory)
{
    std::vector<std::u16string> paths;
    for (int i = 0; i < aHistory.Count(); ++i)
        paths.push_back(aHistory.Strings(i));
    return paths;
}

// The pages on the real window's controller.
class SavePagesTest : public MainWindowFixture
{
protected:
    // A fatal assertion in a void helper only returns from the helper, so the calling test goes
    // on. fHistory then stays null, and a failed start shows up as the assertion's failure.
    void StartWindow()
    {
        fWindow = Start();
        ASSERT_TRUE(fWindow);
        // Taken from the window's controller, so SetHistory edits the very list the pages read.
        fHistory = fWindow->Property().VexaFileHistoryList;
        ASSERT_NE(fHistory, nullptr);
    }

    // The recent list becomes aPaths, the first being the open file.
    void SetHistory(const std::vector<std::u16string>& aPaths)
    {
        // Cleared first so that entries from an earlier loop case do not remain; the deletion test
        // reads the entries back in the order they were added.
        fHistory->Clear();
        for (const std::u16string& path : aPaths)
            fHistory->Add(path);
    }

    std::unique_ptr<TFrameProperty_Save> NewSavePage()
    {
        auto page = std::make_unique<TFrameProperty_Save>();
        // Each message the page raises lands in fPageMessages; the association test expects
        // exactly one warning per click.
        page->OnShowMessage = [this](QMessageBox::Icon aIcon, const std::u16string& aText) {
            fPageMessages.emplace_back(aIcon, aText);
        };
        // The controller is set before show, and the page is exposed so that visualItemRect and
        // QTest clicks act on real geometry.
        page->SetVexaProperty(fWindow->Property());
        page->resize(500, 400);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return page;
    }

    std::unique_ptr<TFrameProperty_Thumbnail> NewThumbnailPage()
    {
        // Shown but not waited for: its tests only click buttons and the check box, or call
        // methods.
        auto page = std::make_unique<TFrameProperty_Thumbnail>();
        page->SetVexaProperty(fWindow->Property());
        page->show();
        return page;
    }

    // Closes the window only if one was started, then lets the base fixture tear down its own
    // state.
    void TearDown() override
    {
        if (fWindow)
            Close(fWindow);
        MainWindowFixture::TearDown();
    }

    std::unique_ptr<TVexaFormMain> fWindow;
    TKyFileHistoryList* fHistory = nullptr;
    // Icon and text of each message the save page raised through OnShowMessage, in order.
    std::vector<std::pair<QMessageBox::Icon, std::u16string>> fPageMessages;
};

// With no history entries there is no open file: the label reads 未保存 and the list has no rows.
TEST_F(SavePagesTest, EmptyRecentListShowsUnsaved)
{
    StartWindow();
    SetHistory({});
    auto page = NewSavePage();
    EXPECT_EQ(page->LActiveFile()->text(), QStringLiteral("未保存"));
    EXPECT_EQ(page->ListViewVexaPath()->topLevelItemCount(), 0);
}

// The first entry goes to the label and the other three fill the list in history order. Row 1 is
// encoded back to bytes, so the round trip must return 0xE9 0xFF unchanged.
TEST_F(SavePagesTest, OpenFileOnTopAndTheOthersBelowInOrderWithTheirBytes)
{
    StartWindow();
    const std::u16string odd = DecodeFileName("/data/caf\xe9\xff.vexa");
    SetHistory({u"/data/開いている.vexa", u"/data/b.vexa", odd, u"/data/a.vexa"});
    auto page = NewSavePage();
    EXPECT_EQ(page->LActiveFile()->text(), QStringLiteral("/data/開いている.vexa"));
    EXPECT_EQ(ListRows(*page->ListViewVexaPath()),
              (std::vector<QString>{QStringLiteral("/data/b.vexa"), Shown(odd), QStringLiteral("/data/a.vexa")}));
    EXPECT_EQ(EncodeFileName(page->ListViewVexaPath()->topLevelItem(1)->text(0).toStdU16String()),
              "/data/caf\xe9\xff.vexa");
}

// Each case builds a fresh history and page, deletes by one of the two triggers and expects the
// same outcome. List row r shows history entry r+1, because p0 is the open file and has no row.
// Rows are selected out of order, so the deletion has to go by entry and not by the order of
// selection. p0 stays the open file afterwards.
TEST_F(SavePagesTest, DeletingSelectedRowsRemovesExactlyThoseEntries)
{
    StartWindow();
    struct TCase {
        const char* Name;
        bool ByKey; // else the button "リストから削除"
    };
    for (const TCase& test : {TCase{"Delete key", true}, TCase{"button", false}}) {
        SCOPED_TRACE(test.Name);
        SetHistory({u"/p0.vexa", u"/p1.vexa", u"/p2.vexa", u"/p3.vexa", u"/p4.vexa", u"/p5.vexa"});
        // One page per case; the previous one is destroyed when the loop body ends.
        auto page = NewSavePage();
        QTreeWidget* list = page->ListViewVexaPath();
        for (const int row : {4, 1, 2}) // rows show p2, p3 and p5
            list->topLevelItem(row)->setSelected(true);
        if (test.ByKey) {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Delete);
        } else {
            QTest::mouseClick(page->Button5(), Qt::LeftButton);
        }
        EXPECT_EQ(HistoryPaths(*fHistory), (std::vector<std::u16string>{u"/p0.vexa", u"/p1.vexa", u"/p4.vexa"}));
        EXPECT_EQ(page->LActiveFile()->text(), QStringLiteral("/p0.vexa"));
        EXPECT_EQ(ListRows(*list), (std::vector<QString>{QStringLiteral("/p1.vexa"), QStringLiteral("/p4.vexa")}));
    }
}

// Saves the scanned catalogue under a byte path with 0xFF, then opens it from list row 1 by Enter
// and by double click. After the load it must move to the front, with the two other entries
// following in their old order. The label and list follow without the page being rebuilt.
TEST_F(SavePagesTest, OpeningAnEntryLoadsItAndMovesItToTheFront)
{
    StartWindow();
    Scan(*fWindow);
    TVexaProperty& property = fWindow->Property();
    TVexa& vexa = fWindow->Vexa();
    // A real catalogue under a name that is no UTF-8: only its bytes find it again.
    const std::string saved = fRoot + "/保存\xff.vexa";
    // Answers the save-as dialog with the byte path, confirmed.
    property.OnFileDialog = [saved](const TKyFileDialogRequest&, std::string& aPath) {
        aPath = saved;
        return true;
    };
    property.File_SaveAs();
    ASSERT_TRUE(std::filesystem::exists(saved));
    const std::u16string savedText = DecodeFileName(saved);

    struct TCase {
        const char* Name;
        bool ByKey; // else a double click
    };
    for (const TCase& test : {TCase{"Enter", true}, TCase{"double click", false}}) {
        SCOPED_TRACE(test.Name);
        // The two /gone entries do not exist on disk. Only savedText can load, and it is list row
        // 1 because entry 0 is not listed.
        SetHistory({u"/gone/now.vexa", u"/gone/other.vexa", savedText});
        auto page = NewSavePage();
        QTreeWidget* list = page->ListViewVexaPath();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        list->setFocus();
        if (test.ByKey) {
            list->setCurrentItem(list->topLevelItem(1));
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            const QRect rect = list->visualItemRect(list->topLevelItem(1));
            // The first click of the two, which the double click alone does not send here.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        }
        // The file becomes the current one once it has loaded; the page follows without being opened again.
        ASSERT_TRUE(WaitFor([&vexa] {
            return !vexa.Loading();
        }));
        EXPECT_EQ(HistoryPaths(*fHistory),
                  (std::vector<std::u16string>{savedText, u"/gone/now.vexa", u"/gone/other.vexa"}));
        EXPECT_EQ(page->LActiveFile()->text(), Shown(savedText));
        EXPECT_EQ(ListRows(*list),
                  (std::vector<QString>{QStringLiteral("/gone/now.vexa"), QStringLiteral("/gone/other.vexa")}));
        // A file that could not be found would have added the default search folders to the old ones.
        EXPECT_EQ(vexa.Base().RootDirs().Count(), 1);
        // A loaded catalogue has files, so an empty base would mean the saved file was not read.
        EXPECT_GT(vexa.Base().Count(), 0);
    }
    // fMessages is the fixture's record of message boxes; neither way of opening may raise one.
    EXPECT_TRUE(fMessages.empty());
}

// The expectations hold only when the desktop entry is absent, so the test skips otherwise.
TEST_F(SavePagesTest, AssociationWithoutAnInstalledVexaSaysSoAndChangesNothing)
{
    if (KyVexaDesktopEntryInstalled())
        GTEST_SKIP() << "Vexa's desktop entry is installed on this machine";
    StartWindow();
    auto page = NewSavePage();
    // Button3 and Button4 must each be enabled, and each click must raise exactly one warning
    // whose text contains インストール.
    for (QPushButton* button : {page->Button3(), page->Button4()}) {
        SCOPED_TRACE(button->text().toStdString());
        fPageMessages.clear();
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(fPageMessages.size(), 1u);
        EXPECT_EQ(fPageMessages[0].first, QMessageBox::Warning);
        EXPECT_NE(fPageMessages[0].second.find(u"インストール"), std::u16string::npos);
    }
}

// Each case sets up what stands at the client's path, then clicks the unchecked box. Asked counts
// file dialogs and Messages counts fixture message boxes. For example, in "no file, cancelled" the
// click asks once and gets false, so no cache opens, the box stays off and the path stays empty.
TEST_F(SavePagesTest, CacheCheckBoxOpensAnExistingFileOrAsksForANewOne)
{
    enum class TFile { None, Cache, Other };
    struct TCase {
        const char* Name;
        TFile File; // what stands at the client's path before the click
        bool Confirm; // the save dialog's answer
        std::size_t Asked;
        bool Opened; // a cache is open afterwards
        std::size_t Messages;
    };
    const TCase cases[] = {
        {"existing cache", TFile::Cache, true, 0, true, 0},
        {"no file, a new one chosen", TFile::None, true, 1, true, 0},
        {"no file, cancelled", TFile::None, false, 1, false, 0},
        {"existing file that is no cache", TFile::Other, true, 0, false, 1},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        std::filesystem::remove(SettingsFile()); // each case starts afresh, not where the last one left off
        StartWindow();
        TKyThumbnailDB* client = fWindow->ThumbnailDB();
        ASSERT_NE(client, nullptr);
        // A new folder per case; the names carry the bytes 0xFF and 0xFE so paths must survive as
        // bytes.
        const std::string folder = MakeTestFolder();
        const std::string existing = folder + "/キャッシュ\xff.vexath";
        const std::string chosen = folder + "/新しい\xfe.vexath";
        if (test.File == TFile::Cache) {
            // Made by the client itself, then closed: saving is off and the path stays.
            client->SetDBSave(true);
            ASSERT_TRUE(client->SetDB(existing, 150, 150));
            client->SetDBSave(false);
            ASSERT_TRUE(client->SetDB(existing, 150, 150));
        } else if (test.File == TFile::Other) {
            // A plain text file where the cache would be. SetDB still returns true, yet no
            // database is open, as the check after it shows.
            std::ofstream(existing) << "not a cache";
            ASSERT_TRUE(client->SetDB(existing, 150, 150));
        }
        // No cache is open before the click in any case, so only the click can open one.
        ASSERT_EQ(client->DB(), nullptr);
        fDialogs.clear();
        fMessages.clear();
        // Records each request and always hands back chosen; whether that counts as confirmed
        // depends on the case.
        fWindow->Property().OnFileDialog = [&](const TKyFileDialogRequest& aRequest, std::string& aPath) {
            // Closed below, while test and chosen still stand.
            fDialogs.push_back(aRequest);
            aPath = chosen;
            return test.Confirm;
        };

        auto page = NewThumbnailPage();
        QCheckBox* box = page->CBThumbnailSave();
        ASSERT_FALSE(box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);

        EXPECT_EQ(fDialogs.size(), test.Asked);
        if (!fDialogs.empty()) {
            // A dialog asked for by the box is a save dialog, for a file that does not exist yet.
            EXPECT_TRUE(fDialogs[0].Save);
        }
        EXPECT_EQ(client->DB() != nullptr, test.Opened);
        EXPECT_EQ(fMessages.size(), test.Messages);
        // The box tells what the client does: on only when thumbnails really go to a file.
        EXPECT_EQ(box->isChecked(), client->DBSave());
        EXPECT_EQ(box->isChecked(), test.Opened);
        // chosen when a dialog was confirmed; otherwise existing if something stood there, else
        // empty. For example, in "existing file that is no cache" no dialog is asked (Asked 0), so
        // the path stays existing.
        const std::string path = test.Asked > 0 && test.Confirm ? chosen : test.File == TFile::None ? "" : existing;
        EXPECT_EQ(client->Path(), path);
        // The label is the prefix パス： followed by the decoded path, so an empty path leaves the
        // prefix alone.
        EXPECT_EQ(page->LPath()->text(), QStringLiteral("パス：") + Shown(DecodeFileName(path)));
        // The page is dropped before the window whose controller it was given.
        page.reset();
        Close(fWindow);
    }
}

// Starting with saving on and a cache file open, a click on the box turns saving off. Button1 then
// asks for a new file through the dialog hook, opens it, and turns saving and the box back on.
TEST_F(SavePagesTest, UncheckingStopsSavingAndNewFileAsksForOne)
{
    StartWindow();
    TKyThumbnailDB* client = fWindow->ThumbnailDB();
    ASSERT_NE(client, nullptr);
    const std::string folder = MakeTestFolder();
    client->SetDBSave(true);
    ASSERT_TRUE(client->SetDB(folder + "/a.vexath", 150, 150));
    auto page = NewThumbnailPage();
    ASSERT_TRUE(page->CBThumbnailSave()->isChecked());
    QTest::mouseClick(page->CBThumbnailSave(), Qt::LeftButton);
    EXPECT_FALSE(client->DBSave());
    EXPECT_FALSE(page->CBThumbnailSave()->isChecked());

    fWindow->Property().OnFileDialog = [this, folder](const TKyFileDialogRequest& aRequest, std::string& aPath) {
        fDialogs.push_back(aRequest);
        aPath = folder + "/b.vexath";
        return true;
    };
    fDialogs.clear();
    QTest::mouseClick(page->Button1(), Qt::LeftButton);
    EXPECT_EQ(fDialogs.size(), 1u);
    EXPECT_TRUE(client->DBSave());
    EXPECT_NE(client->DB(), nullptr);
    EXPECT_TRUE(page->CBThumbnailSave()->isChecked());
    EXPECT_EQ(page->LPath()->text(), QString::fromStdString("パス：" + folder + "/b.vexath"));
}

// The label starts at the default 150 by 150. Once the size hook answers 200 by 120 and true, the
// label and the large icon list both take the new size.
TEST_F(SavePagesTest, ChangeShowsTheNewSize)
{
    StartWindow();
    TVexaProperty& property = fWindow->Property();
    auto page = NewThumbnailPage();
    EXPECT_EQ(page->LChangeThumbnailSize()->text(), QStringLiteral("サイズ:横150ピクセル　縦：150ピクセル"));
    property.OnAskIconSize = [](std::int32_t& aWidth, std::int32_t& aHeight) {
        aWidth = 200;
        aHeight = 120;
        return true;
    };
    QTest::mouseClick(page->BtnChangeThumbnailSize(), Qt::LeftButton);
    EXPECT_EQ(page->LChangeThumbnailSize()->text(), QStringLiteral("サイズ:横200ピクセル　縦：120ピクセル"));
    EXPECT_EQ(property.ImageList_LargeIcon->Width(), 200);
}

// The controller of a window whose thumbnail channel failed: no client, no file history.
TEST(SavePagesWithoutClientTest, PagesShowWhatTheyCanAndOfferNothingElse)
{
    TVexaProperty property(nullptr);
    TFrameProperty_Thumbnail thumbnail;
    thumbnail.SetVexaProperty(property);
    EXPECT_FALSE(thumbnail.CBThumbnailSave()->isEnabled());
    EXPECT_FALSE(thumbnail.CBThumbnailSave()->isChecked());
    EXPECT_FALSE(thumbnail.Button1()->isEnabled());
    EXPECT_TRUE(thumbnail.BtnChangeThumbnailSize()->isEnabled());
    EXPECT_EQ(thumbnail.LPath()->text(), QStringLiteral("パス："));
    thumbnail.CBThumbnailSave()->setChecked(true); // as a click would, were the box enabled
    // SetValue rereads the box from the controller; with no client it must come back unchecked.
    thumbnail.SetValue();
    EXPECT_FALSE(thumbnail.CBThumbnailSave()->isChecked());

    TFrameProperty_Save save;
    save.SetVexaProperty(property);
    EXPECT_EQ(save.LActiveFile()->text(), QStringLiteral("未保存"));
    save.ListViewVexaPath()->setFocus();
    // Delete and Return on the empty list must neither fail nor add rows.
    QTest::keyClick(save.ListViewVexaPath(), Qt::Key_Delete);
    QTest::keyClick(save.ListViewVexaPath(), Qt::Key_Return);
    EXPECT_EQ(save.ListViewVexaPath()->topLevelItemCount(), 0);
}

} // namespace
} // namespace vexa::testing
