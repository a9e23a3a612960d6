// The controller's view commands: sorting and the sort submenus, the view style and its thumbnail question, the
// thumbnail size, and the toolbar buttons shown.
#include <QAction>
#include <QList>
#include <QMenu>
#include <QSize>
#include <QToolButton>

#include "catalogue/KyFileList.h"
#include "catalogue/KyVexa.h"
#include "controller/KestrinColumn.h"
#include "controller/KyVexaProperty.h"
#include "controller/KyVexaPropertyFiles.h"
#include "support/KyUnicode.h"
#include "thumbnails/KyImageListIcon.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/KyComboButton.h"
#include "ui/KyImageList.h"
#include "ui/KyVexaPopup.h"
#include "ui/UnitFrameControlPanel.h"

namespace vexa
{

namespace
{

constexpr char16_t kThumbnailAskCaption[] = u"サムネイルの設定";
constexpr char16_t kThumbnailAskText[] = u"サムネイルの保存が設定されていません。\n"
                                         u"保存先を設定するとより高速な検索が可能になります。\n"
                                         u"保存先を設定しますか？";

// The save dialog, remembering whether the user chose a file: the client answers false alike for a cancelled
// dialog and for a file it could not use, and only the second is worth a message.
class TAnsweredSaveDialog final : public TKySaveDialogProvider
{
public:
    explicit TAnsweredSaveDialog(TKySaveDialogProvider& aDialog)
        : fDialog(aDialog)
    {
    }

    bool Execute(const TKySaveDialogOptions& aOptions, std::string& aFileName) override
    {
        // Reset on every call, and an empty name counts as no choice.
        Confirmed = fDialog.Execute(aOptions, aFileName) && !aFileName.empty();
        return Confirmed;
    }

    // Starts false, so a SaveAs that never opens the dialog shows no message.
    bool Confirmed = false;

private:
    TKySaveDialogProvider& fDialog;
};

} // namespace

// Counts only visible columns, which matches the order SetMenuItemSort builds. For Name (visible),
// Size (hidden) and Date (visible) sorted by Date, the result is 1. A sort on a hidden column
// gives -1.
std::int32_t TVexaProperty::GetListViewColumnSortIndex() const
{
    if (!fListViewColumn || !VexaCommand)
        return -1;
    const TKySortType sortType = VexaCommand->GetSortType();
    std::int32_t visible = 0;
    for (std::int32_t i = 0; i < fListViewColumn->Count(); ++i) {
        const TKyColumnItem& item = fListViewColumn->ColumnItem(i);
        if (!item.Visible())
            continue;
        if (item.ID == sortType)
            return visible;
        ++visible;
    }
    return -1;
}

void TVexaProperty::SetListViewColumnSortIndex(std::int32_t aValue)
{
    // aValue is a position among visible columns, the same numbering used by the sort menu items.
    const TKyColumnItem* column = fListViewColumn ? fListViewColumn->ColumnVisibleIndex(aValue) : nullptr;
    if (!column || !VexaCommand || !FileList)
        return;
    // The before hook runs ahead of the change in sort type, and the after hook runs once the list
    // is sorted and the menus are marked.
    if (OnListViewBeforeSort)
        OnListViewBeforeSort(*this);
    VexaCommand->SetSortType(column->ID);
    FileList->Sort(VexaCommand->GetSortType(), VexaCommand->GetListUp());
    SetMenuItemSortState();
    if (OnListViewSort)
        OnListViewSort(*this);
}

void TVexaProperty::SetMenuItem()
{
    if (!fVexaPopup)
        return;
    // Both submenus list the same columns, so one rebuild serves each, and the checks are set
    // after both exist.
    SetMenuItemSort(fVexaPopup->MenuItem_Property_ListView_Sort());
    SetMenuItemSort(fVexaPopup->MenuItem_ListViewStyle_ListView_Sort());
    SetMenuItemSortState();
}

void TVexaProperty::SetMenuItemSort(QMenu* aParentMenuItem)
{
    if (!aParentMenuItem)
        return;
    // The submenu owns its items: clear frees them.
    aParentMenuItem->clear();
    if (!fListViewColumn)
        return;
    // Hidden columns get no action, so action k stands for visible column k.
    for (std::int32_t i = 0; i < fListViewColumn->Count(); ++i) {
        const TKyColumnItem& column = fListViewColumn->ColumnItem(i);
        if (!column.Visible())
            continue;
        auto* item = new QAction(QString::fromStdU16String(column.Caption), aParentMenuItem);
        item->setCheckable(true);
        // The item is the connection's context, so the connection ends when clear frees the item.
        QObject::connect(item, &QAction::triggered, item, [this, item] {
            On_ListView_Sort(item);
        });
        aParentMenuItem->addAction(item);
    }
}

void TVexaProperty::SetMenuItemSortState()
{
    if (!fVexaPopup)
        return;
    SetMenuItemSortState(fVexaPopup->MenuItem_Property_ListView_Sort());
    SetMenuItemSortState(fVexaPopup->MenuItem_ListViewStyle_ListView_Sort());
}

void TVexaProperty::SetMenuItemSortState(QMenu* aParentMenuItem)
{
    if (!aParentMenuItem || !VexaCommand)
        return;
    const std::int32_t sortIndex = GetListViewColumnSortIndex();
    const bool up = VexaCommand->GetListUp();
    const QList<QAction*> items = aParentMenuItem->actions();
    // Relies on the actions matching the visible columns in order. A sort index of -1 leaves every
    // action unchecked and without an image.
    for (qsizetype k = 0; k < items.size(); ++k) {
        const bool sorted = k == sortIndex;
        items[k]->setChecked(sorted);
        // The sorted item shows the image for its direction, and every other item has its image
        // cleared with -1.
        fVexaPopup->SetImageIndex(items[k], sorted ? (up ? kKyImageSortUp : kKyImageSortDown) : -1);
    }
}

void TVexaProperty::On_ListView_Sort(QObject* aSender)
{
    auto* item = qobject_cast<QAction*>(aSender);
    // The action's parent is the submenu it was created in, and its position there is the visible
    // column index.
    auto* menu = item ? qobject_cast<QMenu*>(item->parent()) : nullptr;
    if (!menu)
        return;
    SetListViewColumnSortIndex(static_cast<std::int32_t>(menu->actions().indexOf(item)));
}

void TVexaProperty::On_ListViewColumn_Change()
{
    SetMenuItem();
}

void TVexaProperty::SetListViewStyle(TViewStyle aValue)
{
    fListViewStyle = aValue;
    // The question is asked only in icon view, only once, and only while the cache path names no
    // existing file.
    if (aValue == TViewStyle::vsIcon && !fThumbnailDBAskSave && fThumbnailDB && !FileExists(fThumbnailDB->Path())) {
        // Asked once: the answer No is remembered as well.
        fThumbnailDBAskSave = true;
        if (OnAskYesNo && OnAskYesNo(kThumbnailAskCaption, kThumbnailAskText)) {
            // The old save flag is kept so SaveThumbnailCacheAs can restore it when the user
            // cancels or the save fails.
            const bool previous = fThumbnailDB->DBSave();
            fThumbnailDB->SetDBSave(true);
            // The result is ignored because any failure has already been reported inside.
            static_cast<void>(SaveThumbnailCacheAs(previous));
        }
    }
    const auto style = static_cast<std::int32_t>(aValue);
    if (FrameControlPanel)
        FrameControlPanel->Update_ListViewStyle(style);
    if (fVexaPopup)
        fVexaPopup->Update_ListViewStyle(style);
    if (OnListViewStyle)
        OnListViewStyle(*this);
}

bool TVexaProperty::SaveThumbnailCacheAs(bool aPreviousDBSave)
{
    if (!fThumbnailDB)
        return false;
    // Without a dialog there is nothing to ask, so the save flag goes back as it was.
    if (!ThumbnailSaveDialog) {
        fThumbnailDB->SetDBSave(aPreviousDBSave);
        return false;
    }
    // Uses the current thumbnail sides, or the default side when there is no image list.
    const std::int32_t width = ImageList_LargeIcon ? ImageList_LargeIcon->Width() : kDefaultLargeIconSide;
    const std::int32_t height = ImageList_LargeIcon ? ImageList_LargeIcon->Height() : kDefaultLargeIconSide;
    TAnsweredSaveDialog dialog(*ThumbnailSaveDialog);
    if (fThumbnailDB->SaveAs(dialog, width, height))
        return true;
    fThumbnailDB->SetDBSave(aPreviousDBSave);
    // A cancelled dialog shows nothing. A chosen file that could not be used shows the cache
    // error.
    if (dialog.Confirmed)
        ShowMessage(ThumbnailCacheError(fThumbnailDB->Path(), fThumbnailDB->DBError()));
    return false;
}

void TVexaProperty::ShowChangeIconSize()
{
    if (!ImageList_LargeIcon || !OnAskIconSize)
        return;
    std::int32_t width = ImageList_LargeIcon->Width();
    std::int32_t height = ImageList_LargeIcon->Height();
    if (!OnAskIconSize(width, height))
        return;
    // Nothing is reset when the dialog is cancelled or returns the same sides.
    if (width == ImageList_LargeIcon->Width() && height == ImageList_LargeIcon->Height())
        return;
    // Requests queued for the old size would place pictures nobody can show.
    ImageList_LargeIcon->SetIconSize(width, height);
    if (fThumbnailDB)
        fThumbnailDB->Size(width, height);
    if (fVexa)
        fVexa->Base().ResetLargeIcon();
    if (fListView) {
        fListView->SetLargeIconSize(QSize(width, height));
        fListView->Invalidate();
    }
}

bool TVexaProperty::GetShowBtnBack() const
{
    // isHidden reports the button's own hidden flag, so the answer holds even before the window is
    // shown.
    return FrameControlPanel && !FrameControlPanel->BtnBack()->isHidden();
}

bool TVexaProperty::GetShowBtnForward() const
{
    return FrameControlPanel && !FrameControlPanel->BtnForward()->isHidden();
}

bool TVexaProperty::GetShowBtnSearchMode() const
{
    return FrameControlPanel && !FrameControlPanel->BtnSearchMode()->isHidden();
}

bool TVexaProperty::GetShowBtnListViewStyle() const
{
    return FrameControlPanel && !FrameControlPanel->BtnListViewStyle()->isHidden();
}

bool TVexaProperty::GetShowBtnUpperFolder() const
{
    return FrameControlPanel && !FrameControlPanel->BtnUpperFolder()->isHidden();
}

bool TVexaProperty::GetShowBtnReload() const
{
    return FrameControlPanel && !FrameControlPanel->BtnReload()->isHidden();
}

bool TVexaProperty::GetShowBtnSearch() const
{
    return FrameControlPanel && !FrameControlPanel->BtnSearch()->isHidden();
}

bool TVexaProperty::GetShowBtnCommandOption() const
{
    return FrameControlPanel && !FrameControlPanel->BtnCommandOption()->isHidden();
}

namespace
{

// aPanel must be the panel that holds aButton. The callers check it for null.
void ShowButton(TFrameControlPanel* aPanel, QToolButton* aButton, bool aValue)
{
    aButton->setVisible(aValue);
    aPanel->SetPanel();
}

} // namespace

// Does nothing without a control panel, as do the other button setters below.
void TVexaProperty::SetShowBtnBack(bool aValue)
{
    if (FrameControlPanel)
        ShowButton(FrameControlPanel, FrameControlPanel->BtnBack(), aValue);
}

void TVexaProperty::SetShowBtnForward(bool aValue)
{
    if (FrameControlPanel)
        ShowButton(FrameControlPanel, FrameControlPanel->BtnForward(), aValue);
}

void TVexaProperty::SetShowBtnSearchMode(bool aValue)
{
    if (FrameControlPanel)
        ShowButton(FrameControlPanel, FrameControlPanel->BtnSearchMode(), aValue);
}

void TVexaProperty::SetShowBtnListViewStyle(bool aValue)
{
    if (FrameControlPanel)
        ShowButton(FrameControlPanel, FrameControlPanel->BtnListViewStyle(), aValue);
}

void TVexaProperty::SetShowBtnUpperFolder(bool aValue)
{
    if (FrameControlPanel)
        ShowButton(FrameControlPanel, FrameControlPanel->BtnUpperFolder(), aValue);
}

void TVexaProperty::SetShowBtnReload(bool aValue)
{
    if (FrameControlPanel)
        ShowButton(FrameControlPanel, FrameControlPanel->BtnReload(), aValue);
}

void TVexaProperty::SetShowBtnSearch(bool aValue)
{
    if (FrameControlPanel)
        ShowButton(FrameControlPanel, FrameControlPanel->BtnSearch(), aValue);
}

void TVexaProperty::SetShowBtnCommandOption(bool aValue)
{
    if (FrameControlPanel)
        ShowButton(FrameControlPanel, FrameControlPanel->BtnCommandOption(), aValue);
}

} // namespace vexa
