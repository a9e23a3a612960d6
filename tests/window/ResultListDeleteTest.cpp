/*
 * Exercises the result list's delete and rename commands against real files. SetUp empties the
 * trash under the test home, makes four files, and scans and searches them, so each test starts
 * with four rows in name order. Each delete is checked three ways: the trash's info records (read
 * back by Trashed), what remains on disk, and the rows and entries left in the list. Any delete
 * that asks a question needs AnswerNextMessageBox called before the command, because the answer
 * fires from a queued timer while the box runs modally. Renames go through the list's in-place
 * editor in both view styles and compare the raw bytes of names on disk.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QByteArray>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "controller/KyVexaProperty.h"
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

// Four files "row0" .. "row3" in name order, the last one's name not UTF-8, and an empty trash.
class ResultListDeleteTest : public ResultListFixture
{
protected:
    void SetUp() override
    {
        // The trash would otherwise keep records from earlier tests, and Trashed would count them.
        fs::remove_all(TrashFolder());
        // Every query row includes the non-UTF-8 name, so each test also covers a name that must
        // travel as bytes.
        for (const char* name : {"row0", "row1", "row2", "row3 \xff"})
            MakeFile(name);
        ScanAndSearch(u"row");
        // A fatal failure in SetUp keeps the test body from running on a list that was not fully
        // scanned.
        ASSERT_EQ(fListView->Count(), 4);
    }

    static std::string TrashFolder() { return TestHome() + "/.local/share/Trash"; }

    // The original paths the trash records, as bytes, sorted.
    static std::vector<std::string> Trashed()
    {
        std::vector<std::string> paths;
        // No info folder means nothing was trashed yet; directory_iterator would throw on a
        // missing folder.
        if (!fs::exists(TrashFolder() + "/info"))
            return paths;
        for (const fs::directory_entry& entry : fs::directory_iterator(TrashFolder() + "/info")) {
            std::ifstream info(entry.path());
            std::string line;
            while (std::getline(info, line)) {
                // Each trash info record holds a percent-encoded Path= line; decoding it gives raw
                // bytes, so the non-UTF-8 name compares equal to Full's byte string.
                if (line.starts_with("Path="))
                    paths.push_back(
                        QByteArray::fromPercentEncoding(QByteArray::fromStdString(line.substr(5))).toStdString());
            }
        }
        // Directory iteration order is unspecified, so sorting makes the comparison independent of
        // it.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::vector<int> SelectedRows() const
    {
        std::vector<int> rows;
        for (int i = 0; i < fListView->Count(); ++i) {
            if (fListView->Selected(i))
                rows.push_back(i);
        }
        return rows;
    }

    // Single selection: the limit off and a result as long as the limit.
    void SingleSelect()
    {
        fProperty->SetListViewCountLimit(false);
        fProperty->SetListViewMaxCount(4);
        // Searching again rebuilds the rows under the new settings; the check below confirms that
        // multiple selection was switched off.
        Search(u"row");
        ASSERT_FALSE(fListView->MultiSelect());
    }
};

TEST_F(ResultListDeleteTest, MultiSelectSendsTheSelectionToTheTrashAndDropsOnlyWhatIsGone)
{
    ASSERT_TRUE(fListView->MultiSelect());
    // The selection mixes a plain name with the non-UTF-8 one.
    Select({1, 3});
    // Kept from before the delete to check afterwards that the entry itself is marked hidden, not
    // only dropped from the rows.
    TKyFile* row1 = Row(1);
    // Queued before the key press, because the confirmation box is modal and the answer must
    // already be scheduled to fire inside its event loop.
    AnswerNextMessageBox(true);
    QAbstractItemView* view = fListView->CurrentView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier); // Shift still uses the trash
    EXPECT_EQ(Trashed(), (std::vector<std::string>{Full("row1"), Full("row3 \xff")}));
    EXPECT_FALSE(fs::exists(Full("row1")));
    // Only the trashed rows leave, and the result list shrinks to the same two entries.
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{Full("row0"), Full("row2")}));
    EXPECT_EQ(fFileList->Count(), 2);
    EXPECT_EQ(row1->VisibleState(), TKyFileVisibleState::vsHide);

    // Declined: everything stays, on disk and in the list.
    Select({0});
    AnswerNextMessageBox(false);
    fResultList->ListViewDeleteFile(false);
    EXPECT_TRUE(fs::exists(Full("row0")));
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{Full("row0"), Full("row2")}));
}

TEST_F(ResultListDeleteTest, MultiSelectDropsAnEntryAlreadyGoneWithoutAskingTheTrash)
{
    // The file is removed behind the list's back, so its row shows an entry whose file no longer
    // exists.
    fs::remove(Full("row2"));
    Select({2});
    fResultList->ListViewDeleteFile(false); // nothing to send: no question
    // No trash record and no answered box: the missing file's row is dropped without any question.
    EXPECT_TRUE(Trashed().empty());
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{Full("row0"), Full("row1"), Full("row3 \xff")}));
}

TEST_F(ResultListDeleteTest, SingleSelectSelectsTheNewLastRowOnlyWhenTheLastWasDeleted)
{
    SingleSelect();
    // Row 3 is the last of four; after it goes, the new last row, index 2, must be both selected
    // and focused.
    Select({3});
    AnswerNextMessageBox(true);
    fResultList->ListViewDeleteFile(false);
    EXPECT_EQ(Trashed(), std::vector<std::string>{Full("row3 \xff")});
    EXPECT_EQ(fListView->Count(), 3);
    EXPECT_EQ(SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(fListView->FocusedIndex(), 2);

    // Row 1 is not the last row, so once it is deleted no row is selected at all.
    Select({1});
    AnswerNextMessageBox(true);
    fResultList->ListViewDeleteFile(false);
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{Full("row0"), Full("row2")}));
    EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(ResultListDeleteTest, WithTheLimitOnTheRowsStayAtTheLimitWhileMoreRemain)
{
    // With the limit on, a maximum of 2 trims the four-row result to two rows at once.
    fProperty->SetListViewMaxCount(2);
    ASSERT_EQ(fListView->Count(), 2);
    Select({0});
    AnswerNextMessageBox(true);
    fResultList->ListViewDeleteFile(false);
    // Deleting one of the two rows pulls the next entry, row2, into view, so the count stays at
    // the limit while entries remain.
    EXPECT_EQ(fListView->Count(), 2);
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{Full("row1"), Full("row2")}));
}

TEST_F(ResultListDeleteTest, F2RenamesInPlaceByTheBytesOnDiskInBothViews)
{
    struct TCase {
        TViewStyle Style;
        std::string From;
        std::string To;
    };
    bool opened = false; // Enter in the editor ends the rename and opens nothing
    fProperty->OnShellOpen = [&opened](const std::u16string&) {
        opened = true;
    };
    // The cases chain: the icon-view case renames the name the report case produced, so it finds
    // its row only if the first rename succeeded.
    for (const TCase& test : {TCase{TViewStyle::vsReport, "row3 \xff", "row3 \xfe\xff"},
                              TCase{TViewStyle::vsIcon, "row3 \xfe\xff", "row3 \xfd"}}) {
        SCOPED_TRACE(test.To);
        fProperty->SetListViewStyle(test.Style);
        const int row = RowOf(test.From);
        ASSERT_GE(row, 0);
        Select({row});
        QAbstractItemView* view = fListView->CurrentView();
        view->setFocus();
        // F2 opens the in-place QLineEdit as a child of the view, which is then found by type.
        QTest::keyClick(view, Qt::Key_F2);
        auto* editor = view->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // The editor shows the decoded text of the bytes on disk; the rename must map the new text
        // back to the exact bytes given in To.
        EXPECT_EQ(editor->text().toStdU16String(), DecodeFileName(test.From));
        editor->setText(QString::fromStdU16String(DecodeFileName(test.To)));
        QTest::keyClick(editor, Qt::Key_Return); // the editor hands its text over once the key was handled
        // The rename lands after the key event returns, so the test polls for the new file for up
        // to five seconds.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return fs::exists(Full(test.To));
            },
            5000));
        EXPECT_FALSE(fs::exists(Full(test.From)));
        EXPECT_EQ(Caption(row).toStdU16String(), DecodeFileName(test.To));
        // Waiting for the editor to be destroyed keeps the next case's findChild from finding this
        // case's editor.
        ASSERT_TRUE(QTest::qWaitFor(
            [view] {
                return view->findChild<QLineEdit*>() == nullptr;
            },
            5000));
    }
    EXPECT_FALSE(opened);
}

TEST_F(ResultListDeleteTest, ARefusedRenameKeepsTheOldName)
{
    Select({0});
    fListView->Edited(0, QStringLiteral("sub/row0")); // a delimiter would move the file
    EXPECT_TRUE(fs::exists(Full("row0")));
    // The caption is unchanged, so the refused name never reached the list either.
    EXPECT_EQ(Caption(0), QStringLiteral("row0"));
}

} // namespace
} // namespace vexa::testing
