#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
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

// How long a send waits, from connecting to the receiver's report that its handler returned, before it gives up.
inline constexpr std::chrono::milliseconds Endpoint_SendWait{30000};

// A message endpoint of this user's: two Unix-domain sockets in the runtime folder, one for posted and one for
// sent messages, a lock file that it holds for its life (ep-N.lock: whoever can lock it knows the endpoint has
// ended), and optionally a name (a link to them) by which other processes find it. Every connection is checked,
// both ways, to come from the same user. Main thread only; an event loop watches Descriptor and calls
// ProcessPending.
//
// Reading never blocks: a frame that has not arrived whole waits in the connection's buffer until more comes,
// and a connection that stalls is dropped once it has had kFrameWait, so that a peer that connects and sends
// nothing, or half a message, cannot hold the thread that handles the endpoint.
class TKyMessageEndpoint final
{
public:
    static constexpr std::chrono::milliseconds kFrameWait{2000};

    TKyMessageEndpoint();
    ~TKyMessageEndpoint();
    TKyMessageEndpoint(const TKyMessageEndpoint&) = delete;
    TKyMessageEndpoint& operator=(const TKyMessageEndpoint&) = delete;

    // Opens the endpoint and, when aName is given, claims that name; a name left behind by a process that ended
    // is taken over, and so are the sockets of endpoints that ended (see KyRemoveDeadEndpoints). False when the
    // name belongs to a live endpoint or the runtime folder is unusable.
    [[nodiscard]] bool Open(std::string_view aName = {});
    // Removes the sockets and the name (when it is still this endpoint's). Also done on destruction.
    void Close() noexcept;

    TKyEndpointHandle Handle() const noexcept { return fHandle; }
    // Readable while anything waits: a new connection, or more of a frame on a connection already taken.
    int Descriptor() const noexcept { return fPoll; }
    int PostDescriptor() const noexcept { return fPostListener; } // readable while posted connections wait
    int SendDescriptor() const noexcept { return fSendListener; } // readable while sent connections wait

    // Handles the messages that have arrived whole, without blocking, sent ones first; returns how many
    // connections were taken (a refused peer or one that closed without a frame counts too).
    int ProcessPending();

    // Sends and returns once the target's handler has returned, or aWait has passed, or a signal arrived.
    // Meanwhile messages sent to this endpoint are handled (posted ones wait), so two endpoints sending to each
    // other do not block each other. False when the target does not exist, is not this user's, ended before
    // handling the message, or did not handle it in time.
    [[nodiscard]] bool
    Send(TKyEndpointHandle aTarget, const TKyMessage& aMessage, std::chrono::milliseconds aWait = Endpoint_SendWait);

    std::function<void(const TKyMessage& aMessage)> OnMessage;

private:
    struct TConnection;

    // Takes new connections and reads what has arrived; with aSentOnly, posted connections stay in the backlog.
    int Receive(bool aSentOnly);
    // Handles the connections whose frame is whole; with aSentOnly, only sent ones.
    void Dispatch(bool aSentOnly);
    void Drop(std::size_t aIndex) noexcept;

    TKyEndpointHandle fHandle = 0;
    std::string fFolder; // the runtime folder it was opened in
    std::string fName; // the claimed name; empty without
    int fPostListener = -1;
    int fSendListener = -1;
    int fLock = -1; // ep-N.lock, locked exclusively while open
    int fPoll = -1; // epoll over both listeners and every connection with part of a frame
    std::vector<std::unique_ptr<TConnection>> fConnections; // taken, frame not handled yet; oldest first
};

// The live endpoint of that name, or 0 when there is none (also when its process ended without closing it).
// Never blocks, and leaves nothing in the endpoint's backlog.
TKyEndpointHandle KyFindEndpoint(std::string_view aName);

// True while the endpoint's process has it open; without blocking.
bool KyEndpointAlive(TKyEndpointHandle aHandle);

// Queues a message for the target and returns at once. False when the target does not exist, is not this
// user's, or takes no more connections now (its backlog is full: it is busy, or stopped); the caller tells the
// last case by KyEndpointAlive and may try again later.
[[nodiscard]] bool
KyPostMessage(TKyEndpointHandle aTarget, std::uint32_t aMsg, std::uint64_t aWParam, std::int64_t aLParam);

// Send for a caller without an endpoint of its own.
[[nodiscard]] bool KySendMessage(TKyEndpointHandle aTarget,
                                 const TKyMessage& aMessage,
                                 std::chrono::milliseconds aWait = Endpoint_SendWait);

// Removes the sockets and lock files of endpoints in the runtime folder whose process has gone: their lock file
// can be locked, or, for one without a lock file, its post socket refuses connections. Live endpoints and files
// of another owner are left. Returns how many endpoints were removed.
int KyRemoveDeadEndpoints();

} // namespace vexa
