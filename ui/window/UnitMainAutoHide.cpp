// Stay on top and auto-hide: the window minimises half a second after the user turns to another program and, on
// return, has the cursor in the search box.
#include <QComboBox>
#include <QGuiApplication>
#include <QTimer>

#include "controller/KyVexaProperty.h"
#include "ui/UnitFrameControlPanel.h"
#include "ui/window/UnitMain.h"

namespace vexa
{

namespace
{

constexpr int kHideDelayMs = 500;

} // namespace

void TVexaFormMain::SetWindowParamater()
{
    const bool onTop = fVexaProperty->StayOnTop;
    if (onTop != windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        const bool visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop); // hides a shown window
        if (visible)
            show();
    }
    delete fHideTimer;
    fHideTimer = nullptr;
    if (fVexaProperty->HideAuto) {
        fHideTimer = new QTimer(this);
        fHideTimer->setInterval(kHideDelayMs);
        connect(fHideTimer, &QTimer::timeout, this, [this] {
            On_HideTimer_Timer();
        });
    }
}

void TVexaFormMain::On_ApplicationStateChanged(Qt::ApplicationState aState)
{
    if (!fHideTimer)
        return;
    if (aState == Qt::ApplicationActive) {
        fHideTimer->stop();
        if (fVexaProperty->HideAuto)
            fFrameControlPanel->ESearch()->setFocus(Qt::ActiveWindowFocusReason);
    } else if (fVexaProperty->HideAuto) {
        fHideTimer->start();
    }
}

bool TVexaFormMain::HideTimerActive() const
{
    return fHideTimer && fHideTimer->isActive();
}

void TVexaFormMain::On_HideTimer_Timer()
{
    fHideTimer->stop();
    showMinimized();
}

void TVexaFormMain::On_Property()
{
    // Neither stay-on-top nor auto-hide is in force while the settings are edited.
    const bool onTop = fVexaProperty->StayOnTop;
    const bool hideAuto = fVexaProperty->HideAuto;
    fVexaProperty->StayOnTop = false;
    fVexaProperty->HideAuto = false;
    SetWindowParamater();
    fVexaProperty->StayOnTop = onTop;
    fVexaProperty->HideAuto = hideAuto;
    if (OnPropertyDialog)
        OnPropertyDialog(*fVexaProperty);
    SetWindowParamater();
}

} // namespace vexa
