/*
 * Implements a split tool button whose drop-down menu holds the choices, with fImageIndexes
 * keeping one picture slot per menu action in the same order. Choosing an action maps it back to
 * its menu position and goes through SetIndex, which refreshes caption and picture and raises
 * OnChange. SetCaption trims the chosen text to the current width, so it runs again on resize and
 * on a caption toggle. paintEvent lets the style draw frame and arrow, then draws the picture and
 * text itself, aligned left.
 */
#include "ui/KyComboButton.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "ui/KyImageList.h"

namespace vexa
{

QString TrimStr(const QFontMetrics& aMetrics, int aWidth, const QString& aStr)
{
    if (aMetrics.horizontalAdvance(aStr) <= aWidth)
        return aStr;
    int end = 0; // units of aStr taken so far
    while (end < aStr.size()) {
        int next = end + 1;
        // A surrogate pair is taken as one step, so aStr.left never ends between its two halves.
        if (aStr.at(end).isHighSurrogate() && next < aStr.size() && aStr.at(next).isLowSurrogate())
            ++next;
        // Each step measures the whole prefix and stops at the first one too wide; with aWidth 40
        // and prefixes measuring 30, 38 and 45, two characters are kept and "..." follows.
        if (aMetrics.horizontalAdvance(aStr.left(next)) > aWidth)
            break;
        end = next;
    }
    return aStr.left(end) + QStringLiteral("...");
}

TKyComboButton::TKyComboButton(QWidget* aParent)
    : QToolButton(aParent)
    , fDropDownMenu(new QMenu(this))
{
    // Separators added through DropDownMenu() stay visible even next to each other or at the
    // menu's edges.
    fDropDownMenu->setSeparatorsCollapsible(false);
    setMenu(fDropDownMenu);
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, &QToolButton::showMenu);
}

void TKyComboButton::Add(const QString& aStr, std::int32_t aImageIndex)
{
    QAction* item = fDropDownMenu->addAction(aStr);
    if (fImageList)
        item->setIcon(fImageList->Icon(aImageIndex));
    fImageIndexes.push_back(aImageIndex);
    // Only the action is captured; its position is looked up when it is clicked.
    connect(item, &QAction::triggered, this, [this, item] {
        DropDownItemOnClick(item);
    });
}

void TKyComboButton::ClearItem()
{
    fDropDownMenu->clear();
    fImageIndexes.clear();
}

QString TKyComboButton::ItemCaption(int aIndex) const
{
    const QList<QAction*> items = fDropDownMenu->actions();
    return aIndex >= 0 && aIndex < items.size() ? items.at(aIndex)->text() : QString();
}

void TKyComboButton::SetIndex(std::int32_t aValue)
{
    // GetCount counts fImageIndexes, so the bound is the number of choices added through Add.
    if (aValue >= GetCount())
        return;
    fIndex = aValue;
    // With a negative value the caption and picture are not touched here; SetCaption empties the
    // text on its next run, for example after a resize.
    if (aValue < 0)
        return;
    SetCaption();
    setIcon(fImageList ? fImageList->Icon(fImageIndexes[static_cast<std::size_t>(aValue)]) : QIcon());
    if (OnChange)
        OnChange(this);
}

void TKyComboButton::SetShowCaption(bool aValue)
{
    fShowCaption = aValue;
    SetCaption();
}

void TKyComboButton::SetImageList(const TKyImageList* aImageList)
{
    fImageList = aImageList;
    UpdateImageList();
}

void TKyComboButton::DropDownItemOnClick(QAction* aItem)
{
    SetIndex(static_cast<std::int32_t>(fDropDownMenu->actions().indexOf(aItem)));
}

void TKyComboButton::SetCaption()
{
    if (!fShowCaption || fIndex < 0 || fIndex >= GetCount()) {
        setText(QString());
        return;
    }
    // A button 150 pixels wide leaves 100 for the caption; below 50 pixels the width is negative
    // and TrimStr returns only "...".
    setText(TrimStr(fontMetrics(), width() - CaptionReserve, ItemCaption(fIndex)));
}

void TKyComboButton::UpdateImageList()
{
    const QList<QAction*> items = fDropDownMenu->actions();
    for (qsizetype item = 0; item < items.size(); ++item)
        items[item]->setIcon(fImageList ? fImageList->Icon(fImageIndexes[static_cast<std::size_t>(item)]) : QIcon());
    const bool chosen = fIndex >= 0 && fIndex < GetCount();
    setIcon(fImageList && chosen ? fImageList->Icon(fImageIndexes[static_cast<std::size_t>(fIndex)]) : QIcon());
}

void TKyComboButton::paintEvent(QPaintEvent*)
{
    // The style draws the frame and the arrow part; the picture and text sit on the left, which a tool button
    // cannot do by itself (it centres them).
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QIcon icon = option.icon;
    const QString text = option.text;
    // Icon and text are blanked so that the style draws only frame and arrow, and they are not
    // drawn twice.
    option.icon = QIcon();
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    // SC_ToolButton is the main part without the arrow, so the label keeps clear of the arrow.
    QRect label = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this);
    label.adjust(ImageMargin, 0, -2, 0);
    if (!icon.isNull()) {
        const QSize size = iconSize();
        const QRect place(label.left(),
                          label.top() + (label.height() - size.height()) / 2,
                          size.width(),
                          size.height());
        icon.paint(&painter, place, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // Text starts 4 pixels after the picture: with the label starting at 3 and a 16-pixel
        // icon, the picture covers 3 to 18 and the text starts at 23.
        label.setLeft(place.right() + 1 + 4);
    }
    painter.drawItemText(label, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), text, QPalette::ButtonText);
}

void TKyComboButton::resizeEvent(QResizeEvent* aEvent)
{
    QToolButton::resizeEvent(aEvent);
    // The trimmed caption depends on width(), so it is worked out again after every resize.
    SetCaption();
}

} // namespace vexa
