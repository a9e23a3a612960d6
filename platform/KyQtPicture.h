#pragma once

#include <QImage>

#include "support/KyPicture.h"

namespace vexa
{

// Both keep straight alpha (QImage::Format_ARGB32); any image format converts.
QImage KyPictureToQImage(const TKyPicture& aPicture);
TKyPicture KyPictureFromQImage(const QImage& aImage);

} // namespace vexa
