#pragma once
// The check for the latest version: HEAD for the version file (a 302 answer that the client could not follow is
// tried once more at its "Location"), then GET of the address the HEAD ended at, parsed into a TKyVersionReply.
// Asynchronous on the caller's event loop; every redirect is followed by hand and checked first. Main thread only.

#include <chrono>
#include <functional>
#include <string>

#include <QObject>
#include <QString>
#include <QUrl>

#include "update/KyVersionReply.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace vexa
{

// Shown when the version file cannot be found: no answer, an answer other than success, or the time limit.
inline constexpr std::u16string_view kKyVersionFileNotFound = u"指定したページまたはファイルが見つかりませんでした．";
inline constexpr std::chrono::milliseconds kKyVersionCheckTimeLimit{30000};

struct TKyVersionCheckResult {
    bool Succeeded = false;
    std::u16string Message; // on failure: what the user is told
    TKyVersionReply Reply; // on success
    bool UpdateEnabled = false; // on success: the reply names an https package
};

class TKyVersionCheck final : public QObject
{
public:
    // aTimeLimit bounds the whole check, every request and redirect included.
    explicit TKyVersionCheck(std::chrono::milliseconds aTimeLimit = kKyVersionCheckTimeLimit,
                             QObject* aParent = nullptr);
    ~TKyVersionCheck() override;

    // Starts a check of aUrl; OnFinished reports it, never from within Start. A running check is dropped.
    void Start(const QString& aUrl);
    bool Running() const noexcept { return fRunning; }

    std::function<void(const TKyVersionCheckResult&)> OnFinished;

private:
    enum class TStep { Head, LocationHead, Get };

    void Send(TStep aStep, const QUrl& aUrl);
    void On_Reply_Finished();
    void On_Timer_Timeout();
    // Follows a redirect answer of the current step; false when the answer is no redirect to follow.
    bool FollowRedirect(const QUrl& aTarget);
    void Fail(std::u16string aMessage);
    void Finish(TKyVersionCheckResult aResult);
    void DropReply();

    QNetworkAccessManager* fManager; // child
    QTimer* fTimer; // child
    QNetworkReply* fReply = nullptr; // the request in flight, if any
    TStep fStep = TStep::Head;
    QUrl fUrl; // the address of the request in flight
    int fRedirects = 0; // followed within the current step
    bool fRunning = false;
    unsigned fGeneration = 0; // one per Start: a deferred failure of an earlier check is dropped
};

} // namespace vexa
