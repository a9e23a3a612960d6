#pragma once

#include <cstdint>
#include <memory>

#include <QObject>

#include "query/KyVexaCommand.h"
#include "ui/KyNotifyEvent.h"

class QAction;
class QMenu;

namespace vexa
{

class TKyImageList;

// The result list's view styles as the menus and the toolbar know them.
inline constexpr std::int32_t kKyListViewStyleIcon = 0;
inline constexpr std::int32_t kKyListViewStyleReport = 3;

// The four popup menus of the main window: the settings split button's menu, the search-mode and list-style
// split buttons' menus and the result list's context menu. Every click becomes one of the events below, raised
// with the clicked item, and only when bound; the menus hold no logic of their own beyond keeping check marks,
// enabled states and pictures in step with the search mode and the list style. Check marks change only
// through the setters: a click on a checkable item leaves its mark to whoever handles the event.
// The four menus are top-level popups owned here (their items and submenus are their children); the main window
// owns this object.
class TVexaPopup final : public QObject
{
public:
    explicit TVexaPopup(QObject* aOwner = nullptr);
    ~TVexaPopup() override;

    const TKyImageList* ImageList() const noexcept { return fImageList; }
    // Gives the property, search-mode and list-style menus their pictures; the list menu has none.
    void SetImageList(const TKyImageList* aImageList); // not owned

    // Check mark, enabled states and the "検索フォルダ" picture of both mode menus for aSearchMode; a value
    // outside the four modes keeps the mode items but still sets "上のフォルダへ移動" (enabled unless smAll).
    void SetSearchModeImage(TKyVexaSearchMode aSearchMode);
    // Check marks of "サムネイル" and "詳細" in both menus and the "リストの表示" picture; another style changes
    // nothing.
    void Update_ListViewStyle(std::int32_t aListViewStyle);
    void ListView_SelectAll_Enabled(bool aEnabled);
    void ListView_CountLimit_Checked(bool aChecked);

    QMenu* PopupProperty() const noexcept { return fPopupProperty.get(); }
    QMenu* PopupSearchMode() const noexcept { return fPopupSearchMode.get(); }
    QMenu* PopupListViewStyle() const noexcept { return fPopupListViewStyle.get(); }
    // The main window refreshes "全て選択" and "表示数を制限する" from this menu's aboutToShow.
    QMenu* PopupListView() const noexcept { return fPopupListView.get(); }
    // The two "ソート" submenus, which the controller fills with one item per visible column.
    QMenu* MenuItem_Property_ListView_Sort() const noexcept { return fMenuItem_Property_ListView_Sort; }
    QMenu* MenuItem_ListViewStyle_ListView_Sort() const noexcept { return fMenuItem_ListViewStyle_ListView_Sort; }

    // An item's picture by image list index (-1: none); kept across SetImageList.
    void SetImageIndex(QAction* aItem, std::int32_t aIndex);
    static std::int32_t ImageIndex(const QAction* aItem); // -1: none

    TKyNotifyEvent OnProperty;
    TKyNotifyEvent OnBack;
    TKyNotifyEvent OnUpperFolder;
    TKyNotifyEvent OnForward;
    TKyNotifyEvent OnListViewStyle_Icon;
    TKyNotifyEvent OnListViewStyle_Report;
    TKyNotifyEvent OnReload;
    TKyNotifyEvent OnSearch; // the property menu's "検索"
    TKyNotifyEvent OnSearchMode_All;
    TKyNotifyEvent OnSearchMode_Explorer;
    TKyNotifyEvent OnSearchMode_ActiveFolder;
    TKyNotifyEvent OnSearchMode_SubFolder;
    TKyNotifyEvent OnChangeIconSize;
    TKyNotifyEvent OnListView_Open;
    TKyNotifyEvent OnListView_OpenLocation;
    TKyNotifyEvent OnListView_CopyAsText_AsIs;
    TKyNotifyEvent OnListView_CopyAsText_Path;
    TKyNotifyEvent OnListView_CopyAsText_Name;
    TKyNotifyEvent OnListView_SelectAll;
    TKyNotifyEvent OnListView_CountLimit;
    TKyNotifyEvent OnFile_SaveAs;
    TKyNotifyEvent OnFile_Open;
    TKyNotifyEvent OnListView_Thumbnail_LoadAll;
    TKyNotifyEvent OnListView_Thumbnail_Clear;
    TKyNotifyEvent OnListView_Thumbnail_Reload;

private:
    using TEventField = TKyNotifyEvent TVexaPopup::*;

    static std::unique_ptr<QMenu> NewPopup();
    QAction* MenuItem(QMenu* aMenu, const char* aCaption, std::int32_t aImageIndex, TEventField aEvent);
    QMenu* SubMenu(QMenu* aMenu, const char* aCaption, std::int32_t aImageIndex);
    void BuildProperty();
    void BuildListViewStyle();
    void BuildSearchMode();
    void BuildListView();
    void ApplyImages(QMenu* aMenu);

    std::unique_ptr<QMenu> fPopupProperty;
    QAction* fMenuItem_Property_Back = nullptr;
    QAction* fMenuItem_Property_Forward = nullptr;
    QAction* fMenuItem_Property_UpperFolder = nullptr;
    QMenu* fMenuItem_Property_SearchMode = nullptr;
    QAction* fMenuItem_Property_SearchMode_All = nullptr;
    QAction* fMenuItem_Property_SearchMode_ActiveFolder = nullptr;
    QAction* fMenuItem_Property_SearchMode_SubFolder = nullptr;
    QAction* fMenuItem_Property_SearchMode_Explorer = nullptr;
    QMenu* fMenuItem_Property_ListViewStyle = nullptr;
    QAction* fMenuItem_Property_ListViewStyle_Icon = nullptr;
    QAction* fMenuItem_Property_ListViewStyle_Report = nullptr;
    QMenu* fMenuItem_Property_ListView_Sort = nullptr;
    QAction* fMenuItem_Property_ListView_ChangeIconSize = nullptr;
    QMenu* fMenuItem_Property_File = nullptr;
    QAction* fMenuItem_Property_File_SaveAs = nullptr;
    QAction* fMenuItem_Property_File_Open = nullptr;
    QAction* fMenuItem_Property_File_OpenAs = nullptr;

    std::unique_ptr<QMenu> fPopupSearchMode;
    QAction* fMenuItem_SearchMode_All = nullptr;
    QAction* fMenuItem_SearchMode_ActiveFolder = nullptr;
    QAction* fMenuItem_SearchMode_SubFolder = nullptr;
    QAction* fMenuItem_SearchMode_Explorer = nullptr;

    std::unique_ptr<QMenu> fPopupListViewStyle;
    QAction* fMenuItem_ListViewStyle_ListViewStyle_Icon = nullptr;
    QAction* fMenuItem_ListViewStyle_ListViewStyle_Report = nullptr;
    QMenu* fMenuItem_ListViewStyle_ListView_Sort = nullptr;
    QAction* fMenuItem_ListViewStyle_ListView_ChangeIconSize = nullptr;

    std::unique_ptr<QMenu> fPopupListView;
    QAction* fMenuItem_ListView_SelectAll = nullptr;
    QAction* fMenuItem_ListView_CountLimit = nullptr;

    const TKyImageList* fImageList = nullptr; // not owned
};

} // namespace vexa
