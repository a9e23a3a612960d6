#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QToolButton>

#include "ui/KyNotifyEvent.h"

class QAction;
class QFontMetrics;
class QMenu;

namespace vexa
{

class TKyImageList;

// aStr when it fits in aWidth pixels; otherwise its longest start that fits, followed by "...". The ellipsis is
// not counted, so the result may be wider than aWidth by it; nothing fits: "...". A character outside the
// basic plane is never cut in half.
QString TrimStr(const QFontMetrics& aMetrics, int aWidth, const QString& aStr);

// A split button that offers a list of choices in its drop-down menu and shows the chosen one's picture and
// caption (cut to the button's width), text on the left. A click on either part opens the menu.
class TKyComboButton final : public QToolButton
{
public:
    explicit TKyComboButton(QWidget* aParent = nullptr);

    // Appends a choice; aImageIndex indexes the image list (-1: no picture).
    void Add(const QString& aStr, std::int32_t aImageIndex);
    void ClearItem(); // the chosen index stays as it is; callers choose again
    int GetCount() const noexcept { return static_cast<int>(fImageIndexes.size()); }
    QString ItemCaption(int aIndex) const;

    std::int32_t Index() const noexcept { return fIndex; }
    // A negative value only stores it (nothing chosen); a choice updates caption and picture and raises
    // OnChange; past the last choice nothing happens.
    void SetIndex(std::int32_t aValue);

    bool ShowCaption() const noexcept { return fShowCaption; }
    void SetShowCaption(bool aValue);

    const TKyImageList* ImageList() const noexcept { return fImageList; }
    void SetImageList(const TKyImageList* aImageList); // not owned
    QMenu* DropDownMenu() const noexcept { return fDropDownMenu; }

    // The caption shown is the chosen caption cut to the button's width less this many pixels (picture,
    // margins and the arrow part).
    static constexpr int CaptionReserve = 50;
    static constexpr int ImageMargin = 3; // left of the picture

    TKyNotifyEvent OnChange;

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    void DropDownItemOnClick(QAction* aItem);
    void SetCaption();
    void UpdateImageList();

    QMenu* fDropDownMenu = nullptr; // child
    std::int32_t fIndex = -1; // -1: none chosen
    bool fShowCaption = true;
    const TKyImageList* fImageList = nullptr; // not owned
    std::vector<std::int32_t> fImageIndexes; // per choice, in menu order
};

} // namespace vexa
