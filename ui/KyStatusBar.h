#pragma once

#include <QList>
#include <QStatusBar>
#include <QString>

class QLabel;

namespace vexa
{

// The main window's status bar: a row of fixed-width text panels from the left, as many as its owner asks for.
class TKyStatusBar final : public QStatusBar
{
public:
    explicit TKyStatusBar(QWidget* aParent = nullptr);

    // Removes every panel, then adds aCount empty panels of aWidth logical pixels each.
    void SetPanels(int aCount, int aWidth);
    int PanelCount() const noexcept { return static_cast<int>(fPanels.size()); }
    // Empty for an index out of range.
    QString PanelText(int aIndex) const;
    // Nothing for an index out of range.
    void SetPanelText(int aIndex, const QString& aText);

private:
    QList<QLabel*> fPanels; // children of the bar
};

} // namespace vexa
