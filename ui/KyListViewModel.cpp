// The row count and columns the list's views show; row texts come from the list's owner when painted.
#include "ui/KyListViewModel.h"

#include <algorithm>
#include <utility>

#include "ui/KyListView.h"

namespace vexa
{

namespace
{

// Left alignment is the fallback for taLeftJustify and for any value the switch does not name.
Qt::Alignment ToQt(TKyAlignment aAlignment)
{
    switch (aAlignment) {
    case TKyAlignment::taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TKyAlignment::taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TKyAlignment::taLeftJustify:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

TKyListViewModel::TKyListViewModel(TKyListView& aList)
    : QAbstractTableModel(&aList)
    , fList(aList)
{
}

int TKyListViewModel::rowCount(const QModelIndex& aParent) const
{
    return aParent.isValid() ? 0 : fRowCount;
}

int TKyListViewModel::columnCount(const QModelIndex& aParent) const
{
    // At least one column is reported, so rows show and can be selected before any header column
    // is added.
    return aParent.isValid() ? 0 : std::max<int>(1, static_cast<int>(fColumns.size()));
}

QVariant TKyListViewModel::data(const QModelIndex& aIndex, int aRole) const
{
    // Only valid top-level indexes are answered.
    if (!checkIndex(aIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int column = aIndex.column();
    // The four roles that need the row fall through to ask the owner. Alignment and background are
    // answered from column state alone, so asking them never makes the owner fill a row.
    switch (aRole) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::DecorationRole:
    case Qt::ForegroundRole:
        break;
    case Qt::TextAlignmentRole:
        return static_cast<std::size_t>(column) < fColumns.size()
            ? QVariant::fromValue(ToQt(fColumns[static_cast<std::size_t>(column)].Alignment))
            : QVariant();
    case Qt::BackgroundRole: {
        const QColor colour = fList.ColumnBackground(column);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    default:
        return {};
    }
    // RowData gives nullptr while requests are parked, with no owner bound, or for a row out of
    // range, and every row role is then empty.
    const TKyListItem* item = fList.RowData(aIndex.row());
    if (item == nullptr)
        return {};
    if (aRole == Qt::DisplayRole || aRole == Qt::EditRole)
        return column == 0 ? item->Caption : item->SubItems.value(column - 1);
    if (aRole == Qt::DecorationRole)
        return column == 0 && !item->Picture.isNull() ? QVariant(item->Picture) : QVariant();
    // Only ForegroundRole is left at this point.
    return item->TextColor.isValid() ? QVariant(item->TextColor) : QVariant();
}

QVariant TKyListViewModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const
{
    if (aOrientation != Qt::Horizontal || aSection < 0 || static_cast<std::size_t>(aSection) >= fColumns.size())
        return {};
    const TColumn& column = fColumns[static_cast<std::size_t>(aSection)];
    if (aRole == Qt::DisplayRole)
        return column.Caption;
    if (aRole == Qt::TextAlignmentRole)
        return QVariant::fromValue(ToQt(column.Alignment));
    return {};
}

Qt::ItemFlags TKyListViewModel::flags(const QModelIndex& aIndex) const
{
    if (!aIndex.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // OnEdited is checked on each call, so binding or unbinding it changes editability at once,
    // and only the caption column is editable.
    return aIndex.column() == 0 && fList.OnEdited ? flags | Qt::ItemIsEditable : flags;
}

bool TKyListViewModel::setData(const QModelIndex& aIndex, const QVariant& aValue, int aRole)
{
    // Returns true once the text is handed on. What the row shows afterwards is whatever the owner
    // supplies on the next paint.
    if (aRole != Qt::EditRole || !checkIndex(aIndex, CheckIndexOption::IndexIsValid) || aIndex.column() != 0)
        return false;
    fList.Edited(aIndex.row(), aValue.toString());
    return true;
}

void TKyListViewModel::SetRowCount(std::int32_t aCount)
{
    // A model reset makes the views drop their selection and current index. Negative counts are
    // clamped to 0.
    beginResetModel();
    fRowCount = std::max<std::int32_t>(0, aCount);
    endResetModel();
}

void TKyListViewModel::SetColumns(std::vector<TColumn> aColumns)
{
    // columnCount() never drops below 1, so going from 0 columns to 0 columns inserts or removes
    // nothing, while going from 3 to 5 inserts columns 3 and 4.
    const int before = columnCount();
    const int after = std::max<int>(1, static_cast<int>(aColumns.size()));
    if (after < before) {
        beginRemoveColumns(QModelIndex(), after, before - 1);
        fColumns = std::move(aColumns);
        endRemoveColumns();
    } else if (after > before) {
        beginInsertColumns(QModelIndex(), before, after - 1);
        fColumns = std::move(aColumns);
        endInsertColumns();
    } else {
        fColumns = std::move(aColumns);
    }
    // Every remaining header is refreshed, because captions and alignments can change even when
    // the count does not.
    emit headerDataChanged(Qt::Horizontal, 0, after - 1);
}

void TKyListViewModel::SetColumnCaption(std::int32_t aIndex, const QString& aCaption)
{
    if (aIndex < 0 || static_cast<std::size_t>(aIndex) >= fColumns.size())
        return;
    fColumns[static_cast<std::size_t>(aIndex)].Caption = aCaption;
    emit headerDataChanged(Qt::Horizontal, aIndex, aIndex);
}

std::vector<std::int32_t> TKyListViewModel::BeginReorder()
{
    // The signal goes out before the snapshot so views can store their selection and current row
    // as persistent indexes first. A call here must be paired with EndReorder, which consumes
    // fReordered.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    fReordered = persistentIndexList();
    std::vector<std::int32_t> rows;
    rows.reserve(static_cast<std::size_t>(fReordered.size()));
    for (const QModelIndex& index : fReordered)
        rows.push_back(index.row());
    return rows;
}

void TKyListViewModel::EndReorder(const std::vector<std::int32_t>& aNewRows)
{
    QModelIndexList moved;
    moved.reserve(fReordered.size());
    for (qsizetype i = 0; i < fReordered.size(); ++i) {
        // A missing entry counts as -1. With two persistent indexes and aNewRows {5, -1}, the
        // first moves to row 5 and the second becomes invalid, dropping it from the selection.
        const std::int32_t row =
            static_cast<std::size_t>(i) < aNewRows.size() ? aNewRows[static_cast<std::size_t>(i)] : -1;
        // Each index keeps its column and only its row changes. A row outside 0 to count - 1
        // becomes an invalid index.
        moved.append(row >= 0 && row < fRowCount ? index(row, fReordered[i].column()) : QModelIndex());
    }
    changePersistentIndexList(fReordered, moved);
    fReordered.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TKyListViewModel::RowsChanged(std::int32_t aFirst, std::int32_t aLast)
{
    // The range is clamped to existing rows: with 10 rows, (-3, 20) becomes 0 to 9. With no rows,
    // aLast is -1 and nothing is emitted.
    aFirst = std::max<std::int32_t>(aFirst, 0);
    aLast = std::min<std::int32_t>(aLast, fRowCount - 1);
    if (aFirst <= aLast)
        emit dataChanged(index(aFirst, 0), index(aLast, columnCount() - 1));
}

} // namespace vexa
