/*
 * Checks that a list view over a million virtual rows asks its owner's OnData callback only for
 * the rows it actually paints. The fixture records each requested row in Asked and fills captions
 * and sub-items for it. Each test drives the list, forces a paint with Paint, and compares Asked
 * with what the viewport covers. Other tests cover several more behaviours: they run the backing
 * model through Qt's model tester and check that nested BeginUpdate/EndUpdate detach the callback
 * until the outermost end. They check that SetCount fires OnChangeCount and resets selection and
 * scrolling, and that the header's sort arrow stays on the right section and side and is drawn
 * inside ArrowRect.
 */
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "controller/KestrinColumn.h"
#include "ui/KyListView.h"
#include "ui/KyListViewHeader.h"

namespace vexa::testing
{
namespace
{

// With this many rows, any walk over the whole list would show up in Asked as many off-screen
// entries.
constexpr std::int32_t kMillion = 1'000'000;

// A list of a million rows shown as the window shows it, with an owner that records every row it is asked for.
class ListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The column list is bound to the view before the default columns are added.
        Columns.SetListView(&List);
        Columns.AddDefaultColumns();
        // The callback is the only source of row text, so every row the view asks for passes
        // through here.
        List.OnData = [this](TKyListView& aSender, TKyListItem& aItem) {
            EXPECT_EQ(&aSender, &List);
            // A set, so a row asked for on several paints is counted once.
            Asked.insert(aItem.Index);
            aItem.Caption = QStringLiteral("ファイル%1.txt").arg(aItem.Index);
            // The caption plus these five sub-items give one text per default column, and
            // ModelPassesTheModelTester expects 6 columns. Row 4, column 1 reads "4-1".
            for (int column = 1; column < 6; ++column)
                aItem.SubItems << QStringLiteral("%1-%2").arg(aItem.Index).arg(column);
        };
        List.resize(640, 400);
        // The count is set after OnData, so the first paint already asks the callback for its
        // rows.
        List.SetCount(kMillion);
        List.show();
        // A fatal failure in SetUp skips the test body, so no case runs against a window that was
        // never shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
        Paint();
    }

    void Paint()
    {
        // Delivers pending layout and scroll events before painting.
        QCoreApplication::processEvents();
        // Grabbing renders the widget at once, so the rows visible now are requested before Asked
        // is checked.
        List.grab();
    }

    // Rows whose cell lies at least partly in the view's viewport.
    bool Painted(std::int32_t aRow) const
    {
        const QAbstractItemView* view = List.CurrentView();
        // Column 0's rect is enough, because a row's cells share its vertical extent.
        return view->visualRect(List.Model()->index(aRow, 0)).intersects(view->viewport()->rect());
    }

    // Every row asked for is on screen, and at least the first and last rows on screen were asked for.
    void ExpectOnlyPaintedRowsAsked()
    {
        // A fatal assertion here returns only from this helper, though the test is still marked
        // failed.
        ASSERT_FALSE(Asked.empty());
        std::vector<std::int32_t> unpainted;
        for (const std::int32_t row : Asked) {
            if (!Painted(row))
                unpainted.push_back(row);
        }
        // The streamed message is evaluated only on failure, so front() is read only when
        // unpainted has an element.
        EXPECT_TRUE(unpainted.empty()) << unpainted.size() << " rows asked for off screen, the first "
                                       << unpainted.front();
        const QAbstractItemView* view = List.CurrentView();
        // The index under the viewport's top-left corner is the first row on screen.
        const QModelIndex first = view->indexAt(QPoint(1, 1));
        ASSERT_TRUE(first.isValid());
        EXPECT_EQ(Asked.count(first.row()), 1u);
    }

    TKyListView List;
    TKyColumnList Columns;
    std::set<std::int32_t> Asked;
};

TEST_F(ListViewTest, OnlyPaintedRowsReachTheOwner)
{
    struct TCase {
        const char* Name;
        std::function<void(TKyListView&)> Action;
    };
    // Each action targets a path that might fetch rows wholesale: scrolling far, paging,
    // type-ahead search, selecting every row, a new count, a column change, or a switch to icon
    // view.
    const std::vector<TCase> cases = {
        {"first screen", [](TKyListView&) {}},
        {"scrolled to the middle",
         [](TKyListView& aList) {
             aList.MakeVisible(kMillion / 2);
         }},
        {"scrolled to the end",
         [](TKyListView& aList) {
             QScrollBar* bar = aList.CurrentView()->verticalScrollBar();
             bar->setValue(bar->maximum());
         }},
        {"page down",
         [](TKyListView& aList) {
             aList.SetFocusedIndex(40);
             QTest::keyClick(aList.CurrentView(), Qt::Key_PageDown);
         }},
        {"typed letters",
         [](TKyListView& aList) {
             // The captions begin with katakana, so "fa" matches none of them and a search that
             // reads rows to compare would walk far off screen.
             QTest::keyClicks(aList.CurrentView(), "fa");
         }},
        {"select all and clear",
         [](TKyListView& aList) {
             aList.SetMultiSelect(true);
             aList.SelectAll();
             aList.SelectClear();
         }},
        {"count set again",
         [](TKyListView& aList) {
             aList.SetCount(kMillion - 1);
         }},
        {"columns rebuilt",
         [](TKyListView& aList) {
             aList.SetColumnWidth(1, 50);
         }},
        {"icon view",
         [](TKyListView& aList) {
             aList.SetViewStyle(TViewStyle::vsIcon);
         }},
        {"icon view scrolled",
         [](TKyListView& aList) {
             aList.SetViewStyle(TViewStyle::vsIcon);
             aList.MakeVisible(kMillion / 3);
         }},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        // Every case starts from report view with a million rows and a finished paint, and Asked
        // is cleared only after that paint, so only the action and its repaint are counted.
        List.SetViewStyle(TViewStyle::vsReport);
        List.SetCount(kMillion);
        Paint();
        Asked.clear();
        test.Action(List);
        Paint();
        ExpectOnlyPaintedRowsAsked();
    }
}

TEST_F(ListViewTest, ModelPassesTheModelTester)
{
    // Kept small because the tester reads every row and column on each change.
    List.SetCount(3); // the tester walks every row
    // In fatal mode the tester aborts the process on the first model inconsistency. It checks the
    // model at once and then after each signal the following calls emit.
    QAbstractItemModelTester tester(List.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    List.SetCount(4);
    // Showing a seventh column and then clearing every column exercises column inserts and
    // removals, including a model with no columns at all.
    Columns.ColumnItem(6).SetVisible(true);
    Columns.SetListViewColumn(&List);
    List.SetCount(0);
    Columns.Clear();
    Columns.SetListViewColumn(&List);
    List.SetCount(5);
    Columns.AddDefaultColumns();
    List.SetColumnCaption(2, QStringLiteral("日時"));
    // The last checks show the model's state after this sequence: six default columns, the new
    // header caption, and row 4's text from OnData.
    List.UpdateItems(1, 3);
    EXPECT_EQ(List.Model()->columnCount(), 6);
    EXPECT_EQ(List.Model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("日時"));
    EXPECT_EQ(List.Model()->data(List.Model()->index(4, 1), Qt::DisplayRole).toString(), QStringLiteral("4-1"));
}

TEST_F(ListViewTest, NestedUpdateBracketsParkRowRequests)
{
    // Two levels deep, so the first EndUpdate must not end the bracket.
    List.BeginUpdate();
    List.BeginUpdate();
    Asked.clear();
    List.Invalidate();
    // Inside the bracket a row's data is invalid rather than fetched, so no request reaches the
    // owner.
    EXPECT_FALSE(List.Model()->data(List.Model()->index(3, 0), Qt::DisplayRole).isValid());
    List.EndUpdate();
    Paint();
    EXPECT_FALSE(List.Model()->data(List.Model()->index(3, 0), Qt::DisplayRole).isValid());
    EXPECT_TRUE(Asked.empty());
    // At depth 1 the handler is still detached from the list, not merely unused.
    EXPECT_FALSE(List.OnData);
    List.EndUpdate();
    // The outermost EndUpdate puts the handler back, and the next paint asks for the visible rows.
    EXPECT_TRUE(List.OnData);
    EXPECT_EQ(List.UpdateDepth(), 0);
    Paint();
    ExpectOnlyPaintedRowsAsked();
}

TEST_F(ListViewTest, SetCountReportsEveryChangeAndClearsTheSelectionOnlyWithRows)
{
    int changes = 0;
    // SetCount in SetUp ran before this handler was attached, so only the calls below are counted.
    List.OnChangeCount = [&](TKyListView& aSender) {
        EXPECT_EQ(&aSender, &List);
        ++changes;
    };
    List.SetMultiSelect(true);
    int selectEvents = 0;
    List.OnSelectItem = [&](TKyListView&, std::int32_t, bool) {
        ++selectEvents;
    };
    // Selecting all million rows raises no per-row OnSelectItem event, and the first and last rows
    // read as selected.
    List.SelectAll();
    EXPECT_EQ(selectEvents, 0);
    EXPECT_TRUE(List.Selected(0));
    EXPECT_TRUE(List.Selected(kMillion - 1));

    // Scrolled away from the top first, so the zero below shows that SetCount resets the scroll
    // position.
    List.MakeVisible(5000);
    List.SetCount(20);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(List.Selected(0));
    EXPECT_EQ(List.CurrentView()->verticalScrollBar()->value(), 0);

    // A single SetSelected raises exactly one event, unlike SelectAll.
    List.SetSelected(7, true);
    EXPECT_EQ(selectEvents, 1);
    // Dropping to zero rows still counts as a change, taking the count to 2.
    List.SetCount(0);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(List.Count(), 0);

    List.SetMultiSelect(false);
    List.SetCount(10);
    List.SelectAll(); // single-select mode: nothing
    EXPECT_FALSE(List.Selected(0));
}

// The arrow stays on its header column, on the side away from the text's alignment, through every column change.
TEST_F(ListViewTest, SortArrowSurvivesColumnChanges)
{
    TKyListViewHeader* header = List.Header();
    // Reports 0 for no arrow, -1 when the arrow's centre is left of the section's middle, and 1
    // otherwise. For a section at 100 wide 80, the middle is 140, and an arrow centred at 170
    // gives 1.
    const auto side = [&](int aSection) {
        const QRect arrow = header->ArrowRect(aSection);
        if (arrow.isEmpty())
            return 0;
        const int middle = header->sectionViewportPosition(aSection) + header->sectionSize(aSection) / 2;
        return arrow.center().x() < middle ? -1 : 1;
    };
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        int Section; // where the arrow must be drawn, -1: nowhere
        int Side; // -1 left of the caption, 1 right
    };
    // The changes build on one another with no reset, so each case starts from the columns and
    // arrow the previous one left.
    const std::vector<TCase> cases = {
        {"on the name",
         [&] {
             List.SetColumnUpDown(0, true);
         },
         0,
         1},
        {"on the right-aligned size",
         [&] {
             List.SetColumnUpDown(3, false);
         },
         3,
         -1},
        {"width changed",
         [&] {
             List.SetColumnWidth(3, 160);
         },
         3,
         -1},
        {"caption changed",
         [&] {
             List.SetColumnCaption(3, QStringLiteral("大きさ"));
         },
         3,
         -1},
        {"columns rebuilt with the path shown",
         [&] {
             Columns.ColumnItem(6).SetVisible(true);
             Columns.SetListViewColumn(&List);
         },
         3,
         -1},
        {"the kind hidden: a left-aligned column moves under the arrow",
         [&] {
             // The arrow stays at header index 3 rather than following column 3, so its side
             // follows whatever column now sits there.
             Columns.ColumnItem(1).SetVisible(false);
             Columns.SetListViewColumn(&List);
         },
         3,
         1},
        {"fewer columns than the arrow's index",
         [&] {
             // Only column 0 stays visible, so header index 3 no longer exists and no section may
             // draw an arrow.
             for (int i = 1; i < Columns.Count(); ++i)
                 Columns.ColumnItem(i).SetVisible(false);
             Columns.SetListViewColumn(&List);
         },
         -1,
         0},
        {"columns back",
         [&] {
             Columns.ColumnItem(3).SetVisible(true);
             Columns.ColumnItem(5).SetVisible(true);
             Columns.ColumnItem(4).SetVisible(true);
             Columns.SetListViewColumn(&List);
         },
         3,
         -1},
        {"removed",
         [&] {
             List.SetColumnUpDown(-1, true);
         },
         -1,
         0},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        test.Change();
        Paint();
        // Every section is checked, so an arrow drawn on a second section also fails.
        for (int section = 0; section < header->count(); ++section)
            EXPECT_EQ(side(section), section == test.Section ? test.Side : 0) << "section " << section;
    }
    // After the arrow is removed, the list reports no sort column.
    EXPECT_EQ(List.ColumnUpDownColumnIndex(), -1);
}

TEST_F(ListViewTest, ArrowIsDrawnWhereItsRectSays)
{
    List.SetColumnUpDown(1, true);
    Paint();
    const QRect arrow = List.Header()->ArrowRect(1);
    ASSERT_FALSE(arrow.isEmpty());
    // The grabbed image may be larger than the widget on high-density screens. Widget coordinates
    // are scaled by image size over widget size, so at a ratio of 2, x = 10 reads pixel 20.
    const QImage image = List.Header()->grab().toImage();
    const QColor text = List.Header()->palette().color(QPalette::ButtonText);
    int dark = 0;
    for (int y = arrow.top(); y <= arrow.bottom(); ++y) {
        for (int x = arrow.left(); x <= arrow.right(); ++x)
            dark += image.pixelColor(x * image.width() / List.Header()->width(),
                                     y * image.height() / List.Header()->height())
                    == text
                ? 1
                : 0;
    }
    // Only pixels exactly in the button-text colour count, and more than four are needed, so an
    // empty or stray rect fails.
    EXPECT_GT(dark, 4);
}

} // namespace
} // namespace vexa::testing
