// Navigation: history, back and forward, the upper folder, the four search modes, the tree, and the keys of the
// search box.
#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>

#include "catalogue/KyFile.h"
#include "catalogue/KyVexa.h"
#include "controller/KyVexaProperty.h"
#include "query/KyVexaCommand.h"
#include "query/KyVexaHistory.h"
#include "ui/KyDirTreeView.h"
#include "ui/KyListView.h"
#include "ui/UnitFrameControlPanel.h"
#include "ui/window/KyResultList.h"
#include "ui/window/UnitMain.h"

namespace vexa
{

namespace
{

// An empty path means no file, so it gives null without asking the catalogue.
TKyFile* FileFromPath(TVexa& aVexa, const std::u16string& aPath)
{
    return aPath.empty() ? nullptr : aVexa.Base().GetFileFromPath(aPath);
}

} // namespace

// Replays a history step: the search with its folder, sort and mode, then the focused file and its
// selection, then the tree. A null item means there is no step that way, and nothing happens.
void TVexaFormMain::History(TKyVexaSearchHistoryItem* aItem)
{
    if (!aItem)
        return;
    // The search below may add to the history, which can free aItem.
    const TKyVexaSearchHistoryItem item = *aItem;
    TKyFile* folder = FileFromPath(*fVexa, item.Folder);
    // The search and the re-selection run between BeginUpdate and EndUpdate, as one update of the
    // list.
    fListView->BeginUpdate();
    fVexaProperty->Search(item.Search, folder, item.SortType, item.SortUp, item.SearchMode);
    // Looked up only after the search, because it must be selected among the new results.
    TKyFile* focused = FileFromPath(*fVexa, item.FocusedFile);
    fVexaCommand->SetFocusFile(focused);
    fResultList->SetListViewItemSelected(focused);
    fListView->EndUpdate();
    fListView->CurrentView()->setFocus();
    // Quietly, so that On_TreeView_Change does not pass the folder to SetFolder again on top of
    // the search just replayed.
    TreeSelectQuietly(folder);
}

void TVexaFormMain::On_Back()
{
    History(fHistory->Pre());
}

void TVexaFormMain::On_Forward()
{
    History(fHistory->Next());
}

void TVexaFormMain::On_UpperFolder()
{
    if (!fVexaCommand->CanUpperFolder())
        return;
    fVexaCommand->UpperFolder();
    // Read before SetFolder and set again after it, so that the folder just left stays focused and
    // selected in its parent's listing.
    TKyFile* left = fVexaCommand->FocusFile(); // the folder just left
    TKyFile* folder = fVexaCommand->FocusFolder();
    fVexaProperty->SetFolder(folder);
    fVexaCommand->SetFocusFile(left);
    fResultList->SetListViewItemSelected(left);
    fListView->CurrentView()->setFocus();
    TreeSelectQuietly(folder);
}

void TVexaFormMain::On_Search()
{
    fVexaProperty->Search();
}

void TVexaFormMain::On_Reload()
{
    fVexaProperty->Reload();
}

void TVexaFormMain::On_SearchMode_All()
{
    fVexaProperty->SetFolder(nullptr);
    // With NoEvent set, clearing the tree's selection does not reach On_TreeView_Change.
    fTreeView->SetNoEvent(true);
    fTreeView->selectionModel()->clearSelection();
    fTreeView->SetNoEvent(false);
}

void TVexaFormMain::On_SearchMode_ActiveFolder()
{
    // The flag decides whether subfolders are searched too, and the search then reruns with it.
    fVexaCommand->SetSubDir(false);
    fVexaProperty->Search();
}

void TVexaFormMain::On_SearchMode_SubFolder()
{
    fVexaCommand->SetSubDir(true);
    fVexaProperty->Search();
}

void TVexaFormMain::On_SearchMode_Explorer()
{
    fVexaProperty->SetFolder(fVexaCommand->FocusFile());
}

void TVexaFormMain::On_ListViewStyle_Icon()
{
    fVexaProperty->SetListViewStyle(TViewStyle::vsIcon);
}

void TVexaFormMain::On_ListViewStyle_Report()
{
    fVexaProperty->SetListViewStyle(TViewStyle::vsReport);
}

void TVexaFormMain::On_TreeView_Change(TKyFile* aFile)
{
    // Set by TreeSelectQuietly and On_SearchMode_All while the code moves the tree itself.
    if (fTreeView->NoEvent())
        return;
    fVexaProperty->SetFolder(aFile);
}

void TVexaFormMain::TreeSelectQuietly(TKyFile* aFile)
{
    fTreeView->SetNoEvent(true);
    fTreeView->OpenFile(aFile);
    fTreeView->SetNoEvent(false);
}

void TVexaFormMain::On_FocusedFileChange()
{
    const TKyFile* file = fVexaCommand->FocusFile();
    // For the title, the focused file comes first, then the folder, and with neither the title is
    // just "Vexa".
    if (!file)
        file = fVexaCommand->FocusFolder();
    setWindowTitle(file ? QString::fromStdU16String(file->Path()) : QStringLiteral("Vexa"));
}

void TVexaFormMain::On_FileListUpdate()
{
    fTreeView->SetVexa(fVexa.get());
    UpdateEmptyText();
}

void TVexaFormMain::On_FrameControlPanel_ESearch_KeyDown(int& aKey, Qt::KeyboardModifiers aShift)
{
    // Key combinations with Ctrl or Alt are left to the box.
    if (aShift & (Qt::ControlModifier | Qt::AltModifier))
        return;
    if (aKey == Qt::Key_Return || aKey == Qt::Key_Enter) {
        fVexaProperty->Search();
    } else if (aKey == Qt::Key_Down && fListView->Count() > 0) {
        fListView->SelectClear();
        fListView->SetSelected(0, true);
        fListView->SetFocusedIndex(0);
        fListView->MakeVisible(0);
        fListView->CurrentView()->setFocus();
        aKey = 0;
    }
}

void TVexaFormMain::FocusSearchBox()
{
    QComboBox* box = fFrameControlPanel->ESearch();
    box->setFocus(Qt::ShortcutFocusReason);
    // Selecting all the text lets typing replace the previous search; a box that is not editable
    // has no line edit.
    if (QLineEdit* edit = box->lineEdit())
        edit->selectAll();
}

} // namespace vexa
