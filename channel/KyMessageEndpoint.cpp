#include "channel/KyMessageEndpoint.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>
#include <span>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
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
constexpr int kNameClaimTries = 4;
constexpr int kLockTries = 4;
constexpr int kProcessLimit = 64; // per call, so that a flood cannot starve the caller's event loop
// Connections holding part of a frame; past this the oldest goes, so that stalled peers cannot pile up.
constexpr std::size_t kMaxConnections = 64;
constexpr char kEndpointPrefix[] = "ep-";
constexpr char kPostSuffix[] = ".post";
constexpr char kSendSuffix[] = ".send";
constexpr char kLockSuffix[] = ".lock";
constexpr std::uint8_t kHandledByte = 1;

using TClock = std::chrono::steady_clock;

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

std::string EndpointPath(const std::string& aFolder, TKyEndpointHandle aHandle, const char* aSuffix)
{
    return KyRuntimePath(aFolder, EndpointStem(aHandle) + aSuffix);
}

std::string SocketPath(const std::string& aFolder, TKyEndpointHandle aHandle, bool aSent)
{
    return EndpointPath(aFolder, aHandle, aSent ? kSendSuffix : kPostSuffix);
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

// A signal ends the write: a command that was interrupted must not go on writing.
bool WriteAll(int aSocket, const std::uint8_t* aData, std::size_t aSize, int aFlags) noexcept
{
    while (aSize > 0) {
        const ssize_t written = ::send(aSocket, aData, aSize, MSG_NOSIGNAL | aFlags);
        if (written <= 0)
            return false;
        aData += written;
        aSize -= static_cast<std::size_t>(written);
    }
    return true;
}

timeval TimeVal(std::chrono::milliseconds aWait) noexcept
{
    const auto milliseconds = std::max<std::chrono::milliseconds::rep>(aWait.count(), 1);
    return timeval{static_cast<time_t>(milliseconds / 1000), static_cast<suseconds_t>(milliseconds % 1000 * 1000)};
}

// A connected socket to the target's post or send socket, checked to belong to this user; -1 when none. With
// aWait 0 it never blocks (a full backlog fails at once); else a full backlog is waited for up to aWait, and
// writes on the socket are bounded by it too. A signal ends the wait.
int Connect(TKyEndpointHandle aTarget, bool aSent, std::chrono::milliseconds aWait)
{
    if (aTarget == 0)
        return -1;
    sockaddr_un address{};
    if (!MakeAddress(SocketPath(KyRuntimeFolder(), aTarget, aSent), address))
        return -1;
    const int blocking = aWait.count() > 0 ? 0 : SOCK_NONBLOCK;
    TDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | blocking, 0));
    if (socket.Get() < 0)
        return -1;
    if (blocking == 0) {
        // A Unix-domain connect waits for room in the backlog for at most the send time-out.
        const timeval timeout = TimeVal(aWait);
        if (::setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) != 0)
            return -1;
    }
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || !PeerIsSameUser(socket.Get()))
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

// Reads the header into aMessage and returns the size of the data that follows; false for a damaged header.
bool DecodeHeader(std::span<const std::uint8_t> aHeader, TKyMessage& aMessage, std::size_t& aDataSize)
{
    TKyReadStream stream(aHeader);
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
    aDataSize = dataSize;
    return true;
}

int RemainingMs(TClock::time_point aDeadline) noexcept
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(aDeadline - TClock::now()).count();
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left, 0, 1000 * 1000));
}

// Delivers a message and, for a sent one, waits until the receiver reports it handled, at most aWait in all.
// Meanwhile the descriptors aAddOwn adds are watched and aHandleOwn called whenever one of them is ready.
bool Deliver(TKyEndpointHandle aTarget,
             const TKyMessage& aMessage,
             bool aSent,
             std::chrono::milliseconds aWait,
             const std::function<void(std::vector<pollfd>&)>& aAddOwn = {},
             const std::function<void()>& aHandleOwn = {})
{
    const TClock::time_point deadline = TClock::now() + aWait;
    TDescriptor socket(Connect(aTarget, aSent, aSent ? aWait : std::chrono::milliseconds(0)));
    if (socket.Get() < 0)
        return false;
    const std::vector<std::uint8_t> frame = EncodeFrame(aMessage);
    // A post never waits: a fresh connection's buffer takes a frame without data at once.
    if (!WriteAll(socket.Get(), frame.data(), frame.size(), aSent ? 0 : MSG_DONTWAIT))
        return false;
    if (!aSent)
        return true;
    std::vector<pollfd> watched;
    for (;;) {
        const int left = RemainingMs(deadline);
        if (left == 0)
            return false;
        watched.assign(1, pollfd{socket.Get(), POLLIN, 0});
        if (aAddOwn)
            aAddOwn(watched);
        // A signal ends the wait as a time-out does: the caller decides whether to go on.
        if (::poll(watched.data(), watched.size(), left) < 0)
            return false;
        if (watched[0].revents != 0) {
            std::uint8_t handled = 0;
            return ::recv(socket.Get(), &handled, 1, MSG_DONTWAIT) == 1 && handled == kHandledByte;
        }
        if (std::any_of(watched.begin() + 1, watched.end(), [](const pollfd& aWatched) {
                return aWatched.revents != 0;
            }))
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

enum class TLiveness { Alive, Dead, NoLock };

// Whether the endpoint's lock file is held, without blocking; the lock goes with its process however it ends.
// With aLock, a dead endpoint's lock file stays open and locked (shared) there, so that it can be removed safely.
TLiveness ProbeLock(const std::string& aFolder, TKyEndpointHandle aHandle, int* aLock = nullptr)
{
    const std::string path = EndpointPath(aFolder, aHandle, kLockSuffix);
    TDescriptor lock(path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (lock.Get() < 0)
        return errno == ENOENT ? TLiveness::NoLock : TLiveness::Alive;
    struct stat status {
    };
    // Anything but a lock file of this user's is not trusted to tell either way.
    if (::fstat(lock.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return TLiveness::Alive;
    if (::flock(lock.Get(), LOCK_SH | LOCK_NB) != 0)
        return TLiveness::Alive;
    if (aLock != nullptr)
        *aLock = lock.Release();
    return TLiveness::Dead;
}

// For an endpoint without a lock file (a program of an older make): the post socket accepts, or its backlog is
// full, while the endpoint lives. Probes without blocking.
bool SocketAlive(const std::string& aFolder, TKyEndpointHandle aHandle, bool aSent)
{
    sockaddr_un address{};
    if (!MakeAddress(SocketPath(aFolder, aHandle, aSent), address))
        return false;
    TDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.Get() < 0)
        return true;
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return errno != ECONNREFUSED && errno != ENOENT;
    return PeerIsSameUser(socket.Get());
}

bool Alive(const std::string& aFolder, TKyEndpointHandle aHandle)
{
    switch (ProbeLock(aFolder, aHandle)) {
    case TLiveness::Alive:
        return true;
    case TLiveness::Dead:
        return false;
    case TLiveness::NoLock:
        break;
    }
    return SocketAlive(aFolder, aHandle, false);
}

// Creates and locks the endpoint's lock file. A remover that found an old file of the same name unlocked may take
// the name away between the open and the lock; the file is then made again.
int MakeLock(const std::string& aFolder, TKyEndpointHandle aHandle)
{
    const std::string path = EndpointPath(aFolder, aHandle, kLockSuffix);
    if (path.empty())
        return -1;
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        TDescriptor lock(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        struct stat opened {
        };
        if (lock.Get() < 0 || ::fstat(lock.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)
            || opened.st_uid != ::geteuid() || ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0)
            return -1;
        struct stat named {
        };
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            return lock.Release();
    }
    return -1;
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

bool Watch(int aPoll, int aDescriptor) noexcept
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = aDescriptor;
    return ::epoll_ctl(aPoll, EPOLL_CTL_ADD, aDescriptor, &event) == 0;
}

int RemoveDeadEndpoints(const std::string& aFolder)
{
    DIR* folder = aFolder.empty() ? nullptr : ::opendir(aFolder.c_str());
    if (folder == nullptr)
        return 0;
    std::set<TKyEndpointHandle> stems;
    while (const dirent* entry = ::readdir(folder)) {
        std::string_view name(entry->d_name);
        for (const char* suffix : {kPostSuffix, kSendSuffix, kLockSuffix}) {
            TKyEndpointHandle handle = 0;
            if (name.ends_with(suffix) && ParseStem(name.substr(0, name.size() - std::strlen(suffix)), handle))
                stems.insert(handle);
        }
    }
    ::closedir(folder);
    int removed = 0;
    for (const TKyEndpointHandle handle : stems) {
        int locked = -1;
        const TLiveness liveness = ProbeLock(aFolder, handle, &locked);
        const TDescriptor lock(locked);
        if (liveness == TLiveness::Alive)
            continue;
        if (liveness == TLiveness::NoLock
            && (SocketAlive(aFolder, handle, false) || SocketAlive(aFolder, handle, true)))
            continue;
        bool any = false;
        for (const char* suffix : {kPostSuffix, kSendSuffix}) {
            const std::string path = EndpointPath(aFolder, handle, suffix);
            struct stat status {
            };
            if (::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == ::geteuid())
                any = ::unlink(path.c_str()) == 0 || any;
        }
        // Last, and only while it is still the file found unlocked: nobody can have taken it since.
        struct stat held {
        };
        struct stat named {
        };
        const std::string lockPath = EndpointPath(aFolder, handle, kLockSuffix);
        if (lock.Get() >= 0 && ::fstat(lock.Get(), &held) == 0 && ::lstat(lockPath.c_str(), &named) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            any = ::unlink(lockPath.c_str()) == 0 || any;
        removed += any ? 1 : 0;
    }
    return removed;
}

} // namespace

struct TKyMessageEndpoint::TConnection {
    explicit TConnection(int aDescriptor, bool aSent)
        : Descriptor(aDescriptor)
        , Bytes(kHeaderSize)
        , Deadline(TClock::now() + kFrameWait)
    {
        Message.Sent = aSent;
    }
    ~TConnection()
    {
        if (Descriptor >= 0)
            ::close(Descriptor);
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // Reads what has arrived without blocking; false when the connection is to be dropped (closed early, damaged
    // frame, or stalled past its deadline).
    bool Read()
    {
        while (!Whole) {
            const ssize_t count = ::recv(Descriptor, Bytes.data() + Have, Bytes.size() - Have, MSG_DONTWAIT);
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return TClock::now() < Deadline;
            if (count <= 0)
                return false;
            Have += static_cast<std::size_t>(count);
            if (Have < Bytes.size())
                continue;
            if (!HaveHeader) {
                std::size_t dataSize = 0;
                if (!DecodeHeader(Bytes, Message, dataSize))
                    return false;
                HaveHeader = true;
                Bytes.resize(kHeaderSize + dataSize);
            }
            if (Have == Bytes.size()) {
                Message.Data.assign(Bytes.begin() + kHeaderSize, Bytes.end());
                Whole = true;
            }
        }
        return true;
    }

    int Descriptor;
    std::vector<std::uint8_t> Bytes; // the frame as far as it is wanted: the header, then header and data
    std::size_t Have = 0;
    bool HaveHeader = false;
    bool Whole = false;
    TKyMessage Message;
    TClock::time_point Deadline;
};

TKyMessageEndpoint::TKyMessageEndpoint() = default;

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
    // Endpoints of programs that were killed leave their files; each start clears what has no owner any more.
    RemoveDeadEndpoints(fFolder);
    const std::uint32_t serial = gNextSerial.fetch_add(1) & 0xFFFFF;
    fHandle = (static_cast<TKyEndpointHandle>(::getpid()) << 20) | serial;
    // The lock first: sockets that can be seen always have a lock that tells whether they live.
    fLock = MakeLock(fFolder, fHandle);
    if (fLock >= 0) {
        fPostListener = Listen(SocketPath(fFolder, fHandle, false));
        fSendListener = Listen(SocketPath(fFolder, fHandle, true));
        fPoll = ::epoll_create1(EPOLL_CLOEXEC);
    }
    if (fLock < 0 || fPostListener < 0 || fSendListener < 0 || fPoll < 0 || !Watch(fPoll, fPostListener)
        || !Watch(fPoll, fSendListener)) {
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
        if (holder != 0 && Alive(fFolder, holder))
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
    fConnections.clear();
    if (fPoll >= 0) {
        ::close(fPoll);
        fPoll = -1;
    }
    for (const bool sent : {false, true}) {
        int& listener = sent ? fSendListener : fPostListener;
        if (listener >= 0) {
            ::close(listener);
            ::unlink(SocketPath(fFolder, fHandle, sent).c_str());
            listener = -1;
        }
    }
    if (fLock >= 0) {
        // Removed while still held, so that no remover can have taken it for a dead endpoint's meanwhile.
        ::unlink(EndpointPath(fFolder, fHandle, kLockSuffix).c_str());
        ::close(fLock);
        fLock = -1;
    }
    fHandle = 0;
}

void TKyMessageEndpoint::Drop(std::size_t aIndex) noexcept
{
    ::epoll_ctl(fPoll, EPOLL_CTL_DEL, fConnections[aIndex]->Descriptor, nullptr);
    fConnections.erase(fConnections.begin() + static_cast<std::ptrdiff_t>(aIndex));
}

int TKyMessageEndpoint::Receive(bool aSentOnly)
{
    int taken = 0;
    for (const bool sent : {true, false}) {
        const int listener = sent ? fSendListener : fPostListener;
        if (listener < 0 || (aSentOnly && !sent))
            continue;
        for (int i = 0; i < kProcessLimit; ++i) {
            const int descriptor = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (descriptor < 0)
                break;
            ++taken;
            auto connection = std::make_unique<TConnection>(descriptor, sent);
            // A connection from another user is dropped unread.
            if (!PeerIsSameUser(descriptor) || !Watch(fPoll, descriptor))
                continue;
            fConnections.push_back(std::move(connection));
            if (fConnections.size() > kMaxConnections)
                Drop(0);
        }
    }
    for (std::size_t i = fConnections.size(); i-- > 0;) {
        TConnection& connection = *fConnections[i];
        if ((aSentOnly && !connection.Message.Sent) || connection.Whole)
            continue;
        if (!connection.Read())
            Drop(i);
    }
    return taken;
}

void TKyMessageEndpoint::Dispatch(bool aSentOnly)
{
    // Taken out first: a handler may send, and its wait handles sent messages, which changes the list.
    std::vector<std::unique_ptr<TConnection>> ready;
    for (const bool sent : {true, false}) {
        if (aSentOnly && !sent)
            continue;
        for (std::size_t i = 0; i < fConnections.size();) {
            if (fConnections[i]->Whole && fConnections[i]->Message.Sent == sent) {
                ::epoll_ctl(fPoll, EPOLL_CTL_DEL, fConnections[i]->Descriptor, nullptr);
                ready.push_back(std::move(fConnections[i]));
                fConnections.erase(fConnections.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    for (const std::unique_ptr<TConnection>& connection : ready) {
        if (OnMessage)
            OnMessage(connection->Message);
        // The sender waits for this byte; one that has given up is not waited for either.
        if (connection->Message.Sent)
            WriteAll(connection->Descriptor, &kHandledByte, 1, MSG_DONTWAIT);
    }
}

int TKyMessageEndpoint::ProcessPending()
{
    if (fPoll < 0)
        return 0;
    const int taken = Receive(false);
    Dispatch(false);
    return taken;
}

bool TKyMessageEndpoint::Send(TKyEndpointHandle aTarget, const TKyMessage& aMessage, std::chrono::milliseconds aWait)
{
    // Posted messages stay queued until the caller's event loop comes back to them, as the request the
    // receiver posts while handling this one must not be served inside this call.
    const auto addOwn = [this](std::vector<pollfd>& aWatched) {
        if (fSendListener >= 0)
            aWatched.push_back({fSendListener, POLLIN, 0});
        for (const std::unique_ptr<TConnection>& connection : fConnections)
            if (connection->Message.Sent && !connection->Whole)
                aWatched.push_back({connection->Descriptor, POLLIN, 0});
    };
    return Deliver(aTarget, aMessage, true, aWait, addOwn, [this] {
        Receive(true);
        Dispatch(true);
    });
}

TKyEndpointHandle KyFindEndpoint(std::string_view aName)
{
    const std::string folder = KyRuntimeFolder();
    const TKyEndpointHandle handle = ReadName(KyRuntimePath(folder, aName));
    return handle != 0 && Alive(folder, handle) ? handle : 0;
}

bool KyEndpointAlive(TKyEndpointHandle aHandle)
{
    return aHandle != 0 && Alive(KyRuntimeFolder(), aHandle);
}

bool KyPostMessage(TKyEndpointHandle aTarget, std::uint32_t aMsg, std::uint64_t aWParam, std::int64_t aLParam)
{
    TKyMessage message;
    message.Msg = aMsg;
    message.WParam = aWParam;
    message.LParam = aLParam;
    return Deliver(aTarget, message, false, std::chrono::milliseconds(0));
}

bool KySendMessage(TKyEndpointHandle aTarget, const TKyMessage& aMessage, std::chrono::milliseconds aWait)
{
    return Deliver(aTarget, aMessage, true, aWait);
}

int KyRemoveDeadEndpoints()
{
    return RemoveDeadEndpoints(KyRuntimeFolder());
}

} // namespace vexa
