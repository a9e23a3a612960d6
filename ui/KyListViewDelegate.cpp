// How the list's cells are drawn.
#include "ui/KyListViewDelegate.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

namespace vexa
{

namespace
{

// Both sides of a cell use this margin: ReportCellWidth adds it twice and paint shrinks the text
// rect by it left and right, so a column sized by ReportCellWidth fits its text exactly only while
// the two agree.
constexpr int kTextMargin = 3; // logical pixels left and right of a cell's text
constexpr int kIconGap = 4; // between a row's icon and its caption

// One line of text in aRect, laid out once: a text too wide is cut at a character boundary and ends in an
// ellipsis, as the standard delegate would show it, without laying the text out again.
void DrawLine(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QRect& aRect)
{
    static const QString ellipsis(QChar(0x2026));
    QTextOption textOption(aOption.displayAlignment & Qt::AlignHorizontal_Mask);
    textOption.setWrapMode(QTextOption::NoWrap);
    // The layout is built against the painter's device, so its measurements match the resolution
    // the text is drawn at.
    QTextLayout layout(aOption.text, aOption.font, aPainter->device());
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(aRect.width());
    layout.endLayout();
    // The line is centred vertically: a 20-pixel rect and a 14-pixel line give top = rect.top() +
    // 3.
    const qreal top = aRect.top() + (aRect.height() - line.height()) / 2;
    // NoWrap keeps the whole text on one line, so naturalTextWidth is its full width even though
    // the line width is the rect's.
    if (line.naturalTextWidth() <= aRect.width()) {
        layout.draw(aPainter, QPointF(aRect.left(), top));
        return;
    }
    // Cut text starts at the left edge whatever the alignment, as an elided text fills its cell.
    const qreal ellipsisWidth = aOption.fontMetrics.horizontalAdvance(ellipsis);
    // Finds the character boundary at the room left after the ellipsis: a 100-pixel rect and an
    // 8-pixel ellipsis look for x = 92. The max keeps a cell narrower than the ellipsis from
    // asking for a negative x.
    const int cut = line.xToCursor(std::max<qreal>(0, aRect.width() - ellipsisWidth), QTextLine::CursorOnCharacter);
    // An aligned line can start right of x = 0 (centred or right text), so cutX is measured from
    // cursor 0, and the draw below shifts left by that same offset to start the text at the rect's
    // left edge.
    const qreal cutX = line.cursorToX(cut) - line.cursorToX(0);
    aPainter->save();
    // The clip hides every glyph past the cut. IntersectClip keeps any clip the view already set.
    aPainter->setClipRect(QRectF(aRect.left(), aRect.top(), cutX, aRect.height()), Qt::IntersectClip);
    layout.draw(aPainter, QPointF(aRect.left() - line.cursorToX(0), top));
    aPainter->restore();
    // drawText uses the painter's font rather than the layout's, so it is set here.
    aPainter->setFont(aOption.font);
    aPainter->drawText(QRectF(aRect.left() + cutX, aRect.top(), ellipsisWidth + 1, aRect.height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       ellipsis);
}

} // namespace

int ReportCellWidth(const QFontMetrics& aMetrics, const QString& aText)
{
    // An advance of 40 gives 40 + 2 * 3 + 1 = 47.
    return aMetrics.horizontalAdvance(aText) + 2 * kTextMargin + 1; // +1: a fractional advance rounds down
}

TKyListViewDelegate::TKyListViewDelegate(QObject* aParent, bool aIconView)
    : QStyledItemDelegate(aParent)
    , fIconView(aIconView)
{
}

QSize TKyListViewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The same size for every index. Until SetItemSize is called it is a default-constructed,
    // invalid QSize.
    return fItemSize;
}

void TKyListViewDelegate::initStyleOption(QStyleOptionViewItem* aOption, const QModelIndex& aIndex) const
{
    QStyledItemDelegate::initStyleOption(aOption, aIndex);
    if (!fIconView)
        return;
    // Only the icon view changes the options: picture above, a centred name that wraps and is cut
    // with an ellipsis at the right.
    aOption->decorationPosition = QStyleOptionViewItem::Top;
    aOption->decorationAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    aOption->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    aOption->features |= QStyleOptionViewItem::WrapText;
    aOption->textElideMode = Qt::ElideRight;
}

void TKyListViewDelegate::paint(QPainter* aPainter,
                                const QStyleOptionViewItem& aOption,
                                const QModelIndex& aIndex) const
{
    if (fIconView) {
        QStyledItemDelegate::paint(aPainter, aOption, aIndex);
        return;
    }
    QStyleOptionViewItem option = aOption;
    // initStyleOption reads the model's data for this index, which is where the owner is asked for
    // the row. A row's TextColor reaches the palette's Text colour this way.
    initStyleOption(&option, aIndex);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    // Without a widget there is no style, so only the icon and text are drawn, with no selection
    // panel and no focus frame.
    if (style)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, aPainter, widget);

    QRect text = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    if (!option.icon.isNull()) {
        const QSize icon = option.decorationSize;
        // The icon is centred vertically and the text starts after it plus the gap: a 3-pixel
        // margin and a 16-pixel icon put the text 3 + 16 + 4 = 23 pixels into the cell.
        const QRect place(text.left(), text.top() + (text.height() - icon.height()) / 2, icon.width(), icon.height());
        option.icon.paint(aPainter, place, Qt::AlignCenter);
        text.setLeft(place.right() + 1 + kIconGap);
    }
    // A cell narrower than its two margins draws no text.
    if (!option.text.isEmpty() && text.width() > 0) {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        // The colour group follows the item's state, so a disabled or inactive view gets its
        // palette's colours, and selected rows use HighlightedText.
        const QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) == 0 ? QPalette::Disabled
            : (option.state & QStyle::State_Active) != 0                               ? QPalette::Active
                                                                                       : QPalette::Inactive;
        aPainter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        DrawLine(aPainter, option, text);
    }
    if ((option.state & QStyle::State_HasFocus) != 0 && style) {
        QStyleOptionFocusRect focus;
        // Only the QStyleOption base part is copied into the focus option.
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(QPalette::Highlight);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, aPainter, widget);
    }
}

} // namespace vexa
