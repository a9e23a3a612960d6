// The result list's construction and wiring, its rows and their drawing, and the controller's list events.
#include <unordered_map>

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

// Holds only references: the main form, the shared property object and the extension names must
// outlive the list. Nothing is wired until Bind runs.
TKyResultList::TKyResultList(QWidget& aMainForm, TVexaProperty& aProperty, TKyFileExtNameList& aExtNames)
    : fMainForm(aMainForm)
    , fProperty(aProperty)
    , fExtNames(aExtNames)
{
}

// Each callback set in Bind captures this. Clearing them keeps a list view, popup, thumbnail
// database or property that lives on from calling into a destroyed object. The fBound pointers
// record what Bind reached, so only those are cleared; the property's five callbacks are cleared
// in any case.
TKyResultList::~TKyResultList()
{
    if (fBoundList) {
        fBoundList->OnData = nullptr;
        fBoundList->OnSelectItem = nullptr;
        fBoundList->OnColumnClick = nullptr;
        fBoundList->OnEdited = nullptr;
        fBoundList->OnVisibleRows = nullptr;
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
    fProperty.OnListViewBeforeSort = nullptr;
    fProperty.OnListViewSort = nullptr;
    fProperty.OnFileListSearch = nullptr;
    fProperty.OnFileListDrop = nullptr;
}

// Both accessors dereference what the property holds, so a list view and a file list must exist
// before any method that uses them runs.
TKyListView& TKyResultList::ListView() const
{
    return *fProperty.ListView();
}

TKyFileList& TKyResultList::FileList() const
{
    return *fProperty.FileList;
}

// Hooks this object into the list view, its two inner views, the popup menu, the thumbnail
// database and the property. A second call replaces fEventFilter, and that ends the Qt connections
// made by the first call.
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
    list.OnVisibleRows = [this](TKyListView&, std::int32_t aFirst, std::int32_t aLast) {
        On_ListView_VisibleRows(aFirst, aLast);
    };
    fEventFilter = std::make_unique<TEventFilter>(*this);
    // Keys reach the view itself, while mouse presses and moves reach its viewport, so the filter
    // sits on both, for the report view and the icon view alike.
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

    // The popup and the thumbnail database are optional. Without them their events are not wired,
    // and the destructor finds fBoundPopup or fBoundThumbnailDB null.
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
    fProperty.OnListViewBeforeSort = [this](TVexaProperty&) {
        On_BeforeSort();
    };
    fProperty.OnListViewSort = [this](TVexaProperty&) {
        On_Sort();
    };
    fProperty.OnFileListDrop = [this](TVexaProperty&) {
        On_FileListDrop();
    };
    fProperty.OnFileListSearch = [this](TVexaProperty&) {
        On_FileListSearch();
    };
    // Marks the current sort column once at the start; later changes come through the sort, search
    // and style handlers.
    SetSortColumnBackground();
}

// Fills one row when the view asks for it, so only painted rows cost a lookup. An index outside
// the file list leaves the item as the view gave it.
void TKyResultList::On_ListView_Data(TKyListItem& aItem)
{
    TKyFileList& files = FileList();
    if (aItem.Index < 0 || aItem.Index >= files.Count())
        return;
    TKyFile& file = *files.GetFile(aItem.Index);
    const TViewStyle style = ListView().ViewStyle();
    // The icon view shows only the name under a large picture; other styles show small pictures
    // and every visible column.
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
        // For a layout of Name visible, Size hidden and Ext visible, the caption gets the name and
        // SubItems gets only the extension text. Without a layout the row has no text.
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
    // Hidden entries are drawn blue; entries in error take the palette's disabled text color;
    // normal entries keep the view's color.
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

void TKyResultList::RowPicture(const TKyFile& aFile,
                               const TKyImageListIcon& aImageList,
                               bool aLarge,
                               TKyListItem& aItem) const
{
    // Only what the entry has now: its icon slot is found, and its picture asked for, after the paint.
    const std::int32_t index = aLarge ? aFile.LargeImageIndex() : aFile.SmallImageIndex();
    // A negative index means the entry has no slot yet. A slot the image list gives no picture for
    // also leaves the row without one.
    const TKyPicture* picture = index >= 0 ? aImageList.Picture(index) : nullptr;
    // Straight alpha all the way: where nothing was drawn the list's own background shows.
    if (picture != nullptr)
        aItem.Picture = QPixmap::fromImage(KyPictureToQImage(*picture));
}

// Called with the rows the view shows; each one gets its icon and, where due, a thumbnail request.
// If rows 10 to 20 are shown and only rows 12 and 17 get a new image index, UpdateItems(12, 17)
// repaints that span, the unchanged rows between them included.
void TKyResultList::On_ListView_VisibleRows(std::int32_t aFirst, std::int32_t aLast)
{
    TKyFileList& files = FileList();
    const bool large = ListView().ViewStyle() == TViewStyle::vsIcon;
    TKyImageListIcon* images = large ? fProperty.ImageList_LargeIcon : fProperty.ImageList_SmallIcon;
    if (images == nullptr)
        return;
    // Clamps to the file list: with an empty list aLast becomes -1 and the loop does not run, and
    // a negative aFirst starts at row 0.
    aLast = std::min(aLast, files.Count() - 1);
    std::int32_t changedFirst = -1;
    std::int32_t changedLast = -1;
    for (std::int32_t row = std::max(0, aFirst); row <= aLast; ++row) {
        TKyFile& file = *files.GetFile(row);
        const auto index = [&] {
            return large ? file.LargeImageIndex() : file.SmallImageIndex();
        };
        const std::int32_t before = index();
        RequestRowPicture(file, *images, large);
        if (index() != before) {
            changedFirst = changedFirst < 0 ? row : changedFirst;
            changedLast = row;
        }
    }
    // Painted again with what they got; the pass that paint brings finds nothing new and ends.
    if (changedFirst >= 0)
        ListView().UpdateItems(changedFirst, changedLast);
}

// GetIcon can move the entry's state, so state() is read again after each step rather than once.
void TKyResultList::RequestRowPicture(TKyFile& aFile, TKyImageListIcon& aImageList, bool aLarge)
{
    const auto state = [&] {
        return aLarge ? aFile.LargeImageState() : aFile.SmallImageState();
    };
    aImageList.GetIcon(aFile);
    // The first entry of an extension only places the shared icon and takes it on its next call; without the
    // second call the first photo of a kind would wait for another paint before its thumbnail is even asked for.
    if (state() == TImageState::isNoCheck)
        aImageList.GetIcon(aFile);
    // Only an entry still marked checking asks the thumbnail database, and only when a database is
    // present.
    if (state() == TImageState::isChecking && fProperty.ThumbnailDB())
        fProperty.ThumbnailDB()->GetThumbnail(aFile, aImageList, true);
}

void TKyResultList::SetSortColumnBackground()
{
    ListView().SetColumnBackground(fProperty.GetListViewColumnSortIndex(), fProperty.ListViewClickedColumnColor);
}

// Runs when a search delivers a new result. The view takes the result's count and the multi-select
// setting, shows the sort arrow, and scrolls back to the first row.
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

// First half of a pair: before the sort reorders the list, the rows the view holds on to are
// turned into entry pointers, and On_Sort turns them back into rows. A row outside the file list
// is kept as nullptr, so positions stay aligned with what BeginReorder returned.
void TKyResultList::On_BeforeSort()
{
    const TKyFileList& files = FileList();
    fReorderedEntries.clear();
    for (const std::int32_t row : ListView().BeginReorder())
        fReorderedEntries.push_back(row >= 0 && row < files.Count() ? files.GetFile(row) : nullptr);
}

// Entries are matched by address, so the sort must move the same TKyFile objects. Say BeginReorder
// gave rows [5, 9], the entry from row 5 now sits at row 0, and the one from row 9 lies past the
// view's count: EndReorder then gets [0, -1].
void TKyResultList::On_Sort()
{
    TKyListView& list = ListView();
    // One walk of the sorted list finds the new row of every entry a view holds on to.
    std::unordered_map<const TKyFile*, std::int32_t> newRows;
    for (const TKyFile* file : fReorderedEntries) {
        if (file != nullptr)
            newRows.emplace(file, -1);
    }
    const TKyFileList& files = FileList();
    const std::int32_t rows = std::min(files.Count(), list.Count());
    // The walk stops once every distinct entry is found. A pointer held twice is one key, so both
    // places get the same row.
    for (std::int32_t i = 0, found = 0; i < rows && found < static_cast<std::int32_t>(newRows.size()); ++i) {
        const auto place = newRows.find(files.GetFile(i));
        if (place != newRows.end()) {
            place->second = i;
            ++found;
        }
    }
    std::vector<std::int32_t> moved;
    moved.reserve(fReorderedEntries.size());
    for (const TKyFile* file : fReorderedEntries)
        moved.push_back(file != nullptr ? newRows[file] : -1);
    // Cleared so that a sort without a fresh On_BeforeSort starts with no old entries.
    fReorderedEntries.clear();
    list.EndReorder(moved);

    list.SetColumnUpDown(fProperty.GetListViewColumnSortIndex(), fProperty.VexaCommand->GetListUp());
    SetSortColumnBackground();
    list.Invalidate();
    // The view stays with the entry the user is on; without one it starts at the top of the new order.
    const std::int32_t focused = list.FocusedIndex();
    if (focused >= 0)
        list.MakeVisible(focused);
    else if (list.Count() > 0)
        list.MakeVisible(0);
}

// Clears the pressed-button flag, so a mouse move after the drop starts no drag. Also clears the
// saved entries, so On_Sort does not look them up in the next list.
void TKyResultList::On_FileListDrop()
{
    fLVMouseDown = false;
    fReorderedEntries.clear();
    TKyListView& list = ListView();
    // No rows: an open editor closes without writing, the selection and the current row go, a paint asks nothing.
    list.SetCount(0);
    list.Invalidate();
}

void TKyResultList::On_ListViewStyle()
{
    ListView().SetViewStyle(fProperty.ListViewStyle());
    SetSortColumnBackground();
}

} // namespace vexa
