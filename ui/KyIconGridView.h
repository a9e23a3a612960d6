#pragma once

#include <utility>

#include <QAbstractItemView>

namespace vexa
{

// The large-icon view of the virtual list: rows in a grid of equal cells, left to right, then down. Every place is
// computed from the row number and the cell size, so setting the row count costs nothing per row and a paint asks
// the model for the cells on screen only (a wrapped list view lays out every row when the count changes).
class TKyIconGridView final : public QAbstractItemView
{
public:
    explicit TKyIconGridView(QWidget* aParent);

    void SetCellSize(QSize aValue);
    QSize CellSize() const { return fCell; }

    QRect visualRect(const QModelIndex& aIndex) const override;
    void scrollTo(const QModelIndex& aIndex, ScrollHint aHint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& aPoint) const override;
    // The first and last rows with a cell on screen; first > last when none.
    std::pair<int, int> VisibleRows() const;
    // Typing does not search: a search would ask the owner for every row's text.
    void keyboardSearch(const QString&) override { }

protected:
    QModelIndex moveCursor(CursorAction aAction, Qt::KeyboardModifiers aModifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& aRect, QItemSelectionModel::SelectionFlags aFlags) override;
    QRegion visualRegionForSelection(const QItemSelection& aSelection) const override;
    void paintEvent(QPaintEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    void updateGeometries() override;

private:
    int RowCount() const;
    int Columns() const; // cells per grid line, at least 1
    // The cell of aRow in viewport coordinates.
    QRect CellRect(int aRow) const;
    // The first and last grid lines touching the viewport's rectangle aRect; first > last when none.
    std::pair<int, int> LinesIn(const QRect& aRect) const;

    QSize fCell{160, 200}; // logical pixels, the spacing included
};

} // namespace vexa
