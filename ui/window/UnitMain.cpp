/*
 * Builds and tears down the program's main window. The constructor creates every control and
 * working object through InitControls, loads the settings, applies stay-on-top and auto-hide, and
 * then loads either the last catalogue or the path given at start. InitProperty hands raw pointers
 * to all of them to the controller, and TKyResultList binds the list view afterwards; the window
 * keeps ownership. The destructor stops the timers and clears callbacks before the objects they
 * reach are released.
 */
#include "ui/window/UnitMain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogue/KyFileList.h"
#include "catalogue/KyVexa.h"
#include "catalogue/KyVexaBase.h"
#include "catalogue/scan/KyPosixFileSystem.h"
#include "channel/KyMessageEndpoint.h"
#include "controller/KestrinColumn.h"
#include "controller/KyFileExtNameList.h"
#include "controller/KyMimeTypeName.h"
#include "controller/KyVexaProperty.h"
#include "platform/KyQtDispatcher.h"
#include "platform/KyQtEndpointNotifier.h"
#include "query/KyCommand.h"
#include "query/KyFileHistoryList.h"
#include "query/KyVexaCommand.h"
#include "query/KyVexaHistory.h"
#include "support/KyKeyValueList.h"
#include "thumbnails/KyImageListIcon.h"
#include "thumbnails/KyProcessStart.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/KyDirTreeView.h"
#include "ui/KyImageList.h"
#include "ui/KyListView.h"
#include "ui/KyStatusBar.h"
#include "ui/KyVexaPopup.h"
#include "ui/UnitFrameControlPanel.h"
#include "ui/settings/UnitFormVexaProperty.h"
#include "ui/window/KyResultList.h"
#include "ui/window/UnitMainShellIcons.h"

namespace vexa
{

namespace
{

constexpr int kClientWidth = 463; // logical pixels, before any saved bounds
constexpr int kClientHeight = 391;
constexpr char kEmptyCatalogueHint[] = "「更新」(F5) で検索フォルダーを読み込みます";

} // namespace

TVexaFormMain::TVexaFormMain(TVexaFormMainOptions aOptions, QWidget* aParent)
    : QMainWindow(aParent)
    , fOptions(std::move(aOptions))
    , fDispatcher(std::make_unique<TKyQtDispatcher>())
    , fFileSystem(std::make_unique<TKyPosixFileSystem>())
{
    setWindowTitle(QStringLiteral("Vexa"));
    setFont(QApplication::font("QMenu"));
    // A default size that later steps may replace.
    resize(kClientWidth, kClientHeight);
    // InitControls must come first: SetWindowParamater and the catalogue loading below dereference
    // fVexaProperty, which InitProperty creates near the end of InitControls.
    InitControls();
    RegistryLoad();
    SetWindowParamater();
    // An OpenPath from the command line takes the place of reloading the last catalogue.
    if (fOptions.OpenPath.empty())
        fVexaProperty->Vexa_Load();
    else
        OpenAtStart(fOptions.OpenPath);
    On_FileListUpdate(); // the search folders' nodes, until a loaded catalogue replaces them
}

TVexaFormMain::~TVexaFormMain()
{
    // Nothing may reach an entry once its catalogue is gone: the thumbnail client forgets its requests and goes
    // before the catalogue; the widgets that call back into the objects go before them.
    if (fWatchTimer)
        fWatchTimer->stop();
    if (fHideTimer)
        fHideTimer->stop();
    if (fPendingOpenTimer)
        fPendingOpenTimer->stop();
    if (fThumbnailDB)
        fThumbnailDB->Clear();
    // The result list was built around a reference to the controller, so it is released first.
    fResultList.reset();
    fVexaProperty.reset(); // lets go of the list view, the column list and the thumbnail client
    // These callbacks capture this; they are cleared before the widgets go, so no event fired
    // during deletion reaches the window's handlers.
    fTreeView->OnChange = nullptr;
    fTreeView->OnNameChanged = nullptr;
    fFrameControlPanel->OnSearchKeyDown = nullptr;
    fFrameControlPanel->OnCommandOptionChanged = nullptr;
    // Deletes the panel, splitter, tree and list view with it as its descendants, leaving those
    // pointer fields pointing at freed widgets; the status bar is a direct child of the window and
    // is deleted separately.
    delete centralWidget();
    delete fStatusBar;
    fEndpointNotifier.reset();
    // fEndpoint may be null; its hook is cleared after the notifier is gone and before the
    // endpoint itself is released as a member.
    if (fEndpoint)
        fEndpoint->OnMessage = nullptr;
    // The thumbnail client outlives the controller that pointed to it and goes before the
    // catalogue; fFileSystem and fDispatcher, declared first, are destroyed last, after fVexa,
    // which refers to both.
    fThumbnailDB.reset();
    fVexaPopup.reset();
    fVexa.reset();
}

// The order is required: the popup exists before the panel takes its drop-down menus, the icon
// lists before the tree takes the small icons, the list view before InitObjects gives it to the
// column list, and the status bar and thumbnail client before InitProperty wires them.
void TVexaFormMain::InitControls()
{
    ImageList = std::make_unique<TKyImageList>();
    // On_Property calls this hook only when it is set, so replacing it replaces the dialog.
    OnPropertyDialog = [this](TVexaProperty& aProperty) {
        ShowVexaPropertyDialog(this, aProperty, ImageList.get());
    };
    InitPopup();
    InitControlPanel();
    InitIconLists();
    InitListAndTree();
    fStatusBar = new TKyStatusBar(this);
    setStatusBar(fStatusBar);
    InitObjects();
    InitThumbnailDB();
    InitProperty();
    InitShortcuts();
}

void TVexaFormMain::InitPopup()
{
    fVexaPopup = std::make_unique<TVexaPopup>();
    fVexaPopup->SetImageList(ImageList.get());
    TVexaPopup& popup = *fVexaPopup;
    // Each menu command forwards to the window handler of the same name; the sender is ignored.
    popup.OnProperty = [this](QObject*) {
        On_Property();
    };
    popup.OnListViewStyle_Icon = [this](QObject*) {
        On_ListViewStyle_Icon();
    };
    popup.OnListViewStyle_Report = [this](QObject*) {
        On_ListViewStyle_Report();
    };
    popup.OnSearchMode_All = [this](QObject*) {
        On_SearchMode_All();
    };
    popup.OnSearchMode_ActiveFolder = [this](QObject*) {
        On_SearchMode_ActiveFolder();
    };
    popup.OnSearchMode_SubFolder = [this](QObject*) {
        On_SearchMode_SubFolder();
    };
    popup.OnSearchMode_Explorer = [this](QObject*) {
        On_SearchMode_Explorer();
    };
    popup.OnReload = [this](QObject*) {
        On_Reload();
    };
    popup.OnUpperFolder = [this](QObject*) {
        On_UpperFolder();
    };
    popup.OnBack = [this](QObject*) {
        On_Back();
    };
    popup.OnForward = [this](QObject*) {
        On_Forward();
    };
}

void TVexaFormMain::InitControlPanel()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    fFrameControlPanel = new TFrameControlPanel(central);
    layout->addWidget(fFrameControlPanel);
    TFrameControlPanel& panel = *fFrameControlPanel;
    panel.SetImageList(ImageList.get());
    panel.SetDropDownMenus(fVexaPopup->PopupSearchMode(),
                           fVexaPopup->PopupListViewStyle(),
                           fVexaPopup->PopupProperty());
    // Connects a button to a member handler; the handler pointer is captured by value, so each
    // connection calls its own handler.
    const auto click = [this](QAbstractButton* aButton, void (TVexaFormMain::*aHandler)()) {
        connect(aButton, &QAbstractButton::clicked, this, [this, aHandler] {
            (this->*aHandler)();
        });
    };
    click(panel.BtnProperty(), &TVexaFormMain::On_Property);
    click(panel.BtnReload(), &TVexaFormMain::On_Reload);
    click(panel.BtnSearch(), &TVexaFormMain::On_Search);
    click(panel.BtnUpperFolder(), &TVexaFormMain::On_UpperFolder);
    click(panel.BtnBack(), &TVexaFormMain::On_Back);
    click(panel.BtnForward(), &TVexaFormMain::On_Forward);
    panel.OnSearchKeyDown = [this](QObject*, int& aKey, Qt::KeyboardModifiers aShift) {
        On_FrameControlPanel_ESearch_KeyDown(aKey, aShift);
    };
    // A changed command option reruns the search at once.
    panel.OnCommandOptionChanged = [this](QObject*) {
        On_Search();
    };
}

void TVexaFormMain::InitListAndTree()
{
    // Appended to the layout made in InitControlPanel, so it sits below the control panel.
    fSplitter = new QSplitter(Qt::Horizontal, centralWidget());
    fSplitter->setOpaqueResize(true);
    fSplitter->setChildrenCollapsible(false);
    centralWidget()->layout()->addWidget(fSplitter);

    fTreeView = new TKyDirTreeView(fSplitter);
    fTreeView->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    fTreeView->SetImages(fImageList_SmallIcon.get());
    fTreeView->OnChange = [this](TKyFile* aFile) {
        On_TreeView_Change(aFile);
    };
    // A folder renamed in the tree shows its new name in the rows that name it (folder and path columns).
    fTreeView->OnNameChanged = [this](TKyFile*) {
        fListView->Invalidate();
    };

    fListView = new TKyListView(fSplitter);
    fListView->SetMultiSelect(true);
    fSplitter->addWidget(fTreeView);
    fSplitter->addWidget(fListView);
    fSplitter->setStretchFactor(0, 0); // the tree keeps its width when the window grows
    fSplitter->setStretchFactor(1, 1);
}

void TVexaFormMain::InitObjects()
{
    fCommandOptionList = std::make_unique<TKyKeyValueList>();
    fFrameControlPanel->CommandOptionList = fCommandOptionList.get();
    fListViewColumn = std::make_unique<TKyColumnList>();
    fListViewColumn->SetListView(fListView);
    fVexa = std::make_unique<TVexa>(*fFileSystem, *fDispatcher);
    fVexaFileHistoryList = std::make_unique<TKyFileHistoryList>();
    fCommand = std::make_unique<TKyCommand>();
    fVexaCommand = std::make_unique<TKyVexaCommand>();
    fFileList = std::make_unique<TKyFileList>();
    fHistory = std::make_unique<TKyVexaSearchHistory>();
    fFileExtNameList = std::make_unique<TKyFileExtNameList>(&MimeTypeName);
}

void TVexaFormMain::InitProperty()
{
    fVexaProperty = std::make_unique<TVexaProperty>(this);
    TVexaProperty& property = *fVexaProperty;
    // Wire receives raw pointers only; ThumbnailDB may be null when the channel failed, and
    // InitThumbnailDB has already run.
    property.Wire({.FrameControlPanel = fFrameControlPanel,
                   .ListViewColumn = fListViewColumn.get(),
                   .VexaPopup = fVexaPopup.get(),
                   .CommandOptionList = fCommandOptionList.get(),
                   .Vexa = fVexa.get(),
                   .VexaFileHistoryList = fVexaFileHistoryList.get(),
                   .Command = fCommand.get(),
                   .FileList = fFileList.get(),
                   .History = fHistory.get(),
                   .VexaCommand = fVexaCommand.get(),
                   .ListView = fListView,
                   .TreeView = fTreeView,
                   .ImageList_SmallIcon = fImageList_SmallIcon.get(),
                   .ImageList_LargeIcon = fImageList_LargeIcon.get(),
                   .ThumbnailDB = fThumbnailDB.get(),
                   .StatusBar = fStatusBar});
    // The controller reports a changed file list and a changed focused file through these hooks.
    property.OnFileListUpdate = [this](TVexaProperty&) {
        On_FileListUpdate();
    };
    property.OnFocusedFileChange = [this](TVexaProperty&) {
        On_FocusedFileChange();
    };

    // The result list binds the list view, its menu, the thumbnail client's pictures and the controller's list
    // events (style, sort, search) itself.
    fResultList = std::make_unique<TKyResultList>(*this, property, *fFileExtNameList);
    fResultList->Bind();
}

void TVexaFormMain::UpdateEmptyText()
{
    // Only an empty catalogue explains itself; a search without a match shows an empty list.
    const bool empty = fVexa->Base().Count() == 0 && fVexa->Base().RootFiles().Count() == 0;
    fListView->SetEmptyText(empty ? QString::fromUtf8(kEmptyCatalogueHint) : QString());
}

void TVexaFormMain::ShowMessage(const QString& aText)
{
    // The controller's message hook, once it exists, so that a test replaces every box at one place.
    if (fVexaProperty && fVexaProperty->OnShowMessage) {
        fVexaProperty->OnShowMessage(aText.toStdU16String());
        return;
    }
    QMessageBox::warning(this, QStringLiteral("Vexa"), aText);
}

} // namespace vexa
