// The window's endpoint (where Opticor answers and a second start knocks) and the thumbnail client.

#include <QTimer>

#include "channel/ComMem.h"
#include "channel/KyMessageEndpoint.h"
#include "channel/KyRuntimeFolder.h"
#include "platform/KyQtDispatcher.h"
#include "platform/KyQtEndpointNotifier.h"
#include "support/KyUnicode.h"
#include "thumbnails/KyProcessStart.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/window/KyResultList.h"
#include "ui/window/UnitMain.h"

namespace vexa
{

namespace
{

constexpr int kWatchIntervalMs = 1000;

QString ChannelError(const std::string& aText, const std::string& aReason)
{
    QString text = QString::fromStdU16String(Utf8ToText(aText));
    if (!aReason.empty())
        text += QStringLiteral("（") + QString::fromStdU16String(Utf8ToText(aReason)) + QStringLiteral("）");
    return text;
}

} // namespace

void TVexaFormMain::InitThumbnailDB()
{
    fEndpoint = std::make_unique<TKyMessageEndpoint>();
    // A name left by a window that is still starting stays its own; this one then works unnamed.
    bool opened = !fOptions.EndpointName.empty() && fEndpoint->Open(fOptions.EndpointName);
    if (!opened)
        opened = fEndpoint->Open();
    if (!opened) {
        std::string reason;
        static_cast<void>(KyRuntimeFolder(&reason));
        ShowMessage(ChannelError("サムネイルサーバーとの通信を準備できません。", reason));
        return;
    }
    fEndpoint->OnMessage = [this](const TKyMessage& aMessage) {
        On_Endpoint_Message(aMessage);
    };
    fEndpointNotifier = std::make_unique<TKyQtEndpointNotifier>(*fEndpoint);

    fProcessStarter = std::make_unique<TKyPosixProcessStarter>();
    try {
        fThumbnailDB = std::make_unique<TKyThumbnailDB>(*fDispatcher, *fProcessStarter);
    } catch (const ECommonMemoryError& aError) {
        ShowMessage(ChannelError(aError.what(), aError.Reason()));
        return;
    }
    fThumbnailDB->Handle = fEndpoint->Handle();
    fThumbnailDB->ServerFolder = fOptions.ServerFolder.empty() ? KyProgramFolder() : fOptions.ServerFolder;
    // The client awaits a starting server, another client's request and the answer through this event loop, never
    // inside a call: requests are made while rows are painted, and a wait there would freeze the window.
    fWatchTimer = new QTimer(this);
    fWatchTimer->setInterval(kWatchIntervalMs);
    connect(fWatchTimer, &QTimer::timeout, this, [this] {
        fThumbnailDB->Watch();
    });
    fWatchTimer->start();
}

void TVexaFormMain::On_Endpoint_Message(const TKyMessage& aMessage)
{
    if (aMessage.Msg == FM_THUMBNAIL) {
        if (fResultList)
            fResultList->On_FMThumbnail(aMessage.LParam);
    } else if (aMessage.Msg == FM_SHOWWINDOW) {
        ShowFromOtherStart();
    } else if (aMessage.Msg == FM_OPENFILE) {
        ShowFromOtherStart();
        OpenFromOtherStart(std::string(aMessage.Data.begin(), aMessage.Data.end()));
    }
}

void TVexaFormMain::ShowFromOtherStart()
{
    showNormal();
    raise();
    activateWindow();
}

} // namespace vexa
