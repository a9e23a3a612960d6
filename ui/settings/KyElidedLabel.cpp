#include "ui/settings/KyElidedLabel.h"

#include <QPainter>
#include <QSizePolicy>
#include <QStyle>

namespace vexa
{

TKyElidedLabel::TKyElidedLabel(QWidget* aParent)
    : QLabel(aParent)
{
    // A long path must not widen the page, and with it the dialog.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void TKyElidedLabel::SetPathText(const QString& aText)
{
    setText(aText);
    setToolTip(aText);
}

void TKyElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
    style()
        ->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

} // namespace vexa
