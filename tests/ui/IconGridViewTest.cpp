/*
 * Tests the icon grid view's placement, key moves and rubber-band selection on a fixed layout: ten
 * rows in 100 × 100 cells on a 350-wide viewport, so row r sits in column r % 3 of line r / 3. The
 * fixture shows the view and waits until it is exposed, because hit tests, scroll ranges and key
 * handling are measured on a realized viewport.
 */
#include <algorithm>

#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/KyIconGridView.h"

namespace vexa::testing
{
namespace
{

// Ten rows in cells of 100 × 100 on a viewport 350 wide: three cells a line, the last line holding row 9 alone.
class IconGridViewTest : public ::testing::Test
{
protected:
    IconGridViewTest()
    {
        QStringList rows;
        for (int i = 0; i < 10; ++i)
            rows << QString::number(i);
        fModel.setStringList(rows);
        fView.setModel(&fModel);
        fView.SetCellSize(QSize(100, 100));
        // Without a frame the viewport is not made smaller by a border.
        fView.setFrameShape(QFrame::NoFrame);
        fView.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Adding the scroll bar's width leaves exactly 350 for the viewport while the vertical bar
        // is shown.
        fView.resize(350 + fView.verticalScrollBar()->sizeHint().width(), 250);
        fView.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&fView));
        EXPECT_EQ(fView.viewport()->width(), 350);
    }
    // An invalid index has row -1, which the cases use for "no cell".
    int RowAt(int aX, int aY) const { return fView.indexAt(QPoint(aX, aY)).row(); }

    QStringListModel fModel;
    TKyIconGridView fView{nullptr};
};

TEST_F(IconGridViewTest, PlacesFollowFromTheRowNumber)
{
    const struct {
        QPoint Point;
        int Row; // -1: no cell
    } cases[] = {
        {{0, 0}, 0},
        {{99, 99}, 0},
        {{100, 0}, 1},
        {{250, 150}, 5},
        {{50, 350}, 9},
        {{150, 350}, -1}, // behind the last row
        {{320, 10}, -1}, // right of the third cell
    };
    fView.verticalScrollBar()->setValue(0);
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.Point.x() << "," << test.Point.y());
        EXPECT_EQ(RowAt(test.Point.x(), test.Point.y()), test.Row);
    }
    EXPECT_EQ(fView.visualRect(fModel.index(5, 0)), QRect(200, 100, 100, 100));
    // Scrolled to the end, the last line shows whole at the bottom.
    EXPECT_EQ(fView.verticalScrollBar()->maximum(), 4 * 100 - 250);
    fView.verticalScrollBar()->setValue(fView.verticalScrollBar()->maximum());
    EXPECT_EQ(fView.visualRect(fModel.index(9, 0)), QRect(0, 150, 100, 100));
    EXPECT_EQ(RowAt(50, 200), 9);
}

TEST_F(IconGridViewTest, KeysMoveThroughTheGrid)
{
    const struct {
        int From;
        Qt::Key Key;
        int To;
    } cases[] = {
        {4, Qt::Key_Right, 5},
        {5, Qt::Key_Right, 6},
        {4, Qt::Key_Left, 3},
        {0, Qt::Key_Left, 0},
        {4, Qt::Key_Down, 7},
        {8, Qt::Key_Down, 9}, // down from a line the last one does not reach: the last row
        {1, Qt::Key_Up, 1},
        {7, Qt::Key_Up, 4},
        {5, Qt::Key_Home, 0},
        {2, Qt::Key_End, 9},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.From << " key " << test.Key);
        fView.setCurrentIndex(fModel.index(test.From, 0));
        QTest::keyClick(&fView, test.Key);
        EXPECT_EQ(fView.currentIndex().row(), test.To);
        // Each move also selects the new current cell.
        EXPECT_TRUE(fView.selectionModel()->isSelected(fView.currentIndex()));
    }
}

TEST_F(IconGridViewTest, ARubberBandSelectsTheCellsItTouches)
{
    fView.verticalScrollBar()->setValue(0);
    // x 320 is past the third cell (0 to 299), so the press lands on no cell.
    QTest::mousePress(fView.viewport(), Qt::LeftButton, {}, QPoint(320, 20)); // between cells: starts a band
    QTest::mouseMove(fView.viewport(), QPoint(150, 150));
    QTest::mouseRelease(fView.viewport(), Qt::LeftButton, {}, QPoint(150, 150));
    QList<int> rows;
    for (const QModelIndex& index : fView.selectionModel()->selectedIndexes())
        rows << index.row();
    // Sorted because selectedIndexes gives no fixed order.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int>{1, 2, 4, 5}));
}

} // namespace
} // namespace vexa::testing
