#pragma once

#include <QImage>
#include <QPixmap>

#include "support/KyPicture.h"

namespace vexa
{

// Both keep straight alpha (QImage::Format_ARGB32); any image format converts.
QImage KyPictureToQImage(const TKyPicture& aPicture);
TKyPicture KyPictureFromQImage(const QImage& aImage);
// For painting: keeps an alpha channel whenever a pixel is not opaque, so that transparent parts show what lies
// beneath. Needs a QGuiApplication.
QPixmap KyPictureToQPixmap(const TKyPicture& aPicture);

} // namespace vexa
