// The program Vexa: one window per user. A second start brings the running window forward and ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>

#include "channel/KyInstanceLock.h"
#include "channel/KyMessageEndpoint.h"
#include "channel/KyRuntimeFolder.h"
#include "channel/KyVexaResource.h"
#include "ui/KyQtTranslations.h"
#include "ui/window/UnitMain.h"

namespace
{

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNoDisplay = 2;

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

} // namespace

int main(int argc, char** argv)
{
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
        // A window that is still being made has no endpoint yet: this start then ends without a word.
        if (const vexa::TKyEndpointHandle window = vexa::KyFindEndpoint(vexa::Vexa_EndpointName))
            static_cast<void>(vexa::KyPostMessage(window, vexa::FM_SHOWWINDOW, 0, 0));
        return kExitOk;
    }

    const QtMessageHandler previous = qInstallMessageHandler(&OnQtMessage);
    gStarting = true;
    QApplication application(argc, argv);
    gStarting = false;
    qInstallMessageHandler(previous);
    vexa::InstallQtTranslations(application);

    vexa::TVexaFormMainOptions options;
    options.EndpointName = vexa::Vexa_EndpointName;
    vexa::TVexaFormMain window(options);
    window.show();
    return application.exec();
}
