// The virtual list control: two Qt views over one row-less model.
#include "ui/KyListView.h"

#include <algorithm>
#include <tuple>

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTableView>
#include <QTimer>

#include "ui/KyIconGridView.h"
#include "ui/KyListViewDelegate.h"
#include "ui/KyListViewHeader.h"

namespace vexa
{

namespace
{

// The report's row height is the taller of this icon size and the text height, plus kRowPadding.
constexpr int kSmallIconSize = 16; // logical pixels
constexpr int kRowPadding = 4;
constexpr int kLargeIconDefault = 150;
constexpr int kLabelLines = 2; // lines of the name under a large picture
// Added to both the width and the height of an icon grid cell.
constexpr int kCellPadding = 8;

} // namespace

// Typing in the list does not search it: a search walks every row's text, and the list's rows live in the owner.
class TKyReportView final : public QTableView
{
public:
    using QTableView::QTableView;
    void keyboardSearch(const QString&) override { }
};

TKyListView::TKyListView(QWidget* aParent)
    : QWidget(aParent)
{
    // The model and the selection model are made before either view. Both views then share this
    // one selection model, so a selection made in one view is also the selection of the other.
    fModel = new TKyListViewModel(*this);
    fSelection = new QItemSelectionModel(fModel, this);
    // Only the newly selected part is passed on. On_Selection_Changed decides which row, if any,
    // to report.
    connect(fSelection, &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& aSelected) {
        On_Selection_Changed(aSelected);
    });

    fReportView = new TKyReportView(this);
    fHeader = new TKyListViewHeader(fReportView);
    fReportView->setHorizontalHeader(fHeader);
    fReportView->setModel(fModel);
    auto* reportDelegate = new TKyListViewDelegate(fReportView, false);
    fReportView->setItemDelegate(reportDelegate);
    fReportView->setSelectionBehavior(QAbstractItemView::SelectRows);
    fReportView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fReportView->setShowGrid(false);
    fReportView->setWordWrap(false);
    fReportView->setCornerButtonEnabled(false);
    fReportView->setSortingEnabled(false);
    fReportView->setIconSize(QSize(kSmallIconSize, kSmallIconSize));
    fReportView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    fReportView->verticalHeader()->hide();
    fReportView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Japanese glyphs come from a fallback font whose lines are taller than the interface font's.
    const int textHeight =
        std::max(fontMetrics().height(), fontMetrics().boundingRect(QStringLiteral("漢字かなAg…")).height());
    // Example: a text height of 18 gives 22-pixel rows. A font shorter than 16 pixels is raised to
    // the icon size, giving 20.
    const int rowHeight = std::max(textHeight, kSmallIconSize) + kRowPadding;
    fReportView->verticalHeader()->setMinimumSectionSize(1);
    fReportView->verticalHeader()->setDefaultSectionSize(rowHeight);
    reportDelegate->SetItemSize(QSize(-1, rowHeight));
    // Header clicks are forwarded as column numbers. The view's own sorting is off, so the order
    // stays with the owner.
    connect(fHeader, &QHeaderView::sectionClicked, this, [this](int aSection) {
        if (OnColumnClick)
            OnColumnClick(*this, aSection);
    });

    fIconView = new TKyIconGridView(this);
    fIconView->setModel(fModel);
    fIconView->setItemDelegate(new TKyListViewDelegate(fIconView, true));
    fIconView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click selects the whole row, as in the report: a row counts as selected only with all its columns.
    fIconView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Sets both the grid's icon size and its cell size for the default picture size.
    SetLargeIconSize(QSize(kLargeIconDefault, kLargeIconDefault));

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(fReportView), static_cast<QAbstractItemView*>(fIconView)}) {
        // setModel gave each view a selection model of its own. It is replaced by the shared one
        // and then deleted, because setSelectionModel does not delete the model it replaces.
        QItemSelectionModel* own = view->selectionModel();
        view->setSelectionModel(fSelection);
        delete own;
        // The viewport filter lets eventFilter see every paint of either view.
        view->viewport()->installEventFilter(this);
    }
    // Applies single selection to both views now that they share one selection model.
    SetMultiSelect(false);

    // A zero-interval single-shot timer is restarted by every paint. This folds the paints of one
    // pass of the event loop into one RaiseVisibleRows call, made after painting.
    fVisibleRowsTimer = new QTimer(this);
    fVisibleRowsTimer->setSingleShot(true);
    fVisibleRowsTimer->setInterval(0);
    connect(fVisibleRowsTimer, &QTimer::timeout, this, [this] {
        RaiseVisibleRows();
    });

    // Report first and icon grid second. The stack shows the first widget added, so the report is
    // shown and takes focus until SetViewStyle switches.
    fStack = new QStackedLayout(this);
    fStack->setContentsMargins(0, 0, 0, 0);
    fStack->addWidget(fReportView);
    fStack->addWidget(fIconView);
    setFocusProxy(fReportView);
}

// The views go first: they still point at the model and the selection, which are older children. The hidden
// one goes before the shown one, so that the stack never shows (and lays out) a view on its way out.
TKyListView::~TKyListView()
{
    QWidget* shown = fStack->currentWidget();
    delete (shown == fReportView ? static_cast<QWidget*>(fIconView) : fReportView);
    delete shown;
}

bool TKyListView::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // A paint asks every row anew: the owner's rows may have changed since the last one.
    if (aEvent->type() == QEvent::Paint) {
        fRowValid = false;
        // Drawn before the view paints: an empty view draws nothing over it.
        if (fCount == 0 && !fEmptyText.isEmpty() && aWatched->isWidgetType())
            PaintEmptyText(*static_cast<QWidget*>(aWatched));
        // Every scroll, resize or change of rows paints: the rows then on screen get what they lack after it.
        if (OnVisibleRows && fCount > 0 && aWatched == CurrentView()->viewport())
            fVisibleRowsTimer->start();
    }
    // The event is passed on and not consumed, so the view still paints as usual.
    return QWidget::eventFilter(aWatched, aEvent);
}

void TKyListView::RaiseVisibleRows()
{
    // Nothing is reported while an update is open or while the control is hidden.
    if (!OnVisibleRows || fCount == 0 || fInUpDate > 0 || !isVisible())
        return;
    std::int32_t first = 0;
    std::int32_t last = -1;
    if (fViewStyle == TViewStyle::vsIcon) {
        std::tie(first, last) = fIconView->VisibleRows();
    } else {
        const QWidget* viewport = fReportView->viewport();
        // rowAt is floored at 0 for the top. It gives -1 for the viewport's bottom pixel row when
        // the rows end above it, and the last row is then used.
        first = std::max(0, fReportView->rowAt(0));
        last = fReportView->rowAt(viewport->height() - 1);
        if (last < 0)
            last = fCount - 1;
    }
    // The range is capped at the last row, and an empty range is not reported.
    last = std::min(last, fCount - 1);
    if (first <= last)
        OnVisibleRows(*this, first, last);
}

const TKyListItem* TKyListView::RowData(std::int32_t aIndex)
{
    // Keeps a cache of one row: the owner fills a fresh TKyListItem through OnData, and later
    // calls for the same index reuse it until fRowValid is cleared. The returned pointer stays
    // valid only until a call for another index. Null is returned out of range or while OnData is
    // unset, which includes the time between BeginUpdate and EndUpdate.
    if (aIndex < 0 || aIndex >= fCount || !OnData)
        return nullptr;
    if (fRowValid && fRow.Index == aIndex)
        return &fRow;
    fRow = TKyListItem();
    fRow.Index = aIndex;
    OnData(*this, fRow);
    fRowValid = true;
    return &fRow;
}

void TKyListView::BeginUpdate()
{
    // Calls nest. Only the outermost call parks OnData in fOnData, so that RowData returns null,
    // and stops painting; inner calls only count.
    if (fInUpDate > 0) {
        ++fInUpDate;
        return;
    }
    fInUpDate = 1;
    fOnData = std::move(OnData);
    OnData = nullptr;
    setUpdatesEnabled(false);
}

void TKyListView::EndUpdate()
{
    // Only the call that brings the count back to zero restores OnData, drops the cached row and
    // turns painting back on.
    --fInUpDate;
    if (fInUpDate > 0)
        return;
    fInUpDate = 0;
    OnData = std::move(fOnData);
    fOnData = nullptr;
    fRowValid = false;
    setUpdatesEnabled(true);
}

void TKyListView::SetCount(std::int32_t aValue)
{
    // A negative count is taken as 0. The selection is cleared and the view scrolled to the top
    // only when rows remain, while OnChangeCount is raised in every case.
    fCount = std::max<std::int32_t>(0, aValue);
    fRowValid = false;
    fModel->SetRowCount(fCount);
    if (fCount > 0) {
        SelectClear();
        CurrentView()->scrollTo(fModel->index(0, 0));
    }
    if (OnChangeCount)
        OnChangeCount(*this);
}

std::vector<std::int32_t> TKyListView::BeginReorder()
{
    // The cached row is dropped because after a reorder the same index may name another item; the
    // model maps the indexes.
    fRowValid = false;
    return fModel->BeginReorder();
}

void TKyListView::EndReorder(const std::vector<std::int32_t>& aNewRows)
{
    fRowValid = false;
    fModel->EndReorder(aNewRows);
}

void TKyListView::SetMultiSelect(bool aValue)
{
    fMultiSelect = aValue;
    const auto mode = aValue ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    fReportView->setSelectionMode(mode);
    fIconView->setSelectionMode(mode);
}

void TKyListView::SelectAll()
{
    // Does nothing in single-selection mode or with no rows. fSelectEventOff stops
    // On_Selection_Changed from reporting a row, and the update holds painting until the whole
    // range, spanning every column, is selected.
    if (!fMultiSelect || fCount == 0)
        return;
    BeginUpdate();
    ++fSelectEventOff;
    fSelection->select(QItemSelection(fModel->index(0, 0), fModel->index(fCount - 1, fModel->columnCount() - 1)),
                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    --fSelectEventOff;
    EndUpdate();
}

void TKyListView::SelectClear()
{
    // OnSelectItem is not raised for a clear, because nothing is newly selected.
    BeginUpdate();
    fSelection->clearSelection();
    EndUpdate();
}

bool TKyListView::Selected(std::int32_t aIndex) const
{
    // A row counts only when all its columns are selected, which is why every selection here uses
    // the Rows flag or spans all columns.
    return aIndex >= 0 && aIndex < fCount && fSelection->isRowSelected(aIndex);
}

void TKyListView::SetSelected(std::int32_t aIndex, bool aValue)
{
    if (aIndex < 0 || aIndex >= fCount)
        return;
    // In single mode, selecting a row first clears the others so that only one stays selected.
    // Deselecting leaves the others alone.
    if (aValue && !fMultiSelect)
        fSelection->clearSelection();
    fSelection->select(fModel->index(aIndex, 0),
                       (aValue ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                           | QItemSelectionModel::Rows);
}

std::int32_t TKyListView::FocusedIndex() const
{
    const QModelIndex current = fSelection->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TKyListView::SetFocusedIndex(std::int32_t aIndex)
{
    // NoUpdate moves the focus mark without changing the selection.
    if (aIndex >= 0 && aIndex < fCount)
        fSelection->setCurrentIndex(fModel->index(aIndex, 0), QItemSelectionModel::NoUpdate);
}

void TKyListView::MakeVisible(std::int32_t aIndex)
{
    if (aIndex >= 0 && aIndex < fCount)
        CurrentView()->scrollTo(fModel->index(aIndex, 0), QAbstractItemView::EnsureVisible);
}

void TKyListView::EditCaption(std::int32_t aIndex)
{
    // Editing starts only when an OnEdited handler will receive the result, and the row is first
    // scrolled into view.
    if (aIndex < 0 || aIndex >= fCount || !OnEdited)
        return;
    QAbstractItemView* view = CurrentView();
    const QModelIndex index = fModel->index(aIndex, 0);
    view->scrollTo(index);
    view->edit(index);
}

void TKyListView::Edited(std::int32_t aIndex, const QString& aText)
{
    // The cached row is dropped before the owner is told, since the edit may change the row's
    // text.
    fRowValid = false;
    if (aIndex >= 0 && aIndex < fCount && OnEdited)
        OnEdited(*this, aIndex, aText);
}

void TKyListView::SetEmptyText(const QString& aText)
{
    fEmptyText = aText;
    fReportView->viewport()->update();
    fIconView->viewport()->update();
}

void TKyListView::PaintEmptyText(QWidget& aViewport) const
{
    QPainter painter(&aViewport);
    // Drawn in the disabled text colour, centred at the top with a margin of one line height on
    // every side, and wrapped to fit.
    painter.setPen(aViewport.palette().color(QPalette::Disabled, QPalette::Text));
    const int margin = fontMetrics().height();
    painter.drawText(aViewport.rect().adjusted(margin, margin, -margin, -margin),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     fEmptyText);
}

void TKyListView::On_Selection_Changed(const QItemSelection& aSelected)
{
    // Suppressed while SelectAll runs. The current row is reported when it is among the newly
    // selected; otherwise only a newly selected range exactly one row tall is reported.
    if (fSelectEventOff > 0 || !OnSelectItem)
        return;
    const QModelIndex current = fSelection->currentIndex();
    if (current.isValid() && aSelected.contains(current))
        OnSelectItem(*this, current.row(), true);
    else if (aSelected.size() == 1 && aSelected.first().height() == 1)
        OnSelectItem(*this, aSelected.first().top(), true);
}

void TKyListView::SetColumnUpDown(std::int32_t aColumnIndex, bool aUp)
{
    // The sort mark is remembered so that ApplyColumns can put it back after rebuilding the
    // header.
    fColumnUpDownColumnIndex = aColumnIndex;
    fColumnUp = aUp;
    fHeader->SetArrow(aColumnIndex, aUp);
}

void TKyListView::SetViewStyle(TViewStyle aValue)
{
    fViewStyle = aValue;
    QWidget* view = aValue == TViewStyle::vsIcon ? static_cast<QWidget*>(fIconView) : fReportView;
    // Focus moves to the new view only when the old view had it. The cached row is dropped, and
    // the current row is scrolled into view in the new layout.
    const bool focused = fStack->currentWidget() != nullptr && fStack->currentWidget()->hasFocus();
    fStack->setCurrentWidget(view);
    setFocusProxy(view);
    fRowValid = false;
    if (focused)
        view->setFocus();
    if (fSelection->currentIndex().isValid())
        static_cast<QAbstractItemView*>(view)->scrollTo(fSelection->currentIndex());
}

void TKyListView::SetLargeIconSize(QSize aValue)
{
    // Cell width is the picture width, or 12 average characters if that is wider, plus padding;
    // cell height is the picture, two text lines and padding. Example: a 150-pixel picture with a
    // 17-pixel line spacing gives a 158 x 192 cell.
    const int textHeight = fontMetrics().lineSpacing() * kLabelLines;
    const QSize cell(std::max(aValue.width(), fontMetrics().averageCharWidth() * 12) + kCellPadding,
                     aValue.height() + textHeight + kCellPadding);
    fIconView->setIconSize(aValue);
    fIconView->SetCellSize(cell);
    // The delegate's item size is 2 pixels smaller than the cell in each dimension.
    static_cast<TKyListViewDelegate*>(fIconView->itemDelegate())->SetItemSize(cell - QSize(2, 2));
}

void TKyListView::SetColumnBackground(std::int32_t aColumn, const QColor& aColour)
{
    fBackgroundColumn = aColumn;
    fBackground = aColour;
    fReportView->viewport()->update();
}

QColor TKyListView::ColumnBackground(std::int32_t aColumn) const
{
    // The column tint applies only in the report. The icon view, and any other column, gets an
    // invalid colour.
    return aColumn == fBackgroundColumn && fViewStyle != TViewStyle::vsIcon ? fBackground : QColor();
}

void TKyListView::UpdateItems(std::int32_t aFirst, std::int32_t aLast)
{
    fRowValid = false;
    fModel->RowsChanged(aFirst, aLast);
}

void TKyListView::Invalidate()
{
    fRowValid = false;
    fReportView->viewport()->update();
    fIconView->viewport()->update();
}

void TKyListView::SetColumnWidth(std::int32_t aIndex, std::int32_t aWidth)
{
    if (aIndex >= 0 && aIndex < ColumnCount())
        fHeader->resizeSection(aIndex, aWidth);
}

void TKyListView::SetColumnCaption(std::int32_t aIndex, const QString& aCaption)
{
    fModel->SetColumnCaption(aIndex, aCaption);
}

void TKyListView::BeginColumnUpdate()
{
    // Column updates nest. The outermost call starts the pending list from the model's current
    // columns, and AddColumn and ClearColumns then edit that list. The last EndColumnUpdate
    // applies it once.
    if (fColumnUpdate++ == 0) {
        fPendingColumns = fModel->Columns();
        fColumnsPending = false;
    }
}

void TKyListView::EndColumnUpdate()
{
    // An EndColumnUpdate with no open update is ignored.
    if (fColumnUpdate <= 0 || --fColumnUpdate > 0)
        return;
    if (fColumnsPending)
        ApplyColumns();
}

void TKyListView::ClearColumns()
{
    fPendingColumns.clear();
    fColumnsPending = true;
    if (fColumnUpdate == 0)
        ApplyColumns();
}

void TKyListView::AddColumn(std::u16string_view aCaption, std::int32_t aWidth, TKyAlignment aAlignment)
{
    // Outside an update, each AddColumn copies the model's columns, appends one and applies the
    // list at once.
    if (fColumnUpdate == 0)
        fPendingColumns = fModel->Columns();
    fPendingColumns.push_back({QString::fromStdU16String(std::u16string(aCaption)), aWidth, aAlignment});
    fColumnsPending = true;
    if (fColumnUpdate == 0)
        ApplyColumns();
}

void TKyListView::ApplyColumns()
{
    fColumnsPending = false;
    fRowValid = false;
    fModel->SetColumns(fPendingColumns);
    const auto& columns = fModel->Columns();
    // Each header section is set to the width stored with its column. The sort mark and a repaint
    // follow, since the header was rebuilt.
    for (std::size_t i = 0; i < columns.size(); ++i)
        fHeader->resizeSection(static_cast<int>(i), columns[i].Width);
    if (columns.empty())
        fHeader->resizeSection(0, 0);
    fHeader->SetArrow(fColumnUpDownColumnIndex, fColumnUp);
    Invalidate();
}

std::int32_t TKyListView::ColumnCount() const
{
    return static_cast<std::int32_t>(fModel->Columns().size());
}

std::int32_t TKyListView::ColumnWidth(std::int32_t aIndex) const
{
    return aIndex >= 0 && aIndex < ColumnCount() ? fHeader->sectionSize(aIndex) : 0;
}

QAbstractItemView* TKyListView::CurrentView() const
{
    return fViewStyle == TViewStyle::vsIcon ? static_cast<QAbstractItemView*>(fIconView) : fReportView;
}

QAbstractItemView* TKyListView::ReportView() const
{
    return fReportView;
}

QAbstractItemView* TKyListView::IconView() const
{
    return fIconView;
}

} // namespace vexa
