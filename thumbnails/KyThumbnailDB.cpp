#include "thumbnails/KyThumbnailDB.h"

#include <algorithm>
#include <span>
#include <utility>

#include <unistd.h>

#include "catalogue/KyFile.h"
#include "channel/KyRuntimeFolder.h"
#include "channel/KyVexaResource.h"
#include "support/KestrinUtil.h"
#include "support/KyPicture.h"
#include "thumbnails/KyImageListIcon.h"

namespace vexa
{

namespace
{

constexpr std::chrono::milliseconds kServerPoll{20};
// Short: the region is busy for one picture of another client, and the server idles while nobody writes.
constexpr std::chrono::milliseconds kRegionPoll{2};
// Per wait, for servers that ended at once because the old one was still closing: each is started only once the
// one before has ended, so these cover the old one's end even on a loaded machine.
constexpr int kServerRestarts = 50;

const char16_t kSaveFileName[] = u"Default.vexath";
const char16_t kSaveFilter[] = u"Vexaサムネイル(*.vexath)|*.vexath";

bool IsSmallSize(std::int32_t aWidth, std::int32_t aHeight) noexcept
{
    return aWidth <= 16 || aHeight <= 16;
}

void SetState(TKyFile& aFile, bool aSmall, TImageState aState) noexcept
{
    if (aSmall)
        aFile.SetSmallImageState(aState);
    else
        aFile.SetLargeImageState(aState);
}

// A server that cannot take its single-instance lock ends at once, and every request would wait for it in vain.
bool CheckLockFile(std::string_view aName, std::string& aReason)
{
    const int descriptor = KyOpenRuntimeFile(aName, aReason);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

std::unique_ptr<TKyImgItem> MakeImgItem(const TKyFile& aFile)
{
    auto imgItem = std::make_unique<TKyImgItem>();
    imgItem->FileName = aFile.Path();
    imgItem->FileSize = aFile.Size();
    imgItem->FileDate = aFile.LastWriteTime();
    return imgItem;
}

} // namespace

bool ServerExecute(TKyProcessStarter& aStarter, const std::string& aFolder)
{
    if (aFolder.empty())
        return false;
    const std::string file = aFolder == "/" ? std::string("/") + Opticor_FileName : aFolder + "/" + Opticor_FileName;
    return aStarter.Start(file, aFolder);
}

TKyThumbnailDB::TKyThumbnailDB(TKyMainThreadDispatcher& aDispatcher, TKyProcessStarter& aStarter)
    : fStrm(std::make_unique<TCommonMemoryStream>(Thumbnail_StreamName, Thumbnail_StreamSize))
    , fDispatcher(aDispatcher)
    , fReceiver(aDispatcher.Register())
    , fStarter(aStarter)
{
    ServerFolder = KyProgramFolder();
    std::string reason;
    // The clients lock is held exclusively only for a moment, by a server that checks whether clients remain.
    if (!fRegionLock.Open(Thumbnail_RegionLockName, reason) || !fRegionWaitLock.Open(Thumbnail_RegionWaitName, reason)
        || !fClientsLock.Open(Thumbnail_ClientsLockName, reason) || !CheckLockFile(Opticor_MutexName, reason)
        || !(fClientsLock.TryLock(false) || fClientsLock.Lock(false))) {
        aDispatcher.Withdraw(fReceiver);
        throw ECommonMemoryError(KyCommonMemoryOpenText(Thumbnail_StreamName), reason);
    }
    fTimer = std::make_unique<TKyDispatchTimer>(aDispatcher, [this] {
        On_Timer();
    });
}

TKyThumbnailDB::~TKyThumbnailDB()
{
    fDispatcher.Withdraw(fReceiver);
    fTimer.reset();
    StopWaiting();
    fThumbnailItemList.Clear();
    // Left first, so that the server sees whether other clients remain when the close arrives.
    fClientsLock.Unlock();
    if (const TKyEndpointHandle server = KyFindEndpoint(Opticor_EndpointName))
        static_cast<void>(KyPostMessage(server, WM_CLOSE, 0, 0));
    fDB.reset();
}

std::uint64_t TKyThumbnailDB::NewToken() noexcept
{
    // The process id keeps two requesters of the same user from taking each other's answers for their own.
    return (static_cast<std::uint64_t>(::getpid()) << 32) | (fNextSerial++ & 0xFFFFFFFFu);
}

bool TKyThumbnailDB::SetDB(const std::string& aPath, std::int32_t aWidth, std::int32_t aHeight)
{
    if (aPath.empty())
        return true;
    // The old cache goes without answering its look-up.
    if (fLookupToken != 0)
        RescueLookup();
    fDB.reset();
    fDBError = {};
    fPath = aPath;
    if (fDBSave) {
        fDB = TKyDB::Create(fPath, aWidth, aHeight, fDispatcher, fDBError);
        if (!fDB)
            return false;
        fDB->OnGetImgItem = [this](TKyDB& aSender, TKyImgItem& aImgItem) {
            On_DB_GetImgItem(aSender, aImgItem);
        };
    }
    Request();
    return true;
}

bool TKyThumbnailDB::SaveAs(TKySaveDialogProvider& aDialog, std::int32_t aWidth, std::int32_t aHeight)
{
    TKySaveDialogOptions options;
    options.FileName = kSaveFileName;
    options.Filter = kSaveFilter;
    options.OverwritePrompt = true;
    options.HideReadOnly = true;
    options.EnableSizing = true;
    std::string fileName;
    if (!aDialog.Execute(options, fileName) || fileName.empty())
        return false;
    return SetDB(fileName, aWidth, aHeight);
}

void TKyThumbnailDB::Size(std::int32_t aWidth, std::int32_t aHeight)
{
    if (!fDB)
        return;
    // A cache whose size changes drops its queued look-ups unanswered, and a picture found at the old size.
    if (fLookupToken != 0 && (aWidth != fDB->Width() || aHeight != fDB->Height()))
        RescueLookup();
    fDB->SetSize(aWidth, aHeight);
    Request();
}

void TKyThumbnailDB::RescueLookup()
{
    fLookupToken = 0;
    fThumbnailItemList.InProcess = false;
    if (fLookupItem)
        fThumbnailItemListServer.Add(std::move(fLookupItem));
}

void TKyThumbnailDB::GetThumbnail(TKyFile& aFile, TKyImageListIcon& aImageList, bool aAddImageList)
{
    if (!IsSmallSize(aImageList.Width(), aImageList.Height()) || IsSpecialIcon(aFile.Ext())) {
        fThumbnailItemList.AddThumbnailItem(std::make_unique<TKyThumbnailItem>(&aFile, &aImageList, aAddImageList));
        Request();
    } else {
        // Small lists show the shared icon of ordinary files.
        aFile.SetSmallImageState(TImageState::isNo);
    }
}

void TKyThumbnailDB::ResetThumbnail(TKyFile& aFile, TKyImageListIcon& aImageList)
{
    if (IsSmallSize(aImageList.Width(), aImageList.Height()) && !IsSpecialIcon(aFile.Ext())) {
        aFile.SetSmallImageState(TImageState::isNo);
        return;
    }
    fThumbnailItemListServer.AddThumbnailItem(std::make_unique<TKyThumbnailItem>(&aFile, &aImageList, true));
    RequestServer();
}

void TKyThumbnailDB::Request()
{
    // Handlers run while the server is awaited may ask again; they only mark that the loop goes round once more.
    if (fInRequest) {
        fRequestAgain = true;
        return;
    }
    fInRequest = true;
    do {
        fRequestAgain = false;
        RequestOnce();
    } while (fRequestAgain);
    fInRequest = false;
}

void TKyThumbnailDB::RequestOnce()
{
    if (fThumbnailItemList.InProcess)
        return;
    if (fThumbnailItemList.Count() == 0) {
        if (fThumbnailItemListServer.Count() > 0)
            RequestServer();
        return;
    }
    std::unique_ptr<TKyThumbnailItem> item = fThumbnailItemList.ExtractLast();
    if (fDB) {
        fThumbnailItemList.InProcess = true;
        fLookupToken = NewToken();
        std::unique_ptr<TKyImgItem> imgItem = MakeImgItem(*item->KyFile);
        imgItem->Data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(fLookupToken));
        fLookupItem = std::move(item);
        fDB->GetImgItem(std::move(imgItem));
    } else {
        fThumbnailItemListServer.AddThumbnailItem(std::move(item));
    }
    RequestServer();
    if (OnRequest)
        OnRequest(*this);
}

void TKyThumbnailDB::On_DB_GetImgItem(TKyDB& aSender, TKyImgItem& aImgItem)
{
    if (&aSender != fDB.get())
        return;
    const auto token = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(aImgItem.Data));
    // A look-up forgotten by Clear, SetDB or Size: its entry may be gone.
    if (token == 0 || token != fLookupToken)
        return;
    std::unique_ptr<TKyThumbnailItem> item = std::move(fLookupItem);
    fLookupToken = 0;
    fThumbnailItemList.InProcess = false;
    if (!item)
        return;
    if (aImgItem.Bitmap) {
        if (OnGetImage && item->AddImageList)
            OnGetImage(*this, *aImgItem.Bitmap, *item->ImageList, *item->KyFile);
        item.reset();
        Request();
    } else {
        fThumbnailItemListServer.Add(std::move(item));
        RequestServer();
    }
}

void TKyThumbnailDB::RequestServer()
{
    bool dropped = false;
    while (fStage == TServerStage::Idle && !fThumbnailItemListServer.InProcess
           && fThumbnailItemListServer.Count() > 0) {
        fServerItem = fThumbnailItemListServer.ExtractLast();
        fServerResendCount = 0;
        fThumbnailItemListServer.InProcess = true;
        fPostDeadline = Now() + AnswerWait + ServerWait;
        if (SendToServer())
            return;
        DropServerItem();
        dropped = true;
    }
    // The pending queue goes on as it would after an answer.
    if (dropped)
        Request();
}

void TKyThumbnailDB::Wait(TServerStage aStage, std::chrono::milliseconds aPoll)
{
    fStage = aStage;
    fTimer->Start(aPoll);
}

bool TKyThumbnailDB::WaitingStage() const noexcept
{
    return fStage == TServerStage::Starting || fStage == TServerStage::Region || fStage == TServerStage::Busy;
}

void TKyThumbnailDB::StopWaiting() noexcept
{
    if (!WaitingStage())
        return;
    if (fTimer)
        fTimer->Stop();
    if (fRegionWaitLock.Locked())
        fRegionWaitLock.Unlock();
    fStage = TServerStage::Idle;
}

bool TKyThumbnailDB::SendToServer()
{
    fStage = TServerStage::Idle;
    // A path no request can carry gets no picture, and no server is started for it.
    if (!fServerItem || fServerItem->KyFile->Path().size() > Thumbnail_PathMaxUnits)
        return false;
    if (KyFindEndpoint(Opticor_EndpointName) != 0)
        return TakeRegion();
    if (!ServerExecute(fStarter, ServerFolder))
        return false;
    fWaitDeadline = Now() + ServerWait;
    fServerRestarts = 0;
    Wait(TServerStage::Starting, kServerPoll);
    return true;
}

bool TKyThumbnailDB::TakeRegion()
{
    // A client that has just let go while others wait lets one of them go first, so that none waits for long.
    const bool yield = std::exchange(fRegionYield, false);
    if (!yield && fRegionLock.TryLock(true)) {
        if (fRegionWaitLock.Locked())
            fRegionWaitLock.Unlock();
        return PostRequest();
    }
    // Another client's request and answer are in the region; its holder lets go once it has read the answer.
    if (Now() >= fPostDeadline)
        return false;
    // Held shared while waiting, so that the holder knows to let a waiter go first; a moment's contention only
    // costs that courtesy.
    if (!fRegionWaitLock.Locked())
        static_cast<void>(fRegionWaitLock.TryLock(false));
    Wait(TServerStage::Region, kRegionPoll);
    return true;
}

bool TKyThumbnailDB::PostRequest()
{
    fStage = TServerStage::Idle;
    const TKyEndpointHandle server = KyFindEndpoint(Opticor_EndpointName);
    if (server == 0) {
        // The server ended while the region was awaited.
        UnlockRegion();
        return SendAgain();
    }
    const TKyThumbnailItem& item = *fServerItem;
    TKyCDRequest record;
    record.Width = item.ImageList->Width();
    record.Height = item.ImageList->Height();
    record.Data = NewToken();
    record.ImageList =
        item.AddImageList ? static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item.ImageList)) : 0;
    record.Style = IsSpecialIcon(item.KyFile->Ext()) ? 1 : 0;
    if (!KyWriteCDRequest(*fStrm, record, item.KyFile->Path())) {
        UnlockRegion();
        return false;
    }
    if (!KyPostMessage(server, FM_THUMBNAIL, Handle, 0)) {
        // Nobody else may write the region while this client waits for room at the server.
        UnlockRegion();
        if (!KyEndpointAlive(server))
            return SendAgain(); // it ended between being found and being asked
        // Its backlog is full: it is busy with long requests, or stopped. Asked again shortly.
        if (Now() >= fPostDeadline)
            return false;
        Wait(TServerStage::Busy, kServerPoll);
        return true;
    }
    fServerToken = record.Data;
    fServerTarget = server;
    fServerDeadline = Now() + AnswerWait;
    fServerCloseAsked = false;
    fStage = TServerStage::Posted;
    return true;
}

bool TKyThumbnailDB::SendAgain()
{
    // Servers that keep ending on one request (a file that brings them down) get no more chances.
    return fServerResendCount++ < ServerResends && SendToServer();
}

void TKyThumbnailDB::On_Timer()
{
    bool going = true;
    switch (fStage) {
    case TServerStage::Starting:
        if (KyFindEndpoint(Opticor_EndpointName) != 0) {
            going = TakeRegion();
            break;
        }
        // Started while the old server was still ending, it found the single-instance lock taken and ended; or the
        // lock has become unusable since this client was made, and no server can start until it is mended.
        if (fStarter.LastEnded()) {
            std::string reason;
            if (!CheckLockFile(Opticor_MutexName, reason)) {
                going = false;
                break;
            }
            if (fServerRestarts < kServerRestarts) {
                ++fServerRestarts;
                static_cast<void>(ServerExecute(fStarter, ServerFolder));
            }
        }
        going = Now() < fWaitDeadline;
        if (going)
            Wait(TServerStage::Starting, kServerPoll);
        break;
    case TServerStage::Region:
        going = TakeRegion();
        break;
    case TServerStage::Busy:
        going = SendToServer();
        break;
    case TServerStage::Idle:
    case TServerStage::Posted:
        return;
    }
    if (going)
        return;
    StopWaiting();
    fStage = TServerStage::Idle;
    DropServerItem();
    Request();
}

void TKyThumbnailDB::UnlockRegion() noexcept
{
    if (!fRegionLock.Locked())
        return;
    fRegionLock.Unlock();
    // Waiters hold the wait lock shared while they wait.
    fRegionYield = !fRegionWaitLock.TryLock(true);
    fRegionWaitLock.Unlock();
}

void TKyThumbnailDB::EndServerRequest() noexcept
{
    fServerToken = 0;
    fServerTarget = 0;
    if (fStage == TServerStage::Posted)
        fStage = TServerStage::Idle;
    UnlockRegion();
}

void TKyThumbnailDB::DropServerItem()
{
    if (fServerItem) {
        const TKyImageListIcon& list = *fServerItem->ImageList;
        SetState(*fServerItem->KyFile, IsSmallSize(list.Width(), list.Height()), TImageState::isNo);
        fServerItem.reset();
    }
    EndServerRequest();
    fThumbnailItemListServer.InProcess = false;
}

void TKyThumbnailDB::On_Server_Ended()
{
    EndServerRequest();
    if (fServerItem && SendAgain())
        return;
    StopWaiting();
    DropServerItem();
    Request();
}

void TKyThumbnailDB::SetThumbnail(bool aSucceed)
{
    std::array<std::uint8_t, TKyCDRequest::kSize> bytes{};
    fStrm->Seek(0, 0);
    TKyCDRequest record;
    if (fStrm->Read(bytes.data(), static_cast<std::int32_t>(bytes.size())) != static_cast<std::int32_t>(bytes.size())
        || !record.FromBytes(bytes))
        return;
    // Not the request outstanding: another requester's, or one given up on. Nothing is applied.
    if (fServerToken == 0 || record.Data != fServerToken)
        return;
    fServerToken = 0;
    fServerTarget = 0;
    fStage = TServerStage::Idle;
    TKyPicture bmp;
    const std::uint8_t* memory = fStrm->Memory() + Thumbnail_AnswerOffset;
    TKyReadStream answer(
        std::span<const std::uint8_t>(memory, static_cast<std::size_t>(fStrm->Size()) - Thumbnail_AnswerOffset));
    // An unreadable answer shows nothing, as an answer where nothing was drawn.
    if (!bmp.LoadFromStream(answer))
        bmp = TKyPicture(record.Width, record.Height);
    // Read: other clients may write the region now.
    UnlockRegion();
    std::unique_ptr<TKyThumbnailItem> item = std::move(fServerItem);
    if (!item)
        return;
    const bool small = IsSmallSize(record.Width, record.Height);
    TKyFile& file = *item->KyFile;
    if (!aSucceed) {
        SetState(file, small, TImageState::isNo);
        return;
    }
    if (fDB && bmp.Width() == fDB->Width() && bmp.Height() == fDB->Height()) {
        std::unique_ptr<TKyImgItem> imgItem = MakeImgItem(file);
        imgItem->Bitmap = std::make_unique<TKyPicture>(bmp);
        fDB->AddImgItem(std::move(imgItem));
    }
    // The list marks the entry isYes once the picture is placed; a picture of another size leaves it as it is.
    if (item->AddImageList)
        item->ImageList->AddBmp(file, bmp);
}

void TKyThumbnailDB::Next()
{
    // The answer handled was not the one awaited.
    if (fServerToken != 0 || fStage != TServerStage::Idle)
        return;
    fThumbnailItemListServer.InProcess = false;
    // From the event loop: the server waits until the answer's handler has returned, and the next request must not
    // keep it waiting.
    fDispatcher.Post(fReceiver, [this] {
        Request();
    });
}

void TKyThumbnailDB::Clear()
{
    fThumbnailItemList.Clear();
    fLookupItem.reset();
    fLookupToken = 0;
    fThumbnailItemListServer.Clear();
    fServerItem.reset();
    // A request not posted yet is simply forgotten.
    StopWaiting();
    // The answer to a request already posted would read whatever record is in the channel then.
    if (fServerToken != 0)
        fThumbnailItemListServer.InProcess = true;
    if (OnRequest)
        OnRequest(*this);
}

void TKyThumbnailDB::Watch()
{
    fStarter.Reap();
    if (fServerToken == 0)
        return;
    if (KyFindEndpoint(Opticor_EndpointName) != fServerTarget) {
        // The server that had the request has ended (idle end, a crash, a close): it will not answer.
        On_Server_Ended();
        return;
    }
    if (!fServerCloseAsked && Now() >= fServerDeadline) {
        // A new request must not be written while this server may still answer, so it is closed, not bypassed. A
        // server that cannot take the close now (stopped, its backlog full) is asked again at the next Watch.
        fServerCloseAsked = KyPostMessage(fServerTarget, WM_CLOSE, 0, Opticor_CloseOverdue);
    }
}

bool TKyThumbnailDB::Idle() const noexcept
{
    return fThumbnailItemList.Count() == 0 && !fThumbnailItemList.InProcess && fThumbnailItemListServer.Count() == 0
        && !fThumbnailItemListServer.InProcess && (!fDB || !fDB->Busy());
}

} // namespace vexa
