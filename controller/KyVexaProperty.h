#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QColor>

#include "catalogue/KyFileTypes.h"
#include "query/KyVexaCommand.h"
#include "ui/KyListView.h"

class QMenu;
class QObject;
class QWidget;

namespace vexa
{

class TFrameControlPanel;
class TKyColumnList;
class TKyCommand;
class TKyDirTreeView;
class TKyFile;
class TKyFileHistoryList;
class TKyFileList;
class TKyImageListIcon;
class TKyKeyValueList;
class TKyRegistry;
class TKySaveDialogProvider;
class TKyStatusBar;
class TKyThumbnailDB;
class TKyVexaSearch;
class TKyVexaSearchHistory;
class TVexa;
class TVexaBase;
class TVexaPopup;
struct TKyLoadResult;

// What a file dialog of the controller is asked to show.
struct TKyFileDialogRequest {
    bool Save = false; // a save dialog; else an open dialog
    std::u16string DefaultExt; // ".vexa"
    std::u16string Filter; // "description|pattern" pairs joined by '|'
    std::string InitialPath; // bytes; folder and file name the dialog starts with; empty: the user's data folder
};

// Everything the controller works with, made by the main window before it (and by tests as the window does).
struct TVexaPropertyParts {
    TFrameControlPanel* FrameControlPanel = nullptr;
    TKyColumnList* ListViewColumn = nullptr;
    TVexaPopup* VexaPopup = nullptr;
    TKyKeyValueList* CommandOptionList = nullptr;
    TVexa* Vexa = nullptr;
    TKyFileHistoryList* VexaFileHistoryList = nullptr;
    TKyCommand* Command = nullptr;
    TKyFileList* FileList = nullptr;
    TKyVexaSearchHistory* History = nullptr;
    TKyVexaCommand* VexaCommand = nullptr;
    TKyListView* ListView = nullptr;
    TKyDirTreeView* TreeView = nullptr;
    TKyImageListIcon* ImageList_SmallIcon = nullptr;
    TKyImageListIcon* ImageList_LargeIcon = nullptr;
    TKyThumbnailDB* ThumbnailDB = nullptr; // none when the thumbnail channel could not be opened
    TKyStatusBar* StatusBar = nullptr;
};

// The one object that ties the program's working state together: it carries out the user's commands (open, save
// and reload the catalogue, search, browse a folder, sort, change the view style, the result limit and the
// thumbnail size, open entries), keeps the toolbar, the sort submenus and the status bar in step, and owns the
// view settings. It owns none of the objects it points to: the main window creates them before it and frees
// them after it. Main thread only.
class TVexaProperty final
{
public:
    static constexpr std::int32_t kDefaultLargeIconSide = 150; // pixels, each way
    explicit TVexaProperty(QWidget* aMainForm);
    ~TVexaProperty();
    TVexaProperty(const TVexaProperty&) = delete;
    TVexaProperty& operator=(const TVexaProperty&) = delete;

    // Wires every part in the order the members below need; the one way the window and its tests wire it.
    void Wire(const TVexaPropertyParts& aParts);

    // Wiring, in this order (Wire does it all).
    TFrameControlPanel* FrameControlPanel = nullptr;
    void SetListViewColumn(TKyColumnList* aValue);
    void SetVexaPopup(TVexaPopup* aValue);
    TKyKeyValueList* CommandOptionList = nullptr;
    void SetVexa(TVexa* aValue);
    TKyFileHistoryList* VexaFileHistoryList = nullptr;
    void SetCommand(TKyCommand* aValue);
    TKyFileList* FileList = nullptr;
    TKyVexaSearchHistory* History = nullptr;
    TKyVexaCommand* VexaCommand = nullptr;
    void SetListView(TKyListView* aValue);
    TKyDirTreeView* TreeView = nullptr;
    TKyImageListIcon* ImageList_SmallIcon = nullptr;
    TKyImageListIcon* ImageList_LargeIcon = nullptr;
    void SetThumbnailDB(TKyThumbnailDB* aValue);
    void SetStatusBar(TKyStatusBar* aValue); // makes the three panels

    TVexa* Vexa() const noexcept { return fVexa; }
    TKyCommand* Command() const noexcept { return fCommand; }
    TVexaPopup* VexaPopup() const noexcept { return fVexaPopup; }
    TKyColumnList* ListViewColumn() const noexcept { return fListViewColumn; }
    TKyStatusBar* StatusBar() const noexcept { return fStatusBar; }
    TKyThumbnailDB* ThumbnailDB() const noexcept { return fThumbnailDB; }
    TKyListView* ListView() const noexcept { return fListView; }
    QWidget* MainForm() const noexcept { return fMainForm; }

    // Settings of the program's key, opened by the main window.
    void RegistryLoad(TKyRegistry& aReg);
    void RegistrySave(TKyRegistry& aReg);

    // The catalogue file.
    void Vexa_Load(); // entry 0 of the file history on the loader thread, else the default search folders
    // To entry 0 of the file history when the catalogue has unsaved changes; false (the user was told) when the
    // write failed.
    bool Vexa_Save();
    void File_Open(); // asks for a file
    // Opens the catalogue file aPath (bytes) on the loader thread. It becomes the current catalogue file (the head
    // of the recent list, where the next save goes) only once it was installed: a file that could not be loaded
    // changes nothing but for its message. aElseLast: then the last catalogue is loaded instead (at start).
    void File_Open(const std::string& aPath, bool aElseLast = false);
    void File_SaveAs(); // asks for a file; writes even an unchanged catalogue
    void Reload(); // starts a scan, or stops the one running

    // Searching and browsing.
    void Search(); // the search box's text with the chosen command option
    void Search(std::u16string_view aSearchStr,
                TKyFile* aFile,
                TKySortType aSortType,
                bool aSortUp,
                TKyVexaSearchMode aSearchMode);
    void SetFolder(TKyFile* aFile); // none: the whole catalogue
    void SetFile(TKyFile* aFile); // a row became selected
    void OpenFile(const TKyFileList& aFileList);

    // The result list.
    std::int32_t FileListCount() const; // rows of the list: the result, cut at the limit when it is on
    bool ListViewMultiSelect() const;
    std::int32_t GetListViewColumnSortIndex() const; // visible column index; -1: the sort column is hidden
    void SetListViewColumnSortIndex(std::int32_t aValue);
    TViewStyle ListViewStyle() const noexcept { return fListViewStyle; }
    void SetListViewStyle(TViewStyle aValue);
    bool ListViewCountLimit() const noexcept { return fListViewCountLimit; }
    void SetListViewCountLimit(bool aValue);
    std::int32_t ListViewMaxCount() const noexcept { return fListViewMaxCount; }
    void SetListViewMaxCount(std::int32_t aValue);
    void ShowChangeIconSize();
    // Lets the user choose a new thumbnail cache file at the large icons' size. False when the dialog was
    // cancelled or the chosen file could not be used (told to the user): saving then goes back to
    // aPreviousDBSave, so that the switch never claims a cache that is not there.
    bool SaveThumbnailCacheAs(bool aPreviousDBSave);

    // Toolbar buttons shown; each setter lays the toolbar out again.
    bool GetShowBtnBack() const;
    void SetShowBtnBack(bool aValue);
    bool GetShowBtnForward() const;
    void SetShowBtnForward(bool aValue);
    bool GetShowBtnSearchMode() const;
    void SetShowBtnSearchMode(bool aValue);
    bool GetShowBtnListViewStyle() const;
    void SetShowBtnListViewStyle(bool aValue);
    bool GetShowBtnUpperFolder() const;
    void SetShowBtnUpperFolder(bool aValue);
    bool GetShowBtnReload() const;
    void SetShowBtnReload(bool aValue);
    bool GetShowBtnSearch() const;
    void SetShowBtnSearch(bool aValue);
    bool GetShowBtnCommandOption() const;
    void SetShowBtnCommandOption(bool aValue);

    // Menus, toolbar and status bar in step with the state.
    void SetMenuItem();
    void SetMenuItemSortState();
    void SetSearchModeImage();
    void SetControlPanelButtons();
    void StatusTotalCount();
    void StatusTotalListCount();

    bool StayOnTop = false;
    bool HideAuto = false;
    bool ShowFolderInternal = true; // a single folder opened from the list is browsed here
    bool ShowFolderView() const noexcept { return fShowFolderView; }
    void SetShowFolderView(bool aValue); // kept and stored; the tree is always shown
    bool ShowStatusBar() const noexcept { return fShowStatusBar; }
    void SetShowStatusBar(bool aValue); // kept and stored; the status bar is always shown
    bool ThumbnailDBAskSave() const noexcept { return fThumbnailDBAskSave; }
    QColor ListViewClickedColumnColor; // the sort column's cells
    QColor ListViewBackColor; // the other cells

    // Raised with this controller, only when bound.
    std::function<void(TVexaProperty&)> OnListViewStyle;
    std::function<void(TVexaProperty&)> OnListViewBeforeSort; // the result list is about to be reordered
    std::function<void(TVexaProperty&)> OnListViewSort;
    std::function<void(TVexaProperty&)> OnFileListUpdate; // a catalogue was loaded or scanned
    std::function<void(TVexaProperty&)> OnFileListSearch; // the result list was rebuilt
    // A catalogue file was opened and is the current file now, first in the recent list (the load is over).
    std::function<void(TVexaProperty&)> OnFileOpened;
    // Another catalogue replaces the current one right after this: the views let go of its entries now.
    std::function<void(TVexaProperty&)> OnFileListDrop;
    std::function<void(TVexaProperty&)> OnFocusedFileChange;
    std::function<void(TVexaProperty&)> OnShowFolderView; // declared; never raised
    std::function<void(TVexaProperty&)> OnShowStatusBar; // declared; never raised

    // The platform's dialogs and shell, replaceable by tests. Each defaults to the desktop's own.
    // True with the chosen path (bytes) when the user confirms.
    std::function<bool(const TKyFileDialogRequest& aRequest, std::string& aPath)> OnFileDialog;
    // A Yes/No question with the question icon; true for Yes.
    std::function<bool(const std::u16string& aCaption, const std::u16string& aText)> OnAskYesNo;
    // The thumbnail size dialog: true with the new size when the user confirms.
    std::function<bool(std::int32_t& aWidth, std::int32_t& aHeight)> OnAskIconSize;
    // Hands a path to the desktop's default application; unbound: entries are not opened.
    std::function<void(const std::u16string& aPath)> OnShellOpen;
    // A message the user must read (a file that could not be read or written), with the warning icon.
    std::function<void(const std::u16string& aText)> OnShowMessage;
    // The save dialog the thumbnail client asks for a cache file name with; by default OnFileDialog's.
    TKySaveDialogProvider* ThumbnailSaveDialog = nullptr;

    // Unit-level colour helpers.
    static std::int32_t _Shift(std::int32_t aValue, std::int32_t aShift);
    static QColor GetDarkColor(const QColor& aColor);

private:
    TKyVexaSearch* Searcher(); // nullptr until the parser, browse state, history and result list are set
    void AfterSearch(); // the toolbar, menus and status bar follow a rebuilt result list
    void SetReloadImage(std::int32_t aIndex);
    void BindDefaultDialogs();
    void ShowMessage(const std::u16string& aText);
    void SetMenuItemSort(QMenu* aParentMenuItem);
    void SetMenuItemSortState(QMenu* aParentMenuItem);
    void On_Vexa_ThreadProcess();
    void On_Vexa_GetFileListComplete();
    void On_Vexa_BeforeInstall(); // drops every entry of the catalogue about to be freed
    void StartLoad(const std::string& aPath, bool aOpening, bool aElseLast);
    void On_Vexa_Loaded(const TKyLoadResult& aResult, bool aOpening, bool aElseLast);
    void On_ThumbnailDB_Request();
    void On_ListView_ChangeCount();
    void On_ListViewColumn_Change();
    void On_ListView_Sort(QObject* aSender);
    void SetPanelText(std::int32_t aPanel, const std::u16string& aText);
    void FitDefaultDateColumn(); // after the default columns were added

    QWidget* fMainForm; // not owned
    bool fThumbnailDBAskSave = false;
    bool fShowFolderView = false;
    bool fShowStatusBar = false;
    TViewStyle fListViewStyle = TViewStyle::vsReport;
    TVexa* fVexa = nullptr;
    TKyCommand* fCommand = nullptr;
    TVexaPopup* fVexaPopup = nullptr;
    TKyColumnList* fListViewColumn = nullptr;
    std::int32_t fListViewMaxCount = 3000;
    bool fListViewCountLimit = true;
    TKyStatusBar* fStatusBar = nullptr;
    TKyThumbnailDB* fThumbnailDB = nullptr;
    TKyListView* fListView = nullptr;
    std::unique_ptr<TKyVexaSearch> fSearch; // made once the parser, browse state, history and result list are set
    std::unique_ptr<TKySaveDialogProvider> fSaveDialog; // ThumbnailSaveDialog's default
    bool fBoundVexaMessage = false; // the catalogue's OnMessage shows through OnShowMessage
    // A load finishing after the controller is gone finds this empty.
    std::shared_ptr<TVexaProperty*> fLife = std::make_shared<TVexaProperty*>(this);
};

} // namespace vexa
