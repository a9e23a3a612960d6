/*
 * Checks how the result list draws and reacts over three scanned files: row colours for hidden and
 * error entries, the sort column's shading, the empty-list hint, opening by Enter, by double click
 * and of a missing file, and clicking in both view styles. A second fixture spreads 3001 files
 * over four folders to check that the count limit sets the row count, multiple selection and the
 * list menu's actions. The pixel checks compare viewport grabs with each other, not with stored
 * images.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "controller/KyVexaProperty.h"
#include "support/KyUnicode.h"
#include "tests/window/ResultListFixture.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/KyListView.h"
#include "ui/KyVexaPopup.h"
#include "ui/window/KyResultList.h"

namespace vexa::testing
{
namespace
{

namespace fs = std::filesystem;

// Three files "row0" .. "row2" in name order.
class ResultListTest : public ResultListFixture
{
protected:
    void SetUp() override
    {
        for (const char* name : {"row0", "row1", "row2"})
            MakeFile(name);
        ScanAndSearch(u"row");
        ASSERT_EQ(fListView->Count(), 3);
    }

    // grab paints the viewport now, so a changed empty text or row set shows in the next call.
    QImage Viewport() const { return fListView->CurrentView()->viewport()->grab().toImage(); }
};

TEST_F(ResultListTest, HiddenRowsAreBlueAndErrorRowsGrey)
{
    // States are set on the entries directly, and Invalidate makes the list rebuild its row data
    // from them.
    Row(1)->SetVisibleState(TKyFileVisibleState::vsHide);
    Row(2)->SetVisibleState(TKyFileVisibleState::vsError);
    fListView->Invalidate();
    ASSERT_NE(fListView->RowData(0), nullptr);
    // An invalid colour means the row keeps the view's default text colour.
    EXPECT_FALSE(fListView->RowData(0)->TextColor.isValid());
    EXPECT_EQ(fListView->RowData(1)->TextColor, QColor(0, 0, 255));
    // Error rows take the palette's disabled text colour, so the expected grey follows the style
    // in use.
    EXPECT_EQ(fListView->RowData(2)->TextColor, fListView->palette().color(QPalette::Disabled, QPalette::Text));
}

TEST_F(ResultListTest, TheSortColumnsCellsTakeTheDarkerColourAndFollowAHeaderClick)
{
    const int name = fProperty->GetListViewColumnSortIndex();
    // Search sorts by name, which is column 0.
    ASSERT_EQ(name, 0);
    EXPECT_EQ(fListView->ColumnBackground(0), fProperty->ListViewClickedColumnColor);
    EXPECT_FALSE(fListView->ColumnBackground(1).isValid());
    // Clicking column 2 moves the sort, the shaded background and the up/down marker there
    // together.
    fListView->OnColumnClick(*fListView, 2);
    EXPECT_EQ(fProperty->GetListViewColumnSortIndex(), 2);
    EXPECT_EQ(fListView->ColumnBackground(2), fProperty->ListViewClickedColumnColor);
    EXPECT_FALSE(fListView->ColumnBackground(0).isValid());
    EXPECT_EQ(fListView->ColumnUpDownColumnIndex(), 2);
}

TEST_F(ResultListTest, TheEmptyListShowsItsHintAndAFilledOneDoesNot)
{
    // The rows' pictures are in before the list is compared with itself.
    Viewport();
    // A null client never loads thumbnails, so it counts as idle.
    const auto idle = [this] {
        return fThumbnailDB == nullptr || fThumbnailDB->Idle();
    };
    ASSERT_TRUE(QTest::qWaitFor(idle, 60000));
    fListView->SetEmptyText(QStringLiteral("「更新」(F5) でスキャンします"));
    // With rows present the hint must not be drawn, so the grabs with and without it must match.
    const QImage filled = Viewport();
    fListView->SetEmptyText(QString());
    EXPECT_TRUE(Viewport() == filled);
    fListView->SetEmptyText(QStringLiteral("「更新」(F5) でスキャンします"));
    Search(u"nothing-matches-this");
    ASSERT_EQ(fListView->Count(), 0);
    const QImage hinted = Viewport();
    fListView->SetEmptyText(QString());
    const QImage empty = Viewport();
    // With an empty list, setting the hint must change the picture.
    EXPECT_FALSE(hinted == empty);
    // The line stands at the top: the lower half is bare.
    EXPECT_TRUE(hinted.copy(0, hinted.height() / 2, hinted.width(), hinted.height() / 2)
                == empty.copy(0, empty.height() / 2, empty.width(), empty.height() / 2));
}

TEST_F(ResultListTest, EnterOpensEverySelectedEntryAndADoubleClickTheFirst)
{
    std::vector<std::string> opened;
    fProperty->OnShellOpen = [&opened](const std::u16string& aPath) {
        opened.push_back(EncodeFileName(aPath));
    };
    Select({0, 2});
    QAbstractItemView* view = fListView->CurrentView();
    view->setFocus();
    // Enter opens every selected row, in row order.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(opened, (std::vector<std::string>{Full("row0"), Full("row2")}));

    opened.clear();
    Select({1, 2});
    // Row 1 is both the clicked row and the first selected one; only it is opened, not row 2.
    emit view->doubleClicked(view->model()->index(1, 0));
    EXPECT_EQ(opened, std::vector<std::string>{Full("row1")});
}

TEST_F(ResultListTest, AClickSelectsTheRowInBothViews)
{
    for (const TViewStyle style : {TViewStyle::vsReport, TViewStyle::vsIcon}) {
        SCOPED_TRACE(style == TViewStyle::vsIcon ? "icon view" : "report");
        fProperty->SetListViewStyle(style);
        QAbstractItemView* view = fListView->CurrentView();
        // The click goes to the centre of row 1's rectangle as laid out in the current style, so
        // the check runs on both the report and the icon geometry.
        const QPoint row1 = view->visualRect(view->model()->index(1, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row1);
        EXPECT_TRUE(fListView->Selected(1));
        TKyFileList selected;
        fResultList->GetListViewItemSelected(selected);
        ASSERT_EQ(selected.Count(), 1);
        EXPECT_EQ(selected.GetFile(0), Row(1));
        // Cleared so the next style starts with nothing selected.
        fListView->SelectClear();
    }
}

TEST_F(ResultListTest, AFileThatCannotBeOpenedIsNamedInAMessage)
{
    // Removing the file behind the list makes the open of row 1 fail.
    fs::remove(Full("row1"));
    Select({1});
    QString text;
    // Accepts whatever box comes up and keeps its text; the message must contain the full path.
    QTimer::singleShot(0, [&text]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        box->accept();
    });
    fResultList->On_ListView_OpenFile();
    EXPECT_TRUE(text.contains(QString::fromStdString(Full("row1")))) << text.toStdString();
}

// The limit's rule reaching the list: with the limit on the list has at most the limit's rows and multiple
// selection; off, a result as long as the limit allows one row selected only. The list menu follows.
class ResultListLimitTest : public ResultListFixture
{
protected:
    void SetUp() override
    {
        // Four folders: a scan keeps about a thousand entries per folder.
        for (int i = 0; i <= 3000; ++i)
            MakeFile("many/d" + std::to_string(i % 4) + "/m" + std::to_string(i));
        ScanAndSearch(u"many/");
    }
};

TEST_F(ResultListLimitTest, TheLimitDecidesRowsAndMultipleSelection)
{
    Search(u"m");
    // More than 3000 entries are needed so the limit-on case below actually trims the rows.
    ASSERT_GE(fFileList->Count(), 3001);
    struct TCase {
        bool Limit;
        int Rows;
        bool Multi;
    };
    for (const TCase& test : {TCase{true, 3000, true}, TCase{false, fFileList->Count(), false}}) {
        SCOPED_TRACE(test.Limit ? "limit on" : "limit off");
        // On_ListView_CountLimit toggles the limit, so it is called only when the current state
        // differs from the case.
        if (fProperty->ListViewCountLimit() != test.Limit)
            fResultList->On_ListView_CountLimit();
        EXPECT_EQ(fListView->Count(), test.Rows);
        EXPECT_EQ(fListView->MultiSelect(), test.Multi);
        // Emitting aboutToShow lets the menu update its actions' enabled and checked states
        // without opening.
        emit fVexaPopup->PopupListView()->aboutToShow();
        const QList<QAction*> actions = fVexaPopup->PopupListView()->actions();
        for (QAction* action : actions) {
            // Actions are found by their captions: one must be enabled only with multiple
            // selection, the other checked only with the limit on.
            if (action->text() == QStringLiteral("全て選択")) {
                EXPECT_EQ(action->isEnabled(), test.Multi);
            }
            if (action->text() == QStringLiteral("表示数を制限する")) {
                EXPECT_EQ(action->isChecked(), test.Limit);
            }
        }
    }
}

} // namespace
} // namespace vexa::testing
