#pragma once

#include <QLabel>

namespace vexa
{

// A one-line label for a path: it takes no width of its own and, when the path is longer than the room it gets,
// shows its start and its end with an ellipsis between (the file name stays readable). text() is the whole path,
// which the tooltip shows too.
class TKyElidedLabel final : public QLabel
{
public:
    explicit TKyElidedLabel(QWidget* aParent = nullptr);

    void SetPathText(const QString& aText);

protected:
    void paintEvent(QPaintEvent* aEvent) override;
};

} // namespace vexa
