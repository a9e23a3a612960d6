#pragma once

#include <cstdint>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

#include "controller/KyListViewColumns.h"

namespace vexa
{

class TKyListView;

// The one model under both views of the list: a row count and the header's columns, nothing per row. data()
// asks the list for the row being painted, which asks its owner.
class TKyListViewModel final : public QAbstractTableModel
{
public:
    struct TColumn {
        QString Caption;
        std::int32_t Width = 0; // logical pixels
        TKyAlignment Alignment = TKyAlignment::taLeftJustify;
    };

    explicit TKyListViewModel(TKyListView& aList);

    int rowCount(const QModelIndex& aParent = QModelIndex()) const override;
    // At least one, so that the icon view has a column to show while the header is empty.
    int columnCount(const QModelIndex& aParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& aIndex, int aRole) const override;
    QVariant headerData(int aSection, Qt::Orientation aOrientation, int aRole) const override;
    Qt::ItemFlags flags(const QModelIndex& aIndex) const override;
    // The caption's editor hands its text to the list; the row itself changes only through the owner.
    bool setData(const QModelIndex& aIndex, const QVariant& aValue, int aRole = Qt::EditRole) override;

    void SetRowCount(std::int32_t aCount); // resets the views
    void SetColumns(std::vector<TColumn> aColumns); // keeps the rows
    const std::vector<TColumn>& Columns() const noexcept { return fColumns; }
    void SetColumnCaption(std::int32_t aIndex, const QString& aCaption);
    // A reorder of the rows (a sort) as one layout change: BeginReorder names the rows the views hold on to (the
    // selection, the current row, an editor), EndReorder takes their new rows in the same order (-1: gone).
    std::vector<std::int32_t> BeginReorder();
    void EndReorder(const std::vector<std::int32_t>& aNewRows);
    // Tells the views that rows aFirst..aLast must be painted again. For a few rows: some views walk the range.
    void RowsChanged(std::int32_t aFirst, std::int32_t aLast);

private:
    TKyListView& fList;
    std::int32_t fRowCount = 0;
    std::vector<TColumn> fColumns;
    QModelIndexList fReordered; // between BeginReorder and EndReorder
};

} // namespace vexa
