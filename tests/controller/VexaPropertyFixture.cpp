/*
 * Builds a controller test world: the main form's panel, list, tree and status bar, plus the
 * column list, popup, histories and thumbnail database, all wired into one controller. The
 * controller's events bump counters, and its dialogs and questions take canned answers. Scan and
 * Load start a reload or a data load and pump events until OnFileListUpdate has fired. The fixture
 * makes a small folder tree of files before building the world, then registers its root under the
 * key root.
 */
#include "tests/controller/VexaPropertyFixture.h"

#include <filesystem>
#include <fstream>

#include <QComboBox>
#include <QTest>

#include "support/KyUnicode.h"
#include "tests/TestHome.h"

namespace vexa::testing
{

bool WaitFor(const std::function<bool()>& aDone)
{
    // Runs the Qt event loop until aDone returns true or kPatience passes; false means the wait
    // timed out.
    return QTest::qWaitFor(aDone, static_cast<int>(std::chrono::milliseconds(kPatience).count()));
}

TControllerWorld::TControllerWorld(TKyFileSystem& aFileSystem, TKyMainThreadDispatcher& aDispatcher)
    : ControlPanel(new TFrameControlPanel(&MainForm))
    , ListView(new TKyListView(&MainForm))
    , TreeView(new TKyDirTreeView(&MainForm))
    , StatusBar(new TKyStatusBar(&MainForm))
    , Vexa(aFileSystem, aDispatcher)
    , ThumbnailDB(aDispatcher, Starter)
    , Controller(&MainForm)
{
    ControlPanel->SetImageList(&Images);
    ControlPanel->CommandOptionList = &CommandOptionList;
    Popup.SetImageList(&Images);
    Columns.SetListView(ListView);
    LargeIcons.SetIconSize(150, 150);
    TreeView->SetImages(&SmallIcons);

    Controller.Wire({.FrameControlPanel = ControlPanel,
                     .ListViewColumn = &Columns,
                     .VexaPopup = &Popup,
                     .CommandOptionList = &CommandOptionList,
                     .Vexa = &Vexa,
                     .VexaFileHistoryList = &FileHistory,
                     .Command = &Command,
                     .FileList = &FileList,
                     .History = &History,
                     .VexaCommand = &VexaCommand,
                     .ListView = ListView,
                     .TreeView = TreeView,
                     .ImageList_SmallIcon = &SmallIcons,
                     .ImageList_LargeIcon = &LargeIcons,
                     .ThumbnailDB = &ThumbnailDB,
                     .StatusBar = StatusBar});

    // Each search applies multi-select, row count and sort indicator to the list view, and counts
    // itself.
    Controller.OnFileListSearch = [this](TVexaProperty& aSender) {
        ++Searches;
        ListView->SetMultiSelect(aSender.ListViewMultiSelect());
        ListView->SetCount(aSender.FileListCount());
        ListView->SetColumnUpDown(aSender.GetListViewColumnSortIndex(), VexaCommand.GetListUp());
    };
    Controller.OnListViewSort = [this](TVexaProperty& aSender) {
        ++Sorts;
        ListView->SetColumnUpDown(aSender.GetListViewColumnSortIndex(), VexaCommand.GetListUp());
    };
    Controller.OnFileListUpdate = [this](TVexaProperty&) {
        ++Updates;
        TreeView->SetVexa(&Vexa);
    };
    Controller.OnFocusedFileChange = [this](TVexaProperty&) {
        ++FocusChanges;
    };
    TreeView->OnChange = [this](TKyFile* aFile) {
        Controller.SetFolder(aFile);
    };

    // Records each request and answers with DialogAnswer; an empty answer reports the dialog
    // cancelled.
    Controller.OnFileDialog = [this](const TKyFileDialogRequest& aRequest, std::string& aPath) {
        Dialogs.push_back(aRequest);
        aPath = DialogAnswer;
        return !aPath.empty();
    };
    Controller.OnAskYesNo = [this](const std::u16string&, const std::u16string&) {
        ++Questions;
        return Answer;
    };
    Controller.OnAskIconSize = [this](std::int32_t& aWidth, std::int32_t& aHeight) {
        // With no IconSizeAnswer set, the question counts as cancelled and the sizes are left
        // alone.
        if (!IconSizeAnswer)
            return false;
        aWidth = IconSizeAnswer->width();
        aHeight = IconSizeAnswer->height();
        return true;
    };
    Controller.OnShellOpen = [this](const std::u16string& aPath) {
        Opened.push_back(aPath);
    };
    Controller.OnShowMessage = [this](const std::u16string& aText) {
        Messages.push_back(aText);
    };
}

TControllerWorld::~TControllerWorld()
{
    // Only a key opened through Registry is closed; the result of closing is discarded.
    if (fRegistry)
        static_cast<void>(fRegistry->CloseKey());
}

bool TControllerWorld::Scan()
{
    // before is read ahead of the call, so an update raised during Reload itself still ends the
    // wait.
    const int before = Updates;
    Controller.Reload();
    return WaitFor([&] {
        return Updates > before;
    });
}

bool TControllerWorld::Load()
{
    const int before = Updates;
    Controller.Vexa_Load();
    return WaitFor([&] {
        return Updates > before;
    });
}

TKyFile* TControllerWorld::Entry(const std::string& aPath) const
{
    return Vexa.Base().GetFileFromPath(DecodeFileName(aPath));
}

TKyRegistry& TControllerWorld::Registry()
{
    if (!fRegistry) {
        fRegistry = std::make_unique<TKyRegistry>(Store);
        // Made on first use and opened with creation allowed; a test that never calls Registry
        // opens no key.
        EXPECT_TRUE(fRegistry->OpenKey(kKyRegistryKey, true));
    }
    return *fRegistry;
}

void VexaPropertyTest::SetUp()
{
    fFolder = MakeTestFolder();
    ASSERT_FALSE(fFolder.empty());
    fRoot = fFolder + "/root";
    // create_directories returns false for a folder that already exists, so is_directory accepts
    // that case too.
    for (const char* folder : {"", "/docs", "/pics"})
        ASSERT_TRUE(std::filesystem::create_directories(fRoot + folder)
                    || std::filesystem::is_directory(fRoot + folder));
    for (const char* file : {"a.txt", "b.jpg", "docs/c.txt", "docs/d.txt", "pics/e.jpg", "pics/f.png"})
        std::ofstream(Path(file)) << file;
    // The world is built last, after the files exist.
    fWorld = NewWorld();
}

std::unique_ptr<TControllerWorld> VexaPropertyTest::NewWorld()
{
    auto world = std::make_unique<TControllerWorld>(fDisk, fDispatcher);
    world->Vexa.Base().RootDirs().AddKeyValue(u"root", DecodeFileName(fRoot));
    return world;
}

} // namespace vexa::testing
