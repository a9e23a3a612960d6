// Stay on top and auto-hide, and neither while the settings are edited.
#include <QComboBox>
#include <QGuiApplication>
#include <QTest>

#include "controller/KyVexaProperty.h"
#include "tests/window/MainWindowFixture.h"
#include "ui/UnitFrameControlPanel.h"

namespace vexa::testing
{

TEST_F(MainWindowFixture, AutoHideMinimisesWhenTheUserLeavesAndFocusesTheSearchBoxOnReturn)
{
    auto window = Start();
    // HideAuto does nothing until SetWindowParamater applies the property to the window.
    window->Property().HideAuto = true;
    window->SetWindowParamater();

    // The signal is emitted directly, as Qt does when the application loses the focus.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(WaitFor([&window] {
        return window->isMinimized();
    }));
    // Restored before the application turns active again, so the return can put the focus in the
    // search box.
    window->showNormal();
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(window->FrameControlPanel()->ESearch()->hasFocus());

    // Leaving and coming back within the half second keeps the window.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    // Going inactive only starts the hide timer; turning active again stops it before it fires, so
    // the window stays.
    EXPECT_TRUE(window->HideTimerActive());
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(window->HideTimerActive());
    Close(window);
}

TEST_F(MainWindowFixture, NeitherStayOnTopNorAutoHideWhileTheSettingsAreEdited)
{
    auto window = Start();
    window->Property().StayOnTop = true;
    window->Property().HideAuto = true;
    window->SetWindowParamater();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    bool onTopDuring = true;
    bool hidingDuring = true;
    // Runs while the property dialog is open. It records the stay-on-top flag and makes the
    // application inactive, so both checks see the window during editing.
    window->OnPropertyDialog = [&](TVexaProperty&) {
        onTopDuring = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        hidingDuring = window->HideTimerActive();
    };
    // Ctrl+P opens the property dialog, which calls OnPropertyDialog.
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(onTopDuring);
    EXPECT_FALSE(hidingDuring);
    // After the dialog closes, stay-on-top is set again.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "back after the dialog";
    Close(window);
}

} // namespace vexa::testing
