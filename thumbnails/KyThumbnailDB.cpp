#include "thumbnails/KyThumbnailDB.h"

#include <algorithm>
#include <span>
#include <thread>

#include <unistd.h>

#include "catalogue/KyFile.h"
#include "channel/KyVexaResource.h"
#include "support/KestrinUtil.h"
#include "support/KyPicture.h"
#include "thumbnails/KyImageListIcon.h"

namespace vexa
{

namespace
{

constexpr std::chrono::milliseconds kServerPoll{20};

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
    , fStarter(aStarter)
{
    ServerFolder = KyProgramFolder();
}

TKyThumbnailDB::~TKyThumbnailDB()
{
    fThumbnailItemList.Clear();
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
    while (!fThumbnailItemListServer.InProcess && fThumbnailItemListServer.Count() > 0) {
        fServerItem = fThumbnailItemListServer.ExtractLast();
        fThumbnailItemListServer.InProcess = true;
        if (SendToServer())
            return;
        DropServerItem();
        dropped = true;
    }
    // The pending queue goes on as it would after an answer.
    if (dropped)
        Request();
}

TKyEndpointHandle TKyThumbnailDB::WaitForServer()
{
    TKyEndpointHandle server = KyFindEndpoint(Opticor_EndpointName);
    if (server != 0 || !ServerExecute(fStarter, ServerFolder))
        return server;
    const TClock::time_point deadline = Now() + ServerWait;
    fServerWaiting = true;
    while ((server = KyFindEndpoint(Opticor_EndpointName)) == 0 && Now() < deadline && fServerItem) {
        if (OnProcessMessages)
            OnProcessMessages(kServerPoll);
        else
            std::this_thread::sleep_for(kServerPoll);
    }
    fServerWaiting = false;
    return server;
}

bool TKyThumbnailDB::SendToServer()
{
    // A path no request can carry gets no picture, and no server is started for it.
    if (fServerItem && fServerItem->KyFile->Path().size() > Thumbnail_PathMaxUnits)
        return false;
    const TKyEndpointHandle server = WaitForServer();
    // Clear while the server was awaited took the item.
    if (!fServerItem)
        return false;
    if (server == 0)
        return false;
    const TKyThumbnailItem& item = *fServerItem;
    TKyCDRequest record;
    record.Width = item.ImageList->Width();
    record.Height = item.ImageList->Height();
    record.Data = NewToken();
    record.ImageList =
        item.AddImageList ? static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item.ImageList)) : 0;
    record.Style = IsSpecialIcon(item.KyFile->Ext()) ? 1 : 0;
    if (!KyWriteCDRequest(*fStrm, record, item.KyFile->Path()) || !KyPostMessage(server, FM_THUMBNAIL, Handle, 0))
        return false;
    fServerToken = record.Data;
    fServerTarget = server;
    fServerDeadline = Now() + AnswerWait;
    fServerCloseAsked = false;
    return true;
}

void TKyThumbnailDB::DropServerItem()
{
    if (fServerItem) {
        const TKyImageListIcon& list = *fServerItem->ImageList;
        SetState(*fServerItem->KyFile, IsSmallSize(list.Width(), list.Height()), TImageState::isNo);
        fServerItem.reset();
    }
    fServerToken = 0;
    fServerTarget = 0;
    fThumbnailItemListServer.InProcess = false;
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
    std::unique_ptr<TKyThumbnailItem> item = std::move(fServerItem);
    if (!item)
        return;

    const bool small = IsSmallSize(record.Width, record.Height);
    TKyPicture bmp;
    const std::uint8_t* memory = fStrm->Memory() + Thumbnail_AnswerOffset;
    TKyReadStream answer(
        std::span<const std::uint8_t>(memory, static_cast<std::size_t>(fStrm->Size()) - Thumbnail_AnswerOffset));
    if (!bmp.LoadFromStream(answer)) {
        bmp = TKyPicture(record.Width, record.Height);
        bmp.Fill(0xFF000000u);
    }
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
    if (fServerToken != 0 || fServerWaiting)
        return;
    fThumbnailItemListServer.InProcess = false;
    Request();
}

void TKyThumbnailDB::Clear()
{
    fThumbnailItemList.Clear();
    fLookupItem.reset();
    fLookupToken = 0;
    fThumbnailItemListServer.Clear();
    fServerItem.reset();
    // The answer to a request already posted would read whatever record is in the channel then.
    if (fServerToken != 0 || fServerWaiting)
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
        // The server that had the request has ended: it will not answer.
        DropServerItem();
        Request();
        return;
    }
    if (!fServerCloseAsked && Now() >= fServerDeadline) {
        // A new request must not be written while this server may still answer, so it is closed, not bypassed.
        fServerCloseAsked = true;
        static_cast<void>(KyPostMessage(fServerTarget, WM_CLOSE, 0, 0));
    }
}

bool TKyThumbnailDB::Idle() const noexcept
{
    return fThumbnailItemList.Count() == 0 && !fThumbnailItemList.InProcess && fThumbnailItemListServer.Count() == 0
        && !fThumbnailItemListServer.InProcess && (!fDB || !fDB->Busy());
}

} // namespace vexa
