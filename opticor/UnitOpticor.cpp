#include "opticor/UnitOpticor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>

#include <sys/stat.h>

#include "channel/KyRuntimeLock.h"
#include "opticor/UKyIExtractImage.h"
#include "platform/KestrinShell.h"
#include "platform/KyQtEndpointNotifier.h"
#include "support/KyStream.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

constexpr std::int32_t kInitIconSide = 32;

bool IsFolder(std::u16string_view aPath)
{
    const std::string bytes = EncodeFileName(aPath);
    struct stat status {
    };
    return !bytes.empty() && ::stat(bytes.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The answer must fit between the record and a long path's place; larger sizes are answered as failure.
bool AnswerFits(std::int32_t aWidth, std::int32_t aHeight)
{
    if (aWidth <= 0 || aHeight <= 0 || aWidth > TKyPicture::kMaxSide || aHeight > TKyPicture::kMaxSide)
        return false;
    const std::int64_t bytes =
        static_cast<std::int64_t>(TKyPicture::kBmpHeaderSize) + 4 * static_cast<std::int64_t>(aWidth) * aHeight;
    return bytes <= static_cast<std::int64_t>(Thumbnail_LongPathOffset - Thumbnail_AnswerOffset);
}

// Every live thumbnail client holds the clients lock shared; the one that asks to close has let go of it first.
bool OtherClientsRemain()
{
    TKyRuntimeLock clients;
    std::string reason;
    if (!clients.Open(Thumbnail_ClientsLockName, reason))
        return false;
    const bool alone = clients.TryLock(true);
    clients.Unlock();
    return !alone;
}

// Straight alpha over straight alpha. Where neither shows anything the result is 0: transparent, colour black.
std::uint32_t BlendOver(std::uint32_t aOver, std::uint32_t aUnder)
{
    const std::uint32_t overAlpha = aOver >> 24;
    if (overAlpha == 0xFF)
        return aOver;
    // Weights in 1/65025: the part of the result's colour each pixel gives.
    const std::uint32_t overWeight = overAlpha * 255;
    const std::uint32_t underWeight = (aUnder >> 24) * (255 - overAlpha);
    const std::uint32_t total = overWeight + underWeight;
    if (total == 0)
        return 0;
    std::uint32_t blended = ((total + 127) / 255) << 24;
    for (const int shift : {0, 8, 16}) {
        const std::uint32_t over = (aOver >> shift) & 0xFF;
        const std::uint32_t under = (aUnder >> shift) & 0xFF;
        blended |= ((over * overWeight + under * underWeight + total / 2) / total) << shift;
    }
    return blended;
}

} // namespace

void KyDrawCentred(const TKyPicture& aSource, TKyPicture& aTarget)
{
    const std::int32_t left = (aTarget.Width() - aSource.Width()) / 2;
    const std::int32_t top = (aTarget.Height() - aSource.Height()) / 2;
    const std::int32_t firstX = std::max(0, -left);
    const std::int32_t lastX = std::min(aSource.Width(), aTarget.Width() - left);
    const std::int32_t firstY = std::max(0, -top);
    const std::int32_t lastY = std::min(aSource.Height(), aTarget.Height() - top);
    for (std::int32_t y = firstY; y < lastY; ++y) {
        for (std::int32_t x = firstX; x < lastX; ++x) {
            const std::uint32_t source = aSource.Pixel(x, y);
            const std::uint32_t target = aTarget.Pixel(x + left, y + top);
            aTarget.SetPixel(x + left, y + top, BlendOver(source, target));
        }
    }
}

TFormOpticor::TFormOpticor(std::chrono::milliseconds aIdlePeriod)
{
    Timer1.setSingleShot(true);
    Timer1.setInterval(aIdlePeriod);
    QObject::connect(&Timer1, &QTimer::timeout, [this] {
        Timer1Timer();
    });
    FormCreate();
}

TFormOpticor::~TFormOpticor()
{
    FormDestroy();
}

bool TFormOpticor::Show()
{
    if (!fEndpoint.Open(Opticor_EndpointName))
        return false;
    fEndpoint.OnMessage = [this](const TKyMessage& aMessage) {
        On_Endpoint_Message(aMessage);
    };
    fNotifier = std::make_unique<TKyQtEndpointNotifier>(fEndpoint);
    Timer1.start();
    return true;
}

void TFormOpticor::FormCreate()
{
    Strm = std::make_unique<TCommonMemoryStream>(Thumbnail_StreamName, Thumbnail_StreamSize);
    Init();
}

void TFormOpticor::FormDestroy()
{
    fNotifier.reset();
    fEndpoint.Close();
    Strm.reset();
}

void TFormOpticor::Init()
{
    if (fReady)
        return;
    fReady = true;
    // Loads the icon theme and the type database once, so that the first request does not pay for it.
    TKyPicture warmUp(kInitIconSide, kInitIconSide);
    GetShellIconFromPath(u"/proc/self/exe", warmUp);
}

void TFormOpticor::Timer1Timer()
{
    Close();
}

void TFormOpticor::Close()
{
    Timer1.stop();
    if (OnClose)
        OnClose();
}

void TFormOpticor::On_Endpoint_Message(const TKyMessage& aMessage)
{
    switch (aMessage.Msg) {
    case FM_THUMBNAIL:
        FMThumbnail(aMessage);
        break;
    case WM_COPYDATA:
        WMCopyMessage(aMessage);
        break;
    case WM_CLOSE:
        // A client that ends must not end the server under the others; they leave it to its idle end.
        if (aMessage.LParam == Opticor_CloseOverdue || !OtherClientsRemain())
            Close();
        break;
    default:
        break;
    }
}

void TFormOpticor::WMCopyMessage(const TKyMessage& aMessage)
{
    Timer1.stop();
    if (aMessage.DataTag == static_cast<std::uint64_t>(TKydwData::dwRequest))
        static_cast<void>(CDRequest.FromBytes(aMessage.Data));
    Timer1.start();
}

bool TFormOpticor::GetThumbnailFromPath(std::u16string_view aPath, TKyPicture& aBmp)
{
    try {
        return ExtractImage(aPath, aBmp, 0);
    } catch (...) {
        return false;
    }
}

bool TFormOpticor::Draw(std::u16string_view aPath, TKyPicture& aAnswer)
{
    const std::int32_t width = CDRequest.Width;
    const std::int32_t height = CDRequest.Height;
    // A folder is drawn into a square of the shorter side, so its picture keeps its shape.
    const std::int32_t side = width > height ? height : width;
    // Where nothing is drawn the picture stays transparent, so that the list's own background shows.
    TKyPicture drawing = IsFolder(aPath) ? TKyPicture(side, side) : TKyPicture(width, height);
    bool succeeded = false;
    switch (CDRequest.Style) {
    case 0:
        succeeded = GetThumbnailFromPath(aPath, drawing);
        break;
    case 1:
        GetShellIconFromPath(aPath, drawing);
        succeeded = true;
        break;
    default:
        break;
    }
    KyDrawCentred(drawing, aAnswer);
    return succeeded;
}

void TFormOpticor::FMThumbnail(const TKyMessage& aMessage)
{
    Timer1.stop();
    bool succeeded = false;
    std::u16string path;
    // A long path that is not whole names no file for sure: no other file's picture may be drawn for it.
    const bool named = KyReadCDRequest(*Strm, CDRequest, path);
    const bool fits = AnswerFits(CDRequest.Width, CDRequest.Height);
    TKyWriteStream bmp;
    try {
        TKyPicture answer = fits ? TKyPicture(CDRequest.Width, CDRequest.Height) : TKyPicture();
        succeeded = fits && named && Draw(path, answer);
        answer.SaveToStream(bmp);
    } catch (...) {
        // Whatever failed while drawing, the requester gets an answer: failure, with an empty picture.
        succeeded = false;
        bmp = TKyWriteStream();
        try {
            (fits ? TKyPicture(CDRequest.Width, CDRequest.Height) : TKyPicture()).SaveToStream(bmp);
        } catch (...) {
            bmp = TKyWriteStream();
            TKyPicture().SaveToStream(bmp);
        }
    }
    // Behind the record, which stays as the requester wrote it.
    Strm->Seek(static_cast<std::int32_t>(Thumbnail_AnswerOffset), 0);
    try {
        Strm->Write(bmp.Bytes().data(), static_cast<std::int32_t>(bmp.Size()));
    } catch (const ECommonMemoryError&) {
        succeeded = false;
    }
    TKyMessage answer;
    answer.Msg = FM_THUMBNAIL;
    answer.WParam = fEndpoint.Handle();
    answer.LParam = succeeded ? 1 : 0;
    // A requester that has gone away is not waited for; the server goes idle again.
    static_cast<void>(fEndpoint.Send(aMessage.WParam, answer));
    Timer1.start();
}

} // namespace vexa
