/*
 * Copies pixels row by row between TKyPicture and Qt images in straight-alpha ARGB32, and makes a
 * premultiplied pixmap from a picture for painting.
 */
#include "platform/KyQtPicture.h"

#include <algorithm>

namespace vexa
{

QImage KyPictureToQImage(const TKyPicture& aPicture)
{
    QImage image(aPicture.Width(), aPicture.Height(), QImage::Format_ARGB32);
    const auto width = static_cast<std::size_t>(aPicture.Width());
    for (int y = 0; y < aPicture.Height(); ++y) {
        // The picture's pixels are taken as width pixels per row, row after row; each QImage row
        // is reached through scanLine, since Qt rows need not follow each other directly.
        const auto first = aPicture.Pixels().begin() + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(y));
        std::copy(first, first + static_cast<std::ptrdiff_t>(width), reinterpret_cast<QRgb*>(image.scanLine(y)));
    }
    return image;
}

TKyPicture KyPictureFromQImage(const QImage& aImage)
{
    // Converting first turns any format, premultiplied ones included, into straight alpha, so the
    // copy below is always of ARGB32 rows.
    const QImage image = aImage.convertToFormat(QImage::Format_ARGB32);
    TKyPicture picture(image.width(), image.height());
    const auto width = static_cast<std::size_t>(picture.Width());
    for (int y = 0; y < picture.Height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::copy(row,
                  row + width,
                  picture.Pixels().begin() + static_cast<std::ptrdiff_t>(width * static_cast<std::size_t>(y)));
    }
    return picture;
}

QPixmap KyPictureToQPixmap(const TKyPicture& aPicture)
{
    // Premultiplied before the pixmap is made, the form Qt paints alpha fastest in.
    return QPixmap::fromImage(KyPictureToQImage(aPicture).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

} // namespace vexa
