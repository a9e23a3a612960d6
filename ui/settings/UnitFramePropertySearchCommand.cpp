/*
 * Builds the command page: a two-column list of the toolbar's command options (display name and
 * command, with a check for visibility), two fields to edit one option, and add, replace and
 * delete buttons. The options live in the controller's CommandOptionList; each change writes that
 * list, refills every row from it with SetLVCommandList, and then has the control panel rebuild
 * its menu with SetCommandOptionList. fNoEvent is raised while the page fills or selects rows
 * itself, so the selection and item-changed handlers ignore the signals those steps raise. Rows
 * are reordered by dragging within the list: the view only reports the drop point and the page
 * reorders the options.
 */
#include "ui/settings/UnitFramePropertySearchCommand.h"

#include <functional>
#include <string>
#include <vector>

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controller/KyVexaProperty.h"
#include "support/KyKeyValueList.h"
#include "ui/UnitFrameControlPanel.h"

namespace vexa
{
namespace
{

struct TSearchCommandTexts {
    const char* Group = "検索コマンド";
    const char* Name = "表示名";
    const char* Command = "コマンド";
    const char* Add = "追加";
    const char* Replace = "置換";
    const char* Delete = "削除";
};
constexpr TSearchCommandTexts kTexts;

constexpr int kNameColumnWidth = 150; // logical pixels
// Both field labels get this fixed width so that the two edit fields line up in the grid.
constexpr int kLabelWidth = 60;

QString Text(const char* aText)
{
    return QString::fromUtf8(aText);
}

QString FromUtf16(const std::u16string& aText)
{
    return QString::fromStdU16String(aText);
}

// Rows are reordered by dragging them within the list; the page moves the options, the view moves nothing itself.
class TCommandListView final : public QTreeWidget
{
public:
    explicit TCommandListView(QWidget* aParent)
        : QTreeWidget(aParent)
    {
        // DragDrop mode lets the view both start drags and take drops; the overrides below still
        // turn away any drag that comes from another widget.
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
    }

    std::function<void(const QPoint& aPos)> OnDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* aEvent) override { AcceptOwn(aEvent); }
    void dragMoveEvent(QDragMoveEvent* aEvent) override { AcceptOwn(aEvent); }
    void dropEvent(QDropEvent* aEvent) override
    {
        // A drop from another source is left unaccepted, so neither the rows nor the options
        // change.
        if (aEvent->source() != this)
            return;
        // Only the drop point is reported; the page works out the target row and rebuilds the rows
        // itself.
        if (OnDrop)
            OnDrop(aEvent->position().toPoint());
        // Not a move: a move would have the drag's source remove the rows it dragged, which are in place already.
        aEvent->setDropAction(Qt::CopyAction);
        aEvent->accept();
    }

private:
    // Accepts only drags that started in this same view and marks them as moves for the cursor;
    // anything else is ignored, which refuses the drop at that point.
    void AcceptOwn(QDropEvent* aEvent)
    {
        if (aEvent->source() != this) {
            aEvent->ignore();
            return;
        }
        aEvent->setDropAction(Qt::MoveAction);
        aEvent->accept();
    }
};

} // namespace

TFrameProperty_Search_Command::TFrameProperty_Search_Command(QWidget* aParent)
    : QWidget(aParent)
{
    auto* group = new QGroupBox(Text(kTexts.Group), this);
    // The concrete type is kept in list only to set OnDrop below; everywhere else the page uses
    // the view through LVCommandList.
    auto* list = new TCommandListView(group);
    LVCommandList = list;
    LVCommandList->setRootIsDecorated(false);
    LVCommandList->setColumnCount(2);
    LVCommandList->setHeaderLabels({Text(kTexts.Name), Text(kTexts.Command)});
    LVCommandList->header()->setStretchLastSection(true);
    LVCommandList->header()->resizeSection(0, kNameColumnWidth);
    LVCommandList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Single selection: replace, delete and a drag all act on the one row that SelectedRow
    // returns.
    LVCommandList->setSelectionMode(QAbstractItemView::SingleSelection);
    // No in-place editing: names and commands change only through the two fields and the Replace
    // button.
    LVCommandList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->OnDrop = [this](const QPoint& aPos) {
        LVCommandListDragDrop(aPos);
    };

    ECommandValue = new QLineEdit(group);
    ECommandKey = new QLineEdit(group);
    auto* commandLabel = new QLabel(Text(kTexts.Command), group);
    auto* nameLabel = new QLabel(Text(kTexts.Name), group);
    for (QLabel* label : {commandLabel, nameLabel}) {
        label->setFixedWidth(kLabelWidth);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    commandLabel->setBuddy(ECommandValue);
    nameLabel->setBuddy(ECommandKey);
    BtnCommandAdd = new QPushButton(Text(kTexts.Add), group);
    BtnCommandReplace = new QPushButton(Text(kTexts.Replace), group);
    BtnCommandDelete = new QPushButton(Text(kTexts.Delete), group);

    auto* fields = new QGridLayout;
    fields->addWidget(commandLabel, 0, 0);
    fields->addWidget(ECommandValue, 0, 1);
    fields->addWidget(nameLabel, 1, 0);
    fields->addWidget(ECommandKey, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnCommandAdd);
    buttons->addWidget(BtnCommandReplace);
    buttons->addWidget(BtnCommandDelete);
    buttons->addStretch();
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(LVCommandList, 1);
    groupLayout->addLayout(fields);
    groupLayout->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);

    // Fills the two fields from the newly selected row, or passes null when the selection became
    // empty, which LVCommandListChange ignores.
    connect(LVCommandList, &QTreeWidget::itemSelectionChanged, this, [this] {
        const int row = SelectedRow();
        LVCommandListChange(row >= 0 ? LVCommandList->topLevelItem(row) : nullptr);
    });
    // itemChanged is raised for check toggles as well as other item changes; the handler tells
    // them apart.
    connect(LVCommandList,
            &QTreeWidget::itemChanged,
            this,
            &TFrameProperty_Search_Command::On_LVCommandList_ItemChanged);
    connect(BtnCommandAdd, &QPushButton::clicked, this, &TFrameProperty_Search_Command::BtnCommandAddClick);
    connect(BtnCommandReplace, &QPushButton::clicked, this, &TFrameProperty_Search_Command::BtnCommandReplaceClick);
    connect(BtnCommandDelete, &QPushButton::clicked, this, &TFrameProperty_Search_Command::BtnCommandDeleteClick);
}

void TFrameProperty_Search_Command::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
    SetLVCommandList();
}

TKyKeyValueList* TFrameProperty_Search_Command::Options() const
{
    return fVexaProperty ? fVexaProperty->CommandOptionList : nullptr;
}

// Row i always shows option i: every change to the options refills the rows.
void TFrameProperty_Search_Command::SetLVCommandList()
{
    const TKyKeyValueList* options = Options();
    // Clearing and setting each row's check state raise selection and itemChanged signals;
    // fNoEvent makes both handlers skip them.
    fNoEvent = true;
    LVCommandList->clear();
    for (int i = 0; options && i < options->Count(); ++i) {
        const TKyKeyValueItem& option = options->KeyValueItem(i);
        auto* row = new QTreeWidgetItem(LVCommandList, {FromUtf16(option.Key), FromUtf16(option.Value)});
        // Rows can be checked and dragged but never edited in place, whatever the default flags
        // allow.
        row->setFlags((row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsEditable);
        row->setCheckState(0, option.Visible ? Qt::Checked : Qt::Unchecked);
    }
    fNoEvent = false;
}

int TFrameProperty_Search_Command::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = LVCommandList->selectedItems();
    // With single selection there is at most one item, and its top-level index is the option's
    // index.
    return selected.isEmpty() ? -1 : LVCommandList->indexOfTopLevelItem(selected.front());
}

void TFrameProperty_Search_Command::SelectRow(int aRow)
{
    QTreeWidgetItem* row = LVCommandList->topLevelItem(aRow);
    if (!row)
        return;
    // Selecting from code raises itemSelectionChanged; with fNoEvent set, LVCommandListChange
    // returns early and the fields keep their text.
    fNoEvent = true;
    LVCommandList->setCurrentItem(row);
    fNoEvent = false;
}

void TFrameProperty_Search_Command::LVCommandListChange(QTreeWidgetItem* aItem)
{
    const TKyKeyValueList* options = Options();
    if (fNoEvent || !options || !aItem)
        return;
    const int row = LVCommandList->indexOfTopLevelItem(aItem);
    // A row outside the options' range is ignored rather than read.
    if (row < 0 || row >= options->Count())
        return;
    ECommandKey->setText(FromUtf16(options->Keys(row)));
    ECommandValue->setText(FromUtf16(options->Values(row)));
}

void TFrameProperty_Search_Command::On_LVCommandList_ItemChanged(QTreeWidgetItem* aItem, int aColumn)
{
    const TKyKeyValueList* options = Options();
    // Only column 0 carries the check box, so changes reported for any other column are ignored.
    if (fNoEvent || !options || aColumn != 0)
        return;
    const int row = LVCommandList->indexOfTopLevelItem(aItem);
    if (row < 0 || row >= options->Count())
        return;
    const bool checked = aItem->checkState(0) == Qt::Checked;
    // Only a real difference from the stored Visible writes the option and rebuilds the toolbar
    // menu.
    if (checked != options->KeyValueItem(row).Visible)
        LVCommandListItemChecked(row, checked);
    // The toggled row's name and command then fill the fields, as a selection of it would.
    LVCommandListChange(aItem);
}

void TFrameProperty_Search_Command::LVCommandListItemChecked(int aRow, bool aChecked)
{
    // Options() is not null here: the only caller returns before this when it is.
    Options()->KeyValueItem(aRow).Visible = aChecked;
    SetCommandOptionList();
}

void TFrameProperty_Search_Command::BtnCommandAddClick()
{
    TKyKeyValueList* options = Options();
    if (!options)
        return;
    // A new option is appended and visible, with the fields' text taken as it stands; refilling
    // the rows drops the selection.
    options->AddKeyValue(ECommandKey->text().toStdU16String(), ECommandValue->text().toStdU16String(), true);
    SetLVCommandList();
    SetCommandOptionList();
}

void TFrameProperty_Search_Command::BtnCommandReplaceClick()
{
    TKyKeyValueList* options = Options();
    const int row = SelectedRow();
    if (!options || row < 0 || row >= options->Count())
        return;
    TKyKeyValueItem& option = options->KeyValueItem(row);
    option.Key = ECommandKey->text().toStdU16String();
    option.Value = ECommandValue->text().toStdU16String();
    // The option keeps its place and Visible flag; refilling drops the selection, so SelectRow
    // puts it back on the same row.
    SetLVCommandList();
    SelectRow(row);
    SetCommandOptionList();
}

void TFrameProperty_Search_Command::BtnCommandDeleteClick()
{
    TKyKeyValueList* options = Options();
    const int row = SelectedRow();
    if (!options || row < 0 || row >= options->Count())
        return;
    // After the deletion the rows are refilled with nothing selected.
    options->DeleteItem(row);
    SetLVCommandList();
    SetCommandOptionList();
}

void TFrameProperty_Search_Command::LVCommandListDragDrop(const QPoint& aPos)
{
    TKyKeyValueList* options = Options();
    const int count = LVCommandList->topLevelItemCount();
    const int dragged = SelectedRow();
    // count must match the options so that every row index is also an option index.
    if (!options || count == 0 || count != options->Count() || dragged < 0)
        return;
    QTreeWidgetItem* targetItem = LVCommandList->itemAt(aPos);
    // An empty area below the rows has no item and counts as the last row, where the lower-half
    // test puts the insertion at the end.
    const int target = targetItem ? LVCommandList->indexOfTopLevelItem(targetItem) : count - 1;
    const QRect bounds = LVCommandList->visualItemRect(LVCommandList->topLevelItem(target));
    // A drop in the upper half of a row inserts before it, in the lower half after it.
    const int insertAt = aPos.y() < bounds.top() + bounds.height() / 2 ? target : target + 1;
    // Removing the dragged row first shifts later positions up by one. With rows A B C D, dragging
    // B (1) to the lower half of C (2) gives insertAt 3, moved 2, and the order A C B D.
    const int moved = dragged < insertAt ? insertAt - 1 : insertAt; // where the dragged row ends up

    std::vector<TKyKeyValueItem> order;
    order.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        order.push_back(options->KeyValueItem(i));
    // A copy, taken before erase destroys the element it came from.
    const TKyKeyValueItem draggedOption = order[static_cast<std::size_t>(dragged)];
    order.erase(order.begin() + dragged);
    order.insert(order.begin() + moved, draggedOption);
    // The list is emptied and filled again in the new order, moving key and value out of the
    // temporary copies.
    options->ClearItem();
    for (TKyKeyValueItem& option : order)
        options->AddKeyValue(std::move(option.Key), std::move(option.Value), option.Visible);

    SetLVCommandList();
    // Keeps the dragged row selected at its new place; with fNoEvent in SelectRow the fields are
    // left as they are.
    SelectRow(moved);
    SetCommandOptionList();
}

void TFrameProperty_Search_Command::SetCommandOptionList()
{
    // Without a control panel the options still change, but no toolbar menu is rebuilt.
    if (fVexaProperty && fVexaProperty->FrameControlPanel)
        fVexaProperty->FrameControlPanel->SetCommandOptionList();
}

} // namespace vexa
