// The controller: wiring, the catalogue's life, searching, browsing and opening entries.
#include "controller/KyVexaProperty.h"

#include <QApplication>
#include <QComboBox>
#include <QPalette>
#include <QToolButton>
#include <QWidget>

#include "catalogue/KyFileList.h"
#include "catalogue/KyVexa.h"
#include "controller/KestrinColumn.h"
#include "controller/KyVexaPropertyFiles.h"
#include "platform/KestrinShell.h"
#include "query/KyCommand.h"
#include "query/KyFileHistoryList.h"
#include "query/KyVexaHistory.h"
#include "query/KyVexaSearch.h"
#include "support/KestrinUtil.h"
#include "support/KyUnicode.h"
#include "thumbnails/KyImageListIcon.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/KyDirTreeView.h"
#include "ui/KyImageList.h"
#include "ui/KyStatusBar.h"
#include "ui/KyVexaPopup.h"
#include "ui/UnitFrameControlPanel.h"

namespace vexa
{

namespace
{

constexpr int kStatusPanelCount = 3;
constexpr int kStatusPanelWidth = 130; // logical pixels
// CSIDL numbers of the two search folders a first start offers.
constexpr std::int32_t kCsidlPersonal = 5;
constexpr std::int32_t kCsidlMyPictures = 39;

} // namespace

TVexaProperty::TVexaProperty(QWidget* aMainForm)
    : fMainForm(aMainForm)
{
    const QPalette palette = fMainForm ? fMainForm->palette() : QApplication::palette();
    const QColor window = palette.color(QPalette::Base);
    ListViewClickedColumnColor = GetDarkColor(window);
    ListViewBackColor = QColor(window.rgb());
    BindDefaultDialogs();
}

TVexaProperty::~TVexaProperty()
{
    // The catalogue may outlive the controller; a load it finishes later must not reach it.
    if (fVexa) {
        fVexa->OnThreadProcess = nullptr;
        fVexa->OnGetFileListComplete = nullptr;
        if (fBoundVexaMessage)
            fVexa->OnMessage = nullptr;
    }
    if (fListViewColumn)
        fListViewColumn->OnChange = nullptr;
    if (fListView)
        fListView->OnChangeCount = nullptr;
    if (fThumbnailDB)
        fThumbnailDB->OnRequest = nullptr;
}

void TVexaProperty::SetListViewColumn(TKyColumnList* aValue)
{
    fListViewColumn = aValue;
    if (fListViewColumn)
        fListViewColumn->OnChange = [this](TKyColumnList&) {
            On_ListViewColumn_Change();
        };
}

void TVexaProperty::SetVexaPopup(TVexaPopup* aValue)
{
    fVexaPopup = aValue;
    if (!fVexaPopup)
        return;
    fVexaPopup->OnChangeIconSize = [this](QObject*) {
        ShowChangeIconSize();
    };
    fVexaPopup->OnFile_Open = [this](QObject*) {
        File_Open();
    };
    fVexaPopup->OnFile_SaveAs = [this](QObject*) {
        File_SaveAs();
    };
}

void TVexaProperty::SetVexa(TVexa* aValue)
{
    if (fVexa) {
        fVexa->OnThreadProcess = nullptr;
        fVexa->OnGetFileListComplete = nullptr;
        if (fBoundVexaMessage)
            fVexa->OnMessage = nullptr;
    }
    fBoundVexaMessage = false;
    fVexa = aValue;
    fShownBase = nullptr;
    if (!fVexa)
        return;
    fVexa->OnThreadProcess = [this](TVexa&) {
        On_Vexa_ThreadProcess();
    };
    fVexa->OnGetFileListComplete = [this](TVexa&) {
        On_Vexa_GetFileListComplete();
    };
    if (!fVexa->OnMessage) {
        fVexa->OnMessage = [this](const std::u16string& aText) {
            ShowMessage(aText);
        };
        fBoundVexaMessage = true;
    }
}

void TVexaProperty::SetCommand(TKyCommand* aValue)
{
    fCommand = aValue;
    fSearch.reset();
    static_cast<void>(Searcher());
}

TKyVexaSearch* TVexaProperty::Searcher()
{
    // The search registers the switch table with the parser as it is made: once per parser.
    if (!fSearch && fCommand && VexaCommand && History && FileList)
        fSearch = std::make_unique<TKyVexaSearch>(*fCommand, *VexaCommand, *History, *FileList);
    return fSearch.get();
}

void TVexaProperty::SetListView(TKyListView* aValue)
{
    fListView = aValue;
    if (fListView)
        fListView->OnChangeCount = [this](TKyListView&) {
            On_ListView_ChangeCount();
        };
}

void TVexaProperty::SetThumbnailDB(TKyThumbnailDB* aValue)
{
    fThumbnailDB = aValue;
    if (fThumbnailDB)
        fThumbnailDB->OnRequest = [this](TKyThumbnailDB&) {
            On_ThumbnailDB_Request();
        };
}

void TVexaProperty::SetStatusBar(TKyStatusBar* aValue)
{
    fStatusBar = aValue;
    if (fStatusBar)
        fStatusBar->SetPanels(kStatusPanelCount, kStatusPanelWidth);
}

void TVexaProperty::Vexa_Load()
{
    // The icon lists are emptied once another catalogue is installed: a load that fails, or finds no file, leaves
    // the current entries, whose icon slots must stay theirs.
    // An idle client has nothing to forget; clearing it would fill the thumbnail panel before anything was asked.
    if (fThumbnailDB && !fThumbnailDB->Idle())
        fThumbnailDB->Clear();
    if (!fVexa)
        return;

    if (VexaFileHistoryList && VexaFileHistoryList->Count() > 0) {
        const std::string path = EncodeFileName(VexaFileHistoryList->Strings(0));
        if (FileExists(path)) {
            // Reaches the controller only through the catalogue's events, which it unbinds when it goes first.
            TVexa* vexa = fVexa;
            const bool started = fVexa->StartLoadFromFile(path, [vexa](const TKyLoadResult& aResult) {
                if (!aResult.Installed && !aResult.Error.empty() && vexa->OnMessage)
                    vexa->OnMessage(aResult.Error);
                if (vexa->OnGetFileListComplete)
                    vexa->OnGetFileListComplete(*vexa);
            });
            if (started)
                return;
        }
    }

    TKyKeyValueList& roots = fVexa->Base().RootDirs();
    for (const std::int32_t csidl : {kCsidlPersonal, kCsidlMyPictures}) {
        // A folder the desktop does not have would be a search folder without a path.
        const std::u16string path = GetSpecialFolderPath(csidl);
        if (!path.empty())
            roots.AddKeyValue(CSIDLToName(csidl), path);
    }
}

bool TVexaProperty::Vexa_Save()
{
    if (!fVexa || !VexaFileHistoryList || VexaFileHistoryList->Count() == 0 || !fVexa->Changed())
        return true;
    std::u16string error;
    if (fVexa->SaveToFile(EncodeFileName(VexaFileHistoryList->Strings(0)), error))
        return true;
    ShowMessage(error);
    return false;
}

void TVexaProperty::File_Open(const std::string& aPath)
{
    // A scan or load still running would install its catalogue after this one, under the new file's name, and the
    // next save would write it over that file.
    if (fVexa && (fVexa->Loading() || fVexa->ReLoading())) {
        ShowMessage(u"カタログの読み込み中です。終わってから「" + DecodeFileName(aPath) + u"」を開いてください。");
        return;
    }
    Vexa_Save();
    if (VexaFileHistoryList)
        VexaFileHistoryList->AddPath(DecodeFileName(aPath));
    Vexa_Load();
}

void TVexaProperty::Reload()
{
    if (!fVexa)
        return;
    if (fVexa->ReLoading()) {
        fVexa->Stop();
        SetReloadImage(kKyImageReload);
        StatusTotalCount();
    } else {
        SetReloadImage(kKyImageScanRunning);
        fVexa->GetFileList();
    }
}

void TVexaProperty::SetReloadImage(std::int32_t aIndex)
{
    if (FrameControlPanel)
        FrameControlPanel->SetButtonImage(FrameControlPanel->BtnReload(), aIndex);
}

void TVexaProperty::On_Vexa_GetFileListComplete()
{
    // The catalogue that was replaced is freed already: nothing may reach its entries from here on. Queued
    // thumbnail requests, icon slots and tree nodes still point into it, whether a load or a scan replaced it.
    if (fThumbnailDB)
        fThumbnailDB->Clear();
    const TVexaBase* shown = fVexa ? &fVexa->Base() : nullptr;
    if (shown != fShownBase) {
        if (ImageList_SmallIcon)
            ImageList_SmallIcon->Clear();
        if (ImageList_LargeIcon)
            ImageList_LargeIcon->Clear();
        fShownBase = shown;
    }
    if (TreeView)
        TreeView->Clear();
    if (FileList)
        FileList->ClearFile();

    SetReloadImage(kKyImageReload);
    if (VexaCommand) {
        VexaCommand->SetCommand(u"");
        VexaCommand->SetFocusFolder(nullptr);
        VexaCommand->SetSearchMode(TKyVexaSearchMode::smAll);
    }
    if (History)
        History->ClearItem();
    Search();
    StatusTotalCount();
    if (OnFileListUpdate)
        OnFileListUpdate(*this);
}

void TVexaProperty::Search()
{
    TKyVexaSearch* search = Searcher();
    if (!search || !fVexa || !FrameControlPanel)
        return;
    const std::u16string text = FrameControlPanel->ESearch()->currentText().toStdU16String();
    search->Search(fVexa->Base(), text, FrameControlPanel->CommandOption());
    AfterSearch();
}

void TVexaProperty::Search(std::u16string_view aSearchStr,
                           TKyFile* aFile,
                           TKySortType aSortType,
                           bool aSortUp,
                           TKyVexaSearchMode aSearchMode)
{
    TKyVexaSearch* search = Searcher();
    if (!search || !fVexa)
        return;
    search->Search(fVexa->Base(), aSearchStr, aFile, aSortType, aSortUp, aSearchMode);
    AfterSearch();
}

void TVexaProperty::AfterSearch()
{
    SetSearchModeImage();
    SetControlPanelButtons();
    SetMenuItemSortState();
    StatusTotalListCount();
    if (OnFileListSearch)
        OnFileListSearch(*this);
}

void TVexaProperty::SetFolder(TKyFile* aFile)
{
    TKyVexaSearch* search = Searcher();
    if (!search || !fVexa)
        return;
    search->SetFolder(fVexa->Base(), aFile);
    AfterSearch();
    if (OnFocusedFileChange)
        OnFocusedFileChange(*this);
}

void TVexaProperty::SetFile(TKyFile* aFile)
{
    if (!VexaCommand)
        return;
    VexaCommand->SetFocusFile(aFile);
    if (FrameControlPanel)
        FrameControlPanel->BtnUpperFolder()->setEnabled(VexaCommand->CanUpperFolder());
    if (History) {
        const TKyFile* folder = VexaCommand->FocusFolder();
        History->ChangeFocusedFile(folder ? folder->Path() : std::u16string(),
                                   aFile ? aFile->Path() : std::u16string());
    }
    if (OnFocusedFileChange)
        OnFocusedFileChange(*this);
}

void TVexaProperty::OpenFile(const TKyFileList& aFileList)
{
    if (aFileList.Count() == 0)
        return;
    if (aFileList.Count() == 1) {
        TKyFile* file = aFileList.GetFile(0);
        if (ShowFolderInternal && file->IsFolder()) {
            if (TreeView)
                TreeView->OpenFile(file);
            return;
        }
    }
    if (!OnShellOpen || !fVexa)
        return;
    for (TKyFile* file : aFileList.Items()) {
        // Gone from disk: skipped, and drawn as gone from now on.
        if (fVexa->Base().Exist(file))
            OnShellOpen(file->Path());
    }
}

void TVexaProperty::SetShowFolderView(bool)
{
}

void TVexaProperty::SetShowStatusBar(bool)
{
}

void TVexaProperty::ShowMessage(const std::u16string& aText)
{
    if (OnShowMessage)
        OnShowMessage(aText);
}

} // namespace vexa
