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

constexpr std::uint32_t kBlack = 0xFF000000;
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

TKyPicture BlackPicture(std::int32_t aWidth, std::int32_t aHeight)
{
    TKyPicture picture(aWidth, aHeight);
    picture.Fill(kBlack);
    return picture;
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
            const std::uint32_t alpha = source >> 24;
            if (alpha == 0xFF) {
                aTarget.SetPixel(x + left, y + top, source);
                continue;
            }
            const std::uint32_t target = aTarget.Pixel(x + left, y + top);
            std::uint32_t blended = 0;
            for (const int shift : {0, 8, 16}) {
                const std::uint32_t over = (source >> shift) & 0xFF;
                const std::uint32_t under = (target >> shift) & 0xFF;
                blended |= ((over * alpha + under * (255 - alpha) + 127) / 255) << shift;
            }
            const std::uint32_t underAlpha = target >> 24;
            const std::uint32_t outAlpha = alpha + (underAlpha * (255 - alpha) + 127) / 255;
            aTarget.SetPixel(x + left, y + top, blended | (outAlpha << 24));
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
    TKyPicture drawing = IsFolder(aPath) ? BlackPicture(side, side) : BlackPicture(width, height);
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
        TKyPicture answer = fits ? BlackPicture(CDRequest.Width, CDRequest.Height) : TKyPicture();
        succeeded = fits && named && Draw(path, answer);
        answer.SaveToStream(bmp);
    } catch (...) {
        // Whatever failed while drawing, the requester gets an answer: failure, with a black picture.
        succeeded = false;
        bmp = TKyWriteStream();
        try {
            (fits ? BlackPicture(CDRequest.Width, CDRequest.Height) : TKyPicture()).SaveToStream(bmp);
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
