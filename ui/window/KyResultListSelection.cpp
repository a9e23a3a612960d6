// Selection, opening and the keys and mouse events of the result list's views.
#include <algorithm>
#include <cstdlib>

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "controller/KyVexaProperty.h"
#include "platform/KyDesktopOpen.h"
#include "ui/KyVexaPopup.h"
#include "ui/window/KyResultList.h"
#include "ui/window/KyResultListEvents.h"
#include "ui/window/KyResultListTexts.h"

namespace vexa
{

// Routes keys and mouse events from both views and their viewports to the owner's handlers. A
// press is never consumed, so the view still sets its current row; a move is consumed only once it
// starts a drag.
bool TKyResultList::TEventFilter::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    switch (aEvent->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        // Keys an open editor leaves unhandled travel up to the view: they are the editor's, not the list's.
        auto* view = qobject_cast<QAbstractItemView*>(aWatched);
        const QWidget* focus = QApplication::focusWidget();
        if (view == nullptr || (focus != nullptr && focus != view && view->isAncestorOf(focus)))
            return false;
        // Both event types reach the handler. It accepts ShortcutOverride to claim the key from
        // the window's shortcuts, and acts on the KeyPress that follows.
        return fOwner.On_ListView_KeyDown(*aEvent);
    }
    case QEvent::MouseButtonPress:
        return fOwner.On_ListView_MouseDown(*aEvent);
    case QEvent::MouseMove:
        return fOwner.On_ListView_MouseMove(*aEvent) ? true : QObject::eventFilter(aWatched, aEvent);
    default:
        return QObject::eventFilter(aWatched, aEvent);
    }
}

// Clears aFileList, then adds the selected entries in row order, skipping rows beyond the view's
// count or the file list's count. In single-select mode it ends up with at most one entry.
void TKyResultList::GetListViewItemSelected(TKyFileList& aFileList)
{
    aFileList.ClearFile();
    TKyListView& list = ListView();
    TKyFileList& files = FileList();
    const std::int32_t count = std::min(fProperty.FileListCount(), list.Count());
    if (list.MultiSelect()) {
        list.BeginUpdate();
        for (std::int32_t i = 0; i < count; ++i) {
            if (list.Selected(i) && i < files.Count())
                aFileList.AddFile(files.GetFile(i));
        }
        list.EndUpdate();
        return;
    }
    const std::int32_t row = SingleSelectedRow();
    if (row >= 0 && row < count && row < files.Count())
        aFileList.AddFile(files.GetFile(row));
}

std::int32_t TKyResultList::SingleSelectedRow() const
{
    // The selection holds one row at most here: asking it beats walking a million rows.
    const QModelIndexList rows = ListView().CurrentView()->selectionModel()->selectedRows();
    // Gives -1 when nothing is selected; callers still check the row against the file list.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TKyResultList::SetListViewItemSelected(TKyFile* aFile)
{
    // A file that is not in the list, or that sits in a row the view does not show, leaves the
    // selection unchanged.
    const std::int32_t index = FileList().FindFile(aFile);
    TKyListView& list = ListView();
    if (index < 0 || index >= list.Count())
        return;
    list.SetSelected(index, true);
    list.SetFocusedIndex(index);
    list.MakeVisible(index);
}

// Paths in the selection's row order. The result is empty when nothing is selected, unlike
// CopyText, which then falls back to the whole result.
std::vector<std::u16string> TKyResultList::SelectedPaths()
{
    TKyFileList selected;
    GetListViewItemSelected(selected);
    std::vector<std::u16string> paths;
    paths.reserve(static_cast<std::size_t>(selected.Count()));
    for (TKyFile* file : selected.Items())
        paths.push_back(file->Path());
    return paths;
}

void TKyResultList::On_ListView_SelectItem(std::int32_t aIndex, bool aSelected)
{
    // Deselection is ignored, so the current file stays the last entry that was selected.
    if (!aSelected || aIndex < 0 || aIndex >= FileList().Count())
        return;
    fProperty.SetFile(FileList().GetFile(aIndex));
}

void TKyResultList::On_ListView_ColumnClick(std::int32_t aColumn)
{
    fProperty.SetListViewColumnSortIndex(aColumn);
}

void TKyResultList::On_ListView_SelectAll()
{
    ListView().SelectAll();
}

void TKyResultList::On_ListView_CountLimit()
{
    fProperty.SetListViewCountLimit(!fProperty.ListViewCountLimit());
}

void TKyResultList::On_VexaPopup_PupupListView_Popup()
{
    TVexaPopup* popup = fProperty.VexaPopup();
    // Select All is enabled only when the list allows several selected rows; the count limit item
    // shows the current setting.
    popup->ListView_SelectAll_Enabled(ListView().MultiSelect());
    popup->ListView_CountLimit_Checked(fProperty.ListViewCountLimit());
}

void TKyResultList::On_ListView_ContextMenu(const QPoint& aPos)
{
    if (TVexaPopup* popup = fProperty.VexaPopup())
        popup->PopupListView()->popup(ListView().mapToGlobal(aPos));
}

// A double click opens only the first selected entry, while Enter hands the whole selection to
// OpenFile.
void TKyResultList::On_ListView_DblClick()
{
    TKyFileList selected;
    GetListViewItemSelected(selected);
    if (selected.Count() == 0)
        return;
    TKyFileList first;
    first.AddFile(selected.GetFile(0));
    fProperty.OpenFile(first);
}

void TKyResultList::On_ListView_Enter()
{
    TKyFileList selected;
    GetListViewItemSelected(selected);
    fProperty.OpenFile(selected);
}

void TKyResultList::On_ListView_OpenFile()
{
    // Each path goes to the desktop as it is: a folder opens in the file manager, not in this program.
    for (const std::u16string& path : SelectedPaths()) {
        std::u16string error;
        if (KyShellOpen(path, error))
            continue;
        // The desktop's reason names the file; without one, the message does.
        const QString text = !error.empty()
            ? QString::fromStdU16String(error)
            : QString::fromUtf16(ResultListTexts::kOpenFailed).arg(QString::fromStdU16String(path));
        // One message per failing path: three failures show three boxes in turn.
        QMessageBox::warning(&fMainForm, QString::fromUtf16(ResultListTexts::kOpenTitle), text);
    }
}

void TKyResultList::On_ListView_OpenFileLocation()
{
    const std::vector<std::u16string> paths = SelectedPaths();
    if (!paths.empty())
        KyShowItemsInFileManager(paths);
}

// The focused row is renamed when it is also selected. Otherwise the row of the first selected
// entry is used, or -1 when nothing is selected.
void TKyResultList::On_ListView_Rename()
{
    TKyListView& list = ListView();
    std::int32_t index = list.FocusedIndex();
    if (index < 0 || !list.Selected(index)) {
        TKyFileList selected;
        GetListViewItemSelected(selected);
        index = selected.Count() > 0 ? FileList().FindFile(selected.GetFile(0)) : -1;
    }
    list.EditCaption(index);
}

bool TKyResultList::On_ListView_KeyDown(QEvent& aEvent)
{
    const auto& key = static_cast<QKeyEvent&>(aEvent);
    // The keypad flag is masked out, so the keypad's Enter and Delete count as the plain keys.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    enum class TCommand { kNone, kEnter, kDelete, kCopy, kRename, kSelectAll } command = TCommand::kNone;
    if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier)
        command = TCommand::kEnter;
    else if (key.key() == Qt::Key_Delete && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier))
        command = TCommand::kDelete;
    else if (key.key() == Qt::Key_C && modifiers == Qt::ControlModifier)
        command = TCommand::kCopy;
    else if (key.key() == Qt::Key_F2 && modifiers == Qt::NoModifier)
        command = TCommand::kRename;
    else if (key.key() == Qt::Key_A && modifiers == Qt::ControlModifier)
        command = TCommand::kSelectAll;
    if (command == TCommand::kNone)
        return false;
    // These keys are the list's even where the window has shortcuts for them.
    if (aEvent.type() == QEvent::ShortcutOverride) {
        aEvent.accept();
        return true;
    }
    switch (command) {
    case TCommand::kEnter:
        On_ListView_Enter();
        break;
    case TCommand::kDelete:
        // With Shift held, the request is marked as not for the trash.
        ListViewDeleteFile((modifiers & Qt::ShiftModifier) != 0);
        break;
    case TCommand::kCopy:
        // Ctrl+C copies the entries as files, not the text forms the popup menu offers.
        On_ListView_CopyFiles();
        break;
    case TCommand::kRename:
        On_ListView_Rename();
        break;
    case TCommand::kSelectAll:
        On_ListView_SelectAll();
        break;
    case TCommand::kNone:
        break;
    }
    // Returning true consumes the KeyPress, so the view does not also act on it.
    return true;
}

bool TKyResultList::On_ListView_MouseDown(QEvent& aEvent)
{
    const auto& mouse = static_cast<QMouseEvent&>(aEvent);
    // Only a left press arms a drag. The position is relative to the widget that got the press.
    fLVMouseDownPos = mouse.position().toPoint();
    fLVMouseDown = mouse.button() == Qt::LeftButton;
    return false;
}

bool TKyResultList::On_ListView_MouseMove(QEvent& aEvent)
{
    const auto& mouse = static_cast<QMouseEvent&>(aEvent);
    if (!fLVMouseDown || (mouse.buttons() & Qt::LeftButton) == 0)
        return false;
    const QPoint moved = mouse.position().toPoint() - fLVMouseDownPos;
    // A drag starts once the move exceeds kDragThreshold along either axis, each axis measured on
    // its own.
    if (std::abs(moved.x()) <= kDragThreshold && std::abs(moved.y()) <= kDragThreshold)
        return false;
    // Reset first, so one press starts at most one drag even as further moves arrive.
    fLVMouseDown = false;
    StartDrag(*ListView().CurrentView());
    return true;
}

} // namespace vexa
