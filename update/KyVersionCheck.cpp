#include "update/KyVersionCheck.h"

#include <mutex>
#include <optional>
#include <utility>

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
constexpr qint64 kReadBuffer = 64 * 1024; // what Qt's network thread may hold ahead of the check
static_assert(kKyVersionReplyLimit % (1 << 20) == 0, "the limit is told in MiB");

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

// What crosses between the caller's thread and the check's. A lock of ours rather than Qt's queue alone, so that
// ThreadSanitizer sees the hand-over (Qt is not built with it).
struct TKyVersionMailbox {
    std::mutex Lock;
    QString Url; // of the latest Start
    unsigned Generation = 0; // of the latest Start
    std::optional<TKyVersionCheckResult> Result; // the outcome not yet taken
    unsigned ResultGeneration = 0;
};

// The check's work on its own thread: the requests, the reply's body up to the limit, its parsing and the note.
class TKyVersionTransfer final : public QObject
{
public:
    TKyVersionTransfer(std::chrono::milliseconds aTimeLimit, TKyVersionMailbox& aMailbox);
    ~TKyVersionTransfer() override;

    void On_Owner_Start(); // the latest address in the mailbox is to be checked
    // Called on this object's thread once an outcome is in the mailbox.
    std::function<void()> OnFinished;

private:
    enum class TStep { Head, LocationHead, Get };

    void Start(const QString& aUrl);
    void Send(TStep aStep, const QUrl& aUrl);
    void On_Reply_MetaDataChanged();
    void On_Reply_ReadyRead();
    void On_Reply_Finished();
    void On_Timer_Timeout();
    // Takes what the GET has sent into fBody; false, with the check failed, once that passes the limit.
    bool ReadBody();
    // Follows a redirect answer of the current step; false when the answer is no redirect to follow.
    bool FollowRedirect(const QUrl& aTarget);
    void Succeed(); // with fBody
    void Fail(std::u16string aMessage);
    void FailTooLarge();
    void Finish(TKyVersionCheckResult aResult);
    void DropReply();

    const std::chrono::milliseconds fTimeLimit;
    TKyVersionMailbox& fMailbox; // the owner's
    QNetworkAccessManager* fManager = nullptr; // child, made on this object's thread
    QTimer* fTimer = nullptr; // child, made on this object's thread
    QNetworkReply* fReply = nullptr; // the request in flight, if any
    QByteArray fBody; // what the GET in flight has sent so far
    TStep fStep = TStep::Head;
    QUrl fUrl; // the address of the request in flight
    int fRedirects = 0; // followed within the current step
    bool fRunning = false;
    unsigned fGeneration = 0; // the owner's, of the check last started
};

TKyVersionCheck::TKyVersionCheck(std::chrono::milliseconds aTimeLimit, QObject* aParent)
    : QObject(aParent)
    , fMailbox(std::make_unique<TKyVersionMailbox>())
    , fTransfer(new TKyVersionTransfer(aTimeLimit, *fMailbox))
{
    fTransfer->OnFinished = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                On_Transfer_Finished();
            },
            Qt::QueuedConnection);
    };
    fTransfer->moveToThread(&fThread);
    connect(&fThread, &QThread::finished, fTransfer, &QObject::deleteLater);
    fThread.setObjectName(QStringLiteral("version check"));
    fThread.start();
}

TKyVersionCheck::~TKyVersionCheck()
{
    // The transfer aborts its request as it is deleted, the last thing the thread does.
    fThread.quit();
    fThread.wait();
}

void TKyVersionCheck::Start(const QString& aUrl)
{
    ++fGeneration;
    fRunning = true;
    {
        const std::lock_guard lock(fMailbox->Lock);
        fMailbox->Url = aUrl;
        fMailbox->Generation = fGeneration;
    }
    QMetaObject::invokeMethod(
        fTransfer,
        [transfer = fTransfer] {
            transfer->On_Owner_Start();
        },
        Qt::QueuedConnection);
}

void TKyVersionCheck::On_Transfer_Finished()
{
    std::optional<TKyVersionCheckResult> result;
    unsigned generation = 0;
    {
        const std::lock_guard lock(fMailbox->Lock);
        result.swap(fMailbox->Result);
        generation = fMailbox->ResultGeneration;
    }
    if (!result || generation != fGeneration || !fRunning)
        return;
    fRunning = false;
    if (OnFinished)
        OnFinished(*result);
}

TKyVersionTransfer::TKyVersionTransfer(std::chrono::milliseconds aTimeLimit, TKyVersionMailbox& aMailbox)
    : fTimeLimit(aTimeLimit)
    , fMailbox(aMailbox)
{
}

TKyVersionTransfer::~TKyVersionTransfer()
{
    if (fReply) {
        disconnect(fReply, nullptr, this, nullptr);
        fReply->abort();
        delete fReply;
        fReply = nullptr;
    }
}

void TKyVersionTransfer::On_Owner_Start()
{
    QString url;
    {
        const std::lock_guard lock(fMailbox.Lock);
        if (fMailbox.Generation == fGeneration)
            return; // a later Start's call already began it
        url = fMailbox.Url;
        fGeneration = fMailbox.Generation;
    }
    Start(url);
}

void TKyVersionTransfer::Start(const QString& aUrl)
{
    if (!fManager) {
        fManager = new QNetworkAccessManager(this);
        fManager->setProxy(QNetworkProxy::NoProxy);
        fTimer = new QTimer(this);
        fTimer->setSingleShot(true);
        fTimer->setInterval(fTimeLimit);
        connect(fTimer, &QTimer::timeout, this, &TKyVersionTransfer::On_Timer_Timeout);
    }
    DropReply();
    fRunning = true;
    fTimer->start();
    const QUrl url(aUrl, QUrl::StrictMode);
    if (!IsAllowedUpdateAddress(url)) {
        Fail(std::u16string(kNotAllowed) + Text(aUrl));
        return;
    }
    fRedirects = 0;
    Send(TStep::Head, url);
}

void TKyVersionTransfer::Send(TStep aStep, const QUrl& aUrl)
{
    fStep = aStep;
    fUrl = aUrl;
    QNetworkRequest request(aUrl);
    // Followed here, so that each hop is checked before it is taken.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", kAccept);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    fBody.clear();
    if (aStep == TStep::Get) {
        fReply = fManager->get(request);
        fReply->setReadBufferSize(kReadBuffer);
        connect(fReply, &QNetworkReply::metaDataChanged, this, &TKyVersionTransfer::On_Reply_MetaDataChanged);
        connect(fReply, &QNetworkReply::readyRead, this, &TKyVersionTransfer::On_Reply_ReadyRead);
    } else {
        fReply = fManager->head(request);
    }
    connect(fReply, &QNetworkReply::finished, this, &TKyVersionTransfer::On_Reply_Finished);
}

void TKyVersionTransfer::On_Reply_MetaDataChanged()
{
    // A body announced past the limit is refused before any of it is read.
    bool known = false;
    const qint64 length = fReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > kKyVersionReplyLimit)
        FailTooLarge();
}

void TKyVersionTransfer::On_Reply_ReadyRead()
{
    ReadBody();
}

bool TKyVersionTransfer::ReadBody()
{
    // One byte past the limit tells an oversized body without taking in the rest of it.
    fBody += fReply->read(kKyVersionReplyLimit + 1 - fBody.size());
    if (fBody.size() <= kKyVersionReplyLimit)
        return true;
    FailTooLarge();
    return false;
}

void TKyVersionTransfer::On_Reply_Finished()
{
    if (fStep == TStep::Get && !ReadBody())
        return;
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
        Succeed();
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

bool TKyVersionTransfer::FollowRedirect(const QUrl& aTarget)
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

void TKyVersionTransfer::On_Timer_Timeout()
{
    if (!fRunning)
        return;
    DropReply();
    const QString seconds = QString::number(static_cast<double>(fTimeLimit.count()) / 1000.0);
    Fail(std::u16string(kKyVersionCheckTimedOut) + u"（" + Text(seconds) + u" 秒）：" + Text(fUrl));
}

void TKyVersionTransfer::Succeed()
{
    TKyVersionCheckResult result;
    result.Succeeded = true;
    result.Reply =
        ParseVersionReply(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(fBody.constData()),
                                                        static_cast<std::size_t>(fBody.size())));
    CutReleaseNote(result.Reply.ReleaseNote);
    result.ReleaseNoteText = JoinReleaseNote(result.Reply.ReleaseNote);
    result.UpdateEnabled = IsUpdatePackageAddress(result.Reply.ZipURL);
    fBody.clear();
    Finish(std::move(result));
}

void TKyVersionTransfer::Fail(std::u16string aMessage)
{
    TKyVersionCheckResult result;
    result.Message = std::move(aMessage);
    Finish(std::move(result));
}

void TKyVersionTransfer::FailTooLarge()
{
    DropReply();
    fBody.clear();
    Fail(std::u16string(kKyVersionReplyTooLarge) + u"（上限 " + Text(QString::number(kKyVersionReplyLimit >> 20))
         + u" MiB）：" + Text(fUrl));
}

void TKyVersionTransfer::Finish(TKyVersionCheckResult aResult)
{
    fRunning = false;
    fTimer->stop();
    fManager->clearConnectionCache(); // the connection closes with each check
    {
        const std::lock_guard lock(fMailbox.Lock);
        fMailbox.Result = std::move(aResult);
        fMailbox.ResultGeneration = fGeneration;
    }
    if (OnFinished)
        OnFinished();
}

void TKyVersionTransfer::DropReply()
{
    if (!fReply)
        return;
    disconnect(fReply, nullptr, this, nullptr);
    fReply->abort();
    fReply->deleteLater();
    fReply = nullptr;
}

} // namespace vexa
