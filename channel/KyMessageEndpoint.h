#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa
{

// Identifies an endpoint to post or send to, as a window handle does; 0 is none.
using TKyEndpointHandle = std::uint64_t;

struct TKyMessage {
    std::uint32_t Msg = 0;
    std::uint64_t WParam = 0;
    std::int64_t LParam = 0;
    std::uint64_t DataTag = 0; // the copy-data tag (dwData); 0 without a block
    std::vector<std::uint8_t> Data; // the copy-data block, at most kMaxData bytes
    bool Sent = false; // set on arrival: the sender waits until the handler has returned

    static constexpr std::size_t kMaxData = 64 * 1024;
};

// A message endpoint of this user's: two Unix-domain sockets in the runtime folder, one for posted and one for
// sent messages, and optionally a name (a link to them) by which other processes find it. Every connection is
// checked, both ways, to come from the same user. Main thread only; an event loop watches the two descriptors
// and calls ProcessPending.
class TKyMessageEndpoint final
{
public:
    TKyMessageEndpoint() = default;
    ~TKyMessageEndpoint();
    TKyMessageEndpoint(const TKyMessageEndpoint&) = delete;
    TKyMessageEndpoint& operator=(const TKyMessageEndpoint&) = delete;

    // Opens the endpoint and, when aName is given, claims that name; a name left behind by a process that ended
    // is taken over. False when the name belongs to a live endpoint or the runtime folder is unusable.
    [[nodiscard]] bool Open(std::string_view aName = {});
    // Removes the sockets and the name (when it is still this endpoint's). Also done on destruction.
    void Close() noexcept;

    TKyEndpointHandle Handle() const noexcept { return fHandle; }
    int PostDescriptor() const noexcept { return fPostListener; } // readable while posted messages wait
    int SendDescriptor() const noexcept { return fSendListener; } // readable while sent messages wait

    // Handles the messages waiting now without blocking, sent ones first; returns how many connections were
    // taken (a liveness probe or a refused peer counts too).
    int ProcessPending();

    // Sends and returns once the target's handler has returned. Meanwhile messages sent to this endpoint are
    // handled (posted ones wait), so two endpoints sending to each other do not block each other. False when
    // the target does not exist, is not this user's, or ended before handling the message.
    [[nodiscard]] bool Send(TKyEndpointHandle aTarget, const TKyMessage& aMessage);

    std::function<void(const TKyMessage& aMessage)> OnMessage;

private:
    bool ProcessOne(int aListener, bool aSent);

    TKyEndpointHandle fHandle = 0;
    std::string fFolder; // the runtime folder it was opened in
    std::string fName; // the claimed name; empty without
    int fPostListener = -1;
    int fSendListener = -1;
};

// The live endpoint of that name, or 0 when there is none (also when its process ended without closing it).
TKyEndpointHandle KyFindEndpoint(std::string_view aName);

// Queues a message for the target and returns at once. False when the target does not exist or is not this
// user's.
[[nodiscard]] bool
KyPostMessage(TKyEndpointHandle aTarget, std::uint32_t aMsg, std::uint64_t aWParam, std::int64_t aLParam);

// Send for a caller without an endpoint of its own.
[[nodiscard]] bool KySendMessage(TKyEndpointHandle aTarget, const TKyMessage& aMessage);

} // namespace vexa
