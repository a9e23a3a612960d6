#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QColor>

#include "channel/ComMem.h"
#include "channel/KyEndpointLoopHook.h"
#include "channel/KyMessageEndpoint.h"
#include "channel/KyVexaResource.h"
#include "support/KyEventLoop.h"
#include "support/KyPicture.h"
#include "tests/TestHome.h"

namespace vexa::testing
{

inline constexpr std::chrono::seconds kPatience{60}; // waiting for another process; never reached when things work

// Writes a aWidth x aHeight picture of one colour as aFormat ("PNG", "JPEG") to the byte path aPath.
bool WriteImage(const std::string& aPath, int aWidth, int aHeight, const QColor& aColour, const char* aFormat);
// Writes aText into the file at the byte path aPath.
bool WriteText(const std::string& aPath, const std::string& aText);

// True when every colour channel of aPixel is within aTolerance of aColour's.
bool Near(std::uint32_t aPixel, const QColor& aColour, int aTolerance);
inline bool IsBlack(std::uint32_t aPixel)
{
    return (aPixel & 0x00FFFFFF) == 0;
}
// Where nothing was drawn: transparent, with black colour bytes.
inline bool IsEmpty(std::uint32_t aPixel)
{
    return aPixel == 0;
}
inline std::uint32_t Alpha(std::uint32_t aPixel)
{
    return aPixel >> 24;
}

// The requester's side of the channel, as the main program will use it: it writes a record, posts the request
// and handles the answer, reading the record and the picture back while the server waits.
class TRequester final
{
public:
    struct TAnswer {
        bool Arrived = false;
        bool Succeeded = false;
        TKyEndpointHandle From = 0;
        std::vector<std::uint8_t> Written; // the record as the requester wrote it
        std::vector<std::uint8_t> Record; // bytes 0-551 of the region as the answer found them
        TKyPicture Picture;
        bool PictureRead = false;
    };

    TRequester();
    ~TRequester();

    // Starts the server with the environment of this process plus aExtra; returns its pid.
    int StartOpticor(const std::map<std::string, std::string>& aExtra = {});
    // Waits for the server's endpoint; 0 on time-out.
    TKyEndpointHandle WaitForServer();
    // Writes the record, posts the request to the running server and waits for the answer.
    TAnswer Request(const std::u16string& aPath, std::int32_t aWidth, std::int32_t aHeight, std::int32_t aStyle);
    // Writes the record and posts it without waiting; false when no server was found.
    bool Post(const TKyCDRequest& aRequest);
    // Handles messages until aDone() holds; false on time-out.
    bool RunUntil(const std::function<bool()>& aDone);

    TKyMessageEndpoint& Endpoint() { return fEndpoint; }
    TCommonMemoryStream& Region() { return *fRegion; }
    const std::vector<TAnswer>& Answers() const { return fAnswers; }

    // Waits for a server this requester started to end; its exit status, or -1 when it did not end in time or
    // was killed.
    int WaitForExit(int aPid);

private:
    std::unique_ptr<TCommonMemoryStream> fRegion;
    TKyEventLoop fLoop;
    TKyMessageEndpoint fEndpoint;
    std::unique_ptr<TKyEndpointLoopHook> fHook;
    std::vector<TAnswer> fAnswers;
    std::vector<int> fStarted; // killed and collected at the end when still running
    std::vector<std::uint8_t> fWritten; // the last record written
};

} // namespace vexa::testing
