// The rows stay true to their entries: a sort moves the selection with them, and a catalogue that replaces the
// listed one (a rescan ending behind a question, a load) never leaves a row, a question or an open pointing into
// the freed catalogue.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "catalogue/KyVexa.h"
#include "controller/KyVexaProperty.h"
#include "query/KyFileHistoryList.h"
#include "support/KyUnicode.h"
#include "tests/TestHome.h"
#include "tests/window/ResultListFixture.h"
#include "ui/KyListView.h"
#include "ui/window/KyResultList.h"

namespace vexa::testing
{
namespace
{

namespace fs = std::filesystem;
using Paths = std::set<std::string>;

// Four files whose name order and size order differ ("xa" 2 bytes, "xbbbb" 5, "xcc" 3, "xddd" 4): every sort
// moves rows.
class ResultListEntriesTest : public ResultListFixture
{
protected:
    void SetUp() override
    {
        fs::remove_all(TestHome() + "/.local/share/Trash");
        for (const char* name : {"xa", "xbbbb", "xcc", "xddd"})
            MakeFile(name);
        ScanAndSearch(u"x");
        ASSERT_EQ(fListView->Count(), 4);
    }

    Paths SelectedPaths() const
    {
        Paths paths;
        for (int i = 0; i < fListView->Count(); ++i) {
            if (fListView->Selected(i))
                paths.insert(EncodeFileName(Row(i)->Path()));
        }
        return paths;
    }

    // Runs aDuring once the next modal box is up, then answers it with Yes (or OK).
    void WhileTheNextBoxIsUp(std::function<void()> aDuring)
    {
        QTimer::singleShot(0, [this, aDuring = std::move(aDuring)]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            fMessageText = box->text();
            aDuring();
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            if (yes != nullptr)
                yes->click();
            else
                box->accept();
        });
    }
};

TEST_F(ResultListEntriesTest, TheSelectionAndTheCurrentRowFollowTheirEntriesThroughEverySortInBothViews)
{
    for (const TViewStyle style : {TViewStyle::vsReport, TViewStyle::vsIcon}) {
        SCOPED_TRACE(style == TViewStyle::vsIcon ? "icon view" : "report");
        fProperty->SetListViewStyle(style);
        Search(u"x");
        Select({RowOf("xbbbb"), RowOf("xddd")}); // the current row is the last one selected
        const Paths chosen{Full("xbbbb"), Full("xddd")};
        // Each visible column twice: the second click reverses the order.
        for (int column = 0; column < fListView->ColumnCount(); ++column) {
            for (int click = 0; click < 2; ++click) {
                SCOPED_TRACE("column " + std::to_string(column) + " click " + std::to_string(click));
                fListView->OnColumnClick(*fListView, column);
                EXPECT_EQ(SelectedPaths(), chosen);
                ASSERT_GE(fListView->FocusedIndex(), 0);
                EXPECT_EQ(EncodeFileName(Row(fListView->FocusedIndex())->Path()), Full("xddd"));
                TKyFileList selected;
                fResultList->GetListViewItemSelected(selected);
                EXPECT_EQ(selected.Count(), 2);
            }
        }
    }
}

TEST_F(ResultListEntriesTest, ADeleteAnsweredAfterARescanEndedTrashesTheChosenFilesAndListsNeither)
{
    Select({RowOf("xa"), RowOf("xcc")});
    WhileTheNextBoxIsUp([this] {
        Rescan(); // frees every entry the question was asked about
    });
    fResultList->ListViewDeleteFile(false);
    EXPECT_TRUE(fMessageText.contains(QString::fromStdString(Full("xa")))) << fMessageText.toStdString();
    EXPECT_FALSE(fs::exists(Full("xa")));
    EXPECT_FALSE(fs::exists(Full("xcc")));
    EXPECT_TRUE(fs::exists(Full("xbbbb")));
    EXPECT_TRUE(fs::exists(Full("xddd")));
    for (const std::string& path : RowPaths())
        EXPECT_TRUE(path != Full("xa") && path != Full("xcc")) << path;
}

TEST_F(ResultListEntriesTest, OpensGoOnByPathWhenARescanEndsBehindTheFirstOnesMessage)
{
    std::vector<std::string> opened;
    fProperty->OnShellOpen = [this, &opened](const std::u16string& aPath) {
        opened.push_back(EncodeFileName(aPath));
        if (opened.size() == 1)
            Rescan(); // as behind an error box of the first open
    };
    Select({RowOf("xa"), RowOf("xcc")});
    QAbstractItemView* view = fListView->CurrentView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(opened, (std::vector<std::string>{Full("xa"), Full("xcc")}));
}

TEST_F(ResultListEntriesTest, AnOldVersionsMessageFindsTheViewsEmptied)
{
    for (const TViewStyle style : {TViewStyle::vsReport, TViewStyle::vsIcon}) {
        SCOPED_TRACE(style == TViewStyle::vsIcon ? "icon view" : "report");
        // A file of its own each time: the open saves the current catalogue to the one opened before.
        const std::string file = TestHome() + "/old" + std::to_string(static_cast<int>(style)) + ".vexa";
        std::u16string error;
        ASSERT_TRUE(fVexa->SaveToFile(file, error)) << EncodeFileName(error);
        {
            std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
            bytes.seekp(4);
            bytes.put('\1'); // the first version
        }
        fProperty->SetListViewStyle(style);
        Rescan(); // the old file's catalogue holds folders only
        Search(u"x");
        ASSERT_GT(fListView->Count(), 0);
        int rowsAtMessage = -1;
        int entriesAtMessage = -1;
        fProperty->OnShowMessage = [&](const std::u16string&) {
            rowsAtMessage = fListView->Count();
            entriesAtMessage = fFileList->Count();
            QTest::qWait(0);
            fListView->CurrentView()->viewport()->repaint(); // a paint inside the message box
        };
        fProperty->File_Open(file);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return !fVexa->Loading();
            },
            60000));
        EXPECT_EQ(rowsAtMessage, 0);
        EXPECT_EQ(entriesAtMessage, 0);
    }
}

// A catalogue file that does not load changes nothing: the current catalogue stays bound to its own file, where
// the next save goes, and the damaged file is left as it was.
TEST_F(ResultListEntriesTest, ACatalogueThatDoesNotLoadLeavesTheFileSavedToAsItWas)
{
    const std::string good = TestHome() + "/good.vexa";
    const std::string truncated = TestHome() + "/truncated.vexa";
    std::u16string error;
    ASSERT_TRUE(fVexa->SaveToFile(good, error)) << EncodeFileName(error);
    fFileHistory->AddPath(DecodeFileName(good));
    {
        std::ifstream in(good, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    const auto truncatedSize = fs::file_size(truncated);
    std::vector<std::u16string> messages;
    fProperty->OnShowMessage = [&messages](const std::u16string& aText) {
        messages.push_back(aText);
    };

    fProperty->File_Open(truncated);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return !fVexa->Loading();
        },
        60000));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(DecodeFileName(truncated)), std::u16string::npos);
    EXPECT_EQ(EncodeFileName(fFileHistory->Strings(0)), good);
    EXPECT_EQ(fListView->Count(), 4); // the current catalogue is still listed

    Rescan(); // unsaved changes now
    const auto goodTime = fs::last_write_time(good);
    ASSERT_TRUE(fProperty->Vexa_Save());
    EXPECT_EQ(fs::file_size(truncated), truncatedSize);
    EXPECT_NE(fs::last_write_time(good), goodTime);
}

} // namespace
} // namespace vexa::testing
