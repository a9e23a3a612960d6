/*
 * Fills the button page's check list from kRows and writes each check back to the controller.
 * SetVexaProperty builds one row per kRows entry, reading its check through the entry's getter and
 * storing the entry's index in Qt::UserRole. On_ListView_Change reads that index back to choose
 * the setter, so a row's place in the list does not matter. fNoEvent keeps the fill's own item
 * signals from reaching the setters.
 */
#include "ui/settings/UnitFramePropertyButton.h"

#include <cstdint>
#include <iterator>

#include <QListWidget>
#include <QVBoxLayout>

#include "controller/KyVexaProperty.h"
#include "ui/KyImageList.h"
#include "ui/settings/UnitFramePropertyCheckList.h"

namespace vexa
{

namespace
{

// One row: its caption, its picture and the controller's getter and setter of the button it stands for.
struct TButtonRow {
    const char* Caption;
    std::int32_t Image;
    // Member pointers, called as (property.*Get)() and (property.*Set)(checked). A new entry also
    // needs a matching pointer in the items array of SetVexaProperty at the same index.
    bool (TVexaProperty::*Get)() const;
    void (TVexaProperty::*Set)(bool);
};

// In the order the page lists them.
const TButtonRow kRows[] = {
    {"戻る", kKyImageBack, &TVexaProperty::GetShowBtnBack, &TVexaProperty::SetShowBtnBack},
    {"進む", kKyImageForward, &TVexaProperty::GetShowBtnForward, &TVexaProperty::SetShowBtnForward},
    {"上のフォルダへ移動",
     kKyImageUpperFolder,
     &TVexaProperty::GetShowBtnUpperFolder,
     &TVexaProperty::SetShowBtnUpperFolder},
    {"検索フォルダ", kKyImageActiveFolder, &TVexaProperty::GetShowBtnSearchMode, &TVexaProperty::SetShowBtnSearchMode},
    {"リストの表示",
     kKyImageThumbnail,
     &TVexaProperty::GetShowBtnListViewStyle,
     &TVexaProperty::SetShowBtnListViewStyle},
    {"コマンド",
     kKyImageCommandOption,
     &TVexaProperty::GetShowBtnCommandOption,
     &TVexaProperty::SetShowBtnCommandOption},
    {"更新", kKyImageReload, &TVexaProperty::GetShowBtnReload, &TVexaProperty::SetShowBtnReload},
    {"検索", kKyImageSearch, &TVexaProperty::GetShowBtnSearch, &TVexaProperty::SetShowBtnSearch},
};

} // namespace

TFrameProperty_Button::TFrameProperty_Button(QWidget* aParent)
    : QWidget(aParent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fListView = KyMakeCheckList(this);
    // Square icons at the image list's own size, so pictures are not scaled.
    fListView->setIconSize(QSize(TKyImageList::Size, TKyImageList::Size));
    layout->addWidget(fListView);
    connect(fListView, &QListWidget::itemChanged, this, [this](QListWidgetItem* aItem) {
        On_ListView_Change(aItem);
    });
}

void TFrameProperty_Button::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
    // setData on a row already in the list raises itemChanged. This keeps the fill from calling
    // every setter with the value it just read.
    fNoEvent = true;
    fListView->clear();
    // Index i must be the fItem_ field for kRows[i]. The fields are only handles to the rows; the
    // behaviour comes from kRows.
    QListWidgetItem** items[] = {&fItem_Back,
                                 &fItem_Forward,
                                 &fItem_UpperFolder,
                                 &fItem_SearchMode,
                                 &fItem_ListViewStyle,
                                 &fItem_CommandOption,
                                 &fItem_Reload,
                                 &fItem_Search};
    // Checks the count only; a swapped pair would still compile.
    static_assert(std::size(items) == std::size(kRows));
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        // With no image list, every row gets an empty icon.
        const TButtonRow& row = kRows[i];
        *items[i] = KyAddCheckItem(*fListView,
                                   QString::fromUtf8(row.Caption),
                                   (aValue.*row.Get)(),
                                   fImageList ? fImageList->Icon(row.Image) : QIcon());
        (*items[i])->setData(Qt::UserRole, static_cast<int>(i));
    }
    fNoEvent = false;
}

void TFrameProperty_Button::On_ListView_Change(QListWidgetItem* aItem)
{
    if (fNoEvent || !fVexaProperty)
        return;
    bool known = false;
    // A row without a valid index is ignored. For example, checking row 3, "検索フォルダ", calls
    // SetShowBtnSearchMode(true).
    const int row = aItem->data(Qt::UserRole).toInt(&known);
    if (!known || row < 0 || static_cast<std::size_t>(row) >= std::size(kRows))
        return;
    (fVexaProperty->*kRows[row].Set)(aItem->checkState() == Qt::Checked);
}

} // namespace vexa
