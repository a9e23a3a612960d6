// The thumbnail commands of the list menu and the pictures the thumbnail client delivers.
#include <algorithm>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "controller/KyVexaProperty.h"
#include "thumbnails/KyImageListIcon.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/window/KyResultList.h"

namespace vexa
{

void TKyResultList::On_ListView_Thumbnail_LoadAll()
{
    TKyThumbnailDB* thumbnails = fProperty.ThumbnailDB();
    if (thumbnails == nullptr || fProperty.ImageList_LargeIcon == nullptr)
        return;
    TKyFileList& files = FileList();
    const std::int32_t count = std::min(fProperty.FileListCount(), files.Count());
    for (std::int32_t i = 0; i < count; ++i)
        thumbnails->GetThumbnail(*files.GetFile(i), *fProperty.ImageList_LargeIcon, false);
}

void TKyResultList::On_ListView_Thumbnail_Clear()
{
    if (TKyThumbnailDB* thumbnails = fProperty.ThumbnailDB())
        thumbnails->Clear();
}

void TKyResultList::On_ListView_Thumbnail_Reload()
{
    TKyThumbnailDB* thumbnails = fProperty.ThumbnailDB();
    if (thumbnails == nullptr || fProperty.ImageList_LargeIcon == nullptr)
        return;
    TKyFileList selected;
    GetListViewItemSelected(selected);
    for (TKyFile* file : selected.Items())
        thumbnails->ResetThumbnail(*file, *fProperty.ImageList_LargeIcon);
}

void TKyResultList::On_ThumbnailDB_GetImage(TKyPicture& aBmp, TKyImageListIcon& aImageList, TKyFile& aFile)
{
    aImageList.AddBmp(aFile, aBmp);
    // The rows on screen are painted again, once for a burst of pictures: finding the entry's row would walk the
    // whole result, and an entry no longer listed needs nothing.
    ListView().Invalidate();
}

void TKyResultList::On_FMThumbnail(std::int64_t aLParam)
{
    TKyThumbnailDB* thumbnails = fProperty.ThumbnailDB();
    if (thumbnails == nullptr)
        return;
    thumbnails->SetThumbnail(aLParam != 0);
    thumbnails->Next();
    // The server's picture went into the icon list inside SetThumbnail (only cached ones come through
    // OnGetImage): the rows on screen are asked again so that it shows.
    ListView().Invalidate();
}

} // namespace vexa
