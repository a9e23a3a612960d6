#pragma once
// The check for the latest version: HEAD for the version file (a 302 answer that the client could not follow is
// tried once more at its "Location"), then GET of the address the HEAD ended at, parsed into a TKyVersionReply.
// The requests, the reading of the reply, its parsing and the note's text run on a thread the check owns; the
// caller's event loop only hears the outcome. Every redirect is followed by hand and checked first. A reply's body
// is read up to kKyVersionReplyLimit and its transfer dropped as soon as it passes it; the time limit bounds the
// whole check, every request, redirect and byte of the body included.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QString>
#include <QThread>

#include "update/KyVersionReply.h"

namespace vexa
{

// Shown when the version file cannot be found: no answer, or an answer other than success, to the first request.
inline constexpr std::u16string_view kKyVersionFileNotFound = u"指定したページまたはファイルが見つかりませんでした．";
// Followed by the time limit and the address that was asked when it ran out.
inline constexpr std::u16string_view kKyVersionCheckTimedOut = u"更新確認のサーバーが制限時間内に応答しませんでした";
// Followed by the limit and the address whose reply was dropped.
inline constexpr std::u16string_view kKyVersionReplyTooLarge = u"更新確認の返答が大きすぎるため、受信を中止しました";
inline constexpr std::chrono::milliseconds kKyVersionCheckTimeLimit{30000};
inline constexpr qint64 kKyVersionReplyLimit = 1 << 20; // bytes of one reply's body; a version file has a few hundred

struct TKyVersionCheckResult {
    bool Succeeded = false;
    std::u16string Message; // on failure: what the user is told
    TKyVersionReply Reply; // on success; its release note is cut to what is shown (CutReleaseNote)
    std::u16string ReleaseNoteText; // on success: that note as one text
    bool UpdateEnabled = false; // on success: the reply names an https package
};

class TKyVersionTransfer;
struct TKyVersionMailbox;

class TKyVersionCheck final : public QObject
{
public:
    // aTimeLimit bounds the whole check, every request and redirect included.
    explicit TKyVersionCheck(std::chrono::milliseconds aTimeLimit = kKyVersionCheckTimeLimit,
                             QObject* aParent = nullptr);
    ~TKyVersionCheck() override; // drops a running check and joins the thread

    // Starts a check of aUrl; OnFinished reports it on this object's thread, never from within Start. A running
    // check is dropped.
    void Start(const QString& aUrl);
    bool Running() const noexcept { return fRunning; }

    std::function<void(const TKyVersionCheckResult&)> OnFinished;

private:
    void On_Transfer_Finished();

    std::unique_ptr<TKyVersionMailbox> fMailbox; // shared with fTransfer, which the thread's end deletes first
    QThread fThread; // runs fTransfer's requests
    TKyVersionTransfer* fTransfer; // lives on fThread and is deleted there as it ends
    bool fRunning = false;
    unsigned fGeneration = 0; // one per Start: the outcome of an earlier check is dropped
};

} // namespace vexa
