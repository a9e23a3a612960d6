#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include <QTimer>

#include "channel/ComMem.h"
#include "channel/KyMessageEndpoint.h"
#include "channel/KyVexaResource.h"
#include "support/KyPicture.h"

namespace vexa
{

class TKyQtEndpointNotifier;

// The thumbnail server's hidden main form: owns the channel, answers one request at a time through the endpoint
// "TFormOpticor", and asks to be closed after an idle period, or on WM_CLOSE when no other thumbnail client
// remains. Main thread only.
class TFormOpticor final
{
public:
    static constexpr std::chrono::milliseconds kIdlePeriod{600000};

    // Raises ECommonMemoryError when the shared region cannot be opened.
    explicit TFormOpticor(std::chrono::milliseconds aIdlePeriod = kIdlePeriod);
    ~TFormOpticor();
    TFormOpticor(const TFormOpticor&) = delete;
    TFormOpticor& operator=(const TFormOpticor&) = delete;

    // Claims the endpoint; false when it cannot (another server holds the name, or the runtime folder is unusable).
    [[nodiscard]] bool Show();

    // Raised when the form closes: after the idle period or on WM_CLOSE. The program then ends.
    std::function<void()> OnClose;

private:
    void FormCreate();
    void FormDestroy();
    void Init();
    void Timer1Timer();
    void On_Endpoint_Message(const TKyMessage& aMessage);
    void WMCopyMessage(const TKyMessage& aMessage);
    void FMThumbnail(const TKyMessage& aMessage);
    bool GetThumbnailFromPath(std::u16string_view aPath, TKyPicture& aBmp);
    bool Draw(std::u16string_view aPath, TKyPicture& aAnswer);
    void Close();

    QTimer Timer1; // idle timer; runs while no request is being served
    bool fReady = false;
    std::unique_ptr<TCommonMemoryStream> Strm;
    TKyCDRequest CDRequest; // the request being served or last served
    TKyMessageEndpoint fEndpoint;
    std::unique_ptr<TKyQtEndpointNotifier> fNotifier;
};

// Exposed for tests: draws aSource onto aTarget with its top-left corner at
// ((target width - source width) div 2, (target height - source height) div 2), truncating toward zero; what
// falls outside is cropped. Straight alpha is blended over what aTarget shows.
void KyDrawCentred(const TKyPicture& aSource, TKyPicture& aTarget);

} // namespace vexa
