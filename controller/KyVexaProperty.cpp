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
    fLife.reset();
    if (fVexa) {
        fVexa->OnThreadProcess = nullptr;
        fVexa->OnGetFileListComplete = nullptr;
        fVexa->OnBeforeInstall = nullptr;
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

void TVexaProperty::Wire(const TVexaPropertyParts& aParts)
{
    FrameControlPanel = aParts.FrameControlPanel;
    SetListViewColumn(aParts.ListViewColumn);
    SetVexaPopup(aParts.VexaPopup);
    CommandOptionList = aParts.CommandOptionList;
    SetVexa(aParts.Vexa);
    VexaFileHistoryList = aParts.VexaFileHistoryList;
    SetCommand(aParts.Command);
    FileList = aParts.FileList;
    History = aParts.History;
    VexaCommand = aParts.VexaCommand;
    SetListView(aParts.ListView);
    TreeView = aParts.TreeView;
    ImageList_SmallIcon = aParts.ImageList_SmallIcon;
    ImageList_LargeIcon = aParts.ImageList_LargeIcon;
    SetThumbnailDB(aParts.ThumbnailDB);
    SetStatusBar(aParts.StatusBar);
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
        fVexa->OnBeforeInstall = nullptr;
        if (fBoundVexaMessage)
            fVexa->OnMessage = nullptr;
    }
    fBoundVexaMessage = false;
    fVexa = aValue;
    if (!fVexa)
        return;
    fVexa->OnBeforeInstall = [this](TVexa&) {
        On_Vexa_BeforeInstall();
    };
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
    if (!fVexa)
        return;

    if (VexaFileHistoryList && VexaFileHistoryList->Count() > 0) {
        const std::string path = EncodeFileName(VexaFileHistoryList->Strings(0));
        if (FileExists(path)) {
            StartLoad(path, false, false);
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

void TVexaProperty::File_Open(const std::string& aPath, bool aElseLast)
{
    if (!fVexa)
        return;
    // A scan or load still running would install its catalogue after this one, under the new file's name, and the
    // next save would write it over that file.
    if (fVexa->Loading() || fVexa->ReLoading()) {
        ShowMessage(u"カタログの読み込み中です。終わってから「" + DecodeFileName(aPath) + u"」を開いてください。");
        return;
    }
    Vexa_Save();
    StartLoad(aPath, true, aElseLast);
}

void TVexaProperty::StartLoad(const std::string& aPath, bool aOpening, bool aElseLast)
{
    // An idle client has nothing to forget; clearing it would fill the thumbnail panel before anything was asked.
    if (fThumbnailDB && !fThumbnailDB->Idle())
        fThumbnailDB->Clear();
    const std::weak_ptr<TVexaProperty*> life = fLife;
    const bool started = fVexa->StartLoadFromFile(aPath, [life, aOpening, aElseLast](const TKyLoadResult& aResult) {
        if (const std::shared_ptr<TVexaProperty*> owner = life.lock())
            (*owner)->On_Vexa_Loaded(aResult, aOpening, aElseLast);
    });
    if (!started)
        ShowMessage(u"カタログの読み込み中です。終わってから「" + DecodeFileName(aPath) + u"」を開いてください。");
}

void TVexaProperty::On_Vexa_Loaded(const TKyLoadResult& aResult, bool aOpening, bool aElseLast)
{
    // Only a file whose catalogue is current now becomes the file the next save writes to.
    if (aResult.Installed && aOpening && VexaFileHistoryList) {
        VexaFileHistoryList->AddPath(DecodeFileName(aResult.Path));
        if (OnFileOpened)
            OnFileOpened(*this);
    }
    if (!aResult.Installed && !aResult.Error.empty())
        ShowMessage(aResult.Error);
    if (!aResult.Installed && aElseLast) {
        Vexa_Load();
        return;
    }
    On_Vexa_GetFileListComplete();
}

void TVexaProperty::On_Vexa_BeforeInstall()
{
    // Everything that points into the catalogue lets go before it is freed: the views first (a paint inside a
    // message box shown after the install must find no rows), then the lists, the queues and the icon slots.
    if (OnFileListDrop)
        OnFileListDrop(*this);
    if (fThumbnailDB)
        fThumbnailDB->Clear();
    if (ImageList_SmallIcon)
        ImageList_SmallIcon->Clear();
    if (ImageList_LargeIcon)
        ImageList_LargeIcon->Clear();
    if (TreeView)
        TreeView->Clear();
    if (FileList)
        FileList->ClearFile();
    if (VexaCommand) {
        VexaCommand->SetFocusFolder(nullptr);
        VexaCommand->SetFocusFile(nullptr);
    }
    if (History)
        History->ClearItem();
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
    // The entries of a catalogue replaced were dropped before it was freed; after a load that installed nothing
    // the current entries and their icon slots stay, and the views are built again below.
    if (fThumbnailDB)
        fThumbnailDB->Clear();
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
    // Paths first: an open that fails shows a message, and a scan ending behind it frees these entries.
    std::vector<std::u16string> paths;
    for (TKyFile* file : aFileList.Items()) {
        // Gone from disk: skipped, and drawn as gone from now on.
        if (fVexa->Base().Exist(file))
            paths.push_back(file->Path());
    }
    for (const std::u16string& path : paths)
        OnShellOpen(path);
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
