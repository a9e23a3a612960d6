/*
 * Checks how the controller shapes the list view: the row limit and selection mode for a large
 * result, sorting by column with the two sort menus kept in step, the thumbnail-cache question on
 * switching to the icon view, the thumbnail size dialog, and the colour of the sorted column.
 * Helpers turn a sort menu or a file list into a short string so each state is compared in one
 * line.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QMenu>

#include "support/KyUnicode.h"
#include "tests/catalogue/TestTrees.h"
#include "tests/controller/VexaPropertyFixture.h"

namespace vexa::testing
{
namespace
{

// The two sort submenus as "caption[*]picture" per item, * for the checked one.
std::string SortMenu(const QMenu* aMenu)
{
    // For example a checked ascending item A and an unchecked item B give "A*5 B-1"; the number is
    // the item's picture, 5 ascending, 6 descending and -1 for none, as the tests below expect.
    std::string text;
    for (const QAction* item : aMenu->actions()) {
        if (!text.empty())
            text += ' ';
        text +=
            item->text().toStdString() + (item->isChecked() ? "*" : "") + std::to_string(TVexaPopup::ImageIndex(item));
    }
    return text;
}

std::string Names(const TKyFileList& aList)
{
    std::string text;
    for (const TKyFile* file : aList.Items())
        text += (text.empty() ? "" : " ") + TextToUtf8(file->DataName());
    return text;
}

TEST(VexaPropertyLimitTest, ALargeResultIsCutAtTheLimitAndWithoutItAllowsOneRowAtATime)
{
    TFakeFileSystem fake;
    fake.AddRoot("/big");
    char name[16];
    // 12345 files named f00000.txt to f12344.txt, far more than the default limit of 3000.
    for (int i = 0; i < 12345; ++i) {
        std::snprintf(name, sizeof name, "f%05d.txt", i);
        fake.AddFile("/big", name);
    }
    TKyQtDispatcher dispatcher;
    TControllerWorld world(fake, dispatcher);
    world.Vexa.Base().RootDirs().AddKeyValue(u"big", u"/big");
    // FileLimitation is switched off on the catalogue so the scan keeps all 12345 entries; the row
    // limit tested here is the controller's own.
    world.Vexa.Base().FileLimitation = false;
    ASSERT_TRUE(world.Scan());
    ASSERT_EQ(world.FileList.Count(), 12345);

    struct TCase {
        const char* Name;
        bool Limit;
        std::int32_t MaxCount;
        std::int32_t Rows;
        bool MultiSelect;
        const char16_t* Panel;
    };
    // With the limit on, rows are cut to MaxCount and the panel shows shown/total, e.g.
    // 3000/12345; with it off all 12345 rows show and multi-select stays on only while the rows
    // are fewer than MaxCount: against 12345 it is off, against 12346 on.
    const TCase cases[] = {
        {"limit on", true, 3000, 3000, true, u"表示：3000/12345"},
        {"limit off", false, 3000, 12345, false, u"表示：12345"},
        {"limit off, as many as the limit", false, 12345, 12345, false, u"表示：12345"},
        {"limit off, fewer than the limit", false, 12346, 12345, true, u"表示：12345"},
        {"limit on, as many as the limit", true, 12345, 12345, true, u"表示：12345"},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        world.Controller.SetListViewCountLimit(item.Limit);
        world.Controller.SetListViewMaxCount(item.MaxCount);
        EXPECT_EQ(world.Controller.FileListCount(), item.Rows);
        EXPECT_EQ(world.ListView->Count(), item.Rows);
        EXPECT_EQ(world.Controller.ListViewMultiSelect(), item.MultiSelect);
        EXPECT_EQ(world.ListView->MultiSelect(), item.MultiSelect);
        EXPECT_EQ(world.Panel(1), item.Panel);
    }

    // A search runs with the limit in force, and the window takes rows and selection mode from the controller.
    world.Controller.SetListViewCountLimit(true);
    world.Controller.SetListViewMaxCount(3000);
    // Search applies the same rule as setting the limit, so list, selection mode and panel match
    // the first case.
    world.Controller.Search();
    EXPECT_EQ(world.ListView->Count(), 3000);
    EXPECT_TRUE(world.ListView->MultiSelect());
    EXPECT_EQ(world.Panel(1), u"表示：3000/12345");
}

TEST_F(VexaPropertyTest, TheSortColumnClickedAgainReversesAndAHiddenOneLeavesNoMark)
{
    TControllerWorld& world = *fWorld;
    world.Controller.RegistryLoad(world.Registry());
    ASSERT_TRUE(world.Scan());
    // A fresh catalogue lists newest first: the date column, descending.
    EXPECT_EQ(world.Controller.GetListViewColumnSortIndex(), 2);
    const QMenu* menu = world.Popup.MenuItem_Property_ListView_Sort();
    EXPECT_EQ(SortMenu(menu), "名前-1 種類-1 更新日時*6 サイズ-1 フォルダ-1 ファイル数-1");
    EXPECT_EQ(SortMenu(world.Popup.MenuItem_ListViewStyle_ListView_Sort()), SortMenu(menu));

    // Ascending by name puts the two folders first; the descending order below is the exact
    // reverse, so they come last there.
    menu->actions().at(0)->trigger(); // by name, ascending
    EXPECT_EQ(world.VexaCommand.GetSortType(), TKySortType::stName);
    EXPECT_TRUE(world.VexaCommand.GetListUp());
    EXPECT_EQ(Names(world.FileList), "docs pics a.txt b.jpg c.txt d.txt e.jpg f.png");
    EXPECT_EQ(SortMenu(menu), "名前*5 種類-1 更新日時-1 サイズ-1 フォルダ-1 ファイル数-1");
    EXPECT_EQ(world.ListView->ColumnUpDownColumnIndex(), 0);
    EXPECT_TRUE(world.ListView->ColumnUp());

    // Choosing the column already sorted on turns the direction round: the list reverses and the
    // picture changes from 5 to 6; Sorts counts both the menu item and this click.
    world.Controller.SetListViewColumnSortIndex(0); // the header clicked again
    EXPECT_FALSE(world.VexaCommand.GetListUp());
    EXPECT_EQ(Names(world.FileList), "f.png e.jpg d.txt c.txt b.jpg a.txt pics docs");
    EXPECT_EQ(SortMenu(menu), "名前*6 種類-1 更新日時-1 サイズ-1 フォルダ-1 ファイル数-1");
    EXPECT_FALSE(world.ListView->ColumnUp());
    EXPECT_EQ(world.Sorts, 2);

    world.Controller.SetListViewColumnSortIndex(3); // size
    ASSERT_EQ(world.VexaCommand.GetSortType(), TKySortType::stSize);
    // Hiding the sorted column keeps the sort type, but no column index is reported, both menus
    // drop the item, and after the next search no header column carries the up/down mark.
    world.Columns.ColumnItem(3).SetVisible(false);
    EXPECT_EQ(world.Controller.GetListViewColumnSortIndex(), -1);
    EXPECT_EQ(SortMenu(menu), "名前-1 種類-1 更新日時-1 フォルダ-1 ファイル数-1");
    world.Controller.Search();
    EXPECT_EQ(world.ListView->ColumnUpDownColumnIndex(), -1);
}

TEST_F(VexaPropertyTest, TheIconViewAsksOnceForAThumbnailCache)
{
    struct TCase {
        const char* Name;
        bool Answer;
        bool DBSave;
    };
    // Two runs: No keeps saving off and creates no file; Yes makes the dialog's path the cache and
    // creates the file.
    for (const TCase& item : {TCase{"no", false, false}, TCase{"yes", true, true}}) {
        SCOPED_TRACE(item.Name);
        TKyMemorySettingsStore store;
        TKyRegistry registry(store);
        ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, true));
        auto world = NewWorld();
        world->Controller.RegistryLoad(registry);
        world->Answer = item.Answer;
        const std::string cache = fFolder + "/" + item.Name + ".vexath";
        world->DialogAnswer = cache;
        world->Controller.SetListViewStyle(TViewStyle::vsIcon);
        EXPECT_EQ(world->Questions, 1);
        EXPECT_TRUE(world->Controller.ThumbnailDBAskSave());
        EXPECT_EQ(world->ThumbnailDB.DBSave(), item.DBSave);
        EXPECT_EQ(std::filesystem::exists(cache), item.DBSave);
        EXPECT_EQ(world->Controller.ListViewStyle(), TViewStyle::vsIcon);
        // Switching away and back does not ask again, since the question counts as asked.
        world->Controller.SetListViewStyle(TViewStyle::vsReport);
        world->Controller.SetListViewStyle(TViewStyle::vsIcon);
        EXPECT_EQ(world->Questions, 1);

        // Nor after the next start.
        world->Controller.RegistrySave(registry);
        world.reset();
        auto next = NewWorld();
        next->Controller.RegistryLoad(registry);
        EXPECT_EQ(next->Controller.ListViewStyle(), TViewStyle::vsIcon);
        EXPECT_EQ(next->Questions, 0);
        EXPECT_EQ(next->ThumbnailDB.DBSave(), item.DBSave);
        EXPECT_TRUE(next->Messages.empty());
        EXPECT_TRUE(registry.CloseKey());
    }
}

// Yes to the question, then no usable file: the switch must not claim a cache, and only a file the user chose
// is worth a message (a cancelled dialog is not, even with an old path remembered).
TEST_F(VexaPropertyTest, TheIconViewQuestionWithoutAUsableFileKeepsSavingOff)
{
    const std::string notACache = fFolder + "/notes.vexath";
    {
        // A file whose text is not a cache, so choosing it must fail.
        std::ofstream(notACache) << "not a thumbnail cache";
    }
    struct TCase {
        const char* Name;
        std::string Chosen; // empty: the dialog is cancelled
        bool Message;
    };
    const TCase cases[] = {
        {"cancelled", "", false},
        {"not a cache file", notACache, true},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        auto world = NewWorld();
        TKyRegistry& registry = world->Registry();
        // The remembered cache path names a missing file; neither case may turn saving on through
        // it.
        registry.WriteString(u"ThumbnailDBPath", DecodeFileName(fFolder + "/gone.vexath"));
        world->Controller.RegistryLoad(registry);
        world->Answer = true;
        world->DialogAnswer = item.Chosen;
        world->Controller.SetListViewStyle(TViewStyle::vsIcon);
        EXPECT_EQ(world->Questions, 1);
        EXPECT_FALSE(world->ThumbnailDB.DBSave());
        ASSERT_EQ(world->Messages.size(), item.Message ? 1U : 0U);
        if (item.Message) {
            EXPECT_EQ(world->Messages[0], u"サムネイルキャッシュファイルではありません：" + DecodeFileName(notACache));
        }
        EXPECT_EQ(world->Controller.ListViewStyle(), TViewStyle::vsIcon);
    }
}

TEST_F(VexaPropertyTest, ANewThumbnailSizeResizesTheLargeIconsAndForgetsTheirPictures)
{
    TControllerWorld& world = *fWorld;
    ASSERT_TRUE(world.Scan());
    TKyFile* picture = world.Entry(Path("b.jpg"));
    // Index 7 and isYes mark the picture as holding a large thumbnail, so a reset can be seen.
    picture->SetLargeImageIndex(7);
    picture->SetLargeImageState(TImageState::isYes);

    world.Controller.ShowChangeIconSize(); // cancelled
    EXPECT_EQ(world.LargeIcons.Width(), 150);
    EXPECT_EQ(picture->LargeImageIndex(), 7);

    world.IconSizeAnswer = QSize(100, 80);
    // An answered dialog resizes the large icons and returns each entry's large index to -1 and
    // its state to isNoCheck.
    world.Controller.ShowChangeIconSize();
    EXPECT_EQ(world.LargeIcons.Width(), 100);
    EXPECT_EQ(world.LargeIcons.Height(), 80);
    EXPECT_EQ(picture->LargeImageIndex(), -1);
    EXPECT_EQ(picture->LargeImageState(), TImageState::isNoCheck);
}

TEST(VexaPropertyColourTest, TheSortColumnIsShiftedTenTowardsTheMiddle)
{
    struct TCase {
        QColor Window;
        QColor Sorted;
    };
    // Each channel at or below 128 rises by 10 and each above falls by 10: 255 to 245, 0 to 10,
    // and 128, 129, 250 to 138, 119, 240.
    const TCase cases[] = {
        {QColor(255, 255, 255), QColor(245, 245, 245)},
        {QColor(0, 0, 0), QColor(10, 10, 10)},
        {QColor(128, 129, 250), QColor(138, 119, 240)},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Window.name().toStdString());
        EXPECT_EQ(TVexaProperty::GetDarkColor(item.Window), item.Sorted);
    }
    EXPECT_EQ(TVexaProperty::_Shift(3, 10), 13);
    EXPECT_EQ(TVexaProperty::_Shift(250, -10), 255);
    EXPECT_EQ(TVexaProperty::_Shift(5, -10), 0);
}

} // namespace
} // namespace vexa::testing
