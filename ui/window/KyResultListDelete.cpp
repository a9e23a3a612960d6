// Deleting entries to the trash and renaming them in place.
#include <algorithm>

#include <sys/stat.h>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "catalogue/KyVexa.h"
#include "controller/KyVexaProperty.h"
#include "platform/KestrinShell.h"
#include "support/KyUnicode.h"
#include "ui/KyDirTreeView.h"
#include "ui/window/KyResultList.h"
#include "ui/window/KyResultListEvents.h"

namespace vexa
{

namespace
{

// Whether anything stands at the entry's path; a link counts, whatever it points to.
bool ExistsOnDisk(const TKyFile& aFile)
{
    struct stat status {
    };
    return ::lstat(EncodeFileName(aFile.Path()).c_str(), &status) == 0;
}

} // namespace

void TKyResultList::ListViewDeleteFile(bool /*aNoTrash*/)
{
    if (ListView().MultiSelect())
        DeleteMultiSelect();
    else
        DeleteSingleSelect();
}

void TKyResultList::DeleteMultiSelect()
{
    TKyListView& list = ListView();
    TKyFileList& files = FileList();
    list.BeginUpdate();
    std::vector<std::int32_t> rows; // descending
    std::vector<std::u16string> paths;
    for (std::int32_t i = std::min(list.Count(), files.Count()) - 1; i >= 0; --i) {
        if (!list.Selected(i))
            continue;
        rows.push_back(i);
        // An entry already gone leaves the list without a trip to the trash.
        if (ExistsOnDisk(*files.GetFile(i)))
            paths.push_back(files.GetFile(i)->Path());
    }
    std::reverse(paths.begin(), paths.end());
    (void)SendToRecycleBin(&fMainForm, paths, true);
    std::vector<std::int32_t> gone;
    for (const std::int32_t row : rows) {
        TKyFile* file = files.GetFile(row);
        if (ExistsOnDisk(*file))
            continue;
        list.SetSelected(row, false);
        file->SetVisibleState(TKyFileVisibleState::vsHide);
        gone.push_back(row);
    }
    RemoveFromFileList(gone);
    list.SetCount(fProperty.FileListCount());
    if (list.FocusedIndex() >= 0)
        list.SetSelected(list.FocusedIndex(), true);
    list.EndUpdate();
}

void TKyResultList::DeleteSingleSelect()
{
    TKyListView& list = ListView();
    TKyFileList& files = FileList();
    const std::int32_t row = SingleSelectedRow();
    if (row < 0 || row >= files.Count())
        return;
    TKyFile* file = files.GetFile(row);
    (void)SendToRecycleBin(&fMainForm, {file->Path()}, true);
    if (ExistsOnDisk(*file))
        return;
    file->SetVisibleState(TKyFileVisibleState::vsHide);
    RemoveFromFileList({row});
    list.SetCount(fProperty.FileListCount());
    if (row >= list.Count() && list.Count() > 0) {
        list.SetSelected(list.Count() - 1, true);
        list.SetFocusedIndex(list.Count() - 1);
        list.MakeVisible(list.Count() - 1);
    }
    list.Invalidate();
}

void TKyResultList::RemoveFromFileList(const std::vector<std::int32_t>& aRows)
{
    if (aRows.empty())
        return;
    TKyFileList& files = FileList();
    TKyFileVector kept;
    kept.reserve(files.Items().size() - aRows.size());
    auto next = aRows.rbegin(); // ascending from here
    for (std::int32_t i = 0; i < files.Count(); ++i) {
        if (next != aRows.rend() && *next == i) {
            ++next;
            continue;
        }
        kept.push_back(files.GetFile(i));
    }
    // The order stays: only entries leave it.
    files.TakeSorted(std::move(kept), files.SortType(), files.SortBeginSmall());
}

void TKyResultList::On_ListView_Edited(std::int32_t aIndex, const QString& aText)
{
    TKyFileList& files = FileList();
    if (aIndex < 0 || aIndex >= files.Count() || fProperty.Vexa() == nullptr)
        return;
    TKyFile* file = files.GetFile(aIndex);
    std::u16string name = aText.toStdU16String();
    if (name == file->DataName())
        return;
    // A refused name leaves the entry as it was: the row shows the old name when it is painted again.
    if (fProperty.Vexa()->ChangeName(file, name) && file->IsFolder() && fProperty.TreeView)
        fProperty.TreeView->NameChanged(file);
    ListView().UpdateItems(aIndex, aIndex);
}

} // namespace vexa
