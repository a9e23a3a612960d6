// The two icon lists of the entries: the small one starts with three of the window's own pictures.
#include <QIcon>
#include <QImage>

#include "platform/KyQtPicture.h"
#include "thumbnails/KyImageListIcon.h"
#include "ui/KyImageList.h"
#include "ui/window/UnitMain.h"
#include "ui/window/UnitMainShellIcons.h"

namespace vexa
{

namespace
{

// Hands out one given picture as its folder icon, so that a list of its own holds that picture in a slot the
// small icon list can copy from.
class TOnePictureSource final : public TKyShellIconProvider
{
public:
    explicit TOnePictureSource(TKyPicture aPicture)
        : fPicture(std::move(aPicture))
    {
    }
    void GetShellIconFromPath(std::u16string_view, TKyPicture&) override { }
    void GetShellIconFromExt(std::u16string_view, TKyPicture&) override { }
    void GetShellIconDefaultFolder(TKyPicture& aBmp) override
    {
        if (aBmp.Width() == fPicture.Width() && aBmp.Height() == fPicture.Height())
            aBmp = fPicture;
    }

private:
    TKyPicture fPicture;
};

TKyPicture SmallPicture(const TKyImageList& aImageList, std::int32_t aIndex)
{
    const int side = TKyImageList::Size;
    QImage image = aImageList.Icon(aIndex).pixmap(QSize(side, side), 1.0).toImage();
    if (image.size() != QSize(side, side))
        image = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return KyPictureFromQImage(image);
}

} // namespace

void TVexaFormMain::InitIconLists()
{
    fShellIcons = std::make_unique<TKyDesktopShellIcons>();
    fImageList_SmallIcon = std::make_unique<TKyImageListIcon>(*fShellIcons);
    // Entries 1 and 2 are the header's sort marks; entry icons follow the three.
    for (const std::int32_t index : {kKyImageSearchAll, kKyImageSortUp, kKyImageSortDown}) {
        TOnePictureSource source(SmallPicture(*ImageList, index));
        TKyImageListIcon sourceList(source);
        const std::int32_t slot = sourceList.DefaultFolder();
        fImageList_SmallIcon->AddFromImageList(sourceList, slot);
    }
    fImageList_SmallIcon->FixedCount = 3;
    fImageList_LargeIcon = std::make_unique<TKyImageListIcon>(*fShellIcons);
}

} // namespace vexa
