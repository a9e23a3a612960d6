#pragma once

#include <QHeaderView>
#include <QRect>

namespace vexa
{

// The report view's header: the sort arrow stands on one column, right of the caption, or left of it when the
// column is right-aligned, so that it never covers the text the column lines up on. The arrow is kept by column
// index, so it survives every change of the columns' widths, captions or number.
class TKyListViewHeader final : public QHeaderView
{
public:
    explicit TKyListViewHeader(QWidget* aParent);

    void SetArrow(int aSection, bool aUp); // -1: no arrow
    int ArrowSection() const noexcept { return fArrowSection; }
    bool ArrowUp() const noexcept { return fArrowUp; }
    // Where the arrow of aSection is drawn, in header coordinates; empty when the section has no arrow or is not
    // shown.
    QRect ArrowRect(int aSection) const;

protected:
    void paintSection(QPainter* aPainter, const QRect& aRect, int aLogicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader* aOption, int aLogicalIndex) const override;

private:
    bool ArrowOnLeft(int aSection) const;
    QRect ArrowRectIn(const QRect& aLabelRect, int aSection) const;

    int fArrowSection = -1;
    bool fArrowUp = true;
};

} // namespace vexa
