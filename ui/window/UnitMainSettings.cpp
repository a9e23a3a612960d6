// The window's settings: its bounds, the tree's width and the input-method flag, then the toolbar's and the
// controller's, all under the program's key.
#include <algorithm>
#include <cstdint>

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
constexpr int kMinListWidth = 50; // logical pixels the list keeps beside however wide a tree
// A saved rectangle is used only when this much of it, in logical pixels, lies on one screen: enough to grab
// the title bar.
constexpr int kMinOnScreen = 32;

// What the screens can show together, in logical pixels; empty without a screen.
QRect Desktop()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableVirtualGeometry() : QRect();
}

// Whether kMinOnScreen of the rectangle lies on one screen. In 64 bits: a damaged value may be any 32-bit integer,
// and a QRect of it would overflow.
bool LiesOnAScreen(std::int64_t aLeft, std::int64_t aTop, std::int64_t aWidth, std::int64_t aHeight)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        const std::int64_t width = std::min<std::int64_t>(aLeft + aWidth, std::int64_t{area.x()} + area.width())
            - std::max<std::int64_t>(aLeft, area.x());
        const std::int64_t height = std::min<std::int64_t>(aTop + aHeight, std::int64_t{area.y()} + area.height())
            - std::max<std::int64_t>(aTop, area.y());
        if (width >= kMinOnScreen && height >= kMinOnScreen)
            return true;
    }
    return false;
}

// The first start's bounds: about two thirds of the screen, centred, but not below aMinimum where the screen has
// room for it.
QRect DefaultBounds(const QScreen* aScreen, QSize aMinimum)
{
    if (!aScreen)
        return QRect(QPoint(0, 0), aMinimum);
    const QRect area = aScreen->availableGeometry();
    const QSize size(std::min(area.width(), std::max(aMinimum.width(), area.width() * 2 / 3)),
                     std::min(area.height(), std::max(aMinimum.height(), area.height() * 2 / 3)));
    return QRect(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2,
                 size.width(),
                 size.height());
}

// A stored tree width cut to what the screens can show beside a list.
std::int32_t FitLeftPaneWidth(std::int32_t aWidth)
{
    const QRect desktop = Desktop();
    const std::int32_t widest = std::max(0, desktop.width() - kMinListWidth);
    return std::clamp(aWidth, 0, desktop.isEmpty() ? std::max(0, aWidth) : widest);
}

} // namespace

void TVexaFormMain::RegistryLoad()
{
    TKyQtSettingsStore store;
    TKyRegistry reg(store);
    // A store that cannot be opened reads every value as its default.
    bool open = reg.OpenKey(kKyRegistryKey, true);
    if (!open && !store.ErrorText().isEmpty())
        ShowMessage(store.ErrorText());
    if (open && reg.ReadInteger(u"Version", 0) != kLayoutVersion) {
        static_cast<void>(reg.CloseKey());
        static_cast<void>(reg.DeleteKey(kKyRegistryKey));
        open = reg.OpenKey(kKyRegistryKey, true);
    }
    ApplyBounds(reg);
    fLeftPaneWidth = FitLeftPaneWidth(reg.ReadInteger(u"PLeftPane.Width", kDefaultLeftPaneWidth));
    if (fLeftPaneApplied)
        ApplyLeftPaneWidth();
    fIME = reg.ReadBool(u"IME", false);
    fFrameControlPanel->RegistryLoad(reg);
    fVexaProperty->RegistryLoad(reg);
    if (open)
        static_cast<void>(reg.CloseKey());
}

void TVexaFormMain::ApplyBounds(TKyRegistry& aReg)
{
    // Each value missing takes the first start's; sizes are cut to what the screens show together, and a place
    // where too little of the window would show gives the first start's bounds.
    const QRect first = DefaultBounds(screen(), size());
    const QRect desktop = Desktop();
    const std::int64_t left = aReg.ReadInteger(u"Left", first.left());
    const std::int64_t top = aReg.ReadInteger(u"Top", first.top());
    std::int64_t width = aReg.ReadInteger(u"Width", first.width());
    std::int64_t height = aReg.ReadInteger(u"Height", first.height());
    if (!desktop.isEmpty()) {
        width = std::min<std::int64_t>(width, desktop.width());
        height = std::min<std::int64_t>(height, desktop.height());
    }
    const bool usable = width > 0 && height > 0 && LiesOnAScreen(left, top, width, height);
    setGeometry(
        usable ? QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height))
               : first);
}

void TVexaFormMain::ApplyLeftPaneWidth()
{
    // However wide the stored tree, the list keeps some room beside it.
    const QList<int> sizes = fSplitter->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : fSplitter->width();
    const int tree = std::clamp(fLeftPaneWidth, 0, std::max(0, total - kMinListWidth));
    fSplitter->setSizes({tree, std::max(1, total - tree)});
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
        ShowMessage(store.ErrorText().isEmpty() ? QStringLiteral("設定を保存できません：") + store.FileName()
                                                : store.ErrorText());
        return;
    }
    reg.WriteInteger(u"Version", kLayoutVersion);
    const QRect bounds = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    reg.WriteInteger(u"Left", bounds.left());
    reg.WriteInteger(u"Top", bounds.top());
    reg.WriteInteger(u"Width", bounds.width());
    reg.WriteInteger(u"Height", bounds.height());
    reg.WriteInteger(u"PLeftPane.Width", FitLeftPaneWidth(LeftPaneWidth()));
    reg.WriteBool(u"IME", fIME);
    fFrameControlPanel->RegistrySave(reg);
    fVexaProperty->RegistrySave(reg);
    if (!reg.CloseKey())
        ShowMessage(QStringLiteral("設定を保存できません：") + store.FileName());
}

} // namespace vexa
