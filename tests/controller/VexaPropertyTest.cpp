/*
 * Drives the controller through start-up, scanning, searching, opening entries, and saving and
 * loading catalogues, and checks what reaches the widgets, the file history, the status bar and
 * the recorders. Scans and loads run on workers whose results arrive through the Qt event loop, so
 * the tests wait with WaitFor, Scan or Load before they check. The reload tests use a fake file
 * system whose listing can be held, so they can act while a scan is still running. The last test
 * keeps an endpoint open under the thumbnail server's name so requests queue, then checks that a
 * completed scan leaves none of them pointing at freed entries.
 */
#include <filesystem>
#include <fstream>

#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QToolButton>

#include "channel/KyMessageEndpoint.h"
#include "channel/KyVexaResource.h"
#include "support/KestrinUtil.h"
#include "support/KyUnicode.h"
#include "tests/TestHome.h"
#include "tests/catalogue/TestTrees.h"
#include "tests/controller/VexaPropertyFixture.h"
#include "ui/KyComboButton.h"

namespace vexa::testing
{
namespace
{

// Reads the image index shown on a control-panel button, which tells the tests which state the
// button displays.
std::int32_t ButtonImage(QToolButton* aButton)
{
    return TFrameControlPanel::ButtonImage(aButton);
}

// Built without the fixture, so the registry key is empty and the home folder holds only the two
// folders created here.
TEST(VexaPropertyStartTest, FirstStartWithAnEmptyKeyOffersDocumentsAndPicturesAndListsNothing)
{
    const std::string home = TestHome();
    std::filesystem::create_directories(home + "/Documents");
    std::filesystem::create_directories(home + "/Pictures");
    TKyQtDispatcher dispatcher;
    TKyPosixFileSystem disk;
    TControllerWorld world(disk, dispatcher);

    // An empty key gives the defaults checked next: report view, a limit of 3000 rows switched on,
    // 150 by 150 thumbnails, no cache and no recent files.
    world.Controller.RegistryLoad(world.Registry());
    EXPECT_EQ(world.Controller.ListViewStyle(), TViewStyle::vsReport);
    EXPECT_EQ(world.Controller.ListViewMaxCount(), 3000);
    EXPECT_TRUE(world.Controller.ListViewCountLimit());
    EXPECT_TRUE(world.Controller.ShowFolderInternal);
    EXPECT_FALSE(world.Controller.StayOnTop);
    EXPECT_FALSE(world.Controller.HideAuto);
    EXPECT_EQ(world.LargeIcons.Width(), 150);
    EXPECT_EQ(world.LargeIcons.Height(), 150);
    EXPECT_TRUE(world.ThumbnailDB.Path().empty());
    EXPECT_FALSE(world.ThumbnailDB.DBSave());
    EXPECT_EQ(world.FileHistory.Count(), 0);
    // Eight columns exist, but only six reach the header and the sort menu because the two path
    // columns start hidden.
    EXPECT_EQ(world.Columns.Count(), 8);
    EXPECT_EQ(world.ListView->ColumnCount(), 6); // the path columns start hidden
    EXPECT_EQ(world.Popup.MenuItem_Property_ListView_Sort()->actions().size(), 6);
    EXPECT_EQ(world.Questions, 0);

    // With no recent file, loading sets the two home folders created above as the roots, in that
    // order, and lists nothing; processEvents lets any posted result arrive first.
    world.Controller.Vexa_Load();
    QCoreApplication::processEvents();
    const TKyKeyValueList& roots = world.Vexa.Base().RootDirs();
    ASSERT_EQ(roots.Count(), 2);
    EXPECT_EQ(roots.Keys(0), u"マイドキュメント");
    EXPECT_EQ(roots.Values(0), DecodeFileName(home + "/Documents"));
    EXPECT_EQ(roots.Keys(1), u"マイピクチャ");
    EXPECT_EQ(roots.Values(1), DecodeFileName(home + "/Pictures"));
    EXPECT_FALSE(world.Vexa.ReLoading());
    EXPECT_FALSE(world.Vexa.Loading());
    EXPECT_EQ(world.FileList.Count(), 0);
    EXPECT_EQ(world.ListView->Count(), 0);
    ASSERT_EQ(world.StatusBar->PanelCount(), 3);
    for (int panel = 0; panel < 3; ++panel)
        EXPECT_EQ(world.Panel(panel), u"") << panel;
    EXPECT_EQ(world.Updates, 0);
}

TEST_F(VexaPropertyTest, ScanListsTheWholeCatalogueNewestFirstAndCountsIt)
{
    TControllerWorld& world = *fWorld;
    world.Controller.RegistryLoad(world.Registry());
    // Reload starts the scan at once: the button shows the running image until the result is
    // installed, then the reload image again.
    world.Controller.Reload();
    EXPECT_EQ(ButtonImage(world.ControlPanel->BtnReload()), kKyImageScanRunning);
    ASSERT_TRUE(WaitFor([&] {
        return world.Updates == 1;
    }));
    EXPECT_EQ(ButtonImage(world.ControlPanel->BtnReload()), kKyImageReload);
    // Eight entries: the six files and the two folders docs and pics.
    EXPECT_EQ(world.Vexa.Base().Count(), 8);
    EXPECT_EQ(world.FileList.Count(), 8);
    EXPECT_EQ(world.ListView->Count(), 8);
    EXPECT_EQ(world.Panel(0), u"総数：8");
    EXPECT_EQ(world.Panel(1), u"表示：8");
    EXPECT_EQ(world.VexaCommand.SearchMode(), TKyVexaSearchMode::smAll);
    EXPECT_EQ(ButtonImage(world.ControlPanel->BtnSearchMode()), kKyImageSearchAll);
    EXPECT_EQ(world.TreeView->Vexa(), &world.Vexa);
    EXPECT_TRUE(world.Vexa.Changed());

    // The box's text with the chosen stored command narrows the list.
    world.CommandOptionList.AddKeyValue(u"テキスト", u"/k .txt");
    // Index 1 picks the option added above; the search joins the box text and the option's value
    // with a space, as RawCommand shows.
    world.ControlPanel->SetCommandOptionList();
    world.ControlPanel->BtnCommandOption()->SetIndex(1);
    world.ControlPanel->ESearch()->setEditText(QStringLiteral("d"));
    // Of the eight entries only docs/d.txt matches both the text and the option.
    world.Controller.Search();
    ASSERT_EQ(world.FileList.Count(), 1);
    EXPECT_EQ(world.FileList.GetFile(0)->Path(), DecodeFileName(Path("docs/d.txt")));
    EXPECT_EQ(world.VexaCommand.RawCommand(), u"d /k .txt");
    EXPECT_EQ(world.Panel(1), u"表示：1");
    // The search is a second history entry, so Back opens while Forward stays shut.
    EXPECT_TRUE(world.ControlPanel->BtnBack()->isEnabled());
    EXPECT_FALSE(world.ControlPanel->BtnForward()->isEnabled());
}

TEST_F(VexaPropertyTest, OpeningOneFolderBrowsesItAndSeveralEntriesGoToTheShell)
{
    TControllerWorld& world = *fWorld;
    ASSERT_TRUE(world.Scan());
    TKyFile* docs = world.Entry(Path("docs"));
    TKyFile* pics = world.Entry(Path("pics"));
    // a.txt is deleted from disk after the scan, so its entry stays in the catalogue while the
    // file is gone.
    TKyFile* gone = world.Entry(Path("a.txt"));
    ASSERT_TRUE(docs && pics && gone);
    std::filesystem::remove(Path("a.txt"));

    TKyFileList one;
    one.AddFile(docs);
    // One folder with ShowFolderInternal on is browsed in the program: explorer mode, its two
    // files listed, the tree selecting it, one focus change, and nothing handed to the shell.
    world.Controller.OpenFile(one);
    EXPECT_TRUE(world.Opened.empty());
    EXPECT_EQ(world.VexaCommand.FocusFolder(), docs);
    EXPECT_EQ(world.VexaCommand.SearchMode(), TKyVexaSearchMode::smExplorer);
    EXPECT_EQ(ButtonImage(world.ControlPanel->BtnSearchMode()), kKyImageExplorer);
    EXPECT_EQ(world.FileList.Count(), 2);
    EXPECT_EQ(world.TreeView->SelectedFile(), docs);
    EXPECT_EQ(world.FocusChanges, 1);

    // A row of the folder selected: the way up is open and the history remembers it.
    world.Controller.SetFile(world.FileList.GetFile(0));
    EXPECT_EQ(world.VexaCommand.FocusFile(), world.FileList.GetFile(0));
    EXPECT_EQ(world.History.Selected()->FocusedFile, world.FileList.GetFile(0)->Path());
    EXPECT_EQ(world.FocusChanges, 2);

    TKyFileList several;
    several.AddFile(docs);
    several.AddFile(gone);
    several.AddFile(pics);
    // Several entries all go to the shell in order, folders included; the deleted file is skipped
    // and given the error state.
    world.Controller.OpenFile(several);
    EXPECT_EQ(world.Opened, (std::vector<std::u16string>{docs->Path(), pics->Path()}));
    EXPECT_EQ(gone->VisibleState(), TKyFileVisibleState::vsError);

    world.Opened.clear();
    // With ShowFolderInternal off even the single folder is handed to the shell.
    world.Controller.ShowFolderInternal = false;
    world.Controller.OpenFile(one);
    EXPECT_EQ(world.Opened, std::vector<std::u16string>{docs->Path()});
}

TEST_F(VexaPropertyTest, SaveAsWritesAnUnchangedCatalogueAndOpenLoadsIt)
{
    TControllerWorld& world = *fWorld;
    ASSERT_TRUE(world.Scan());
    const std::string first = fFolder + "/first.vexa";
    world.FileHistory.AddPath(DecodeFileName(first));
    // Vexa_Save writes to the path first in the history and clears the changed flag.
    ASSERT_TRUE(world.Controller.Vexa_Save());
    ASSERT_TRUE(std::filesystem::exists(first));
    ASSERT_FALSE(world.Vexa.Changed());

    const std::string second = fFolder + "/caf\xe9 second.vexa"; // not UTF-8
    world.DialogAnswer = second;
    // DialogAnswer makes the recorded save dialog return this path; the catalogue is written there
    // and the path becomes first in the history.
    world.Controller.File_SaveAs();
    ASSERT_EQ(world.Dialogs.size(), 1u);
    EXPECT_TRUE(world.Dialogs[0].Save);
    EXPECT_EQ(world.Dialogs[0].DefaultExt, u".vexa");
    EXPECT_EQ(world.Dialogs[0].Filter, u"Vexaデータ(*.vexa)|*.vexa|全て(*.*)|*.*");
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_EQ(world.FileHistory.Strings(0), DecodeFileName(second));
    EXPECT_TRUE(world.Messages.empty());

    // A cancelled dialog changes nothing.
    world.DialogAnswer.clear();
    world.Controller.File_SaveAs();
    world.Controller.File_Open();
    // The cancelled dialogs add no path: only the two saved files remain.
    EXPECT_EQ(world.FileHistory.Count(), 2);

    auto fresh = NewWorld();
    // The fresh world has no roots, so the entries counted below can only come from the file it
    // opens.
    fresh->Vexa.Base().RootDirs().ClearItem();
    fresh->DialogAnswer = second;
    fresh->Controller.File_Open();
    ASSERT_EQ(fresh->Dialogs.size(), 1u);
    EXPECT_FALSE(fresh->Dialogs[0].Save);
    // The load runs on a worker; one update means the catalogue read from the file is installed
    // and listed.
    ASSERT_TRUE(WaitFor([&] {
        return fresh->Updates == 1;
    }));
    EXPECT_EQ(fresh->Vexa.Base().Count(), 8);
    EXPECT_EQ(fresh->FileList.Count(), 8);
    EXPECT_EQ(fresh->Panel(0), u"総数：8");
    EXPECT_EQ(fresh->FileHistory.Strings(0), DecodeFileName(second));
}

TEST_F(VexaPropertyTest, ALoadThatFailsNamesTheFileAndKeepsTheCatalogue)
{
    TControllerWorld& world = *fWorld;
    ASSERT_TRUE(world.Scan());
    const std::string damaged = fFolder + "/damaged.vexa";
    const std::string damagedBytes = "vexa and then nothing that a catalogue holds";
    // The file starts with text but holds no catalogue, so reading it fails.
    std::ofstream(damaged) << damagedBytes;
    TKyFile* shown = world.Entry(Path("a.txt"));
    // An icon slot is taken for a shown entry first, to see that the failed load does not give the
    // slots to another catalogue.
    world.SmallIcons.GetIcon(*shown);
    const std::int32_t icon = shown->SmallImageIndex();
    const std::int32_t icons = world.SmallIcons.CountInternal();
    world.FileHistory.AddPath(DecodeFileName(damaged));
    // Load opens the first history entry, the damaged file, and returns once the load has ended.
    ASSERT_TRUE(world.Load());
    ASSERT_EQ(world.Messages.size(), 1u);
    EXPECT_NE(world.Messages[0].find(DecodeFileName(damaged)), std::u16string::npos);
    EXPECT_EQ(world.Vexa.Base().Count(), 8);
    EXPECT_EQ(world.FileList.Count(), 8);
    EXPECT_EQ(std::filesystem::file_size(damaged), damagedBytes.size());
    // The entries shown keep their icons: no other catalogue took their slots.
    EXPECT_EQ(world.Entry(Path("a.txt")), shown);
    EXPECT_EQ(world.SmallIcons.CountInternal(), icons);
    EXPECT_EQ(shown->SmallImageIndex(), icon);

    // Nor does opening a file that is not there: it is told, and the current catalogue stays bound to its file.
    const std::u16string head = world.FileHistory.Strings(0);
    world.Messages.clear();
    const std::string missing = fFolder + "/missing.vexa";
    // File_Open with a path skips the dialog; the wait ends once Loading is false, and the message
    // must name the missing path.
    world.Controller.File_Open(missing);
    ASSERT_TRUE(WaitFor([&] {
        return !world.Vexa.Loading();
    }));
    ASSERT_EQ(world.Messages.size(), 1u);
    EXPECT_NE(world.Messages[0].find(DecodeFileName(missing)), std::u16string::npos);
    EXPECT_EQ(world.FileHistory.Strings(0), head);
    EXPECT_EQ(world.SmallIcons.CountInternal(), icons);
    EXPECT_EQ(world.Vexa.Base().Count(), 8);
}

// While a scan is held inside a listing, a second Reload stops it: the old catalogue and its list stay.
TEST(VexaPropertyReloadTest, ReloadDuringAScanStopsItAndShowsTheOldCount)
{
    // Two files in the fake tree; a third is added after the first scan, so a rescan that finished
    // would count three.
    TFakeFileSystem fake;
    fake.AddRoot("/r");
    fake.AddFile("/r", "one.txt");
    fake.AddFile("/r", "two.txt");
    TKyQtDispatcher dispatcher;
    TControllerWorld world(fake, dispatcher);
    world.Vexa.Base().RootDirs().AddKeyValue(u"r", u"/r");
    ASSERT_TRUE(world.Scan());
    ASSERT_EQ(world.Panel(0), u"総数：2");
    fake.AddFile("/r", "three.txt");
    const TKyFile* firstRow = world.FileList.GetFile(0);

    // Hold makes the next listing block until Release; WaitUntilListing makes sure the scan is
    // inside it before the second Reload.
    fake.Hold();
    world.Controller.Reload();
    EXPECT_TRUE(world.Vexa.ReLoading());
    EXPECT_EQ(TFrameControlPanel::ButtonImage(world.ControlPanel->BtnReload()), kKyImageScanRunning);
    fake.WaitUntilListing();
    // The second Reload stops the running scan: the button returns to the reload image at once and
    // the count stays at two.
    world.Controller.Reload();
    fake.Release();
    EXPECT_EQ(TFrameControlPanel::ButtonImage(world.ControlPanel->BtnReload()), kKyImageReload);
    EXPECT_EQ(world.Panel(0), u"総数：2");
    ASSERT_TRUE(WaitFor([&] {
        return !world.Vexa.ReLoading();
    }));
    // Still one update, from the first scan: the stopped scan installed nothing, and the first row
    // is the same entry object, so the old catalogue was not freed.
    EXPECT_EQ(world.Updates, 1);
    EXPECT_EQ(world.Vexa.Base().Count(), 2);
    ASSERT_EQ(world.FileList.Count(), 2);
    EXPECT_EQ(world.FileList.GetFile(0), firstRow);
    EXPECT_EQ(world.Panel(0), u"総数：2");
}

// Another catalogue opened while a scan runs would be overwritten by the scan's result at the next save.
TEST(VexaPropertyReloadTest, OpeningACatalogueDuringAScanIsRefusedByName)
{
    TFakeFileSystem fake;
    fake.AddRoot("/r");
    fake.AddFile("/r", "one.txt");
    TKyQtDispatcher dispatcher;
    TControllerWorld world(fake, dispatcher);
    world.Vexa.Base().RootDirs().AddKeyValue(u"r", u"/r");
    world.FileHistory.AddPath(u"/first.vexa");

    fake.Hold();
    world.Controller.Reload();
    fake.WaitUntilListing();
    // Called while the held scan is inside its listing, so the open is refused with a message
    // quoting the name, and the history keeps its one path.
    world.Controller.File_Open("/other.vexa");
    fake.Release();
    ASSERT_EQ(world.Messages.size(), 1u);
    EXPECT_NE(world.Messages[0].find(u"「/other.vexa」"), std::u16string::npos);
    EXPECT_EQ(world.FileHistory.Count(), 1);
    EXPECT_EQ(world.FileHistory.Strings(0), u"/first.vexa");
    ASSERT_TRUE(WaitFor([&] {
        return !world.Vexa.ReLoading();
    }));
    EXPECT_EQ(world.Vexa.Base().Count(), 1);
}

// A scan's completion frees the entries that queued thumbnail requests, icon slots and tree nodes point to:
// none of them may be reached afterwards, also when the server answers the request it had.
TEST_F(VexaPropertyTest, AScanCompletingWhileThumbnailsAreQueuedLeavesNoPointerToAFreedEntry)
{
    TKyMessageEndpoint server; // takes requests and never answers on its own
    // With an endpoint open under the server's name, the thumbnail requests below stay queued for
    // it.
    ASSERT_TRUE(server.Open(Opticor_EndpointName));
    TControllerWorld& world = *fWorld;
    ASSERT_TRUE(world.Scan());
    // Opening pics gives tree nodes for entries that the second scan frees.
    world.TreeView->OpenFile(world.Entry(Path("pics")));
    for (const char* name : {"b.jpg", "pics/e.jpg", "pics/f.png", "a.txt"}) {
        TKyFile* file = world.Entry(Path(name));
        ASSERT_NE(file, nullptr) << name;
        world.SmallIcons.GetIcon(*file);
        // Each entry asks for a small icon and a large thumbnail, filling icon slots and the
        // server queue.
        world.ThumbnailDB.GetThumbnail(*file, world.LargeIcons, true);
    }
    ASSERT_GT(world.ThumbnailDB.ThumbnailItemListServer().Count(), 0);
    EXPECT_EQ(world.Panel(2), u"読込：0");
    ASSERT_TRUE(world.SmallIcons.CountInternal() > 0);

    // The second scan replaces the catalogue: both request lists must be empty and no small icon
    // slot may keep an owner.
    ASSERT_TRUE(world.Scan());
    EXPECT_EQ(world.ThumbnailDB.ThumbnailItemList().Count(), 0);
    EXPECT_EQ(world.ThumbnailDB.ThumbnailItemListServer().Count(), 0);
    for (std::int32_t slot = 0; slot < world.SmallIcons.CountInternal(); ++slot)
        EXPECT_EQ(world.SmallIcons.SlotOwner(slot), nullptr) << slot;
    EXPECT_EQ(world.TreeView->Vexa(), &world.Vexa);
    EXPECT_EQ(world.FileList.Count(), 8);

    // The late answer to the request posted before the scan.
    TKyPicture picture(150, 150);
    TKyWriteStream stream;
    picture.SaveToStream(stream);
    world.ThumbnailDB.Stream().Seek(Thumbnail_AnswerOffset, 0);
    world.ThumbnailDB.Stream().Write(stream.Bytes().data(), static_cast<std::int32_t>(stream.Size()));
    world.ThumbnailDB.SetThumbnail(true);
    world.ThumbnailDB.Next();
    EXPECT_EQ(world.ThumbnailDB.ThumbnailItemListServer().Count(), 0);
    for (std::int32_t slot = 0; slot < world.LargeIcons.CountInternal(); ++slot)
        EXPECT_EQ(world.LargeIcons.SlotOwner(slot), nullptr) << slot;
}

} // namespace
} // namespace vexa::testing
