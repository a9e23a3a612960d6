// Deleting entries to the trash and renaming them in place.
#include <algorithm>
#include <unordered_set>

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
    std::vector<std::u16string> paths;
    std::vector<std::u16string> listed; // every selected entry's path, also of those already gone
    for (std::int32_t i = 0; i < std::min(list.Count(), files.Count()); ++i) {
        if (!list.Selected(i))
            continue;
        const TKyFile& file = *files.GetFile(i);
        listed.push_back(file.Path());
        // An entry already gone leaves the list without a trip to the trash.
        if (ExistsOnDisk(file))
            paths.push_back(listed.back());
    }
    if (listed.empty())
        return;
    // The question runs the event loop: a scan may end behind it and free every entry seen above. Only the
    // paths cross it; the rows are found again in whatever the list holds afterwards.
    (void)SendToRecycleBin(&fMainForm, paths, true);
    list.BeginUpdate();
    std::vector<std::int32_t> gone = RowsGoneFromDisk(listed);
    for (const std::int32_t row : gone) {
        list.SetSelected(row, false);
        files.GetFile(row)->SetVisibleState(TKyFileVisibleState::vsHide);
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
    const std::int32_t selected = SingleSelectedRow();
    if (selected < 0 || selected >= files.Count())
        return;
    const std::u16string path = files.GetFile(selected)->Path();
    (void)SendToRecycleBin(&fMainForm, {path}, true);
    const std::vector<std::int32_t> gone = RowsGoneFromDisk({path});
    if (gone.empty())
        return;
    const std::int32_t row = gone.front();
    files.GetFile(row)->SetVisibleState(TKyFileVisibleState::vsHide);
    RemoveFromFileList(gone);
    list.SetCount(fProperty.FileListCount());
    if (row >= list.Count() && list.Count() > 0) {
        list.SetSelected(list.Count() - 1, true);
        list.SetFocusedIndex(list.Count() - 1);
        list.MakeVisible(list.Count() - 1);
    }
    list.Invalidate();
}

std::vector<std::int32_t> TKyResultList::RowsGoneFromDisk(const std::vector<std::u16string>& aPaths) const
{
    std::unordered_set<std::u16string> wanted;
    std::unordered_set<std::u16string_view> names; // views into wanted's paths, which stay put
    for (const std::u16string& path : aPaths) {
        struct stat status {
        };
        if (::lstat(EncodeFileName(path).c_str(), &status) != 0) {
            const std::u16string_view kept = *wanted.insert(path).first;
            names.insert(kept);
            names.insert(kept.substr(kept.rfind(u'/') + 1));
        }
    }
    std::vector<std::int32_t> rows; // descending
    const TKyFileList& files = FileList();
    // A name is at hand for every entry, a path must be built: only entries of a wanted name build theirs.
    std::size_t left = wanted.size();
    for (std::int32_t i = files.Count() - 1; i >= 0 && left > 0; --i) {
        const TKyFile& file = *files.GetFile(i);
        if (names.contains(file.DataName()) && wanted.contains(file.Path())) {
            rows.push_back(i);
            --left;
        }
    }
    return rows;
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
