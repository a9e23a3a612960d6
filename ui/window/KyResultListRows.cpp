// The result list's construction and wiring, its rows and their drawing, and the controller's list events.
#include <QAbstractItemView>
#include <QMenu>
#include <QPalette>
#include <QPixmap>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "controller/KestrinColumn.h"
#include "controller/KyFileExtNameList.h"
#include "controller/KyVexaProperty.h"
#include "platform/KyQtPicture.h"
#include "query/KyColumnText.h"
#include "thumbnails/KyImageListIcon.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/KyVexaPopup.h"
#include "ui/window/KyResultList.h"
#include "ui/window/KyResultListEvents.h"

namespace vexa
{

TKyResultList::TKyResultList(QWidget& aMainForm, TVexaProperty& aProperty, TKyFileExtNameList& aExtNames)
    : fMainForm(aMainForm)
    , fProperty(aProperty)
    , fExtNames(aExtNames)
{
}

TKyResultList::~TKyResultList()
{
    if (fBoundList) {
        fBoundList->OnData = nullptr;
        fBoundList->OnSelectItem = nullptr;
        fBoundList->OnColumnClick = nullptr;
        fBoundList->OnEdited = nullptr;
    }
    if (fBoundPopup) {
        for (TKyNotifyEvent* event : {&fBoundPopup->OnListView_Open,
                                      &fBoundPopup->OnListView_OpenLocation,
                                      &fBoundPopup->OnListView_CopyAsText_Name,
                                      &fBoundPopup->OnListView_CopyAsText_Path,
                                      &fBoundPopup->OnListView_CopyAsText_AsIs,
                                      &fBoundPopup->OnListView_SelectAll,
                                      &fBoundPopup->OnListView_CountLimit,
                                      &fBoundPopup->OnListView_Thumbnail_LoadAll,
                                      &fBoundPopup->OnListView_Thumbnail_Clear,
                                      &fBoundPopup->OnListView_Thumbnail_Reload})
            *event = nullptr;
    }
    if (fBoundThumbnailDB)
        fBoundThumbnailDB->OnGetImage = nullptr;
    fProperty.OnListViewStyle = nullptr;
    fProperty.OnListViewSort = nullptr;
    fProperty.OnFileListSearch = nullptr;
}

TKyListView& TKyResultList::ListView() const
{
    return *fProperty.ListView();
}

TKyFileList& TKyResultList::FileList() const
{
    return *fProperty.FileList;
}

void TKyResultList::Bind()
{
    TKyListView& list = ListView();
    fBoundList = &list;
    list.OnData = [this](TKyListView&, TKyListItem& aItem) {
        On_ListView_Data(aItem);
    };
    list.OnSelectItem = [this](TKyListView&, std::int32_t aIndex, bool aSelected) {
        On_ListView_SelectItem(aIndex, aSelected);
    };
    list.OnColumnClick = [this](TKyListView&, std::int32_t aColumn) {
        On_ListView_ColumnClick(aColumn);
    };
    list.OnEdited = [this](TKyListView&, std::int32_t aIndex, const QString& aText) {
        On_ListView_Edited(aIndex, aText);
    };
    fEventFilter = std::make_unique<TEventFilter>(*this);
    for (QAbstractItemView* view : {list.ReportView(), list.IconView()}) {
        view->installEventFilter(fEventFilter.get());
        view->viewport()->installEventFilter(fEventFilter.get());
        QObject::connect(view, &QAbstractItemView::doubleClicked, fEventFilter.get(), [this]() {
            On_ListView_DblClick();
        });
    }
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&list, &QWidget::customContextMenuRequested, fEventFilter.get(), [this](const QPoint& aPos) {
        On_ListView_ContextMenu(aPos);
    });

    if (TVexaPopup* popup = fProperty.VexaPopup()) {
        fBoundPopup = popup;
        popup->OnListView_Open = [this](QObject*) {
            On_ListView_OpenFile();
        };
        popup->OnListView_OpenLocation = [this](QObject*) {
            On_ListView_OpenFileLocation();
        };
        popup->OnListView_CopyAsText_Name = [this](QObject*) {
            On_ListView_CopyAsText_Name();
        };
        popup->OnListView_CopyAsText_Path = [this](QObject*) {
            On_ListView_CopyAsText_Path();
        };
        popup->OnListView_CopyAsText_AsIs = [this](QObject*) {
            On_ListView_CopyAsText_AsIs();
        };
        popup->OnListView_SelectAll = [this](QObject*) {
            On_ListView_SelectAll();
        };
        popup->OnListView_CountLimit = [this](QObject*) {
            On_ListView_CountLimit();
        };
        popup->OnListView_Thumbnail_LoadAll = [this](QObject*) {
            On_ListView_Thumbnail_LoadAll();
        };
        popup->OnListView_Thumbnail_Clear = [this](QObject*) {
            On_ListView_Thumbnail_Clear();
        };
        popup->OnListView_Thumbnail_Reload = [this](QObject*) {
            On_ListView_Thumbnail_Reload();
        };
        QObject::connect(popup->PopupListView(), &QMenu::aboutToShow, fEventFilter.get(), [this]() {
            On_VexaPopup_PupupListView_Popup();
        });
    }
    if (TKyThumbnailDB* thumbnails = fProperty.ThumbnailDB()) {
        fBoundThumbnailDB = thumbnails;
        thumbnails->OnGetImage =
            [this](TKyThumbnailDB&, TKyPicture& aBmp, TKyImageListIcon& aImageList, TKyFile& aFile) {
                On_ThumbnailDB_GetImage(aBmp, aImageList, aFile);
            };
    }
    fProperty.OnListViewStyle = [this](TVexaProperty&) {
        On_ListViewStyle();
    };
    fProperty.OnListViewSort = [this](TVexaProperty&) {
        On_Sort();
    };
    fProperty.OnFileListSearch = [this](TVexaProperty&) {
        On_FileListSearch();
    };
    SetSortColumnBackground();
}

void TKyResultList::On_ListView_Data(TKyListItem& aItem)
{
    TKyFileList& files = FileList();
    if (aItem.Index < 0 || aItem.Index >= files.Count())
        return;
    TKyFile& file = *files.GetFile(aItem.Index);
    const TViewStyle style = ListView().ViewStyle();
    if (style == TViewStyle::vsIcon) {
        if (fProperty.ImageList_LargeIcon)
            RowPicture(file, *fProperty.ImageList_LargeIcon, true, aItem);
        aItem.Caption = QString::fromStdU16String(GetColumnText(file, TKySortType::stName));
    } else {
        if (fProperty.ImageList_SmallIcon)
            RowPicture(file, *fProperty.ImageList_SmallIcon, false, aItem);
        const TKyExtNameFunc extName = [this](const TKyFile& aFile) {
            return fExtNames.GetExtName(aFile.Path(), aFile.Ext(), aFile.IsFolder());
        };
        // Header column k is the k-th visible column of the layout; column 0 is the caption.
        bool first = true;
        if (TKyColumnList* columns = fProperty.ListViewColumn()) {
            for (std::int32_t i = 0; i < columns->Count(); ++i) {
                const TKyColumnItem& column = columns->ColumnItem(i);
                if (!column.Visible())
                    continue;
                const QString text = QString::fromStdU16String(GetColumnText(file, column.ID, extName));
                if (first)
                    aItem.Caption = text;
                else
                    aItem.SubItems.append(text);
                first = false;
            }
        }
    }
    switch (file.VisibleState()) {
    case TKyFileVisibleState::vsNormal:
        break;
    case TKyFileVisibleState::vsHide:
        aItem.TextColor = QColor(0, 0, 255);
        break;
    case TKyFileVisibleState::vsError:
        aItem.TextColor = ListView().palette().color(QPalette::Disabled, QPalette::Text);
        break;
    }
}

void TKyResultList::RowPicture(TKyFile& aFile, TKyImageListIcon& aImageList, bool aLarge, TKyListItem& aItem)
{
    const auto state = [&] {
        return aLarge ? aFile.LargeImageState() : aFile.SmallImageState();
    };
    aImageList.GetIcon(aFile);
    // The first entry of an extension only places the shared icon and takes it on its next call. A row is asked
    // for again only when it is painted again, so without the second call the first photo of a kind would wait
    // for a repaint before its thumbnail is even requested.
    if (state() == TImageState::isNoCheck)
        aImageList.GetIcon(aFile);
    if (state() == TImageState::isChecking && fProperty.ThumbnailDB())
        fProperty.ThumbnailDB()->GetThumbnail(aFile, aImageList, true);
    const TKyPicture* picture = aImageList.Picture(aLarge ? aFile.LargeImageIndex() : aFile.SmallImageIndex());
    // Straight alpha all the way: where nothing was drawn the list's own background shows.
    if (picture != nullptr)
        aItem.Picture = QPixmap::fromImage(KyPictureToQImage(*picture));
}

void TKyResultList::SetSortColumnBackground()
{
    ListView().SetColumnBackground(fProperty.GetListViewColumnSortIndex(), fProperty.ListViewClickedColumnColor);
}

void TKyResultList::On_FileListSearch()
{
    TKyListView& list = ListView();
    list.SetMultiSelect(fProperty.ListViewMultiSelect());
    list.SetCount(fProperty.FileListCount());
    list.BeginUpdate();
    list.SetColumnUpDown(fProperty.GetListViewColumnSortIndex(), fProperty.VexaCommand->GetListUp());
    list.EndUpdate();
    SetSortColumnBackground();
    if (list.Count() > 0)
        list.MakeVisible(0);
    list.Invalidate();
}

void TKyResultList::On_Sort()
{
    TKyListView& list = ListView();
    list.SetColumnUpDown(fProperty.GetListViewColumnSortIndex(), fProperty.VexaCommand->GetListUp());
    SetSortColumnBackground();
    list.Invalidate();
    if (list.Count() > 0)
        list.MakeVisible(0);
}

void TKyResultList::On_ListViewStyle()
{
    ListView().SetViewStyle(fProperty.ListViewStyle());
    SetSortColumnBackground();
}

} // namespace vexa
