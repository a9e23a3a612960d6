// The sort arrow of the report view's header.
#include "ui/KyListViewHeader.h"

#include <QPainter>
#include <QPolygonF>
#include <QStyle>
#include <QStyleOptionHeader>

namespace vexa
{

namespace
{

// The arrow fills a 9 by 5 box inside the section's label rect.
constexpr int kArrowWidth = 9; // logical pixels
constexpr int kArrowHeight = 5;
constexpr int kArrowGap = 4; // between the arrow and the caption

} // namespace

TKyListViewHeader::TKyListViewHeader(QWidget* aParent)
    : QHeaderView(Qt::Horizontal, aParent)
{
    // Sections are clickable, while the built-in sort indicator is off because paintSection draws
    // its own arrow.
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setSortIndicatorShown(false);
    setSectionResizeMode(QHeaderView::Interactive);
}

void TKyListViewHeader::SetArrow(int aSection, bool aUp)
{
    fArrowSection = aSection;
    fArrowUp = aUp;
    // Only a repaint is needed, because the arrow lives inside the label rect and changes no
    // section size.
    viewport()->update();
}

bool TKyListViewHeader::ArrowOnLeft(int aSection) const
{
    // Reads the column's alignment from the model. Without a model, or with no alignment set, the
    // arrow goes on the right.
    const QVariant alignment =
        model() ? model()->headerData(aSection, orientation(), Qt::TextAlignmentRole) : QVariant();
    return alignment.isValid() && (alignment.value<Qt::Alignment>() & Qt::AlignRight);
}

QRect TKyListViewHeader::ArrowRectIn(const QRect& aLabelRect, int aSection) const
{
    // The arrow is centred vertically: a label centre at y 10 gives top 8, covering rows 8 to 12.
    const int top = aLabelRect.center().y() - kArrowHeight / 2;
    // On the right it ends at the label's last pixel: a label right edge of 99 gives left 91,
    // covering 91 to 99.
    const int left = ArrowOnLeft(aSection) ? aLabelRect.left() : aLabelRect.right() - kArrowWidth + 1;
    return QRect(left, top, kArrowWidth, kArrowHeight);
}

QRect TKyListViewHeader::ArrowRect(int aSection) const
{
    // The count and hidden checks matter because the arrow index is kept across column changes, so
    // it can name a section that no longer exists or is hidden.
    if (aSection != fArrowSection || aSection < 0 || aSection >= count() || isSectionHidden(aSection))
        return {};
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, aSection);
    // Builds the same section rect paintSection receives. sectionViewportPosition accounts for
    // horizontal scrolling, so the result matches what is painted.
    option.rect = QRect(sectionViewportPosition(aSection), 0, sectionSize(aSection), height());
    return ArrowRectIn(style()->subElementRect(QStyle::SE_HeaderLabel, &option, this), aSection);
}

void TKyListViewHeader::initStyleOptionForIndex(QStyleOptionHeader* aOption, int aLogicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(aOption, aLogicalIndex);
    aOption->sortIndicator = QStyleOptionHeader::None; // the style's own arrow would stand wherever it likes
}

void TKyListViewHeader::paintSection(QPainter* aPainter, const QRect& aRect, int aLogicalIndex) const
{
    if (!aRect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, aLogicalIndex);
    option.rect = aRect;
    style()->drawControl(QStyle::CE_HeaderSection, &option, aPainter, this);

    // The caption's label rect loses the arrow's width plus the gap on the arrow's side: an arrow
    // at 91 on the right leaves the label ending at 86.
    QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    if (aLogicalIndex == fArrowSection) {
        const QRect arrow = ArrowRectIn(label, aLogicalIndex);
        if (ArrowOnLeft(aLogicalIndex))
            label.setLeft(arrow.right() + 1 + kArrowGap);
        else
            label.setRight(arrow.left() - 1 - kArrowGap);
        QPolygonF triangle;
        // The +1 on right and bottom is needed because QRect::right() and bottom() are the last
        // pixel inside, not past it. The up arrow's apex is at the top.
        if (fArrowUp)
            triangle << QPointF(arrow.left(), arrow.bottom() + 1) << QPointF(arrow.right() + 1, arrow.bottom() + 1)
                     << QPointF(arrow.left() + arrow.width() / 2.0, arrow.top());
        else
            triangle << QPointF(arrow.left(), arrow.top()) << QPointF(arrow.right() + 1, arrow.top())
                     << QPointF(arrow.left() + arrow.width() / 2.0, arrow.bottom() + 1);
        aPainter->save();
        aPainter->setRenderHint(QPainter::Antialiasing);
        aPainter->setPen(Qt::NoPen);
        aPainter->setBrush(option.palette.color(QPalette::ButtonText));
        aPainter->drawPolygon(triangle);
        aPainter->restore();
    }
    // The caption is drawn last, in the narrowed rect, so it never runs under the arrow.
    option.rect = label;
    style()->drawControl(QStyle::CE_HeaderLabel, &option, aPainter, this);
}

} // namespace vexa
