#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QPointer>
#include <Qt>

class QDrag;
class QEvent;
class QObject;
class QString;
class QWidget;

namespace vexa
{

class TKyFile;
class TKyFileExtNameList;
class TKyFileList;
class TKyImageListIcon;
class TKyListView;
class TKyThumbnailDB;
class TVexaPopup;
class TVexaProperty;
class TKyPicture;
struct TKyListItem;

// The result list's handlers: the rows and their drawing, selection, opening, copy as text, rename in place,
// deletion to the trash, drag out and thumbnails of the controller's result list. Owns nothing but a small
// event filter; the list view, the popup, the thumbnail client and the controller belong to the main window.
// The controller and the thumbnail client must outlive this object; the destructor unbinds everything it bound,
// so that no event of a widget still standing reaches it. Every handler runs on the main thread.
class TKyResultList final
{
public:
    TKyResultList(QWidget& aMainForm, TVexaProperty& aProperty, TKyFileExtNameList& aExtNames);
    ~TKyResultList();
    TKyResultList(const TKyResultList&) = delete;
    TKyResultList& operator=(const TKyResultList&) = delete;

    // Binds the list view, the list menu, the thumbnail client and the controller's list events to this
    // object. Once, after the controller was given its list view, popup and thumbnail client.
    void Bind();

    // FM_THUMBNAIL from the thumbnail server: aLParam is not 0 when it produced a picture.
    void On_FMThumbnail(std::int64_t aLParam);

    // The selected entries in row order (aFileList is emptied first).
    void GetListViewItemSelected(TKyFileList& aFileList);
    // Selects the row of aFile and scrolls it fully into view; nothing for an entry not in the result list.
    void SetListViewItemSelected(TKyFile* aFile);
    // The selected entries to the trash, after the user confirmed. aNoTrash has no effect: nothing is ever
    // deleted for good from the list.
    void ListViewDeleteFile(bool aNoTrash);

    // Menu and key commands, also reached by the main window's own keys.
    void On_ListView_OpenFile();
    void On_ListView_OpenFileLocation();
    void On_ListView_CopyAsText_Name();
    void On_ListView_CopyAsText_Path();
    void On_ListView_CopyAsText_AsIs();
    void On_ListView_CopyFiles(); // the paths as text and as files a file manager pastes
    void On_ListView_SelectAll();
    void On_ListView_CountLimit();
    void On_ListView_Thumbnail_LoadAll();
    void On_ListView_Thumbnail_Clear();
    void On_ListView_Thumbnail_Reload();
    void On_ListView_Rename(); // edits the current row's name in place

    // Replaces QDrag::exec, so that a drag can be checked without the platform's modal drag loop.
    std::function<void(QDrag& aDrag, Qt::DropActions aActions)> OnDragExec;
    // Movement, in logical pixels along either axis, beyond which a press with the left button drags.
    static constexpr int kDragThreshold = 10;

private:
    class TEventFilter;
    friend class TEventFilter;
    enum class TCopyForm { cfName, cfPath, cfAsIs };

    TKyListView& ListView() const;
    TKyFileList& FileList() const;

    // Rows and drawing.
    void On_ListView_Data(TKyListItem& aItem);
    void RowPicture(const TKyFile& aFile, const TKyImageListIcon& aImageList, bool aLarge, TKyListItem& aItem) const;
    // The rows on screen after a paint: icon slots found and thumbnails asked for; rows that changed are painted.
    void On_ListView_VisibleRows(std::int32_t aFirst, std::int32_t aLast);
    void RequestRowPicture(TKyFile& aFile, TKyImageListIcon& aImageList, bool aLarge);
    void SetSortColumnBackground();
    void On_FileListSearch();
    void On_BeforeSort(); // notes the entries of the rows the views hold on to
    void On_Sort(); // moves those rows to where their entries went
    void On_FileListDrop(); // the entries are about to be freed: no row, no editor, no press stays
    void On_ListViewStyle();

    // Selection and opening.
    void On_ListView_SelectItem(std::int32_t aIndex, bool aSelected);
    void On_ListView_ColumnClick(std::int32_t aColumn);
    void On_ListView_DblClick();
    void On_ListView_Enter();
    void On_VexaPopup_PupupListView_Popup();
    void On_ListView_ContextMenu(const QPoint& aPos);
    std::vector<std::u16string> SelectedPaths();
    std::int32_t SingleSelectedRow() const; // the selected row in single-select mode; -1: none

    // Keys and the mouse, from the views.
    bool On_ListView_KeyDown(QEvent& aEvent);
    bool On_ListView_MouseDown(QEvent& aEvent);
    bool On_ListView_MouseMove(QEvent& aEvent);

    // Copy and drag.
    std::u16string CopyText(TCopyForm aForm);
    void StartDrag(QObject& aSource);

    // Delete and rename.
    void DeleteMultiSelect();
    void DeleteSingleSelect();
    void RemoveFromFileList(const std::vector<std::int32_t>& aRows); // rows in descending order
    // The rows, in descending order, of the list's entries at those of aPaths where nothing stands on disk now.
    std::vector<std::int32_t> RowsGoneFromDisk(const std::vector<std::u16string>& aPaths) const;
    void On_ListView_Edited(std::int32_t aIndex, const QString& aText);

    // Thumbnails.
    void On_ThumbnailDB_GetImage(TKyPicture& aBmp, TKyImageListIcon& aImageList, TKyFile& aFile);

    QWidget& fMainForm; // parent of message boxes
    TVexaProperty& fProperty;
    TKyFileExtNameList& fExtNames;
    std::unique_ptr<TEventFilter> fEventFilter;
    QPointer<TKyListView> fBoundList; // what Bind bound, for the destructor
    QPointer<TVexaPopup> fBoundPopup;
    TKyThumbnailDB* fBoundThumbnailDB = nullptr;
    QPoint fLVMouseDownPos; // viewport coordinates, logical pixels
    bool fLVMouseDown = false; // a left press in the list that has not started a drag
    std::vector<const TKyFile*> fReorderedEntries; // between On_BeforeSort and On_Sort; nullptr: no entry
};

} // namespace vexa
