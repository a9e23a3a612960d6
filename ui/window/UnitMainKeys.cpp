// The window's keys. Ctrl+C, F2, Delete, Enter and Ctrl+A belong to the list, and Enter and Down to the search
// box: none of them is bound here.
#include <QGuiApplication>
#include <QShortcut>

#include "ui/window/UnitMain.h"

namespace vexa
{

void TVexaFormMain::InitShortcuts()
{
    const auto bind = [this](std::initializer_list<QKeySequence> aKeys, auto aHandler) {
        for (const QKeySequence& key : aKeys) {
            auto* shortcut = new QShortcut(key, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, aHandler);
        }
    };
    bind({QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_L)}, [this] {
        FocusSearchBox();
    });
    bind({QKeySequence(Qt::CTRL | Qt::Key_B), QKeySequence(Qt::ALT | Qt::Key_Left)}, [this] {
        On_Back();
    });
    bind({QKeySequence(Qt::ALT | Qt::Key_Right)}, [this] {
        On_Forward();
    });
    bind({QKeySequence(Qt::CTRL | Qt::Key_U), QKeySequence(Qt::ALT | Qt::Key_Up)}, [this] {
        On_UpperFolder();
    });
    bind({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)}, [this] {
        On_Reload();
    });
    bind({QKeySequence(Qt::CTRL | Qt::Key_P)}, [this] {
        On_Property();
    });
    bind({QKeySequence(Qt::CTRL | Qt::Key_Q)}, [this] {
        close();
    });

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState aState) {
        On_ApplicationStateChanged(aState);
    });
}

} // namespace vexa
