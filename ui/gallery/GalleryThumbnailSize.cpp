#include "ui/UnitThumbnailSize.h"
#include "ui/gallery/GalleryPages.h"

namespace
{

// Opened on a 4:3 size, as the thumbnail page would open it.
QWidget* NewThumbnailSizePage()
{
    auto* dialog = new vexa::TFormThumbnailSize;
    dialog->SetThumbnailWidth(160);
    dialog->SetThumbnailHeight(120);
    return dialog;
}

vexa::gallery::TGalleryPage page("thumbnailsize", [] {
    return NewThumbnailSizePage();
});

} // namespace
