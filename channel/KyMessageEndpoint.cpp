#include "channel/KyMessageEndpoint.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "channel/KyRuntimeFolder.h"
#include "support/KyStream.h"

namespace vexa
{

namespace
{

constexpr std::uint32_t kFrameMagic = 0x314D5856; // "VXM1"
constexpr std::size_t kHeaderSize = 40;
constexpr int kListenBacklog = 64;
constexpr int kFrameTimeoutSeconds = 2; // a peer that connects but stalls cannot hold the receiver longer
constexpr int kNameClaimTries = 4;
constexpr int kProcessLimit = 64; // per call, so that a flood cannot starve the caller's event loop
constexpr char kEndpointPrefix[] = "ep-";
constexpr char kPostSuffix[] = ".post";
constexpr char kSendSuffix[] = ".send";
constexpr std::uint8_t kHandledByte = 1;

std::atomic<std::uint32_t> gNextSerial{1};

class TDescriptor final
{
public:
    explicit TDescriptor(int aValue = -1) noexcept
        : fValue(aValue)
    {
    }
    ~TDescriptor()
    {
        if (fValue >= 0)
            ::close(fValue);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const noexcept { return fValue; }
    int Release() noexcept { return std::exchange(fValue, -1); }

private:
    int fValue;
};

std::string EndpointStem(TKyEndpointHandle aHandle)
{
    return kEndpointPrefix + std::to_string(aHandle);
}

std::string SocketPath(const std::string& aFolder, TKyEndpointHandle aHandle, bool aSent)
{
    return KyRuntimePath(aFolder, EndpointStem(aHandle) + (aSent ? kSendSuffix : kPostSuffix));
}

bool MakeAddress(const std::string& aPath, sockaddr_un& aAddress)
{
    aAddress = {};
    aAddress.sun_family = AF_UNIX;
    if (aPath.empty() || aPath.size() >= sizeof(aAddress.sun_path))
        return false;
    std::memcpy(aAddress.sun_path, aPath.c_str(), aPath.size() + 1);
    return true;
}

bool PeerIsSameUser(int aSocket) noexcept
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    return ::getsockopt(aSocket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && length == sizeof(credentials)
        && credentials.uid == ::geteuid();
}

bool WriteAll(int aSocket, const std::uint8_t* aData, std::size_t aSize) noexcept
{
    while (aSize > 0) {
        const ssize_t written = ::send(aSocket, aData, aSize, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        aData += written;
        aSize -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReadAll(int aSocket, std::uint8_t* aData, std::size_t aSize) noexcept
{
    while (aSize > 0) {
        const ssize_t count = ::recv(aSocket, aData, aSize, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        aData += count;
        aSize -= static_cast<std::size_t>(count);
    }
    return true;
}

// A connected socket to the target's post or send socket, checked to belong to this user; -1 when none.
int Connect(TKyEndpointHandle aTarget, bool aSent)
{
    if (aTarget == 0)
        return -1;
    sockaddr_un address{};
    if (!MakeAddress(SocketPath(KyRuntimeFolder(), aTarget, aSent), address))
        return -1;
    TDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.Get() < 0)
        return -1;
    int result = 0;
    do
        result = ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    while (result != 0 && errno == EINTR);
    if (result != 0 || !PeerIsSameUser(socket.Get()))
        return -1;
    return socket.Release();
}

std::vector<std::uint8_t> EncodeFrame(const TKyMessage& aMessage)
{
    TKyWriteStream stream;
    stream.WriteU32(kFrameMagic);
    stream.WriteU32(aMessage.Msg);
    stream.WriteI64(static_cast<std::int64_t>(aMessage.WParam));
    stream.WriteI64(aMessage.LParam);
    stream.WriteI64(static_cast<std::int64_t>(aMessage.DataTag));
    stream.WriteU32(static_cast<std::uint32_t>(aMessage.Data.size()));
    stream.WriteU32(0);
    stream.WriteBytes(aMessage.Data.data(), aMessage.Data.size());
    return stream.TakeBytes();
}

bool ReadFrame(int aSocket, TKyMessage& aMessage)
{
    std::array<std::uint8_t, kHeaderSize> header{};
    if (!ReadAll(aSocket, header.data(), header.size()))
        return false;
    TKyReadStream stream(header);
    std::uint32_t magic = 0;
    std::int64_t wParam = 0;
    std::int64_t tag = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t reserved = 0;
    if (!stream.ReadU32(magic) || magic != kFrameMagic || !stream.ReadU32(aMessage.Msg) || !stream.ReadI64(wParam)
        || !stream.ReadI64(aMessage.LParam) || !stream.ReadI64(tag) || !stream.ReadU32(dataSize)
        || !stream.ReadU32(reserved) || dataSize > TKyMessage::kMaxData)
        return false;
    aMessage.WParam = static_cast<std::uint64_t>(wParam);
    aMessage.DataTag = static_cast<std::uint64_t>(tag);
    aMessage.Data.resize(dataSize);
    return ReadAll(aSocket, aMessage.Data.data(), aMessage.Data.size());
}

// Delivers a message and, for a sent one, waits until the receiver reports it handled. Meanwhile aOwnSent, when
// not -1, is watched and aHandleOwn called whenever a message sent to the caller waits there.
bool Deliver(TKyEndpointHandle aTarget,
             const TKyMessage& aMessage,
             bool aSent,
             int aOwnSent = -1,
             const std::function<void()>& aHandleOwn = {})
{
    TDescriptor socket(Connect(aTarget, aSent));
    if (socket.Get() < 0)
        return false;
    const std::vector<std::uint8_t> frame = EncodeFrame(aMessage);
    if (!WriteAll(socket.Get(), frame.data(), frame.size()))
        return false;
    if (!aSent)
        return true;
    for (;;) {
        std::array<pollfd, 2> watched{{{socket.Get(), POLLIN, 0}, {aOwnSent, POLLIN, 0}}};
        const int ready = ::poll(watched.data(), watched.size(), -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        if (watched[0].revents != 0) {
            std::uint8_t handled = 0;
            return ReadAll(socket.Get(), &handled, 1) && handled == kHandledByte;
        }
        if (watched[1].revents != 0)
            aHandleOwn();
    }
}

bool ParseStem(std::string_view aText, TKyEndpointHandle& aHandle)
{
    if (!aText.starts_with(kEndpointPrefix))
        return false;
    aText.remove_prefix(std::strlen(kEndpointPrefix));
    const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), aHandle);
    return error == std::errc() && end == aText.data() + aText.size() && aHandle != 0;
}

// The endpoint a name's link points to, live or not; 0 when the name is not a link of this user's.
TKyEndpointHandle ReadName(const std::string& aNamePath)
{
    struct stat status {
    };
    if (aNamePath.empty() || ::lstat(aNamePath.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)
        || status.st_uid != ::geteuid())
        return 0;
    std::array<char, 64> target{};
    const ssize_t length = ::readlink(aNamePath.c_str(), target.data(), target.size());
    TKyEndpointHandle handle = 0;
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()
        || !ParseStem(std::string_view(target.data(), static_cast<std::size_t>(length)), handle))
        return 0;
    return handle;
}

// Probes without blocking: a receiver busy with a long request may have a full backlog, and that still means it
// is there (the socket sits in this user's private folder).
bool IsAlive(TKyEndpointHandle aHandle)
{
    sockaddr_un address{};
    if (!MakeAddress(SocketPath(KyRuntimeFolder(), aHandle, false), address))
        return false;
    TDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.Get() < 0)
        return false;
    int result = 0;
    do
        result = ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return errno == EAGAIN;
    return PeerIsSameUser(socket.Get());
}

int Listen(const std::string& aPath)
{
    sockaddr_un address{};
    if (!MakeAddress(aPath, address))
        return -1;
    TDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.Get() < 0)
        return -1;
    // The path holds this process's id, so whatever is there was left by an ended process.
    ::unlink(aPath.c_str());
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::chmod(aPath.c_str(), 0600) != 0 || ::listen(socket.Get(), kListenBacklog) != 0)
        return -1;
    return socket.Release();
}

} // namespace

TKyMessageEndpoint::~TKyMessageEndpoint()
{
    Close();
}

bool TKyMessageEndpoint::Open(std::string_view aName)
{
    Close();
    fFolder = KyRuntimeFolder();
    if (fFolder.empty())
        return false;
    const std::uint32_t serial = gNextSerial.fetch_add(1) & 0xFFFFF;
    fHandle = (static_cast<TKyEndpointHandle>(::getpid()) << 20) | serial;
    fPostListener = Listen(SocketPath(fFolder, fHandle, false));
    fSendListener = Listen(SocketPath(fFolder, fHandle, true));
    if (fPostListener < 0 || fSendListener < 0) {
        Close();
        return false;
    }
    if (aName.empty())
        return true;
    const std::string namePath = KyRuntimePath(fFolder, aName);
    const std::string stem = EndpointStem(fHandle);
    for (int attempt = 0; !namePath.empty() && attempt < kNameClaimTries; ++attempt) {
        if (::symlink(stem.c_str(), namePath.c_str()) == 0) {
            fName = aName;
            return true;
        }
        if (errno != EEXIST)
            break;
        const TKyEndpointHandle holder = ReadName(namePath);
        if (holder != 0 && IsAlive(holder))
            break;
        ::unlink(namePath.c_str());
    }
    Close();
    return false;
}

void TKyMessageEndpoint::Close() noexcept
{
    if (!fName.empty()) {
        const std::string namePath = KyRuntimePath(fFolder, fName);
        if (ReadName(namePath) == fHandle)
            ::unlink(namePath.c_str());
        fName.clear();
    }
    for (const bool sent : {false, true}) {
        int& listener = sent ? fSendListener : fPostListener;
        if (listener >= 0) {
            ::close(listener);
            ::unlink(SocketPath(fFolder, fHandle, sent).c_str());
            listener = -1;
        }
    }
    fHandle = 0;
}

bool TKyMessageEndpoint::ProcessOne(int aListener, bool aSent)
{
    TDescriptor connection(::accept4(aListener, nullptr, nullptr, SOCK_CLOEXEC));
    if (connection.Get() < 0)
        return false;
    const timeval timeout{kFrameTimeoutSeconds, 0};
    ::setsockopt(connection.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    ::setsockopt(connection.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    TKyMessage message;
    // A connection from another user, a probe that only checks liveness or a damaged frame is dropped.
    if (!PeerIsSameUser(connection.Get()) || !ReadFrame(connection.Get(), message))
        return true;
    message.Sent = aSent;
    if (OnMessage)
        OnMessage(message);
    if (aSent)
        WriteAll(connection.Get(), &kHandledByte, 1);
    return true;
}

int TKyMessageEndpoint::ProcessPending()
{
    int handled = 0;
    for (int i = 0; i < kProcessLimit && fSendListener >= 0 && ProcessOne(fSendListener, true); ++i)
        ++handled;
    for (int i = 0; i < kProcessLimit && fPostListener >= 0 && ProcessOne(fPostListener, false); ++i)
        ++handled;
    return handled;
}

bool TKyMessageEndpoint::Send(TKyEndpointHandle aTarget, const TKyMessage& aMessage)
{
    // Posted messages stay queued until the caller's event loop comes back to them, as the request the
    // receiver posts while handling this one must not be served inside this call.
    return Deliver(aTarget, aMessage, true, fSendListener, [this] {
        for (int i = 0; i < kProcessLimit && ProcessOne(fSendListener, true); ++i) { }
    });
}

TKyEndpointHandle KyFindEndpoint(std::string_view aName)
{
    const TKyEndpointHandle handle = ReadName(KyRuntimePath(KyRuntimeFolder(), aName));
    return handle != 0 && IsAlive(handle) ? handle : 0;
}

bool KyPostMessage(TKyEndpointHandle aTarget, std::uint32_t aMsg, std::uint64_t aWParam, std::int64_t aLParam)
{
    TKyMessage message;
    message.Msg = aMsg;
    message.WParam = aWParam;
    message.LParam = aLParam;
    return Deliver(aTarget, message, false);
}

bool KySendMessage(TKyEndpointHandle aTarget, const TKyMessage& aMessage)
{
    return Deliver(aTarget, aMessage, true);
}

} // namespace vexa
