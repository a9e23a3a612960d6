#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "controller/KyListViewColumns.h"
#include "ui/KyListViewModel.h"

class QAbstractItemView;
class QItemSelection;
class QItemSelectionModel;
class QStackedLayout;
class QTimer;

namespace vexa
{

class TKyListViewHeader;
class TKyReportView;
class TKyIconGridView;

// The list's view styles, with the values the settings store keeps. The small-icon and list styles show as the
// report.
enum class TViewStyle : std::uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };

// What the owner tells the list about one row when the row is painted.
struct TKyListItem {
    std::int32_t Index = -1; // the row
    QString Caption; // header column 0 in the report, the label under the picture in the icon view
    QStringList SubItems; // header columns 1, 2, ... in order
    QPixmap Picture; // the small icon in the report, the large one in the icon view; none when null
    QColor TextColor; // invalid: the palette's
};

// The virtual list of results: it holds a row count, never a row, and asks its owner (OnData) for the texts and
// picture of the rows it paints, and only those. A report view (one column per header column) and a large-icon
// view show the same rows, selection and current row. Adds a nestable update bracket that silences row
// requests, a row count setter that reports every change, and a sort arrow that survives every column change.
class TKyListView final : public QWidget, public TKyListViewColumns
{
public:
    explicit TKyListView(QWidget* aParent = nullptr);
    ~TKyListView() override;

    // The owner fills aItem for row aItem.Index. Parked while an update bracket is open.
    std::function<void(TKyListView& aSender, TKyListItem& aItem)> OnData;
    std::function<void(TKyListView& aSender)> OnChangeCount; // after every SetCount
    std::function<void(TKyListView& aSender, std::int32_t aColumn)> OnColumnClick; // a header column
    // A row became selected as the current row, or alone; ranges (select all, shift-click) raise it once at
    // most, for the current row.
    std::function<void(TKyListView& aSender, std::int32_t aIndex, bool aSelected)> OnSelectItem;
    // The caption of row aIndex was edited in place; the row shows whatever the owner gives next. Captions are
    // editable only while it is bound.
    std::function<void(TKyListView& aSender, std::int32_t aIndex, const QString& aText)> OnEdited;
    // After a paint of the shown view (a scroll, a resize, new rows), from the event loop: rows aFirst..aLast are
    // on screen. Where the owner does what a row's look needs (icons, pictures asked for); OnData only reads.
    std::function<void(TKyListView& aSender, std::int32_t aFirst, std::int32_t aLast)> OnVisibleRows;

    // Nestable. While open, no row is asked of the owner and nothing is painted.
    void BeginUpdate();
    void EndUpdate();
    std::int32_t UpdateDepth() const noexcept { return fInUpDate; }

    std::int32_t Count() const noexcept { return fCount; }
    // Sets the row count; above 0 also clears the selection and scrolls row 0 into view. Then OnChangeCount.
    void SetCount(std::int32_t aValue);

    bool MultiSelect() const noexcept { return fMultiSelect; }
    void SetMultiSelect(bool aValue);
    void SelectAll(); // multi-select mode only; OnSelectItem is not raised
    void SelectClear();
    bool Selected(std::int32_t aIndex) const;
    void SetSelected(std::int32_t aIndex, bool aValue);
    std::int32_t FocusedIndex() const; // the current row, -1 for none
    void SetFocusedIndex(std::int32_t aIndex);
    void MakeVisible(std::int32_t aIndex); // scrolls until the row is fully shown
    // Opens the shown view's editor on the caption of row aIndex (needs OnEdited).
    void EditCaption(std::int32_t aIndex);
    void Edited(std::int32_t aIndex, const QString& aText); // the editor's text, from the model

    // A line shown at the top of the empty list, centred (empty: none).
    void SetEmptyText(const QString& aText);
    const QString& EmptyText() const noexcept { return fEmptyText; }

    // Puts the sort arrow on header column aColumnIndex (-1: none), up for ascending. Kept by index across every
    // column change.
    void SetColumnUpDown(std::int32_t aColumnIndex, bool aUp);
    std::int32_t ColumnUpDownColumnIndex() const noexcept { return fColumnUpDownColumnIndex; }
    bool ColumnUp() const noexcept { return fColumnUp; }

    TViewStyle ViewStyle() const noexcept { return fViewStyle; }
    void SetViewStyle(TViewStyle aValue);
    // The picture size of the icon view, logical pixels.
    void SetLargeIconSize(QSize aValue);
    // Cells of header column aColumn get aColour as background (an invalid colour or -1: none).
    void SetColumnBackground(std::int32_t aColumn, const QColor& aColour);
    QColor ColumnBackground(std::int32_t aColumn) const;

    // The owner reorders its rows (a sort): the selection, the current row and an open editor follow their rows.
    // BeginReorder names the rows the views hold on to; EndReorder takes their new rows in that order (-1: gone).
    std::vector<std::int32_t> BeginReorder();
    void EndReorder(const std::vector<std::int32_t>& aNewRows);
    // The owner's data of these rows changed: they are asked again when painted.
    void UpdateItems(std::int32_t aFirst, std::int32_t aLast);
    void Invalidate(); // every row

    void SetColumnWidth(std::int32_t aIndex, std::int32_t aWidth);
    void SetColumnCaption(std::int32_t aIndex, const QString& aCaption);

    // The header column layout, built by the column list.
    void BeginColumnUpdate() override;
    void EndColumnUpdate() override;
    void ClearColumns() override;
    void AddColumn(std::u16string_view aCaption, std::int32_t aWidth, TKyAlignment aAlignment) override;
    std::int32_t ColumnCount() const override;
    std::int32_t ColumnWidth(std::int32_t aIndex) const override;

    // The row's data from the owner: asked once per painted row and kept while the row is painted. nullptr
    // while requests are parked or no owner is bound, or for a row out of range.
    const TKyListItem* RowData(std::int32_t aIndex);

    // The widgets the window wires further (keys, mouse, editing) and tests look at.
    QAbstractItemView* CurrentView() const;
    QAbstractItemView* ReportView() const;
    QAbstractItemView* IconView() const;
    TKyListViewHeader* Header() const noexcept { return fHeader; }
    TKyListViewModel* Model() const noexcept { return fModel; }

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void ApplyColumns();
    void On_Selection_Changed(const QItemSelection& aSelected);
    void PaintEmptyText(QWidget& aViewport) const;
    void RaiseVisibleRows();

    std::int32_t fInUpDate = 0; // depth of BeginUpdate
    std::function<void(TKyListView& aSender, TKyListItem& aItem)> fOnData; // OnData parked while an update is open
    std::int32_t fColumnUpDownColumnIndex = -1; // -1: no arrow
    bool fColumnUp = true;
    std::int32_t fCount = 0;
    bool fMultiSelect = false;
    std::int32_t fSelectEventOff = 0; // OnSelectItem is not raised while above 0
    TViewStyle fViewStyle = TViewStyle::vsReport;
    std::int32_t fBackgroundColumn = -1;
    QColor fBackground;
    QString fEmptyText;

    std::int32_t fColumnUpdate = 0; // depth of BeginColumnUpdate
    bool fColumnsPending = false;
    std::vector<TKyListViewModel::TColumn> fPendingColumns;

    TKyListItem fRow; // the one row asked last; rows are painted one after another
    bool fRowValid = false;

    TKyListViewModel* fModel = nullptr; // children of this widget
    QItemSelectionModel* fSelection = nullptr;
    TKyListViewHeader* fHeader = nullptr;
    TKyReportView* fReportView = nullptr;
    TKyIconGridView* fIconView = nullptr;
    QStackedLayout* fStack = nullptr;
    QTimer* fVisibleRowsTimer = nullptr; // runs OnVisibleRows once after a burst of paints
};

} // namespace vexa
