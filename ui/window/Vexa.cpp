// The program Vexa: one window per user. A second start brings the running window forward, hands it the
// catalogue file it was given, and ends.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QIcon>

#include "channel/KyInstanceLock.h"
#include "channel/KyMessageEndpoint.h"
#include "channel/KyRuntimeFolder.h"
#include "channel/KyVexaResource.h"
#include "platform/KyDesktopIds.h"
#include "support/KyUnicode.h"
#include "ui/KyQtTranslations.h"
#include "ui/window/KyVexaCommandLine.h"
#include "ui/window/UnitMain.h"

namespace
{

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNoDisplay = 2;
constexpr int kExitUsage = 2;
// How long a second start with a file waits for the first start's window to be made.
constexpr auto kWindowWait = std::chrono::seconds(10);
constexpr auto kWindowPoll = std::chrono::milliseconds(100);

constexpr char kNoDisplay[] =
    "Vexa: ウィンドウを表示する画面がありません（DISPLAY も WAYLAND_DISPLAY も設定されていないか、"
    "画面に接続できません）。X サーバーかデスクトップの上で起動するか、"
    "xvfb-run build/bin/Vexa で起動してください。\n";

bool Set(const char* aName)
{
    const char* value = std::getenv(aName);
    return value != nullptr && value[0] != '\0';
}

bool gStarting = false; // QApplication is being made: a fatal message means the platform failed

// Qt ends the process (abort) when no platform plugin can start; the user gets the reason and status 2 instead.
void OnQtMessage(QtMsgType aType, const QMessageLogContext&, const QString& aMessage)
{
    if (gStarting && aType == QtFatalMsg) {
        std::fputs(kNoDisplay, stderr);
        std::_Exit(kExitNoDisplay);
    }
    std::fprintf(stderr, "%s\n", aMessage.toLocal8Bit().constData());
}

void PrintError(std::u16string_view aText)
{
    const std::string bytes = "Vexa: " + vexa::TextToUtf8(aText) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

// Hands aPath to the running window, waiting a while for a window that is still being made. The window has taken
// it when this returns true.
bool HandOver(const std::string& aPath)
{
    vexa::TKyMessage message;
    message.Msg = vexa::FM_OPENFILE;
    message.Data.assign(aPath.begin(), aPath.end());
    const auto until = std::chrono::steady_clock::now() + kWindowWait;
    while (true) {
        if (const vexa::TKyEndpointHandle window = vexa::KyFindEndpoint(vexa::Vexa_EndpointName))
            return vexa::KySendMessage(window, message);
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(kWindowPoll);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    const vexa::TKyVexaCommandLine commandLine =
        vexa::ParseVexaCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (commandLine.Action) {
    case vexa::TKyVexaCommandLine::TAction::Help:
        std::fputs(vexa::VexaUsageText().c_str(), stdout);
        return kExitOk;
    case vexa::TKyVexaCommandLine::TAction::Version:
        std::fputs(vexa::VexaVersionText().c_str(), stdout);
        return kExitOk;
    case vexa::TKyVexaCommandLine::TAction::Usage:
        PrintError(commandLine.Error);
        std::fputs("使い方は Vexa --help で表示されます。\n", stderr);
        return kExitUsage;
    case vexa::TKyVexaCommandLine::TAction::Run:
        break;
    }

    if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        std::fputs(kNoDisplay, stderr);
        return kExitNoDisplay;
    }

    vexa::TKyInstanceLock lock;
    if (!lock.TryAcquire(vexa::Vexa_MutexName)) {
        std::string reason;
        if (vexa::KyRuntimeFolder(&reason).empty()) {
            std::fprintf(stderr, "Vexa: 作業フォルダーを使えません（%s）。\n", reason.c_str());
            return kExitFailed;
        }
        if (!commandLine.Path.empty()) {
            if (HandOver(commandLine.Path))
                return kExitOk;
            PrintError(u"動いている Vexa にファイルを渡せませんでした：" + vexa::DecodeFileName(commandLine.Path));
            return kExitFailed;
        }
        // A window that is still being made has no endpoint yet: this start then ends without a word.
        if (const vexa::TKyEndpointHandle window = vexa::KyFindEndpoint(vexa::Vexa_EndpointName))
            static_cast<void>(vexa::KyPostMessage(window, vexa::FM_SHOWWINDOW, 0, 0));
        return kExitOk;
    }

    // Qt reads its own options from the command line; the program's arguments are read above, and none of them
    // (a file named like an option after "--") may reach Qt.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    const QtMessageHandler previous = qInstallMessageHandler(&OnQtMessage);
    gStarting = true;
    QApplication application(qtArgc, qtArgv);
    gStarting = false;
    qInstallMessageHandler(previous);
    vexa::InstallQtTranslations(application);
    // The desktop matches the window to its entry by this id, and shows the entry's icon for it.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(vexa::kVexaApplicationId));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(vexa::kVexaApplicationId)));

    vexa::TVexaFormMainOptions options;
    options.EndpointName = vexa::Vexa_EndpointName;
    options.OpenPath = commandLine.Path;
    vexa::TVexaFormMain window(options);
    window.show();
    return application.exec();
}
