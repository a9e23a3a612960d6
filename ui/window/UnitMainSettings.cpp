// The window's settings: its bounds, the tree's width and the input-method flag, then the toolbar's and the
// controller's, all under the program's key.
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>

#include "controller/KyVexaProperty.h"
#include "platform/KyQtSettingsStore.h"
#include "support/KyRegistry.h"
#include "ui/KyDirTreeView.h"
#include "ui/UnitFrameControlPanel.h"
#include "ui/window/UnitMain.h"

namespace vexa
{

namespace
{

constexpr std::int32_t kLayoutVersion = 51; // settings of any other layout are wiped at start
constexpr std::int32_t kDefaultLeftPaneWidth = 150; // logical pixels
// A saved rectangle is used only when this much of it, in logical pixels, lies on one screen: enough to grab
// the title bar.
constexpr int kMinOnScreen = 32;

bool LiesOnAScreen(const QRect& aBounds)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(aBounds);
        if (common.width() >= kMinOnScreen && common.height() >= kMinOnScreen)
            return true;
    }
    return false;
}

} // namespace

void TVexaFormMain::RegistryLoad()
{
    TKyQtSettingsStore store;
    TKyRegistry reg(store);
    if (!reg.OpenKey(kKyRegistryKey, true))
        return;
    if (reg.ReadInteger(u"Version", 0) != kLayoutVersion) {
        static_cast<void>(reg.CloseKey());
        static_cast<void>(reg.DeleteKey(kKyRegistryKey));
        if (!reg.OpenKey(kKyRegistryKey, true))
            return;
    }
    ApplyBounds(reg);
    fLeftPaneWidth = std::max(0, reg.ReadInteger(u"PLeftPane.Width", kDefaultLeftPaneWidth));
    if (fLeftPaneApplied)
        ApplyLeftPaneWidth();
    fIME = reg.ReadBool(u"IME", false);
    fFrameControlPanel->RegistryLoad(reg);
    fVexaProperty->RegistryLoad(reg);
    static_cast<void>(reg.CloseKey());
}

void TVexaFormMain::ApplyBounds(TKyRegistry& aReg)
{
    const QRect current = normalGeometry().isValid() ? normalGeometry() : geometry();
    const QRect saved(aReg.ReadInteger(u"Left", current.left()),
                      aReg.ReadInteger(u"Top", current.top()),
                      aReg.ReadInteger(u"Width", current.width()),
                      aReg.ReadInteger(u"Height", current.height()));
    if (saved == current || saved.width() <= 0 || saved.height() <= 0 || !LiesOnAScreen(saved))
        return;
    setGeometry(saved);
}

void TVexaFormMain::ApplyLeftPaneWidth()
{
    const QList<int> sizes = fSplitter->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : fSplitter->width();
    fSplitter->setSizes({fLeftPaneWidth, std::max(1, total - fLeftPaneWidth)});
    fLeftPaneApplied = true;
}

int TVexaFormMain::LeftPaneWidth() const
{
    const QList<int> sizes = fSplitter->sizes();
    return fLeftPaneApplied && !sizes.isEmpty() ? sizes[0] : fLeftPaneWidth;
}

void TVexaFormMain::showEvent(QShowEvent* aEvent)
{
    // The splitter shares out its width only once laid out; before that a width would be scaled away.
    if (!fLeftPaneApplied)
        ApplyLeftPaneWidth();
    QMainWindow::showEvent(aEvent);
}

void TVexaFormMain::RegistrySave()
{
    TKyQtSettingsStore store;
    TKyRegistry reg(store);
    if (!reg.OpenKey(kKyRegistryKey, true)) {
        ShowMessage(QStringLiteral("設定を保存できません：") + store.FileName());
        return;
    }
    reg.WriteInteger(u"Version", kLayoutVersion);
    const QRect bounds = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    reg.WriteInteger(u"Left", bounds.left());
    reg.WriteInteger(u"Top", bounds.top());
    reg.WriteInteger(u"Width", bounds.width());
    reg.WriteInteger(u"Height", bounds.height());
    reg.WriteInteger(u"PLeftPane.Width", LeftPaneWidth());
    reg.WriteBool(u"IME", fIME);
    fFrameControlPanel->RegistrySave(reg);
    fVexaProperty->RegistrySave(reg);
    if (!reg.CloseKey())
        ShowMessage(QStringLiteral("設定を保存できません：") + store.FileName());
}

} // namespace vexa
