#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QSize>
#include <QWidget>
#include <gtest/gtest.h>

#include "catalogue/KyFileList.h"
#include "catalogue/KyVexa.h"
#include "catalogue/scan/KyPosixFileSystem.h"
#include "controller/KestrinColumn.h"
#include "controller/KyVexaProperty.h"
#include "platform/KyQtDispatcher.h"
#include "query/KyCommand.h"
#include "query/KyFileHistoryList.h"
#include "query/KyVexaCommand.h"
#include "query/KyVexaHistory.h"
#include "support/KyKeyValueList.h"
#include "support/KyMemorySettingsStore.h"
#include "support/KyRegistry.h"
#include "tests/thumbnails/ThumbnailTestSupport.h"
#include "thumbnails/KyImageListIcon.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/KyDirTreeView.h"
#include "ui/KyImageList.h"
#include "ui/KyListView.h"
#include "ui/KyStatusBar.h"
#include "ui/KyVexaPopup.h"
#include "ui/UnitFrameControlPanel.h"

namespace vexa::testing
{

inline constexpr std::chrono::seconds kPatience{60}; // never reached when things work

// Runs the Qt event loop, where the workers' results arrive, until aDone() is true or kPatience has passed.
[[nodiscard]] bool WaitFor(const std::function<bool()>& aDone);

// Starts no program: no thumbnail server runs in these tests.
class TNoServerStarter final : public TKyProcessStarter
{
public:
    bool Start(const std::string&, const std::string&) override { return false; }
};

// A controller wired as the main window wires it, to real widgets and working objects, with the user's dialogs
// and the desktop's shell replaced by recorders. The window's own handlers are played by small lambdas.
class TControllerWorld final
{
public:
    TControllerWorld(TKyFileSystem& aFileSystem, TKyMainThreadDispatcher& aDispatcher);
    ~TControllerWorld();

    // Starts a scan and runs the loop until its catalogue is installed.
    [[nodiscard]] bool Scan();
    // Loads entry 0 of the file history and runs the loop until the load has ended.
    [[nodiscard]] bool Load();
    // The entry of the current catalogue at aPath (bytes); nullptr when there is none.
    TKyFile* Entry(const std::string& aPath) const;
    std::u16string Panel(int aIndex) const { return StatusBar->PanelText(aIndex).toStdU16String(); }
    // The registry of this world's store, opened on the program's key.
    TKyRegistry& Registry();

    QWidget MainForm;
    TFrameControlPanel* ControlPanel; // children of MainForm
    TKyListView* ListView;
    TKyDirTreeView* TreeView;
    TKyStatusBar* StatusBar;
    TKyImageList Images{false};
    TVexaPopup Popup;
    TKyKeyValueList CommandOptionList;
    TKyColumnList Columns;
    TVexa Vexa;
    TKyFileHistoryList FileHistory;
    TKyCommand Command;
    TKyVexaCommand VexaCommand;
    TKyFileList FileList;
    TKyVexaSearchHistory History;
    TFakeShellIcons Shell;
    TKyImageListIcon SmallIcons{Shell};
    TKyImageListIcon LargeIcons{Shell};
    TNoServerStarter Starter;
    TKyThumbnailDB ThumbnailDB;
    TVexaProperty Controller;

    // What the window heard and what the user was asked.
    int Updates = 0; // OnFileListUpdate
    int Searches = 0; // OnFileListSearch
    int Sorts = 0; // OnListViewSort
    int FocusChanges = 0;
    int Questions = 0;
    bool Answer = false; // to the Yes/No question
    std::vector<TKyFileDialogRequest> Dialogs;
    std::string DialogAnswer; // the path chosen; empty: cancelled
    std::optional<QSize> IconSizeAnswer; // none: cancelled
    std::vector<std::u16string> Opened; // handed to the shell
    std::vector<std::u16string> Messages;
    TKyMemorySettingsStore Store;

private:
    std::unique_ptr<TKyRegistry> fRegistry;
};

// A small tree on disk: root/{a.txt, b.jpg, docs/{c.txt, d.txt}, pics/{e.jpg, f.png}}.
class VexaPropertyTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override { fWorld.reset(); }

    // A world over the disk whose only search folder is the tree's root.
    std::unique_ptr<TControllerWorld> NewWorld();
    std::string Path(const std::string& aRelative) const { return fRoot + "/" + aRelative; }

    TKyQtDispatcher fDispatcher;
    TKyPosixFileSystem fDisk;
    std::string fFolder; // bytes; the tree and the test's files
    std::string fRoot;
    std::unique_ptr<TControllerWorld> fWorld;
};

} // namespace vexa::testing
