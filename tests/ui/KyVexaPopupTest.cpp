/*
 * Tests the popup menus: their structure and captions, pictures chosen by index from an image
 * list, check and enabled states driven by search mode and list view style, and the event raised
 * by each item. Two helpers turn a menu into text lines and find an item by a path of captions, so
 * each expectation reads as a table. Every test builds its own popup, so no state from one check
 * reaches the next.
 */
#include "ui/KyVexaPopup.h"

#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include "ui/KyImageList.h"

namespace vexa::testing
{
namespace
{

// A menu as lines: caption, " #image" when it has a picture, " [Ctrl+A]" for a shortcut; submenu items
// indented by ". ", separators "-".
std::vector<std::string> Lines(const QMenu* aMenu, const std::string& aIndent = {})
{
    // Lines walks the menu in order and recurses into submenus, so a submenu's lines come right
    // after the item that opens it.
    std::vector<std::string> lines;
    for (const QAction* item : aMenu->actions()) {
        if (item->isSeparator()) {
            lines.push_back(aIndent + "-");
            continue;
        }
        std::string line = aIndent + item->text().toStdString();
        // A negative image index means the item has no picture, so nothing is added to the line.
        if (TVexaPopup::ImageIndex(item) >= 0)
            line += " #" + std::to_string(TVexaPopup::ImageIndex(item));
        // Only items with a shortcut get the bracket part, e.g. " [Ctrl+A]".
        if (!item->shortcut().isEmpty())
            line += " [" + item->shortcut().toString().toStdString() + "]";
        lines.push_back(line);
        if (item->menu()) {
            // Each level down adds one more ". " to the indent.
            for (std::string& subLine : Lines(item->menu(), aIndent + ". "))
                lines.push_back(std::move(subLine));
        }
    }
    return lines;
}

// Item descends one menu level per caption in the path and returns the item found for the last
// caption, or null when any caption is not found.
QAction* Item(const QMenu* aMenu, const std::vector<std::string>& aPath)
{
    QAction* found = nullptr;
    for (const std::string& caption : aPath) {
        // Reset at each level, so a miss deeper down is not hidden by the item found one level up.
        found = nullptr;
        for (QAction* item : aMenu->actions())
            if (item->text().toStdString() == caption)
                found = item;
        if (!found)
            return nullptr;
        // The next caption is looked up in the found item's submenu.
        aMenu = found->menu();
    }
    return found;
}

TEST(KyVexaPopupTest, MenusHoldEveryCaptionAsWritten)
{
    // A popup only constructed, with no image list and no mode set.
    const TVexaPopup popup;
    // The "検索フォルダ" parent shows the picture of the current mode, here the same #11 as "全て検索".
    const std::vector<std::string> property = {
        "プロパティ #2",
        "-",
        "戻る #8",
        "進む #9",
        "上のフォルダへ移動 #10",
        "検索フォルダ #11",
        ". 全て検索 #11",
        ". アクティブフォルダ検索 #13",
        ". 含サブフォルダ検索 #14",
        ". エクスプローラ風表示 #17",
        "リストの表示 #15",
        ". サムネイル #16",
        ". 詳細 #15",
        ". -",
        ". ソート",
        ". サムネイルサイズの変更...",
        "検索 #0",
        "更新 #1",
        "-",
        "ファイル",
        ". 名前を付けて保存...",
        ". 開く...",
        ". 開きなおす",
    };
    const std::vector<std::string> searchMode = {"全て検索 #11",
                                                 "アクティブフォルダ検索 #13",
                                                 "含サブフォルダ検索 #14",
                                                 "エクスプローラ風表示 #17"};
    const std::vector<std::string> listViewStyle = {"サムネイル #16",
                                                    "詳細 #15",
                                                    "-",
                                                    "ソート",
                                                    "サムネイルサイズの変更..."};
    const std::vector<std::string> listView = {
        "開く",
        "ファイルの場所を開く",
        "テキストコピー",
        ". 名前",
        ". パス",
        ". 見たまま",
        "全て選択 [Ctrl+A]",
        "表示数を制限する",
        "-",
        "サムネイル",
        ". 表示サムネイルを全て読み込む",
        ". 読込中のサムネイルをクリア",
        ". 選択ファイルの再読み込み",
    };
    EXPECT_EQ(Lines(popup.PopupProperty()), property);
    EXPECT_EQ(Lines(popup.PopupSearchMode()), searchMode);
    EXPECT_EQ(Lines(popup.PopupListViewStyle()), listViewStyle);
    EXPECT_EQ(Lines(popup.PopupListView()), listView);
    // The sort submenu under "リストの表示" is the very menu the popup exposes for it.
    EXPECT_EQ(Item(popup.PopupProperty(), {"リストの表示", "ソート"})->menu(), popup.MenuItem_Property_ListView_Sort());
    EXPECT_EQ(Item(popup.PopupListViewStyle(), {"ソート"})->menu(), popup.MenuItem_ListViewStyle_ListView_Sort());
    // Separators may not collapse, so the "-" lines in the tables stay where they are written.
    for (const QMenu* menu : {popup.PopupProperty(), popup.PopupSearchMode(), popup.PopupListViewStyle()})
        EXPECT_FALSE(menu->separatorsCollapsible());
}

// Pictures appear with the image list, follow later changes of an item's index, and never reach the list menu.
TEST(KyVexaPopupTest, ImageListGivesPicturesByIndex)
{
    // An image list that does not use the desktop theme.
    const TKyImageList images(false);
    TVexaPopup popup;
    // Before SetImageList no item has a picture.
    EXPECT_TRUE(Item(popup.PopupProperty(), {"戻る"})->icon().isNull());
    popup.SetImageList(&images);
    for (const QMenu* menu : {popup.PopupProperty(), popup.PopupSearchMode(), popup.PopupListViewStyle()}) {
        for (const QAction* item : menu->actions()) {
            SCOPED_TRACE(item->text().toStdString());
            const std::int32_t index = TVexaPopup::ImageIndex(item);
            // An index below 0 gives a null icon from the image list, so items without a picture
            // must match it too.
            EXPECT_EQ(item->icon().cacheKey(), images.Icon(index).cacheKey());
            EXPECT_EQ(item->icon().isNull(), index < 0);
        }
    }
    // The vector grows while it is walked, so submenus are visited breadth first; an index loop is
    // used because push_back would invalidate range iterators.
    std::vector<const QMenu*> listMenus = {popup.PopupListView()};
    for (std::size_t menu = 0; menu < listMenus.size(); ++menu) {
        for (const QAction* item : listMenus[menu]->actions()) {
            EXPECT_TRUE(item->icon().isNull()) << item->text().toStdString();
            if (item->menu())
                listMenus.push_back(item->menu());
        }
    }
    // A mode set after SetImageList updates the shown picture as well as the index.
    popup.SetSearchModeImage(TKyVexaSearchMode::smSubDir);
    EXPECT_EQ(Item(popup.PopupProperty(), {"検索フォルダ"})->icon().cacheKey(),
              images.Icon(kKyImageSubFolder).cacheKey());
}

// Expected states after one search mode is set.
struct TModeCase {
    const char* Name;
    TKyVexaSearchMode Mode;
    std::int32_t Image; // of "検索フォルダ"
    // One flag per mode item, in the order of captions below.
    std::vector<bool> Checked; // all, active folder, sub-folder, explorer
    std::vector<bool> Enabled;
    // Whether "上のフォルダへ移動" is enabled.
    bool UpperFolder;
};

TEST(KyVexaPopupTest, SearchModeSetsMarksAndEnabledStatesInBothMenus)
{
    // smAll checks "全て検索", disables the other three and the upper folder item; every other mode
    // enables all four and the upper folder item.
    const std::vector<TModeCase> cases = {
        {"smAll", TKyVexaSearchMode::smAll, 11, {1, 0, 0, 0}, {1, 0, 0, 0}, false},
        {"smExplorer", TKyVexaSearchMode::smExplorer, 17, {0, 0, 0, 1}, {1, 1, 1, 1}, true},
        {"smActiveFolder", TKyVexaSearchMode::smActiveFolder, 13, {0, 1, 0, 0}, {1, 1, 1, 1}, true},
        {"smSubDir", TKyVexaSearchMode::smSubDir, 14, {0, 0, 1, 0}, {1, 1, 1, 1}, true},
    };
    const std::vector<std::string> captions = {"全て検索",
                                               "アクティブフォルダ検索",
                                               "含サブフォルダ検索",
                                               "エクスプローラ風表示"};
    // every mode after every other one, so that no state is left over from the one before
    for (const TModeCase& before : cases) {
        for (const TModeCase& check : cases) {
            SCOPED_TRACE(std::string(before.Name) + " then " + check.Name);
            // A fresh popup for each pair, so only the two calls made here set its state.
            TVexaPopup popup;
            popup.SetSearchModeImage(before.Mode);
            popup.SetSearchModeImage(check.Mode);
            // The picture index of the parent follows the mode: 11, 17, 13 or 14.
            EXPECT_EQ(TVexaPopup::ImageIndex(Item(popup.PopupProperty(), {"検索フォルダ"})), check.Image);
            EXPECT_EQ(Item(popup.PopupProperty(), {"上のフォルダへ移動"})->isEnabled(), check.UpperFolder);
            for (std::size_t item = 0; item < captions.size(); ++item) {
                SCOPED_TRACE(captions[item]);
                // The same captions are found in the property submenu and in the search mode menu,
                // and both must agree.
                for (QAction* action : {Item(popup.PopupProperty(), {"検索フォルダ", captions[item]}),
                                        Item(popup.PopupSearchMode(), {captions[item]})}) {
                    EXPECT_EQ(action->isChecked(), check.Checked[item]);
                    EXPECT_EQ(action->isEnabled(), check.Enabled[item]);
                }
            }
        }
    }
}

TEST(KyVexaPopupTest, UnknownSearchModeKeepsModeItemsButSetsUpperFolder)
{
    TVexaPopup popup;
    popup.SetSearchModeImage(TKyVexaSearchMode::smAll);
    // 7 matches none of the listed modes.
    popup.SetSearchModeImage(static_cast<TKyVexaSearchMode>(7));
    // Image and marks stay as smAll left them, yet the upper folder item turns enabled, which
    // smAll had disabled.
    EXPECT_EQ(TVexaPopup::ImageIndex(Item(popup.PopupProperty(), {"検索フォルダ"})), 11);
    EXPECT_TRUE(Item(popup.PopupSearchMode(), {"全て検索"})->isChecked());
    EXPECT_FALSE(Item(popup.PopupSearchMode(), {"含サブフォルダ検索"})->isEnabled());
    EXPECT_TRUE(Item(popup.PopupProperty(), {"上のフォルダへ移動"})->isEnabled());
}

TEST(KyVexaPopupTest, ListViewStyleSetsMarksInBothMenus)
{
    struct TStyleCase {
        std::int32_t Before;
        std::int32_t Style;
        std::int32_t Image; // of "リストの表示"
        bool Icon; // "サムネイル" checked; "詳細" is the opposite
    };
    // Only the icon and report styles change the marks and picture; other values keep what the
    // first call set.
    const std::vector<TStyleCase> cases = {
        {kKyListViewStyleReport, kKyListViewStyleIcon, 16, true},
        {kKyListViewStyleIcon, kKyListViewStyleReport, 15, false},
        {kKyListViewStyleIcon, 1, 16, true}, // other styles change nothing
        {kKyListViewStyleReport, 2, 15, false},
        {kKyListViewStyleIcon, -1, 16, true},
    };
    for (const TStyleCase& check : cases) {
        SCOPED_TRACE(::testing::Message() << check.Before << " then " << check.Style);
        TVexaPopup popup;
        // The first call sets a known state, so the second can be checked against it.
        popup.Update_ListViewStyle(check.Before);
        popup.Update_ListViewStyle(check.Style);
        // 16 goes with the icon style and 15 with the report style.
        EXPECT_EQ(TVexaPopup::ImageIndex(Item(popup.PopupProperty(), {"リストの表示"})), check.Image);
        for (const QAction* icon : {Item(popup.PopupProperty(), {"リストの表示", "サムネイル"}),
                                    Item(popup.PopupListViewStyle(), {"サムネイル"})})
            EXPECT_EQ(icon->isChecked(), check.Icon);
        for (const QAction* report :
             {Item(popup.PopupProperty(), {"リストの表示", "詳細"}), Item(popup.PopupListViewStyle(), {"詳細"})})
            EXPECT_EQ(report->isChecked(), !check.Icon);
    }
}

TEST(KyVexaPopupTest, ListMenuStatesFollowTheirSetters)
{
    TVexaPopup popup;
    // Looked up once; each setter must change the same item objects again.
    QAction* selectAll = Item(popup.PopupListView(), {"全て選択"});
    QAction* countLimit = Item(popup.PopupListView(), {"表示数を制限する"});
    popup.ListView_SelectAll_Enabled(false);
    popup.ListView_CountLimit_Checked(true);
    EXPECT_FALSE(selectAll->isEnabled());
    EXPECT_TRUE(countLimit->isChecked());
    popup.ListView_SelectAll_Enabled(true);
    popup.ListView_CountLimit_Checked(false);
    EXPECT_TRUE(selectAll->isEnabled());
    EXPECT_FALSE(countLimit->isChecked());
}

// Names one item by its menu getter and caption path, and the event field it must raise.
struct TEventCase {
    QMenu* (TVexaPopup::*Menu)() const;
    std::vector<std::string> Path;
    // A pointer to the popup's event member, so cases can bind and compare events.
    TKyNotifyEvent TVexaPopup::*Event;
};

// Every item raises its own event with itself as sender, and nothing else; a checkable item keeps its mark,
// which only the state (through the setters) changes.
TEST(KyVexaPopupTest, EachItemRaisesItsEvent)
{
    using P = TVexaPopup;
    const std::vector<TEventCase> cases = {
        {&P::PopupProperty, {"プロパティ"}, &P::OnProperty},
        {&P::PopupProperty, {"戻る"}, &P::OnBack},
        {&P::PopupProperty, {"進む"}, &P::OnForward},
        {&P::PopupProperty, {"上のフォルダへ移動"}, &P::OnUpperFolder},
        {&P::PopupProperty, {"検索フォルダ", "全て検索"}, &P::OnSearchMode_All},
        {&P::PopupProperty, {"検索フォルダ", "アクティブフォルダ検索"}, &P::OnSearchMode_ActiveFolder},
        {&P::PopupProperty, {"検索フォルダ", "含サブフォルダ検索"}, &P::OnSearchMode_SubFolder},
        {&P::PopupProperty, {"検索フォルダ", "エクスプローラ風表示"}, &P::OnSearchMode_Explorer},
        {&P::PopupProperty, {"リストの表示", "サムネイル"}, &P::OnListViewStyle_Icon},
        {&P::PopupProperty, {"リストの表示", "詳細"}, &P::OnListViewStyle_Report},
        {&P::PopupProperty, {"リストの表示", "サムネイルサイズの変更..."}, &P::OnChangeIconSize},
        {&P::PopupProperty, {"検索"}, &P::OnSearch},
        {&P::PopupProperty, {"更新"}, &P::OnReload},
        {&P::PopupProperty, {"ファイル", "名前を付けて保存..."}, &P::OnFile_SaveAs},
        {&P::PopupProperty, {"ファイル", "開く..."}, &P::OnFile_Open},
        {&P::PopupSearchMode, {"全て検索"}, &P::OnSearchMode_All},
        {&P::PopupSearchMode, {"アクティブフォルダ検索"}, &P::OnSearchMode_ActiveFolder},
        {&P::PopupSearchMode, {"含サブフォルダ検索"}, &P::OnSearchMode_SubFolder},
        {&P::PopupSearchMode, {"エクスプローラ風表示"}, &P::OnSearchMode_Explorer},
        {&P::PopupListViewStyle, {"サムネイル"}, &P::OnListViewStyle_Icon},
        {&P::PopupListViewStyle, {"詳細"}, &P::OnListViewStyle_Report},
        {&P::PopupListViewStyle, {"サムネイルサイズの変更..."}, &P::OnChangeIconSize},
        {&P::PopupListView, {"開く"}, &P::OnListView_Open},
        {&P::PopupListView, {"ファイルの場所を開く"}, &P::OnListView_OpenLocation},
        {&P::PopupListView, {"テキストコピー", "名前"}, &P::OnListView_CopyAsText_Name},
        {&P::PopupListView, {"テキストコピー", "パス"}, &P::OnListView_CopyAsText_Path},
        {&P::PopupListView, {"テキストコピー", "見たまま"}, &P::OnListView_CopyAsText_AsIs},
        {&P::PopupListView, {"全て選択"}, &P::OnListView_SelectAll},
        {&P::PopupListView, {"表示数を制限する"}, &P::OnListView_CountLimit},
        {&P::PopupListView, {"サムネイル", "表示サムネイルを全て読み込む"}, &P::OnListView_Thumbnail_LoadAll},
        {&P::PopupListView, {"サムネイル", "読込中のサムネイルをクリア"}, &P::OnListView_Thumbnail_Clear},
        {&P::PopupListView, {"サムネイル", "選択ファイルの再読み込み"}, &P::OnListView_Thumbnail_Reload},
    };
    TVexaPopup popup;
    popup.SetSearchModeImage(TKyVexaSearchMode::smSubDir); // every mode item enabled
    // Each entry records which event field fired and the sender it was given.
    std::vector<std::pair<TKyNotifyEvent TVexaPopup::*, QObject*>> raised;
    for (const TEventCase& bind : cases) {
        const auto event = bind.Event;
        // Each handler logs its own member pointer, so a trigger that raises the wrong event shows
        // up.
        popup.*event = [&raised, event](QObject* aSender) {
            raised.emplace_back(event, aSender);
        };
    }
    for (const TEventCase& check : cases) {
        // The trace names the menu by its first line and the item by its last caption.
        SCOPED_TRACE(Lines((popup.*check.Menu)()).front() + " > " + check.Path.back());
        QAction* item = Item((popup.*check.Menu)(), check.Path);
        ASSERT_NE(item, nullptr);
        // Read before the trigger, since a plain checkable QAction would flip its mark on trigger.
        const bool checked = item->isChecked();
        raised.clear();
        item->trigger();
        // Exactly one event per trigger, so no item raises two.
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_TRUE(raised[0].first == check.Event);
        // The sender is the item itself and not the popup.
        EXPECT_EQ(raised[0].second, item);
        EXPECT_EQ(item->isChecked(), checked);
    }
}

// No event is bound here, so each trigger must raise nothing and not fail.
TEST(KyVexaPopupTest, UnboundEventsAndItemsWithoutActionDoNothing)
{
    TVexaPopup popup;
    // smExplorer enables every mode item, so triggering reaches them all.
    popup.SetSearchModeImage(TKyVexaSearchMode::smExplorer);
    std::vector<QMenu*> menus = {popup.PopupProperty(),
                                 popup.PopupSearchMode(),
                                 popup.PopupListViewStyle(),
                                 popup.PopupListView()};
    for (std::size_t menu = 0; menu < menus.size(); ++menu) {
        for (QAction* item : menus[menu]->actions()) {
            // Submenu items are walked into, not triggered.
            if (item->menu())
                menus.push_back(item->menu());
            else
                item->trigger();
        }
    }
    int raised = 0;
    // Only OnFile_Open is bound, which is next to "開きなおす" in the same submenu.
    popup.OnFile_Open = [&raised](QObject*) {
        ++raised;
    };
    Item(popup.PopupProperty(), {"ファイル", "開きなおす"})->trigger();
    // "開きなおす" raises nothing, not even the neighbouring OnFile_Open.
    EXPECT_EQ(raised, 0);
}

} // namespace
} // namespace vexa::testing
