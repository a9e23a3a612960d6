/*
 * Builds the column page. It has a draggable check list of the list view's columns after the name
 * column, and a condition group with the folder double-click choice and the multi-select limit.
 * Each row carries its TKyColumnItem's address. Checking a row toggles that column's visibility; a
 * drop reorders the rows, then moves the controller's columns to match. Both paths save the
 * header's current widths first and rebuild the header, sort menus and sort marks afterwards. The
 * count field is applied on leaving it or on Enter, via eventFilter. fNoEvent mutes the handlers
 * while SetVexaProperty fills the controls.
 */
#include "ui/settings/UnitFramePropertyColumn.h"

#include <cstdint>
#include <functional>

#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "controller/KestrinColumn.h"
#include "controller/KyVexaProperty.h"
#include "ui/KyListView.h"
#include "ui/settings/UnitFramePropertyCheckList.h"

namespace vexa
{

namespace
{

constexpr char kGroupColumn[] = "カラム";
constexpr char kDragNote[] = "ドラッグ＆ドロップで並び替えができます。";
constexpr char kGroupCondition[] = "条件";
constexpr char kShowFolderInternal[] = "フォルダをダブルクリックした時、フォルダの中身を表示する";
constexpr char kMultiSelectLimit[] = "検索結果の表示数を制限";
constexpr char kCountUnit[] = "個まで";
constexpr char kCountNote[] = "検索結果がこの数を超えると複数選択ができなくなります。";
constexpr int kCountWidth = 48; // logical pixels

// A row's TKyColumnItem*, as an integer: a drag copies the row's data into its payload, which takes no pointer.
constexpr int kColumnRole = Qt::UserRole;

// Message for count text that does not parse as an int.
QString NotAnInteger(const QString& aText)
{
    return QStringLiteral("'%1' は有効な整数値ではありません。").arg(aText);
}

// The column rows: every drag over them is taken, and a drop is handed to the page instead of moving rows
// itself. A drag it starts never removes a row whatever the drop reports.
class TKyColumnDropList final : public QListWidget
{
public:
    explicit TKyColumnDropList(QWidget* aParent)
        : QListWidget(aParent)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
        setDragDropMode(QAbstractItemView::DragDrop);
    }

    std::function<void(const QPoint& aPos)> OnDrop;

protected:
    // The payload is the model's mimeData of the selected rows. The result of exec is not used, so
    // rows are moved only by LVColumnDragDrop through OnDrop.
    void startDrag(Qt::DropActions) override
    {
        const QModelIndexList rows = selectedIndexes();
        if (rows.isEmpty())
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(model()->mimeData(rows));
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    }

    void dragEnterEvent(QDragEnterEvent* aEvent) override
    {
        QListWidget::dragEnterEvent(aEvent);
        // The base call comes first so it can track the drag; accepting afterwards overrides any
        // refusal it made.
        aEvent->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent* aEvent) override
    {
        QListWidget::dragMoveEvent(aEvent); // the drop indicator and scrolling
        aEvent->acceptProposedAction();
    }

    void dropEvent(QDropEvent* aEvent) override
    {
        // QListWidget::dropEvent is skipped, so the base never inserts or moves rows. Resetting
        // the state and repainting clears the drag state and the indicator drawn during
        // dragMoveEvent. The position is in viewport coordinates, which itemAt expects.
        aEvent->acceptProposedAction();
        setState(QAbstractItemView::NoState);
        viewport()->update();
        if (OnDrop)
            OnDrop(aEvent->position().toPoint());
    }
};

} // namespace

TFrameProperty_Column::TFrameProperty_Column(QWidget* aParent)
    : QWidget(aParent)
{
    InitControls();
}

void TFrameProperty_Column::InitControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);

    auto* groupColumn = new QGroupBox(QString::fromUtf8(kGroupColumn), this);
    auto* columnLayout = new QVBoxLayout(groupColumn);
    auto* list = new TKyColumnDropList(groupColumn);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->OnDrop = [this](const QPoint& aPos) {
        LVColumnDragDrop(aPos);
    };
    fLVColumn = list;
    columnLayout->addWidget(fLVColumn, 1);
    columnLayout->addWidget(new QLabel(QString::fromUtf8(kDragNote), groupColumn));
    layout->addWidget(groupColumn, 1);
    connect(fLVColumn, &QListWidget::itemChanged, this, [this](QListWidgetItem* aItem) {
        // The handler works by row index, which RowColumn and item() both take.
        On_LVColumn_Change(fLVColumn->row(aItem));
    });

    auto* groupCondition = new QGroupBox(QString::fromUtf8(kGroupCondition), this);
    auto* conditionLayout = new QVBoxLayout(groupCondition);
    fCBShowFolderInternal = new QCheckBox(QString::fromUtf8(kShowFolderInternal), groupCondition);
    conditionLayout->addWidget(fCBShowFolderInternal);
    fCBMultiSelectLimit = new QCheckBox(QString::fromUtf8(kMultiSelectLimit), groupCondition);
    conditionLayout->addWidget(fCBMultiSelectLimit);
    auto* countLayout = new QHBoxLayout();
    countLayout->setContentsMargins(0, 0, 0, 0);
    // Placeholder text; SetVexaProperty replaces it with the controller's count.
    fEMultiSelectLimitCount = new QLineEdit(QStringLiteral("3000"), groupCondition);
    fEMultiSelectLimitCount->setFixedWidth(kCountWidth);
    // Digits only, no sign; empty text is accepted by the validator and rejected later by toInt.
    fEMultiSelectLimitCount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), fEMultiSelectLimitCount));
    // The filter turns focus-out and Enter into EMultiSelectLimitCountExit.
    fEMultiSelectLimitCount->installEventFilter(this);
    countLayout->addWidget(fEMultiSelectLimitCount);
    countLayout->addWidget(new QLabel(QString::fromUtf8(kCountUnit), groupCondition));
    countLayout->addStretch(1);
    conditionLayout->addLayout(countLayout);
    auto* note = new QLabel(QString::fromUtf8(kCountNote), groupCondition);
    note->setWordWrap(true);
    // A style sheet, not a palette: it holds whatever palette the page area hands down.
    note->setStyleSheet(QStringLiteral("color: red;"));
    conditionLayout->addWidget(note);
    layout->addWidget(groupCondition);

    connect(fCBShowFolderInternal, &QCheckBox::toggled, this, [this] {
        On_CBShowFolderInternal_Click();
    });
    connect(fCBMultiSelectLimit, &QCheckBox::toggled, this, [this] {
        On_CBMultiSelectLimit_Click();
    });
}

void TFrameProperty_Column::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
    // setData after a row joins the list raises itemChanged, and setChecked raises toggled. Muting
    // them keeps the fill from writing back or rebuilding the header.
    fNoEvent = true;
    fLVColumn->clear();
    // Column 0 (the name) is always shown and always first: it gets no row.
    if (TKyColumnList* columns = aValue.ListViewColumn()) {
        for (std::int32_t i = 1; i < columns->Count(); ++i) {
            TKyColumnItem& column = columns->ColumnItem(i);
            QListWidgetItem* row =
                KyAddCheckItem(*fLVColumn, QString::fromStdU16String(column.Caption), column.Visible());
            row->setFlags(row->flags() | Qt::ItemIsDragEnabled);
            // Stored as an integer; RowColumn casts it back to the column.
            row->setData(kColumnRole, QVariant::fromValue(reinterpret_cast<quintptr>(&column)));
        }
    }
    fCBShowFolderInternal->setChecked(aValue.ShowFolderInternal);
    fCBMultiSelectLimit->setChecked(aValue.ListViewCountLimit());
    fEMultiSelectLimitCount->setText(QString::number(aValue.ListViewMaxCount()));
    fNoEvent = false;
}

// Null for a row index outside the list.
TKyColumnItem* TFrameProperty_Column::RowColumn(int aRow) const
{
    const QListWidgetItem* row = fLVColumn->item(aRow);
    return row ? reinterpret_cast<TKyColumnItem*>(row->data(kColumnRole).value<quintptr>()) : nullptr;
}

void TFrameProperty_Column::On_LVColumn_Change(int aRow)
{
    if (fNoEvent || !fVexaProperty)
        return;
    TKyColumnItem* column = RowColumn(aRow);
    const bool checked = fLVColumn->item(aRow)->checkState() == Qt::Checked;
    // No change when the check already matches the column, so no header rebuild happens.
    if (!column || column->Visible() == checked)
        return;
    // Widths are saved before visibility changes, because ApplyColumns rebuilds the header from
    // the column list.
    KeepHeaderWidths();
    column->SetVisible(checked);
    ApplyColumns();
}

void TFrameProperty_Column::LVColumnDragDrop(const QPoint& aPos)
{
    if (!fVexaProperty)
        return;
    // The previous value is restored rather than set to false, so a call made while muted stays
    // muted.
    const bool noEvent = fNoEvent;
    fNoEvent = true;
    QListWidgetItem* target = fLVColumn->itemAt(aPos);
    // A drop below the last row targets that row; the half-height test below then places the drag
    // after it.
    if (!target && fLVColumn->count() > 0)
        target = fLVColumn->item(fLVColumn->count() - 1); // below the last row
    const QList<QListWidgetItem*> selected = fLVColumn->selectedItems();
    if (!target || selected.isEmpty()) {
        fNoEvent = noEvent;
        return;
    }
    const int from = fLVColumn->row(selected.first());
    const QRect bounds = fLVColumn->visualItemRect(target);
    int to = fLVColumn->row(target);
    // For example, dragging row 0 onto the lower half of row 2 gives to = 3, then 2 after the next
    // step: the row ends up third. The upper half of row 2 gives 2, then 1.
    if (aPos.y() >= bounds.top() + bounds.height() / 2)
        ++to; // after the target
    // takeItem removes the dragged row first, shifting every later row up by one.
    if (from < to)
        --to; // the dragged row leaves its place first
    if (from != to) {
        QListWidgetItem* row = fLVColumn->takeItem(from);
        fLVColumn->insertItem(to, row);
        fLVColumn->setCurrentItem(row);
    }
    fNoEvent = noEvent;

    TKyColumnList* columns = fVexaProperty->ListViewColumn();
    if (!columns)
        return;
    KeepHeaderWidths();
    // Row i is column i + 1, behind the name column; the header is not rebuilt for every move.
    const bool columnsNoEvent = columns->NoEvent();
    columns->SetNoEvent(true);
    // Rows are settled from the top. For row i, the column's current index j is found and moved to
    // i + 1, so positions 1 to i already hold their final columns.
    for (int i = 0; i < fLVColumn->count(); ++i) {
        const TKyColumnItem* column = RowColumn(i);
        for (std::int32_t j = 1; j < columns->Count(); ++j) {
            if (&columns->ColumnItem(j) == column) {
                columns->Move(j, i + 1);
                break;
            }
        }
    }
    // The previous value is restored, and the header is rebuilt once by ApplyColumns after all
    // moves.
    columns->SetNoEvent(columnsNoEvent);
    ApplyColumns();
}

// GetListViewColumn reads the widths from the view into the column list.
void TFrameProperty_Column::KeepHeaderWidths()
{
    // Rebuilding the header sets every width from the layout: the widths the user dragged go there first.
    if (TKyColumnList* columns = fVexaProperty->ListViewColumn())
        columns->GetListViewColumn(columns->ListView());
}

// The header is rebuilt from the column list, then the menus, then the sort mark. The mark is set
// only when both the list view and VexaCommand exist.
void TFrameProperty_Column::ApplyColumns()
{
    TKyColumnList* columns = fVexaProperty->ListViewColumn();
    if (!columns)
        return;
    columns->SetListViewColumn(columns->ListView());
    // The sort submenus and the header's sort arrow name columns by their place among the shown ones.
    fVexaProperty->SetMenuItem();
    if (TKyListView* list = fVexaProperty->ListView(); list && fVexaProperty->VexaCommand) {
        const std::int32_t sorted = fVexaProperty->GetListViewColumnSortIndex();
        list->SetColumnUpDown(sorted, fVexaProperty->VexaCommand->GetListUp());
        list->SetColumnBackground(sorted, fVexaProperty->ListViewClickedColumnColor);
    }
}

void TFrameProperty_Column::On_CBShowFolderInternal_Click()
{
    if (fNoEvent || !fVexaProperty)
        return;
    fVexaProperty->ShowFolderInternal = fCBShowFolderInternal->isChecked();
}

void TFrameProperty_Column::On_CBMultiSelectLimit_Click()
{
    if (fNoEvent || !fVexaProperty)
        return;
    fVexaProperty->SetListViewCountLimit(fCBMultiSelectLimit->isChecked());
}

// On failure the field keeps its text and the controller keeps its count. Without OnShowMessage
// the failure is silent.
void TFrameProperty_Column::EMultiSelectLimitCountExit()
{
    if (fNoEvent || !fVexaProperty)
        return;
    const QString text = fEMultiSelectLimitCount->text();
    bool converted = false;
    // Fails for empty text or digits beyond int range, such as 99999999999.
    const int count = text.toInt(&converted);
    if (!converted) {
        if (fVexaProperty->OnShowMessage)
            fVexaProperty->OnShowMessage(NotAnInteger(text).toStdU16String());
        return;
    }
    fVexaProperty->SetListViewMaxCount(count);
}

bool TFrameProperty_Column::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == fEMultiSelectLimitCount) {
        if (aEvent->type() == QEvent::FocusOut) {
            // Only when the focus moves on inside the dialog: turning to another program or a menu is no exit.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(aEvent)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                EMultiSelectLimitCountExit();
        } else if (aEvent->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(aEvent)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EMultiSelectLimitCountExit();
                return true; // the dialog's default button must not see it
            }
        }
    }
    // Focus-out events and all other keys go on to the field.
    return QWidget::eventFilter(aWatched, aEvent);
}

} // namespace vexa
