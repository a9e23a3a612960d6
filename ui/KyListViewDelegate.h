#pragma once

#include <QSize>
#include <QStyledItemDelegate>

class QFontMetrics;

namespace vexa
{

// The width a report cell without an icon needs to show aText whole.
int ReportCellWidth(const QFontMetrics& aMetrics, const QString& aText);

// Draws the list's cells. Its size never asks the model: a view sampling one row's size hint would make the owner
// fill a row nobody sees. A report cell is one line, drawn with a single text layout (the standard delegate
// lays each text out several times, which a screen of a few hundred cells pays for on every scroll step). The
// icon view puts the picture above a centred name.
class TKyListViewDelegate final : public QStyledItemDelegate
{
public:
    TKyListViewDelegate(QObject* aParent, bool aIconView);

    void SetItemSize(QSize aValue) { fItemSize = aValue; }

    QSize sizeHint(const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override;
    void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* aOption, const QModelIndex& aIndex) const override;

private:
    bool fIconView;
    QSize fItemSize;
};

} // namespace vexa
