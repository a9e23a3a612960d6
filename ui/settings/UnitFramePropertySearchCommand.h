#pragma once

#include <QPoint>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexa
{

class TKyKeyValueList;
class TVexaProperty;

// The page "コマンド": the command options of the toolbar. The options are the main window's list, shared with
// the toolbar and stored by it; every change here rebuilds the toolbar's option menu at once.
class TFrameProperty_Search_Command final : public QWidget
{
public:
    explicit TFrameProperty_Search_Command(QWidget* aParent = nullptr);

    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);

    // A row dragged within the list dropped at aPos (in the list's viewport): the selected row moves before or
    // after the row there, or to the end below the last row.
    void LVCommandListDragDrop(const QPoint& aPos);

    QTreeWidget* LVCommandList = nullptr;
    QLineEdit* ECommandValue = nullptr;
    QLineEdit* ECommandKey = nullptr;
    QPushButton* BtnCommandAdd = nullptr;
    QPushButton* BtnCommandReplace = nullptr;
    QPushButton* BtnCommandDelete = nullptr;

private:
    TKyKeyValueList* Options() const; // nullptr before the controller is set
    void SetLVCommandList();
    int SelectedRow() const; // -1: none
    void SelectRow(int aRow);
    void LVCommandListChange(QTreeWidgetItem* aItem);
    void On_LVCommandList_ItemChanged(QTreeWidgetItem* aItem, int aColumn);
    void LVCommandListItemChecked(int aRow, bool aChecked);
    void BtnCommandAddClick();
    void BtnCommandReplaceClick();
    void BtnCommandDeleteClick();
    void SetCommandOptionList(); // the toolbar rebuilds its option menu

    TVexaProperty* fVexaProperty = nullptr; // not owned
    bool fNoEvent = false; // while the page fills or reorders its own rows
};

} // namespace vexa
