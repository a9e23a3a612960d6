/*
 * Builds the main window's four popup menus through two helpers that create items and submenus.
 * Each item's picture is a position in the image list, stored on the item as a dynamic property,
 * so SetImageList can apply every picture again later. A click calls the event field named by a
 * member pointer, which is looked up only at click time, so handlers bound after construction
 * still fire. The Build methods must run before the setters, which use the stored item pointers.
 * The search-mode and list-style items exist twice, and the setters update both copies.
 */
#include "ui/KyVexaPopup.h"

#include <array>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QVariant>

#include "ui/KyImageList.h"

namespace vexa
{

namespace
{

// The captions the user sees.
namespace text
{
constexpr const char* Property = "プロパティ";
constexpr const char* Back = "戻る";
constexpr const char* Forward = "進む";
constexpr const char* UpperFolder = "上のフォルダへ移動";
constexpr const char* SearchMode = "検索フォルダ";
constexpr const char* SearchMode_All = "全て検索";
constexpr const char* SearchMode_ActiveFolder = "アクティブフォルダ検索";
constexpr const char* SearchMode_SubFolder = "含サブフォルダ検索";
constexpr const char* SearchMode_Explorer = "エクスプローラ風表示";
constexpr const char* ListViewStyle = "リストの表示";
constexpr const char* ListViewStyle_Icon = "サムネイル";
constexpr const char* ListViewStyle_Report = "詳細";
constexpr const char* ListView_Sort = "ソート";
constexpr const char* ChangeIconSize = "サムネイルサイズの変更...";
constexpr const char* Search = "検索";
constexpr const char* Reload = "更新";
constexpr const char* File = "ファイル";
constexpr const char* File_SaveAs = "名前を付けて保存...";
constexpr const char* File_Open = "開く...";
constexpr const char* File_OpenAs = "開きなおす";
constexpr const char* ListView_Open = "開く";
constexpr const char* ListView_OpenLocation = "ファイルの場所を開く";
constexpr const char* ListView_CopyAsText = "テキストコピー";
constexpr const char* ListView_CopyAsText_Name = "名前";
constexpr const char* ListView_CopyAsText_Path = "パス";
constexpr const char* ListView_CopyAsText_AsIs = "見たまま";
constexpr const char* ListView_SelectAll = "全て選択";
constexpr const char* ListView_CountLimit = "表示数を制限する";
constexpr const char* ListView_Thumbnail = "サムネイル";
constexpr const char* ListView_Thumbnail_LoadAll = "表示サムネイルを全て読み込む";
constexpr const char* ListView_Thumbnail_Clear = "読込中のサムネイルをクリア";
constexpr const char* ListView_Thumbnail_Reload = "選択ファイルの再読み込み";
} // namespace text

constexpr const char* kImageIndexProperty = "kyImageIndex";

// One row of the mode table: the picture of "検索フォルダ" and which item carries the check mark.
struct TSearchModeState {
    // Image is the image list position for the "検索フォルダ" submenu's picture. Both fields stay -1 for
    // a mode outside the four, which SetSearchModeImage reads as "leave the mode items alone".
    std::int32_t Image;
    int Checked; // position among all, active folder, sub-folder, explorer
};

} // namespace

// Every item pointer is set by the Build methods, so they run before the two setters that use
// those pointers.
TVexaPopup::TVexaPopup(QObject* aOwner)
    : QObject(aOwner)
{
    BuildProperty();
    BuildListViewStyle();
    BuildSearchMode();
    BuildListView();
    // the browse state's and the list's first state, as the toolbar shows them before the controller speaks
    SetSearchModeImage(TKyVexaSearchMode::smAll);
    Update_ListViewStyle(kKyListViewStyleReport);
}

TVexaPopup::~TVexaPopup() = default;

// The menu has no parent: the unique_ptr fields own the top-level menus. With collapsing off,
// every separator is drawn, even at a menu's edge.
std::unique_ptr<QMenu> TVexaPopup::NewPopup()
{
    auto menu = std::make_unique<QMenu>();
    menu->setSeparatorsCollapsible(false);
    return menu;
}

// The caption is converted from UTF-8. A null event field connects nothing, as for "開きなおす".
QAction* TVexaPopup::MenuItem(QMenu* aMenu, const char* aCaption, std::int32_t aImageIndex, TEventField aEvent)
{
    QAction* item = aMenu->addAction(QString::fromUtf8(aCaption));
    SetImageIndex(item, aImageIndex);
    if (aEvent) {
        // Using this as the context ties the connection's lifetime to the popup object.
        connect(item, &QAction::triggered, this, [this, item, aEvent] {
            // Qt flips a checkable item's mark before it reports the click; the mark follows the state instead
            if (item->isCheckable())
                item->setChecked(!item->isChecked());
            // The field is read at each click, so binding or rebinding an On... field later takes
            // effect. When the field is unbound, the click only restores the mark.
            if (this->*aEvent)
                (this->*aEvent)(item);
        });
    }
    return item;
}

// The parent menu owns a menu made by addMenu. Its picture goes on its menuAction, which is also
// the action that ApplyImages finds when it walks the parent menu.
QMenu* TVexaPopup::SubMenu(QMenu* aMenu, const char* aCaption, std::int32_t aImageIndex)
{
    QMenu* subMenu = aMenu->addMenu(QString::fromUtf8(aCaption));
    subMenu->setSeparatorsCollapsible(false);
    SetImageIndex(subMenu->menuAction(), aImageIndex);
    return subMenu;
}

// Items that no setter touches later ("プロパティ", "検索", "更新") are not kept in fields.
void TVexaPopup::BuildProperty()
{
    fPopupProperty = NewPopup();
    QMenu* menu = fPopupProperty.get();
    MenuItem(menu, text::Property, kKyImageProperty, &TVexaPopup::OnProperty);
    menu->addSeparator();
    fMenuItem_Property_Back = MenuItem(menu, text::Back, kKyImageBack, &TVexaPopup::OnBack);
    fMenuItem_Property_Forward = MenuItem(menu, text::Forward, kKyImageForward, &TVexaPopup::OnForward);
    fMenuItem_Property_UpperFolder = MenuItem(menu, text::UpperFolder, kKyImageUpperFolder, &TVexaPopup::OnUpperFolder);

    // The submenu starts with the all-modes picture. SetSearchModeImage replaces it with the
    // current mode's picture.
    fMenuItem_Property_SearchMode = SubMenu(menu, text::SearchMode, kKyImageSearchAll);
    QMenu* mode = fMenuItem_Property_SearchMode;
    fMenuItem_Property_SearchMode_All =
        MenuItem(mode, text::SearchMode_All, kKyImageSearchAll, &TVexaPopup::OnSearchMode_All);
    fMenuItem_Property_SearchMode_ActiveFolder =
        MenuItem(mode, text::SearchMode_ActiveFolder, kKyImageActiveFolder, &TVexaPopup::OnSearchMode_ActiveFolder);
    fMenuItem_Property_SearchMode_SubFolder =
        MenuItem(mode, text::SearchMode_SubFolder, kKyImageSubFolder, &TVexaPopup::OnSearchMode_SubFolder);
    fMenuItem_Property_SearchMode_Explorer =
        MenuItem(mode, text::SearchMode_Explorer, kKyImageExplorer, &TVexaPopup::OnSearchMode_Explorer);

    fMenuItem_Property_ListViewStyle = SubMenu(menu, text::ListViewStyle, kKyImageReport);
    QMenu* style = fMenuItem_Property_ListViewStyle;
    fMenuItem_Property_ListViewStyle_Icon =
        MenuItem(style, text::ListViewStyle_Icon, kKyImageThumbnail, &TVexaPopup::OnListViewStyle_Icon);
    fMenuItem_Property_ListViewStyle_Report =
        MenuItem(style, text::ListViewStyle_Report, kKyImageReport, &TVexaPopup::OnListViewStyle_Report);
    style->addSeparator();
    // -1 means no picture. The submenu is left empty here.
    fMenuItem_Property_ListView_Sort = SubMenu(style, text::ListView_Sort, -1);
    fMenuItem_Property_ListView_ChangeIconSize =
        MenuItem(style, text::ChangeIconSize, -1, &TVexaPopup::OnChangeIconSize);

    MenuItem(menu, text::Search, kKyImageSearch, &TVexaPopup::OnSearch);
    MenuItem(menu, text::Reload, kKyImageReload, &TVexaPopup::OnReload);
    menu->addSeparator();

    fMenuItem_Property_File = SubMenu(menu, text::File, -1);
    QMenu* file = fMenuItem_Property_File;
    fMenuItem_Property_File_SaveAs = MenuItem(file, text::File_SaveAs, -1, &TVexaPopup::OnFile_SaveAs);
    fMenuItem_Property_File_Open = MenuItem(file, text::File_Open, -1, &TVexaPopup::OnFile_Open);
    // nothing to reopen from yet: shown, but not offered
    fMenuItem_Property_File_OpenAs = MenuItem(file, text::File_OpenAs, -1, nullptr);
    fMenuItem_Property_File_OpenAs->setEnabled(false);

    // These items are made checkable after they are created. That is enough, because MenuItem's
    // handler asks isCheckable only when an item is clicked. The sort and icon-size items stay
    // plain.
    for (QAction* item : {fMenuItem_Property_SearchMode_All,
                          fMenuItem_Property_SearchMode_ActiveFolder,
                          fMenuItem_Property_SearchMode_SubFolder,
                          fMenuItem_Property_SearchMode_Explorer,
                          fMenuItem_Property_ListViewStyle_Icon,
                          fMenuItem_Property_ListViewStyle_Report})
        item->setCheckable(true);
}

void TVexaPopup::BuildListViewStyle()
{
    fPopupListViewStyle = NewPopup();
    QMenu* menu = fPopupListViewStyle.get();
    fMenuItem_ListViewStyle_ListViewStyle_Icon =
        MenuItem(menu, text::ListViewStyle_Icon, kKyImageThumbnail, &TVexaPopup::OnListViewStyle_Icon);
    fMenuItem_ListViewStyle_ListViewStyle_Report =
        MenuItem(menu, text::ListViewStyle_Report, kKyImageReport, &TVexaPopup::OnListViewStyle_Report);
    menu->addSeparator();
    fMenuItem_ListViewStyle_ListView_Sort = SubMenu(menu, text::ListView_Sort, -1);
    fMenuItem_ListViewStyle_ListView_ChangeIconSize =
        MenuItem(menu, text::ChangeIconSize, -1, &TVexaPopup::OnChangeIconSize);
    fMenuItem_ListViewStyle_ListViewStyle_Icon->setCheckable(true);
    fMenuItem_ListViewStyle_ListViewStyle_Report->setCheckable(true);
}

// Holds the same four mode items as the property menu's "検索フォルダ" submenu, bound to the same
// events. SetSearchModeImage copies their marks and enabled states from the property menu's items.
void TVexaPopup::BuildSearchMode()
{
    fPopupSearchMode = NewPopup();
    QMenu* menu = fPopupSearchMode.get();
    fMenuItem_SearchMode_All = MenuItem(menu, text::SearchMode_All, kKyImageSearchAll, &TVexaPopup::OnSearchMode_All);
    fMenuItem_SearchMode_ActiveFolder =
        MenuItem(menu, text::SearchMode_ActiveFolder, kKyImageActiveFolder, &TVexaPopup::OnSearchMode_ActiveFolder);
    fMenuItem_SearchMode_SubFolder =
        MenuItem(menu, text::SearchMode_SubFolder, kKyImageSubFolder, &TVexaPopup::OnSearchMode_SubFolder);
    fMenuItem_SearchMode_Explorer =
        MenuItem(menu, text::SearchMode_Explorer, kKyImageExplorer, &TVexaPopup::OnSearchMode_Explorer);
    // This menu holds only the four mode items, so each of its actions becomes checkable.
    for (QAction* item : menu->actions())
        item->setCheckable(true);
}

// Only "全て選択" and "表示数を制限する" are kept, because the owner updates them. Every item here is built
// with -1, so this menu has no pictures.
void TVexaPopup::BuildListView()
{
    fPopupListView = NewPopup();
    QMenu* menu = fPopupListView.get();
    MenuItem(menu, text::ListView_Open, -1, &TVexaPopup::OnListView_Open);
    MenuItem(menu, text::ListView_OpenLocation, -1, &TVexaPopup::OnListView_OpenLocation);
    QMenu* copy = SubMenu(menu, text::ListView_CopyAsText, -1);
    MenuItem(copy, text::ListView_CopyAsText_Name, -1, &TVexaPopup::OnListView_CopyAsText_Name);
    MenuItem(copy, text::ListView_CopyAsText_Path, -1, &TVexaPopup::OnListView_CopyAsText_Path);
    MenuItem(copy, text::ListView_CopyAsText_AsIs, -1, &TVexaPopup::OnListView_CopyAsText_AsIs);
    fMenuItem_ListView_SelectAll = MenuItem(menu, text::ListView_SelectAll, -1, &TVexaPopup::OnListView_SelectAll);
    fMenuItem_ListView_SelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // the list binds Ctrl+A itself; the menu only names it
    fMenuItem_ListView_SelectAll->setShortcutContext(Qt::WidgetShortcut);
    // The item is checkable, but its mark changes only through ListView_CountLimit_Checked.
    fMenuItem_ListView_CountLimit = MenuItem(menu, text::ListView_CountLimit, -1, &TVexaPopup::OnListView_CountLimit);
    fMenuItem_ListView_CountLimit->setCheckable(true);
    menu->addSeparator();
    QMenu* thumbnail = SubMenu(menu, text::ListView_Thumbnail, -1);
    MenuItem(thumbnail, text::ListView_Thumbnail_LoadAll, -1, &TVexaPopup::OnListView_Thumbnail_LoadAll);
    MenuItem(thumbnail, text::ListView_Thumbnail_Clear, -1, &TVexaPopup::OnListView_Thumbnail_Clear);
    MenuItem(thumbnail, text::ListView_Thumbnail_Reload, -1, &TVexaPopup::OnListView_Thumbnail_Reload);
}

// A null list clears every icon but keeps each item's stored position, so a later list restores
// the same pictures. The list menu is skipped because it has no pictures.
void TVexaPopup::SetImageList(const TKyImageList* aImageList)
{
    fImageList = aImageList;
    ApplyImages(fPopupProperty.get());
    ApplyImages(fPopupSearchMode.get());
    ApplyImages(fPopupListViewStyle.get());
}

// Walks items and submenus recursively. Separators are visited too, and an item that never had a
// position is stored as -1.
void TVexaPopup::ApplyImages(QMenu* aMenu)
{
    for (QAction* item : aMenu->actions()) {
        SetImageIndex(item, ImageIndex(item));
        if (item->menu())
            ApplyImages(item->menu());
    }
}

// The position is stored even when there is no list, so a later SetImageList can apply it.
void TVexaPopup::SetImageIndex(QAction* aItem, std::int32_t aIndex)
{
    aItem->setProperty(kImageIndexProperty, aIndex);
    aItem->setIcon(fImageList ? fImageList->Icon(aIndex) : QIcon());
}

std::int32_t TVexaPopup::ImageIndex(const QAction* aItem)
{
    const QVariant index = aItem->property(kImageIndexProperty);
    return index.isValid() ? index.toInt() : -1;
}

// Example: smActiveFolder gives position 1 and the active-folder picture, so the second item is
// checked and all four items are enabled. "上のフォルダへ移動" is enabled. smAll checks the first item and
// disables the other three.
void TVexaPopup::SetSearchModeImage(TKyVexaSearchMode aSearchMode)
{
    const std::array<QAction*, 4> property = {fMenuItem_Property_SearchMode_All,
                                              fMenuItem_Property_SearchMode_ActiveFolder,
                                              fMenuItem_Property_SearchMode_SubFolder,
                                              fMenuItem_Property_SearchMode_Explorer};
    const std::array<QAction*, 4> twins = {fMenuItem_SearchMode_All,
                                           fMenuItem_SearchMode_ActiveFolder,
                                           fMenuItem_SearchMode_SubFolder,
                                           fMenuItem_SearchMode_Explorer};
    // The value stays {-1, -1} for a value that no case names. The block below is then skipped,
    // and the twin loop copies the property items' current state unchanged.
    TSearchModeState state{-1, -1};
    switch (aSearchMode) {
    case TKyVexaSearchMode::smAll:
        state = {kKyImageSearchAll, 0};
        break;
    case TKyVexaSearchMode::smActiveFolder:
        state = {kKyImageActiveFolder, 1};
        break;
    case TKyVexaSearchMode::smSubDir:
        state = {kKyImageSubFolder, 2};
        break;
    case TKyVexaSearchMode::smExplorer:
        state = {kKyImageExplorer, 3};
        break;
    }
    if (state.Checked >= 0) {
        SetImageIndex(fMenuItem_Property_SearchMode->menuAction(), state.Image);
        for (int item = 0; item < 4; ++item) {
            property[static_cast<std::size_t>(item)]->setChecked(item == state.Checked);
            // in smAll there is no folder to search in or to show
            property[static_cast<std::size_t>(item)]->setEnabled(item == 0 || aSearchMode != TKyVexaSearchMode::smAll);
        }
    }
    // The property submenu's items are the source. The search-mode menu's items copy their mark
    // and enabled state, so the two menus agree after every call.
    for (std::size_t item = 0; item < 4; ++item) {
        twins[item]->setChecked(property[item]->isChecked());
        twins[item]->setEnabled(property[item]->isEnabled());
    }
    // This sits outside the block, so it runs for every value.
    fMenuItem_Property_UpperFolder->setEnabled(aSearchMode != TKyVexaSearchMode::smAll);
}

// kKyListViewStyleIcon checks "サムネイル" and kKyListViewStyleReport checks "詳細". Each pair is set in
// both menus together.
void TVexaPopup::Update_ListViewStyle(std::int32_t aListViewStyle)
{
    if (aListViewStyle != kKyListViewStyleIcon && aListViewStyle != kKyListViewStyleReport)
        return;
    const bool icon = aListViewStyle == kKyListViewStyleIcon;
    SetImageIndex(fMenuItem_Property_ListViewStyle->menuAction(), icon ? kKyImageThumbnail : kKyImageReport);
    fMenuItem_Property_ListViewStyle_Icon->setChecked(icon);
    fMenuItem_ListViewStyle_ListViewStyle_Icon->setChecked(icon);
    fMenuItem_Property_ListViewStyle_Report->setChecked(!icon);
    fMenuItem_ListViewStyle_ListViewStyle_Report->setChecked(!icon);
}

void TVexaPopup::ListView_SelectAll_Enabled(bool aEnabled)
{
    fMenuItem_ListView_SelectAll->setEnabled(aEnabled);
}

// This is the only way the mark changes, because MenuItem undoes the flip that Qt makes on a
// click.
void TVexaPopup::ListView_CountLimit_Checked(bool aChecked)
{
    fMenuItem_ListView_CountLimit->setChecked(aChecked);
}

} // namespace vexa
