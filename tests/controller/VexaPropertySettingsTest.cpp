/*
 * Checks that the controller's settings survive a save and a load. A world's controller writes
 * into a registry, a fresh world from NewWorld reads it back, and the test compares view options,
 * icon size, recent files and the column layout. Recent files are also sent through a real
 * settings file, and stored values of an older or damaged form are read to see which defaults or
 * questions result. Each test uses its own registry or the world's, so nothing carries over
 * between tests.
 */
#include <iterator>
#include <string>
#include <vector>

#include <QMenu>
#include <QString>

#include "platform/KyQtSettingsStore.h"
#include "support/KyStream.h"
#include "support/KyUnicode.h"
#include "tests/controller/VexaPropertyFixture.h"

namespace vexa::testing
{
namespace
{

// The layout as "caption:width" per column, hidden ones in brackets.
std::string Layout(const TKyColumnList& aColumns)
{
    // Columns are joined by single spaces; for example a visible column A of 200 and a hidden
    // column B of 100 give "A:200 [B:100]".
    std::string text;
    for (std::int32_t i = 0; i < aColumns.Count(); ++i) {
        const TKyColumnItem& item = aColumns.ColumnItem(i);
        const std::string column = TextToUtf8(item.Caption) + ":" + std::to_string(item.Size);
        text += (i ? " " : "") + (item.Visible() ? column : "[" + column + "]");
    }
    return text;
}

TEST_F(VexaPropertyTest, EverySettingComesBackInAFreshController)
{
    TKyMemorySettingsStore store;
    TKyRegistry registry(store);
    ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, true));
    std::int32_t date = 0; // the default date column's width depends on the font
    {
        TControllerWorld& world = *fWorld;
        // Loading the empty key first installs the defaults, so the date width read next is the
        // default one that the expected layout is built from.
        world.Controller.RegistryLoad(registry);
        date = world.Columns.ColumnItem(2).Size;
        world.Controller.StayOnTop = true;
        world.Controller.HideAuto = true;
        world.Controller.ShowFolderInternal = false;
        world.Controller.SetListViewMaxCount(500);
        world.Controller.SetListViewCountLimit(false);
        world.IconSizeAnswer = QSize(100, 80);
        // IconSizeAnswer makes the size dialog answer 100 by 80, which resizes the large icons
        // that the fresh world must show again.
        world.Controller.ShowChangeIconSize();
        // Answer is false by default, so the cache question gets No; the icon style is still kept
        // and, as the fresh world shows, the question counts as asked.
        world.Controller.SetListViewStyle(TViewStyle::vsIcon); // answered No
        // Exact paths: two names that differ in case are two files.
        world.FileHistory.AddPath(u"/data/Old.vexa");
        world.FileHistory.AddPath(u"/data/old.vexa");
        world.FileHistory.AddPath(DecodeFileName(std::string("/data/caf\xe9.vexa")));
        // Index 6 is the path column in the default list of eight; the assert guards that before
        // its width is set.
        const std::int32_t path = 6;
        ASSERT_EQ(world.Columns.ColumnItem(path).ID, TKySortType::stPath);
        world.Columns.ColumnItem(path).SetVisible(true);
        world.Columns.SetListViewColumn(world.ListView); // as the settings dialog's column page does
        world.ListView->SetColumnWidth(6, 333); // the header's seventh column: the path
        world.Controller.RegistrySave(registry);
    }
    // The expected layout: the widths as saved, the path column now shown at 333 and the
    // reverse-path column still hidden.
    const std::string layout = "名前:200 種類:100 更新日時:" + std::to_string(date)
        + " サイズ:100 フォルダ:100 ファイル数:100 パス:333 [逆パス:100]";

    auto fresh = NewWorld();
    fresh->Controller.RegistryLoad(registry);
    TVexaProperty& controller = fresh->Controller;
    EXPECT_TRUE(controller.StayOnTop);
    EXPECT_TRUE(controller.HideAuto);
    EXPECT_FALSE(controller.ShowFolderInternal);
    EXPECT_EQ(controller.ListViewMaxCount(), 500);
    EXPECT_FALSE(controller.ListViewCountLimit());
    EXPECT_EQ(fresh->LargeIcons.Width(), 100);
    EXPECT_EQ(fresh->LargeIcons.Height(), 80);
    EXPECT_EQ(controller.ListViewStyle(), TViewStyle::vsIcon);
    // The question was asked before the save, so the fresh controller asks nothing at start-up
    // although its style is the icon view.
    EXPECT_TRUE(controller.ThumbnailDBAskSave());
    EXPECT_EQ(fresh->Questions, 0);
    // AddPath puts each new path first, so the three come back in reverse order of adding, and the
    // two names that differ only in case stay two entries.
    ASSERT_EQ(fresh->FileHistory.Count(), 3);
    EXPECT_EQ(fresh->FileHistory.Strings(0), DecodeFileName(std::string("/data/caf\xe9.vexa")));
    EXPECT_EQ(fresh->FileHistory.Strings(1), u"/data/old.vexa");
    EXPECT_EQ(fresh->FileHistory.Strings(2), u"/data/Old.vexa");
    EXPECT_EQ(Layout(fresh->Columns), layout);
    EXPECT_EQ(fresh->Columns.ColumnItem(3).Alignment, TKyAlignment::taRightJustify); // sizes stay right-aligned
    // Seven header columns and seven sort items, one per visible column; the reverse path is still
    // left out.
    EXPECT_EQ(fresh->ListView->ColumnCount(), 7);
    EXPECT_EQ(fresh->ListView->ColumnWidth(6), 333);
    EXPECT_EQ(fresh->Popup.MenuItem_Property_ListView_Sort()->actions().size(), 7);
    EXPECT_TRUE(registry.CloseKey());
}

// The recent files go through the settings file: a path with a line end once came back as two wrong paths, so
// the next start had no current catalogue and the first close proposed a wrong name.
TEST_F(VexaPropertyTest, RecentFilesWithAnyNameComeBackThroughTheSettingsFile)
{
    // One name holds a line end, one raw bytes with a CR LF, one nothing special; each must come
    // back unchanged.
    const std::u16string paths[] = {
        Utf8ToText(fFolder + "/two\nlines.vexa"),
        DecodeFileName(fFolder + "/\xff\r\n.vexa"),
        Utf8ToText(fFolder + "/plain.vexa"),
    };
    const QString file = QString::fromStdString(fFolder) + QStringLiteral("/Vexa.conf");
    {
        // A real settings file, written and closed in this block, then read back by a second store
        // on the same file.
        TKyQtSettingsStore store(file);
        TKyRegistry registry(store);
        ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, true));
        // Added from last to first, since AddPath puts each path first, so the history's order
        // equals the array's order checked below.
        for (auto it = std::rbegin(paths); it != std::rend(paths); ++it)
            fWorld->FileHistory.AddPath(*it);
        fWorld->Controller.RegistrySave(registry);
        ASSERT_TRUE(registry.CloseKey());
    }
    TKyQtSettingsStore store(file);
    TKyRegistry registry(store);
    ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, false));
    auto fresh = NewWorld();
    fresh->Controller.RegistryLoad(registry);
    ASSERT_EQ(fresh->FileHistory.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fresh->FileHistory.Strings(i), paths[i]);
    }
    EXPECT_TRUE(registry.CloseKey());
}

// Settings written by older versions keep the recent files as a text, a path per line.
TEST_F(VexaPropertyTest, RecentFilesOfTheOlderTextFormStillRead)
{
    TKyRegistry& registry = fWorld->Registry();
    // The older text form: paths separated by CR LF, with a trailing line end that must not give
    // an empty entry.
    registry.WriteString(u"VexaFileHistoryList", u"/data/a.vexa\r\n/data/b.vexa\r\n");
    fWorld->Controller.RegistryLoad(registry);
    ASSERT_EQ(fWorld->FileHistory.Count(), 2);
    EXPECT_EQ(fWorld->FileHistory.Strings(0), u"/data/a.vexa");
    EXPECT_EQ(fWorld->FileHistory.Strings(1), u"/data/b.vexa");

    // A damaged list names no current file rather than a wrong one.
    auto damaged = NewWorld();
    // These six bytes are not a list the loader accepts; the history must come out empty rather
    // than partly filled.
    damaged->Registry().WriteStream(u"VexaFileHistoryList", std::vector<std::uint8_t>{5, 0, 0, 0, 2, 0});
    damaged->Controller.RegistryLoad(damaged->Registry());
    EXPECT_EQ(damaged->FileHistory.Count(), 0);
}

TEST_F(VexaPropertyTest, ASavedIconViewWithoutACacheAsksAtStartUp)
{
    TKyRegistry& registry = fWorld->Registry();
    // A stored style byte of 0 reads as the icon view, and the cache path names a file that does
    // not exist, so the load asks the cache question once; Answer is false, so no message follows.
    registry.WriteByte(u"ListViewViewStyle", 0);
    registry.WriteString(u"ThumbnailDBPath", DecodeFileName(fFolder + "/gone.vexath"));
    fWorld->Controller.RegistryLoad(registry);
    EXPECT_EQ(fWorld->Controller.ListViewStyle(), TViewStyle::vsIcon);
    EXPECT_EQ(fWorld->Questions, 1);
    EXPECT_TRUE(fWorld->Controller.ThumbnailDBAskSave());
    EXPECT_TRUE(fWorld->Messages.empty());
}

TEST_F(VexaPropertyTest, AStoredLayoutOfFewerThanEightColumnsGivesTheDefaults)
{
    TKyColumnList three;
    three.AddColumnItem(u"名前", 300, TKySortType::stName, true, TKyAlignment::taLeftJustify);
    three.AddColumnItem(u"パス", 300, TKySortType::stPath, true, TKyAlignment::taLeftJustify);
    three.AddColumnItem(u"サイズ", 300, TKySortType::stSize, true, TKyAlignment::taLeftJustify);
    TKyWriteStream threeStream;
    three.SaveToStream(threeStream);
    const std::vector<std::uint8_t> threeBytes(threeStream.Bytes().begin(), threeStream.Bytes().end());

    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Stored; // empty: no value
    };
    // Three stored forms: nothing stored, a valid list of only three columns, and bytes that do
    // not read as a column list; each must give the same eight defaults.
    const TCase cases[] = {
        {"no value", {}},
        {"three columns", threeBytes},
        {"damaged", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2}},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        auto world = NewWorld();
        TKyRegistry& registry = world->Registry();
        if (!item.Stored.empty())
            registry.WriteStream(u"ListViewColumn", item.Stored);
        world->Controller.RegistryLoad(registry);
        // The date column is widened to a whole date and time in the list's font.
        const int date = world->Columns.ColumnItem(2).Size;
        const QString widest = QStringLiteral("9999/12/31 23:59:59");
        EXPECT_GE(date, 100);
        EXPECT_GE(date, world->ListView->fontMetrics().horizontalAdvance(widest) + 2 * 3); // the cell's margins
        EXPECT_EQ(world->ListView->ColumnWidth(2), date);
        const std::string dateText = "更新日時:" + std::to_string(date);
        EXPECT_EQ(Layout(world->Columns),
                  "名前:200 種類:100 " + dateText + " サイズ:100 フォルダ:100 ファイル数:100 [パス:100] [逆パス:100]");
        // Six header columns and six sort items, since both path columns start hidden.
        EXPECT_EQ(world->ListView->ColumnCount(), 6);
        EXPECT_EQ(world->Popup.MenuItem_ListViewStyle_ListView_Sort()->actions().size(), 6);
    }
}

} // namespace
} // namespace vexa::testing
