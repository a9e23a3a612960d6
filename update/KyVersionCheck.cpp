#include "update/KyVersionCheck.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "update/KyUpdateAddress.h"

namespace vexa
{

namespace
{

constexpr int kMaxRedirects = 15; // per request, as many as the client the version file was first served to
constexpr char kAccept[] = "text/html, */*";
constexpr char kUserAgent[] = "Mozilla/3.0 (compatible; Indy Library)";
constexpr std::u16string_view kNotAllowed = u"更新確認のアドレスには https を使ってください：";
constexpr std::u16string_view kRedirectRefused = u"安全でない転送先には接続しません：";
constexpr std::u16string_view kTooManyRedirects = u"転送が多すぎます：";

bool IsRedirect(int aStatus)
{
    return aStatus == 301 || aStatus == 302 || aStatus == 303 || aStatus == 307 || aStatus == 308;
}

std::u16string Text(const QString& aText)
{
    return aText.toStdU16String();
}

std::u16string Text(const QUrl& aUrl)
{
    return aUrl.toDisplayString().toStdU16String();
}

} // namespace

TKyVersionCheck::TKyVersionCheck(std::chrono::milliseconds aTimeLimit, QObject* aParent)
    : QObject(aParent)
    , fManager(new QNetworkAccessManager(this))
    , fTimer(new QTimer(this))
{
    fManager->setProxy(QNetworkProxy::NoProxy);
    fTimer->setSingleShot(true);
    fTimer->setInterval(aTimeLimit);
    connect(fTimer, &QTimer::timeout, this, &TKyVersionCheck::On_Timer_Timeout);
}

TKyVersionCheck::~TKyVersionCheck()
{
    if (fReply) {
        disconnect(fReply, nullptr, this, nullptr);
        fReply->abort();
        delete fReply;
        fReply = nullptr;
    }
}

void TKyVersionCheck::Start(const QString& aUrl)
{
    DropReply();
    ++fGeneration;
    fRunning = true;
    fTimer->start();
    const QUrl url(aUrl, QUrl::StrictMode);
    if (!IsAllowedUpdateAddress(url)) {
        const std::u16string message = std::u16string(kNotAllowed) + Text(aUrl);
        QMetaObject::invokeMethod(
            this,
            [this, generation = fGeneration, message] {
                if (generation == fGeneration && fRunning)
                    Fail(message);
            },
            Qt::QueuedConnection);
        return;
    }
    fRedirects = 0;
    Send(TStep::Head, url);
}

void TKyVersionCheck::Send(TStep aStep, const QUrl& aUrl)
{
    fStep = aStep;
    fUrl = aUrl;
    QNetworkRequest request(aUrl);
    // Followed here, so that each hop is checked before it is taken.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", kAccept);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    fReply = aStep == TStep::Get ? fManager->get(request) : fManager->head(request);
    connect(fReply, &QNetworkReply::finished, this, &TKyVersionCheck::On_Reply_Finished);
}

void TKyVersionCheck::On_Reply_Finished()
{
    QNetworkReply* reply = fReply;
    fReply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply->rawHeader("Location");
    const QUrl target = location.isEmpty() ? QUrl() : fUrl.resolved(QUrl::fromEncoded(location));

    if (IsRedirect(status) && target.isValid() && FollowRedirect(target))
        return;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        if (fStep != TStep::Get) {
            fRedirects = 0;
            Send(TStep::Get, fUrl); // the address the HEAD ended at
            return;
        }
        const QByteArray body = reply->readAll();
        TKyVersionCheckResult result;
        result.Succeeded = true;
        result.Reply =
            ParseVersionReply(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(body.constData()),
                                                            static_cast<std::size_t>(body.size())));
        result.UpdateEnabled = IsUpdatePackageAddress(result.Reply.ZipURL);
        Finish(std::move(result));
        return;
    }
    if (fStep == TStep::Head) {
        // A 302 the client gave up on is asked once more at its "Location"; every other failure means not found.
        if (status == 302 && target.isValid()) {
            if (!IsAllowedRedirect(fUrl, target)) {
                Fail(std::u16string(kRedirectRefused) + Text(target));
                return;
            }
            fRedirects = 0;
            Send(TStep::LocationHead, target);
            return;
        }
        Fail(std::u16string(kKyVersionFileNotFound));
        return;
    }
    if (IsRedirect(status) && fRedirects > kMaxRedirects) {
        Fail(std::u16string(kTooManyRedirects) + Text(fUrl));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        Fail(Text(reply->errorString()));
        return;
    }
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    Fail(Text(QStringLiteral("HTTP %1 %2 (%3)").arg(status).arg(reason, fUrl.toDisplayString())));
}

bool TKyVersionCheck::FollowRedirect(const QUrl& aTarget)
{
    if (fRedirects >= kMaxRedirects) {
        ++fRedirects; // gives up: the answer stands as the request's result
        return false;
    }
    if (!IsAllowedRedirect(fUrl, aTarget)) {
        Fail(std::u16string(kRedirectRefused) + Text(aTarget));
        return true;
    }
    ++fRedirects;
    Send(fStep, aTarget);
    return true;
}

void TKyVersionCheck::On_Timer_Timeout()
{
    if (!fRunning)
        return;
    DropReply();
    Fail(std::u16string(kKyVersionFileNotFound));
}

void TKyVersionCheck::Fail(std::u16string aMessage)
{
    TKyVersionCheckResult result;
    result.Message = std::move(aMessage);
    Finish(std::move(result));
}

void TKyVersionCheck::Finish(TKyVersionCheckResult aResult)
{
    fRunning = false;
    fTimer->stop();
    fManager->clearConnectionCache(); // the connection closes with each check
    if (OnFinished)
        OnFinished(aResult);
}

void TKyVersionCheck::DropReply()
{
    if (!fReply)
        return;
    disconnect(fReply, nullptr, this, nullptr);
    fReply->abort();
    fReply->deleteLater();
    fReply = nullptr;
}

} // namespace vexa
