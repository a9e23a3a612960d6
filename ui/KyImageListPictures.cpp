/*
 * Draws the program's own button and menu pictures with QPainter, on a canvas of 16 x 16 units,
 * one picture for each image list index. DrawImageListPicture turns on antialiasing once and then
 * a switch picks the helper or helpers for the index. Several pictures are composed from the same
 * pieces: the folder body appears alone, under a small magnifier, and as two overlapping folders
 * for the sub-folder search. Each helper sets the pen and any brush its shapes use before drawing,
 * so a picture does not depend on what an earlier helper left in the painter.
 */
#include "ui/KyImageListPictures.h"

#include <algorithm>

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include "ui/KyImageList.h"

namespace vexa
{

namespace
{

// Shared palette for the pictures. kFolderBack fills a folder drawn behind another and the back of
// the open folder, and kFolderEdge outlines every folder.
const QColor kBlue(0x2a, 0x6e, 0xbb);
const QColor kDarkBlue(0x1d, 0x4f, 0x8a);
const QColor kGreen(0x2e, 0x8b, 0x3a);
const QColor kRed(0xc0, 0x39, 0x2b);
const QColor kGrey(0x55, 0x5b, 0x61);
const QColor kFolderFill(0xf0, 0xc2, 0x5a);
const QColor kFolderBack(0xd9, 0xa4, 0x3a);
const QColor kFolderEdge(0xa8, 0x78, 0x1e);

void Folder(QPainter& aPainter, QRectF aBox, const QColor& aFill)
{
    // a tab on the top left, the body below it
    QPainterPath path;
    path.moveTo(aBox.left(), aBox.top() + 1);
    path.lineTo(aBox.left() + aBox.width() * 0.4, aBox.top() + 1);
    path.lineTo(aBox.left() + aBox.width() * 0.5, aBox.top() + 2.5);
    path.lineTo(aBox.right(), aBox.top() + 2.5);
    path.lineTo(aBox.right(), aBox.bottom());
    path.lineTo(aBox.left(), aBox.bottom());
    path.closeSubpath();
    aPainter.setPen(QPen(kFolderEdge, 1));
    aPainter.setBrush(aFill);
    aPainter.drawPath(path);
    aPainter.setPen(QPen(aFill.lighter(115), 1));
    aPainter.drawLine(QPointF(aBox.left() + 1, aBox.top() + 4), QPointF(aBox.right() - 1, aBox.top() + 4));
}

// A translucent white lens inside a ring, with a handle from 0.72 radius out along the diagonal to
// 2.1 times that distance. Radii above 3 get thicker strokes, so the 2.8-radius lens used on
// folders is thinner. Example: centre 6.5 and radius 4.5 give a handle from 9.74 to about 13.3.
void Magnifier(QPainter& aPainter, QPointF aCentre, qreal aRadius, const QColor& aColor)
{
    aPainter.setBrush(QColor(255, 255, 255, 210));
    aPainter.setPen(QPen(aColor, aRadius > 3 ? 2 : 1.6));
    aPainter.drawEllipse(aCentre, aRadius, aRadius);
    aPainter.setPen(QPen(aColor, aRadius > 3 ? 2.6 : 2.2, Qt::SolidLine, Qt::RoundCap));
    const qreal reach = aRadius * 0.72;
    aPainter.drawLine(aCentre + QPointF(reach, reach), aCentre + QPointF(reach * 2.1, reach * 2.1));
}

void Arrow(QPainter& aPainter, QPointF aTail, QPointF aHead, const QColor& aColor)
{
    aPainter.setPen(QPen(aColor, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    aPainter.setBrush(Qt::NoBrush);
    aPainter.drawLine(aTail, aHead);
    // the two barbs, at right angles to each other
    const QPointF along = (aHead - aTail) / std::max(1.0, QLineF(aTail, aHead).length());
    const QPointF across(-along.y(), along.x());
    aPainter.drawLine(aHead, aHead - along * 4.5 + across * 4.5);
    aPainter.drawLine(aHead, aHead - along * 4.5 - across * 4.5);
}

void Triangle(QPainter& aPainter, bool aUp)
{
    // Both marks span x 3.5 to 12.5, so switching the sort direction does not shift the mark
    // sideways.
    const QPolygonF up({QPointF(3.5, 11), QPointF(12.5, 11), QPointF(8, 4.5)});
    const QPolygonF down({QPointF(3.5, 5), QPointF(12.5, 5), QPointF(8, 11.5)});
    aPainter.setPen(QPen(kGrey.darker(130), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    aPainter.setBrush(kGrey);
    aPainter.drawPolygon(aUp ? up : down);
}

void Reload(QPainter& aPainter)
{
    aPainter.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::FlatCap));
    aPainter.setBrush(Qt::NoBrush);
    // Qt measures arc angles in sixteenths of a degree. The arc starts at 100 degrees and sweeps
    // 290 counter-clockwise to 30, leaving a 70-degree gap at the upper right; the arrowhead is
    // drawn at the top.
    aPainter.drawArc(QRectF(2.5, 2.5, 11, 11), 100 * 16, 290 * 16);
    aPainter.setPen(Qt::NoPen);
    aPainter.setBrush(kGreen);
    aPainter.drawPolygon(QPolygonF({QPointF(7, 0.5), QPointF(12, 3), QPointF(7, 6.5)}));
}

void Gear(QPainter& aPainter)
{
    aPainter.setPen(Qt::NoPen);
    aPainter.setBrush(kGrey);
    // The teeth are drawn around the origin moved to the centre, each turned 45 degrees from the
    // last, so eight cover a full turn. restore drops the rotation and translation before the body
    // and hub circles are drawn in plain coordinates.
    aPainter.save();
    aPainter.translate(8, 8);
    for (int tooth = 0; tooth < 8; ++tooth) {
        aPainter.drawRect(QRectF(-1.4, -7.5, 2.8, 4));
        aPainter.rotate(45);
    }
    aPainter.restore();
    aPainter.drawEllipse(QPointF(8, 8), 5, 5);
    aPainter.setBrush(Qt::white);
    aPainter.drawEllipse(QPointF(8, 8), 2, 2);
}

void Document(QPainter& aPainter)
{
    QPainterPath page;
    // The outline cuts the top right corner from (10,1.5) to (13,4.5), and the polyline then draws
    // the fold's inner edges. The text lines fall at y 7, 9, 11 and 13.
    page.moveTo(3, 1.5);
    page.lineTo(10, 1.5);
    page.lineTo(13, 4.5);
    page.lineTo(13, 14.5);
    page.lineTo(3, 14.5);
    page.closeSubpath();
    aPainter.setPen(QPen(kGrey, 1));
    aPainter.setBrush(Qt::white);
    aPainter.drawPath(page);
    aPainter.drawPolyline(QPolygonF({QPointF(10, 1.5), QPointF(10, 4.5), QPointF(13, 4.5)}));
    aPainter.setPen(QPen(kBlue.lighter(130), 1));
    for (qreal y = 7; y < 14; y += 2)
        aPainter.drawLine(QPointF(5, y), QPointF(11, y));
}

void Funnel(QPainter& aPainter)
{
    aPainter.setPen(QPen(kDarkBlue, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    aPainter.setBrush(kBlue);
    aPainter.drawPolygon(QPolygonF({QPointF(1.5, 2.5),
                                    QPointF(14.5, 2.5),
                                    QPointF(9.5, 8.5),
                                    QPointF(9.5, 13),
                                    QPointF(6.5, 14.5),
                                    QPointF(6.5, 8.5)}));
}

void Disk(QPainter& aPainter)
{
    // a stack of three platters: the whole catalogue
    aPainter.setPen(QPen(kDarkBlue, 1));
    // Levels are drawn bottom first, at tops 10, 6 and 2, so each upper platter's ellipse covers
    // the body of the one below. Only the top platter uses the lighter fill.
    for (int level = 2; level >= 0; --level) {
        const qreal top = 2 + level * 4;
        aPainter.setBrush(level == 0 ? kBlue.lighter(140) : kBlue);
        aPainter.drawRect(QRectF(2.5, top + 2, 11, 3));
        aPainter.drawEllipse(QRectF(2.5, top, 11, 4));
    }
}

void Plus(QPainter& aPainter)
{
    aPainter.setPen(QPen(kGreen, 3, Qt::SolidLine, Qt::FlatCap));
    aPainter.drawLine(QPointF(8, 2), QPointF(8, 14));
    aPainter.drawLine(QPointF(2, 8), QPointF(14, 8));
}

void Details(QPainter& aPainter)
{
    // Four rows 3.5 units apart, starting at y 2: a square marker and a bar beside it.
    for (int row = 0; row < 4; ++row) {
        const qreal y = 2 + row * 3.5;
        aPainter.setPen(Qt::NoPen);
        aPainter.setBrush(kBlue);
        aPainter.drawRect(QRectF(1.5, y, 2.5, 2.5));
        aPainter.setBrush(kGrey);
        aPainter.drawRect(QRectF(5.5, y + 0.5, 9, 1.5));
    }
}

void Grid(QPainter& aPainter)
{
    aPainter.setPen(QPen(kDarkBlue, 1));
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            // The two cells on the diagonal, where the row equals the column, take the full fill
            // and the other two a lighter one.
            aPainter.setBrush(row == column ? kBlue : kBlue.lighter(150));
            aPainter.drawRect(QRectF(1.5 + column * 7, 1.5 + row * 7, 6, 6));
        }
    }
}

void OpenFolder(QPainter& aPainter)
{
    // The back is a folder in kFolderBack, and the front flap is a quadrilateral in kFolderFill
    // drawn over its lower part. The flap's top edge reaches x 15 while its bottom edge stops at x
    // 13.
    Folder(aPainter, QRectF(1.5, 2, 13, 12), kFolderBack);
    aPainter.setPen(QPen(kFolderEdge, 1));
    aPainter.setBrush(kFolderFill);
    aPainter.drawPolygon(QPolygonF({QPointF(4, 7), QPointF(15, 7), QPointF(13, 14), QPointF(1.5, 14)}));
}

void Stop(QPainter& aPainter)
{
    aPainter.setPen(QPen(kRed.darker(130), 1));
    aPainter.setBrush(kRed);
    aPainter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    aPainter.setPen(Qt::NoPen);
    aPainter.setBrush(Qt::white);
    aPainter.drawRect(QRectF(5, 5, 6, 6));
}

} // namespace

void DrawImageListPicture(QPainter& aPainter, std::int32_t aIndex)
{
    // Antialiasing is set once for all pictures, because the helpers leave render hints alone and
    // draw at half-unit coordinates.
    aPainter.setRenderHint(QPainter::Antialiasing);
    switch (aIndex) {
    case kKyImageSearch:
        Magnifier(aPainter, QPointF(6.5, 6.5), 4.5, kDarkBlue);
        break;
    case kKyImageReload:
        Reload(aPainter);
        break;
    case kKyImageProperty:
        Gear(aPainter);
        break;
    case kKyImageFolder:
        Folder(aPainter, QRectF(1.5, 2, 13, 12), kFolderFill);
        break;
    case kKyImageFile:
        Document(aPainter);
        break;
    case kKyImageSortUp:
        Triangle(aPainter, true);
        break;
    case kKyImageSortDown:
        Triangle(aPainter, false);
        break;
    case kKyImageCommandOption:
        Funnel(aPainter);
        break;
    case kKyImageBack:
        Arrow(aPainter, QPointF(14, 8), QPointF(2.5, 8), kBlue);
        break;
    case kKyImageForward:
        Arrow(aPainter, QPointF(2, 8), QPointF(13.5, 8), kBlue);
        break;
    case kKyImageUpperFolder:
        Arrow(aPainter, QPointF(8, 14), QPointF(8, 2.5), kGreen);
        break;
    case kKyImageSearchAll:
        Disk(aPainter);
        break;
    case kKyImageAdd:
        Plus(aPainter);
        break;
    case kKyImageActiveFolder:
        // The active-folder search is a slightly smaller folder with a small magnifier over its
        // lower right corner.
        Folder(aPainter, QRectF(0.5, 1, 12, 11), kFolderFill);
        Magnifier(aPainter, QPointF(10.5, 10.5), 2.8, kDarkBlue);
        break;
    case kKyImageSubFolder:
        // The back folder is drawn first, higher and further right, so that the front folder drawn
        // next overlaps it.
        Folder(aPainter, QRectF(3.5, 0.5, 12, 9), kFolderBack);
        Folder(aPainter, QRectF(0.5, 3.5, 11, 9.5), kFolderFill);
        Magnifier(aPainter, QPointF(10.5, 10.5), 2.8, kDarkBlue);
        break;
    case kKyImageReport:
        Details(aPainter);
        break;
    case kKyImageThumbnail:
        Grid(aPainter);
        break;
    case kKyImageExplorer:
        OpenFolder(aPainter);
        break;
    case kKyImageScanRunning:
        Stop(aPainter);
        break;
    // An unknown index leaves the canvas as it was, apart from the antialiasing hint.
    default:
        break;
    }
}

} // namespace vexa
