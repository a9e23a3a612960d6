/*
 * Keeps a row of sunken, fixed-width labels in a resizable status bar, rebuilt as a whole by
 * SetPanels and read or written by position.
 */
#include "ui/KyStatusBar.h"

#include <QLabel>

namespace vexa
{

TKyStatusBar::TKyStatusBar(QWidget* aParent)
    : QStatusBar(aParent)
{
    setSizeGripEnabled(true);
}

void TKyStatusBar::SetPanels(int aCount, int aWidth)
{
    // Old labels leave the bar before deletion, so SetPanels(3, 100) after SetPanels(2, 80) leaves
    // three panels 100 pixels wide.
    for (QLabel* panel : fPanels) {
        removeWidget(panel);
        delete panel;
    }
    fPanels.clear();
    for (int i = 0; i < aCount; ++i) {
        auto* panel = new QLabel(this);
        panel->setFixedWidth(aWidth);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        addWidget(panel);
        fPanels.append(panel);
    }
}

QString TKyStatusBar::PanelText(int aIndex) const
{
    return aIndex >= 0 && aIndex < PanelCount() ? fPanels[aIndex]->text() : QString();
}

void TKyStatusBar::SetPanelText(int aIndex, const QString& aText)
{
    if (aIndex >= 0 && aIndex < PanelCount())
        fPanels[aIndex]->setText(aText);
}

} // namespace vexa
