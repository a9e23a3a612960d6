/*
 * Lays out the model's rows as a grid of equal cells, filling each line left to right and then
 * moving down. Every position comes from arithmetic on the row number, the cell size and the
 * vertical scroll value. Columns divides the viewport width by the cell width, and LinesIn turns a
 * viewport rectangle into the range of grid lines it touches. Painting, selection, hit-testing and
 * VisibleRows are all built on these two. updateGeometries sizes the vertical scroll bar to the
 * full grid height, and a resize or a new cell size runs it again, so the scroll range follows the
 * column count.
 */
#include "ui/KyIconGridView.h"

#include <algorithm>
#include <climits>

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace vexa
{

TKyIconGridView::TKyIconGridView(QWidget* aParent)
    : QAbstractItemView(aParent)
{
    // The scroll bar value is the exact pixel offset subtracted from each cell's top. There is no
    // horizontal scrolling because the columns are always fitted to the viewport width.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TKyIconGridView::SetCellSize(QSize aValue)
{
    // A size of at least 1 x 1 keeps the divisions by cell width and height in Columns, LinesIn,
    // indexAt and moveCursor from dividing by zero. The scroll range and the viewport then follow
    // the new size.
    fCell = aValue.expandedTo(QSize(1, 1));
    updateGeometries();
    viewport()->update();
}

int TKyIconGridView::RowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int TKyIconGridView::Columns() const
{
    // Example: a 500-pixel viewport with 160-pixel cells gives 3 columns. A viewport narrower than
    // one cell still gives 1, so the row arithmetic never divides by zero.
    return std::max(1, viewport()->width() / fCell.width());
}

int TKyIconGridView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QRect TKyIconGridView::CellRect(int aRow) const
{
    const int columns = Columns();
    const std::int64_t top = static_cast<std::int64_t>(aRow / columns) * fCell.height() - verticalOffset();
    // Clamping to half the int range keeps the rectangle's top plus its height within int when the
    // cell lies far off screen.
    const int clamped = static_cast<int>(std::clamp<std::int64_t>(top, INT_MIN / 2, INT_MAX / 2));
    return QRect(QPoint((aRow % columns) * fCell.width(), clamped), fCell);
}

std::pair<int, int> TKyIconGridView::VisibleRows() const
{
    const auto [firstLine, lastLine] = LinesIn(viewport()->rect());
    if (firstLine > lastLine)
        return {0, -1};
    return {firstLine * Columns(), std::min(RowCount() - 1, (lastLine + 1) * Columns() - 1)};
}

std::pair<int, int> TKyIconGridView::LinesIn(const QRect& aRect) const
{
    const int count = RowCount();
    if (count == 0 || aRect.isEmpty())
        return {0, -1};
    const int lastLine = (count - 1) / Columns();
    const std::int64_t top = static_cast<std::int64_t>(aRect.top()) + verticalOffset();
    const std::int64_t bottom = static_cast<std::int64_t>(aRect.bottom()) + verticalOffset();
    const int first = static_cast<int>(std::clamp<std::int64_t>(top / fCell.height(), 0, lastLine + 1));
    const int last = static_cast<int>(std::clamp<std::int64_t>(bottom / fCell.height(), -1, lastLine));
    return {first, last};
}

QRect TKyIconGridView::visualRect(const QModelIndex& aIndex) const
{
    // Only direct children of the root index are cells. Any other index has no place in the grid
    // and gets an empty rectangle.
    if (!aIndex.isValid() || aIndex.parent() != rootIndex())
        return {};
    return CellRect(aIndex.row());
}

void TKyIconGridView::scrollTo(const QModelIndex& aIndex, ScrollHint aHint)
{
    if (!aIndex.isValid())
        return;
    const QRect cell = visualRect(aIndex);
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    // Adding the scroll value turns the cell's viewport top into its top within the whole grid,
    // which is the scroll value that puts it at the viewport's top. Example: PositionAtCenter with
    // a 200-pixel cell in a 600-pixel viewport scrolls to that top minus 200.
    const int top = cell.top() + bar->value();
    switch (aHint) {
    case PositionAtTop:
        bar->setValue(top);
        break;
    case PositionAtBottom:
        bar->setValue(top + cell.height() - height);
        break;
    case PositionAtCenter:
        bar->setValue(top - (height - cell.height()) / 2);
        break;
    case EnsureVisible:
        // EnsureVisible scrolls only when the cell is cut off. A cell cut at the top is brought
        // flush with the top, and one cut at the bottom flush with the bottom.
        if (cell.top() < 0)
            bar->setValue(top);
        else if (cell.bottom() >= height)
            bar->setValue(top + cell.height() - height);
        break;
    }
}

QModelIndex TKyIconGridView::indexAt(const QPoint& aPoint) const
{
    const int count = RowCount();
    if (count == 0 || aPoint.x() < 0 || aPoint.y() < 0)
        return {};
    const int column = aPoint.x() / fCell.width();
    if (column >= Columns())
        return {};
    const std::int64_t line = (static_cast<std::int64_t>(aPoint.y()) + verticalOffset()) / fCell.height();
    const std::int64_t row = line * Columns() + column;
    return row < count ? model()->index(static_cast<int>(row), 0, rootIndex()) : QModelIndex();
}

QModelIndex TKyIconGridView::moveCursor(CursorAction aAction, Qt::KeyboardModifiers)
{
    const int count = RowCount();
    if (count == 0)
        return {};
    // With no current index, any movement lands on the first row.
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    const int columns = Columns();
    // A page is the number of whole lines that fit the viewport, at least one, times the columns.
    // Example: a 650-pixel viewport with 200-pixel cells and 3 columns gives a page of 9 rows.
    const int page = columns * std::max(1, viewport()->height() / fCell.height());
    std::int64_t row = current.row();
    switch (aAction) {
    case MoveLeft:
    case MovePrevious:
        row -= 1;
        break;
    case MoveRight:
    case MoveNext:
        row += 1;
        break;
    case MoveUp:
        row -= columns;
        break;
    case MoveDown:
        // Down from the last full line goes to the last cell, as a grid of files does.
        row = std::min<std::int64_t>(row + columns, count - 1);
        break;
    case MovePageUp:
        row -= page;
        break;
    case MovePageDown:
        row += page;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    }
    // Up from the first line keeps the current row instead of jumping to row 0. The other moves
    // are clamped to 0..count-1 just below, computed in 64 bits so that row plus page cannot
    // overflow.
    if (aAction == MoveUp && row < 0)
        row = current.row();
    row = std::clamp<std::int64_t>(row, 0, count - 1);
    return model()->index(static_cast<int>(row), 0, rootIndex());
}

void TKyIconGridView::setSelection(const QRect& aRect, QItemSelectionModel::SelectionFlags aFlags)
{
    if (!selectionModel())
        return;
    // Rubber-band edges become column numbers clamped to the grid. An empty rectangle, such as a
    // click, is widened to one pixel so that LinesIn still finds its line.
    const QRect rect = aRect.normalized();
    const int columns = Columns();
    const int count = RowCount();
    const int firstColumn = std::clamp(rect.left() / fCell.width(), 0, columns - 1);
    const int lastColumn = std::clamp(rect.right() / fCell.width(), 0, columns - 1);
    const auto [firstLine, lastLine] = LinesIn(rect.isEmpty() ? QRect(rect.topLeft(), QSize(1, 1)) : rect);
    QItemSelection selection;
    if (firstColumn == 0 && lastColumn == columns - 1 && firstLine <= lastLine) {
        // Whole lines: one range however many lines a rubber band spans.
        const int first = firstLine * columns;
        const int last = std::min(count - 1, lastLine * columns + columns - 1);
        if (first <= last)
            selection.select(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex()));
    } else {
        for (int line = firstLine; line <= lastLine; ++line) {
            const int first = line * columns + firstColumn;
            const int last = std::min(count - 1, line * columns + lastColumn);
            if (first <= last)
                selection.select(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex()));
        }
    }
    selectionModel()->select(selection, aFlags);
}

QRegion TKyIconGridView::visualRegionForSelection(const QItemSelection& aSelection) const
{
    // Only what is on screen needs repainting, however long the selected ranges are.
    const auto [firstLine, lastLine] = LinesIn(viewport()->rect());
    // Ranges are cut to the rows from the first cell of the first visible line to the last cell of
    // the last one, so a huge selection adds only on-screen cells. When no line is shown, LinesIn
    // gives 0..-1, lastShown becomes -1 and nothing is added.
    const int columns = Columns();
    const int firstShown = firstLine * columns;
    const int lastShown = lastLine * columns + columns - 1;
    QRegion region;
    for (const QItemSelectionRange& range : aSelection) {
        const int first = std::max(range.top(), firstShown);
        const int last = std::min(range.bottom(), lastShown);
        for (int row = first; row <= last; ++row)
            region += CellRect(row);
    }
    return region;
}

void TKyIconGridView::paintEvent(QPaintEvent* aEvent)
{
    // Only lines touched by the damaged rectangle are visited, and the model is asked for indexes
    // of those cells only. Each cell gets a copy of the shared style option with its own rectangle
    // and state.
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int count = RowCount();
    const auto [firstLine, lastLine] = LinesIn(aEvent->rect());
    const int columns = Columns();
    const QModelIndex current = currentIndex();
    // The focus mark is drawn when either the view or its viewport has focus.
    const bool focused = hasFocus() || viewport()->hasFocus();
    for (int line = firstLine; line <= lastLine; ++line) {
        for (int column = 0; column < columns; ++column) {
            const int row = line * columns + column;
            // Only the last line can be short, so the first row past the count ends the painting.
            if (row >= count)
                break;
            const QModelIndex index = model()->index(row, 0, rootIndex());
            QStyleOptionViewItem cell = option;
            cell.rect = CellRect(row);
            // Cells on a visited line but outside the damaged area horizontally are skipped.
            if (!cell.rect.intersects(aEvent->rect()))
                continue;
            if (selectionModel() && selectionModel()->isSelected(index))
                cell.state |= QStyle::State_Selected;
            if (focused && index == current)
                cell.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, cell, index);
        }
    }
}

void TKyIconGridView::resizeEvent(QResizeEvent* aEvent)
{
    QAbstractItemView::resizeEvent(aEvent);
    // A new width changes the column count and so the number of lines; the scroll range must be
    // recomputed after the base class has handled the resize.
    updateGeometries();
}

void TKyIconGridView::updateGeometries()
{
    // Lines are the row count divided by the columns, rounded up, and the scroll maximum is the
    // grid height minus the viewport height, never below 0. Example: 10 rows, 3 columns, 200-pixel
    // cells and a 600-pixel viewport give 4 lines, 800 pixels and a maximum of 200.
    const std::int64_t lines = (static_cast<std::int64_t>(RowCount()) + Columns() - 1) / Columns();
    const std::int64_t height = lines * fCell.height();
    const int maximum = static_cast<int>(std::clamp<std::int64_t>(height - viewport()->height(), 0, INT_MAX / 2));
    verticalScrollBar()->setRange(0, maximum);
    verticalScrollBar()->setPageStep(viewport()->height());
    // An arrow or wheel step scrolls a quarter of a cell, at least one pixel, while a page step
    // scrolls one viewport height.
    verticalScrollBar()->setSingleStep(std::max(1, fCell.height() / 4));
    QAbstractItemView::updateGeometries();
}

} // namespace vexa
