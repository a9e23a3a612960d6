#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>
#include <QString>

#include "channel/KyVexaResource.h"

class QSplitter;
class QTimer;

namespace vexa
{

class TFrameControlPanel;
class TKyColumnList;
class TKyCommand;
class TKyDirTreeView;
class TKyFile;
class TKyFileExtNameList;
class TKyFileHistoryList;
class TKyFileList;
class TKyImageList;
class TKyImageListIcon;
class TKyKeyValueList;
class TKyListView;
class TKyMessageEndpoint;
class TKyPosixFileSystem;
class TKyPosixProcessStarter;
class TKyQtDispatcher;
class TKyQtEndpointNotifier;
class TKyRegistry;
class TKyResultList;
class TKyShellIconProvider;
class TKyStatusBar;
class TKyThumbnailDB;
class TKyVexaCommand;
class TKyVexaSearchHistory;
class TKyVexaSearchHistoryItem;
class TVexa;
class TVexaPopup;
class TVexaProperty;
struct TKyMessage;

// Posted to the running window's endpoint by a second start of the program: show, raise and activate the
// window. WParam and LParam are 0. Besides FM_THUMBNAIL (1125) the window takes only these two.
inline constexpr std::uint32_t FM_SHOWWINDOW = WM_USER + 102; // 1126
// Sent by a second start that was given a catalogue file: show the window as FM_SHOWWINDOW does, then open the
// file. The data block holds the file's absolute path, bytes as the file system names it, without terminator.
inline constexpr std::uint32_t FM_OPENFILE = WM_USER + 103; // 1127

// Where the window finds what the running program would; tests point it elsewhere.
struct TVexaFormMainOptions {
    std::string EndpointName; // claimed so that a second start finds the window; empty: none (tests)
    std::string ServerFolder; // bytes; where Opticor.ex_ is; empty: the running program's folder
    std::string OpenPath; // bytes, absolute; a catalogue to open instead of the last one; empty: the last one
};

// The program's only window: it builds every control and working object, hands them to the controller, restores
// the settings, starts loading the last catalogue, turns the user's commands into controller calls and, on
// close, saves the catalogue and the settings. It owns every object it creates; the controller and the result
// list only point to them. Main thread only.
class TVexaFormMain final : public QMainWindow
{
public:
    explicit TVexaFormMain(TVexaFormMainOptions aOptions = {}, QWidget* aParent = nullptr);
    ~TVexaFormMain() override;

    TFrameControlPanel* FrameControlPanel() const noexcept { return fFrameControlPanel; }
    TKyListView* ListView() const noexcept { return fListView; }
    TKyDirTreeView* TreeView() const noexcept { return fTreeView; }
    QSplitter* Splitter() const noexcept { return fSplitter; }
    TKyStatusBar* StatusBar() const noexcept { return fStatusBar; }
    TVexaPopup* VexaPopup() const noexcept { return fVexaPopup.get(); }
    TVexaProperty& Property() const noexcept { return *fVexaProperty; }
    TVexa& Vexa() const noexcept { return *fVexa; }
    TKyVexaCommand& VexaCommand() const noexcept { return *fVexaCommand; }
    TKyVexaSearchHistory& SearchHistory() const noexcept { return *fHistory; }
    TKyFileHistoryList& VexaFileHistoryList() const noexcept { return *fVexaFileHistoryList; }
    TKyFileList& FileList() const noexcept { return *fFileList; }
    TKyImageListIcon& ImageList_SmallIcon() const noexcept { return *fImageList_SmallIcon; }
    TKyThumbnailDB* ThumbnailDB() const noexcept { return fThumbnailDB.get(); } // none when the channel failed
    TKyMessageEndpoint& Endpoint() const noexcept { return *fEndpoint; }
    bool IME() const noexcept { return fIME; }
    int TreeWidth() const { return LeftPaneWidth(); }

    // The settings dialog, shown modally with the controller; nothing when unbound.
    std::function<void(TVexaProperty& aProperty)> OnPropertyDialog;

    // Navigation, as the toolbar, the menus and the keys reach it.
    void History(TKyVexaSearchHistoryItem* aItem);
    void On_Back();
    void On_Forward();
    void On_UpperFolder();
    void On_Search();
    void On_Reload();
    void On_Property();
    void On_SearchMode_All();
    void On_SearchMode_ActiveFolder();
    void On_SearchMode_SubFolder();
    void On_SearchMode_Explorer();
    void On_ListViewStyle_Icon();
    void On_ListViewStyle_Report();
    void FocusSearchBox(); // with its text selected

    void SetWindowParamater(); // stay-on-top and auto-hide from the controller's settings
    bool HideTimerActive() const; // the window minimises when it runs out

protected:
    void closeEvent(QCloseEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;

private:
    void InitControls();
    void InitPopup();
    void InitControlPanel();
    void InitIconLists();
    void InitListAndTree();
    void InitObjects();
    void InitThumbnailDB();
    void InitProperty();
    void InitShortcuts();

    void RegistryLoad();
    void RegistrySave();
    void ApplyBounds(TKyRegistry& aReg);
    void ApplyLeftPaneWidth();
    int LeftPaneWidth() const; // the tree's width, logical pixels
    void Save();
    void SaveAs(const std::string& aPath);

    void On_Endpoint_Message(const TKyMessage& aMessage);
    void ShowFromOtherStart();
    void OpenAtStart(const std::string& aPath);
    void OpenFromOtherStart(const std::string& aPath);
    void OpenPendingFile();
    void On_ApplicationStateChanged(Qt::ApplicationState aState);
    void On_HideTimer_Timer();
    void On_FrameControlPanel_ESearch_KeyDown(int& aKey, Qt::KeyboardModifiers aShift);
    void On_TreeView_Change(TKyFile* aFile);
    void On_FocusedFileChange();
    void On_FileListUpdate();
    void TreeSelectQuietly(TKyFile* aFile);
    void ShowMessage(const QString& aText); // settings that could not be written, a channel that failed
    void UpdateEmptyText(); // the first run's hint, while the catalogue is empty

    TVexaFormMainOptions fOptions;

    // Declared in the order they are made; the destructor takes them apart in its own order.
    std::unique_ptr<TKyQtDispatcher> fDispatcher;
    std::unique_ptr<TKyPosixFileSystem> fFileSystem;
    std::unique_ptr<TKyImageList> ImageList;
    std::unique_ptr<TVexaPopup> fVexaPopup;
    TFrameControlPanel* fFrameControlPanel = nullptr; // widgets: children of the window
    TKyListView* fListView = nullptr;
    TKyDirTreeView* fTreeView = nullptr;
    QSplitter* fSplitter = nullptr;
    TKyStatusBar* fStatusBar = nullptr;
    std::unique_ptr<TKyShellIconProvider> fShellIcons;
    std::unique_ptr<TKyImageListIcon> fImageList_SmallIcon;
    std::unique_ptr<TKyImageListIcon> fImageList_LargeIcon;
    std::unique_ptr<TKyKeyValueList> fCommandOptionList;
    std::unique_ptr<TKyColumnList> fListViewColumn;
    std::unique_ptr<TVexa> fVexa;
    std::unique_ptr<TKyFileHistoryList> fVexaFileHistoryList;
    std::unique_ptr<TKyCommand> fCommand;
    std::unique_ptr<TKyVexaCommand> fVexaCommand;
    std::unique_ptr<TKyFileList> fFileList;
    std::unique_ptr<TKyVexaSearchHistory> fHistory;
    std::unique_ptr<TKyFileExtNameList> fFileExtNameList;
    std::unique_ptr<TKyMessageEndpoint> fEndpoint;
    std::unique_ptr<TKyQtEndpointNotifier> fEndpointNotifier;
    std::unique_ptr<TKyPosixProcessStarter> fProcessStarter;
    std::unique_ptr<TKyThumbnailDB> fThumbnailDB;
    QTimer* fWatchTimer = nullptr; // the thumbnail client's Watch, about once a second
    std::unique_ptr<TVexaProperty> fVexaProperty;
    std::unique_ptr<TKyResultList> fResultList;
    QTimer* fHideTimer = nullptr; // exists only while auto-hide is on
    std::string fPendingOpen; // bytes; a catalogue handed over by a second start, not opened yet; empty: none
    QTimer* fPendingOpenTimer = nullptr; // retries it while the window cannot open a file yet

    int fLeftPaneWidth = 150; // logical pixels; applied to the splitter once it is laid out
    bool fLeftPaneApplied = false;
    bool fIME = false; // kept as read: Qt cannot open an input method for a window
    bool fClosed = false; // the close path ran (catalogue and settings saved)
};

} // namespace vexa
