#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "channel/ComMem.h"
#include "channel/KyEndpointLoopHook.h"
#include "channel/KyInstanceLock.h"
#include "channel/KyMessageEndpoint.h"
#include "channel/KyVexaResource.h"
#include "support/KyEventLoop.h"
#include "support/KyStream.h"
#include "tests/channel/ChannelTestSupport.h"
#include "tests/channel/EndpointBacklog.h"

namespace vexa::testing
{
namespace
{

using namespace std::chrono_literals;

constexpr auto kPatience = 30s; // waiting for another process; never reached when things work
constexpr std::uint32_t kQuit = WM_USER + 900;

class MessageEndpointTest : public TChannelTest
{
protected:
    // Handles messages for aEndpoint until aDone() holds; false on time-out.
    static bool ServeUntil(TKyMessageEndpoint& aEndpoint, const std::function<bool()>& aDone)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!aDone()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pollfd watched{aEndpoint.Descriptor(), POLLIN, 0};
            ::poll(&watched, 1, 50);
            aEndpoint.ProcessPending();
        }
        return true;
    }

    static TKyEndpointHandle WaitForName(const char* aName)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        TKyEndpointHandle handle = 0;
        while ((handle = KyFindEndpoint(aName)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return handle;
    }

    // A child that serves under aName, runs aOnMessage for each message and ends on kQuit.
    static int StartServer(const char* aName, std::function<void(TKyMessageEndpoint&, const TKyMessage&)> aOnMessage)
    {
        return StartChild([aName, aOnMessage] {
            TKyMessageEndpoint endpoint;
            if (!endpoint.Open(aName))
                return 10;
            bool quit = false;
            endpoint.OnMessage = [&](const TKyMessage& aMessage) {
                if (aMessage.Msg == kQuit)
                    quit = true;
                else
                    aOnMessage(endpoint, aMessage);
            };
            return ServeUntil(endpoint,
                              [&] {
                                  return quit;
                              })
                ? 0
                : 11;
        });
    }

    static TKyMessage Message(std::uint32_t aMsg, std::uint64_t aWParam = 0, std::int64_t aLParam = 0)
    {
        TKyMessage message;
        message.Msg = aMsg;
        message.WParam = aWParam;
        message.LParam = aLParam;
        return message;
    }
};

TEST_F(MessageEndpointTest, PostedAndSentMessagesArriveWithTheirNumbers)
{
    TKyMessageEndpoint endpoint;
    ASSERT_TRUE(endpoint.Open(Opticor_EndpointName));
    std::vector<TKyMessage> arrived;
    endpoint.OnMessage = [&](const TKyMessage& aMessage) {
        arrived.push_back(aMessage);
    };

    EXPECT_EQ(KyFindEndpoint(Opticor_EndpointName), endpoint.Handle());
    EXPECT_EQ(KyFindEndpoint("TNoSuchWindow"), 0u);
    ASSERT_TRUE(KyPostMessage(endpoint.Handle(), FM_THUMBNAIL, 0xFFFF'FFFF'0000'0001, -1));
    ASSERT_TRUE(KyPostMessage(endpoint.Handle(), WM_CLOSE, 0, 0));
    TKyMessage copy = Message(WM_COPYDATA, 7);
    copy.DataTag = static_cast<std::uint64_t>(TKydwData::dwRequest);
    copy.Data.assign(552, 0x5A);
    // Sending to oneself works, as it handles its own sent messages while it waits.
    ASSERT_TRUE(endpoint.Send(endpoint.Handle(), copy));
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_TRUE(arrived[0].Sent);
    EXPECT_EQ(arrived[0].Msg, WM_COPYDATA);
    EXPECT_EQ(arrived[0].Data, copy.Data);

    ASSERT_TRUE(ServeUntil(endpoint, [&] {
        return arrived.size() == 3;
    }));
    EXPECT_EQ(arrived[1].Msg, FM_THUMBNAIL);
    EXPECT_EQ(arrived[1].WParam, 0xFFFF'FFFF'0000'0001u);
    EXPECT_EQ(arrived[1].LParam, -1);
    EXPECT_FALSE(arrived[1].Sent);
    EXPECT_EQ(arrived[2].Msg, WM_CLOSE); // posts keep their order
}

TEST_F(MessageEndpointTest, ANameBelongsToOneLiveEndpoint)
{
    auto first = std::make_unique<TKyMessageEndpoint>();
    ASSERT_TRUE(first->Open(Opticor_EndpointName));
    TKyMessageEndpoint second;
    EXPECT_FALSE(second.Open(Opticor_EndpointName));
    EXPECT_EQ(KyFindEndpoint(Opticor_EndpointName), first->Handle());

    const TKyEndpointHandle gone = first->Handle();
    first.reset();
    EXPECT_EQ(KyFindEndpoint(Opticor_EndpointName), 0u);
    EXPECT_FALSE(KyPostMessage(gone, FM_THUMBNAIL, 0, 0));
    EXPECT_FALSE(KySendMessage(gone, Message(FM_THUMBNAIL)));
    ASSERT_TRUE(second.Open(Opticor_EndpointName));
    EXPECT_EQ(KyFindEndpoint(Opticor_EndpointName), second.Handle());
}

TEST_F(MessageEndpointTest, ANameLeftByAnEndedProcessIsTakenOver)
{
    // A server killed outright leaves its name and sockets behind.
    const int status = RunInChild([] {
        TKyMessageEndpoint endpoint;
        if (endpoint.Open(Opticor_EndpointName))
            ::_exit(0); // skips the destructor, as a kill would
        return 1;
    });
    ASSERT_EQ(status, 0);
    struct stat link {
    };
    ASSERT_EQ(::lstat((RuntimeFolder() + "/" + Opticor_EndpointName).c_str(), &link), 0);
    EXPECT_EQ(KyFindEndpoint(Opticor_EndpointName), 0u);
    TKyMessageEndpoint endpoint;
    ASSERT_TRUE(endpoint.Open(Opticor_EndpointName));
    EXPECT_EQ(KyFindEndpoint(Opticor_EndpointName), endpoint.Handle());
}

TEST_F(MessageEndpointTest, ABusyReceiverWithAFullBacklogIsStillFound)
{
    TKyMessageEndpoint endpoint;
    ASSERT_TRUE(endpoint.Open(Opticor_EndpointName));
    // Connections nobody accepts, as while the receiver is inside a long request.
    std::vector<int> waiting =
        FillEndpointBacklog(RuntimeFolder() + "/ep-" + std::to_string(endpoint.Handle()) + ".post");
    ASSERT_LT(waiting.size(), 4096u); // the backlog is full now
    EXPECT_EQ(KyFindEndpoint(Opticor_EndpointName), endpoint.Handle()); // and finding it does not block
    for (const int sock : waiting)
        ::close(sock);
    EXPECT_GE(endpoint.ProcessPending(), 1);
}

TEST_F(MessageEndpointTest, SendReturnsOnlyAfterTheReceiverHandledIt)
{
    TCommonMemoryStream region("marks", 16);
    const int server = StartServer("TServer", [](TKyMessageEndpoint&, const TKyMessage& aMessage) {
        TCommonMemoryStream child("marks", 16);
        std::this_thread::sleep_for(100ms); // a slow handler: an early return would miss the mark
        const auto mark = static_cast<std::uint8_t>(aMessage.LParam);
        child.Write(&mark, 1);
    });
    const TKyEndpointHandle target = WaitForName("TServer");
    ASSERT_NE(target, 0u);
    EXPECT_TRUE(KySendMessage(target, Message(FM_THUMBNAIL, 0, 9)));
    EXPECT_EQ(region.Memory()[0], 9);
    EXPECT_TRUE(KyPostMessage(target, kQuit, 0, 0));
    EXPECT_EQ(WaitChild(server), 0);
}

TEST_F(MessageEndpointTest, SendToAReceiverThatEndsWhileHandlingReturnsFalse)
{
    const int server = StartServer("TServer", [](TKyMessageEndpoint&, const TKyMessage&) {
        ::_exit(0);
    });
    const TKyEndpointHandle target = WaitForName("TServer");
    ASSERT_NE(target, 0u);
    EXPECT_FALSE(KySendMessage(target, Message(FM_THUMBNAIL)));
    EXPECT_EQ(WaitChild(server), 0);
    EXPECT_EQ(KyFindEndpoint("TServer"), 0u);
}

TEST_F(MessageEndpointTest, AnAnswerSentDuringASendIsHandledAndAPostWaits)
{
    TKyMessageEndpoint self;
    ASSERT_TRUE(self.Open(Vexa_EndpointName));
    std::vector<std::uint32_t> order;
    self.OnMessage = [&](const TKyMessage& aMessage) {
        order.push_back(aMessage.Msg);
    };
    // The server answers the way Opticor does: it sends back while the requester still waits in its own send.
    const int server = StartServer("TServer", [](TKyMessageEndpoint& aEndpoint, const TKyMessage& aMessage) {
        const TKyEndpointHandle requester = aMessage.WParam;
        if (!KyPostMessage(requester, WM_USER + 2, 0, 0))
            ::_exit(20);
        TKyMessage answer;
        answer.Msg = WM_USER + 1;
        if (!aEndpoint.Send(requester, answer))
            ::_exit(21);
    });
    const TKyEndpointHandle target = WaitForName("TServer");
    ASSERT_NE(target, 0u);
    ASSERT_TRUE(self.Send(target, Message(FM_THUMBNAIL, self.Handle())));
    EXPECT_EQ(order, std::vector<std::uint32_t>{WM_USER + 1});
    ASSERT_TRUE(ServeUntil(self, [&] {
        return order.size() == 2;
    }));
    EXPECT_EQ(order.back(), WM_USER + 2);
    EXPECT_TRUE(KyPostMessage(target, kQuit, 0, 0));
    EXPECT_EQ(WaitChild(server), 0);
}

TEST_F(MessageEndpointTest, PeersOfAnotherUserAreRefused)
{
    if (!CanChangeOwners())
        GTEST_SKIP() << "needs root to act as another user";
    TKyMessageEndpoint endpoint;
    ASSERT_TRUE(endpoint.Open(Opticor_EndpointName));
    int arrived = 0;
    endpoint.OnMessage = [&](const TKyMessage&) {
        ++arrived;
    };
    // Opened up only so that the other user can reach the socket at all; the credential check must still hold.
    const std::string socketPath = RuntimeFolder() + "/ep-" + std::to_string(endpoint.Handle()) + ".post";
    ASSERT_EQ(::chmod(fBase.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(RuntimeFolder().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(socketPath.c_str(), 0666), 0);
    const int status = RunInChild([&] {
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            return 30;
        // Our own check refuses a receiver of another user ...
        if (KyPostMessage(endpoint.Handle(), FM_THUMBNAIL, 0, 0))
            return 31;
        // ... and a hand-made frame shows the receiver's check.
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
        if (::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            return 32;
        std::array<std::uint8_t, 40> frame{0x56, 0x58, 0x4D, 0x31, 0x65, 0x04}; // magic, FM_THUMBNAIL
        return ::write(sock, frame.data(), frame.size()) == 40 ? 0 : 33;
    });
    EXPECT_EQ(status, 0);
    EXPECT_GE(endpoint.ProcessPending(), 1);
    EXPECT_EQ(arrived, 0);
    // The same frame from this user is accepted, so the refusal above was the credential check.
    ASSERT_TRUE(KyPostMessage(endpoint.Handle(), FM_THUMBNAIL, 0, 0));
    endpoint.ProcessPending();
    EXPECT_EQ(arrived, 1);
}

TEST_F(MessageEndpointTest, TheCoreEventLoopHandlesMessagesOnItsThread)
{
    TKyEventLoop loop;
    TKyMessageEndpoint endpoint;
    ASSERT_TRUE(endpoint.Open(Vexa_EndpointName));
    int posted = 0;
    int sent = 0;
    const auto mainThread = std::this_thread::get_id();
    bool onMainThread = true;
    endpoint.OnMessage = [&](const TKyMessage& aMessage) {
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        ++(aMessage.Sent ? sent : posted);
    };
    TKyEndpointLoopHook hook(endpoint, loop);
    const TKyEndpointHandle target = endpoint.Handle();
    const int child = StartChild([target] {
        for (int i = 0; i < 3; ++i)
            if (!KyPostMessage(target, FM_THUMBNAIL, 0, i))
                return 40;
        TKyMessage message;
        message.Msg = FM_THUMBNAIL;
        return KySendMessage(target, message) ? 0 : 41;
    });
    EXPECT_TRUE(loop.RunUntil(
        [&] {
            return posted == 3 && sent == 1;
        },
        kPatience));
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(WaitChild(child), 0);
}

// A same-user peer that connects and stalls, with nothing or with half a message, holds nobody: the frame waits
// in the connection's buffer, the endpoint's descriptor goes quiet, and the rest of the frame is handled when it
// comes. Other messages are handled meanwhile.
TEST_F(MessageEndpointTest, AStalledPeerHoldsNothingAndItsFrameIsHandledWhenWhole)
{
    TKyMessageEndpoint endpoint;
    ASSERT_TRUE(endpoint.Open(Vexa_EndpointName));
    std::vector<TKyMessage> arrived;
    endpoint.OnMessage = [&](const TKyMessage& aMessage) {
        arrived.push_back(aMessage);
    };
    const auto connectTo = [&](const char* aSuffix) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = RuntimeFolder() + "/ep-" + std::to_string(endpoint.Handle()) + aSuffix;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        return sock;
    };
    struct TCase {
        const char* Name;
        const char* Suffix;
        bool Sent;
    };
    for (const TCase& item : {TCase{"posted", ".post", false}, TCase{"sent", ".send", true}}) {
        SCOPED_TRACE(item.Name);
        arrived.clear();
        const int silent = connectTo(item.Suffix);
        const int half = connectTo(item.Suffix);
        // A frame written by hand, as a peer of this user's could: magic "VXM1", the fields, then the data.
        TKyWriteStream stream;
        stream.WriteU32(0x314D5856);
        stream.WriteU32(WM_COPYDATA);
        stream.WriteI64(3);
        stream.WriteI64(4);
        stream.WriteI64(0);
        stream.WriteU32(1000);
        stream.WriteU32(0);
        const std::vector<std::uint8_t> data(1000, 0x42);
        stream.WriteBytes(data.data(), data.size());
        const std::vector<std::uint8_t> frame = stream.TakeBytes();
        ASSERT_EQ(frame.size(), 1040u);
        ASSERT_EQ(::write(half, frame.data(), 500), 500);
        ASSERT_TRUE(KyPostMessage(endpoint.Handle(), FM_THUMBNAIL, 0, 7));
        EXPECT_GE(endpoint.ProcessPending(), 3);
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_EQ(arrived[0].LParam, 7);
        // Nothing more to read: an event loop watching the endpoint is not woken again by the stalled peers.
        pollfd watched{endpoint.Descriptor(), POLLIN, 0};
        EXPECT_EQ(::poll(&watched, 1, 0), 0);

        ASSERT_EQ(::write(half, frame.data() + 500, frame.size() - 500), static_cast<ssize_t>(frame.size() - 500));
        ASSERT_TRUE(ServeUntil(endpoint, [&] {
            return arrived.size() == 2;
        }));
        EXPECT_EQ(arrived[1].Msg, WM_COPYDATA);
        EXPECT_EQ(arrived[1].WParam, 3u);
        EXPECT_EQ(arrived[1].Sent, item.Sent);
        EXPECT_EQ(arrived[1].Data, std::vector<std::uint8_t>(1000, 0x42));
        if (item.Sent) {
            std::uint8_t handled = 0;
            EXPECT_EQ(::read(half, &handled, 1), 1);
            EXPECT_EQ(handled, 1);
        }
        ::close(half);
        ::close(silent);
    }
}

// Every wait of a send is bounded: a receiver that takes the message but never handles it, or whose backlog is
// full, makes the send give up.
TEST_F(MessageEndpointTest, ASendToAReceiverThatNeverHandlesItGivesUp)
{
    TKyMessageEndpoint silent; // never processed
    ASSERT_TRUE(silent.Open("TSilent"));
    EXPECT_FALSE(KySendMessage(silent.Handle(), Message(FM_THUMBNAIL), 100ms));
    TKyMessageEndpoint self;
    ASSERT_TRUE(self.Open());
    EXPECT_FALSE(self.Send(silent.Handle(), Message(FM_THUMBNAIL), 100ms));

    // A full backlog: posts fail at once, sends after their wait, and the receiver is still found alive.
    std::vector<int> waiting =
        FillEndpointBacklog(RuntimeFolder() + "/ep-" + std::to_string(silent.Handle()) + ".send");
    ASSERT_LT(waiting.size(), 4096u);
    EXPECT_FALSE(KySendMessage(silent.Handle(), Message(FM_THUMBNAIL), 100ms));
    EXPECT_TRUE(KyEndpointAlive(silent.Handle()));
    for (const int sock : waiting)
        ::close(sock);
}

// Killed programs leave their sockets and lock files; a starting program removes those whose owner has gone, and
// nothing of a live endpoint, of an older program's live socket, or of another user.
TEST_F(MessageEndpointTest, EndpointsOfEndedProgramsAreRemovedAndLiveOnesStay)
{
    const auto entries = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(RuntimeFolder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    TKyMessageEndpoint live;
    ASSERT_TRUE(live.Open(Vexa_EndpointName));
    for (int killed = 0; killed < 3; ++killed)
        ASSERT_EQ(RunInChild([] {
                      TKyMessageEndpoint endpoint;
                      return endpoint.Open() ? (::kill(::getpid(), SIGKILL), 1) : 2;
                  }),
                  -1);
    // An older program's endpoint has no lock file: a socket that refuses connections is dead, one that listens
    // lives.
    const auto bindSocket = [this](const std::string& aName, bool aListen) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        (RuntimeFolder() + "/" + aName).copy(address.sun_path, sizeof(address.sun_path) - 1);
        const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        if (aListen) {
            EXPECT_EQ(::listen(sock, 4), 0);
        }
        return sock;
    };
    ::close(bindSocket("ep-77.post", false));
    const int older = bindSocket("ep-78.post", true);
    const std::string liveStem = "ep-" + std::to_string(live.Handle());
    std::vector<std::string> kept = {"TVexaFormMain",
                                     "ep-78.post",
                                     liveStem + ".lock",
                                     liveStem + ".post",
                                     liveStem + ".send"};
    std::sort(kept.begin(), kept.end());
    // Each killed program's start removed what the one before left: one set is left, and the older socket.
    EXPECT_EQ(entries().size(), kept.size() + 3 + 1);

    EXPECT_EQ(KyRemoveDeadEndpoints(), 2);
    EXPECT_EQ(entries(), kept);
    EXPECT_EQ(KyFindEndpoint(Vexa_EndpointName), live.Handle());
    ::close(older);

    // Opening an endpoint does the same.
    ASSERT_EQ(RunInChild([] {
                  TKyMessageEndpoint endpoint;
                  return endpoint.Open() ? (::kill(::getpid(), SIGKILL), 1) : 2;
              }),
              -1);
    ::unlink((RuntimeFolder() + "/ep-78.post").c_str());
    TKyMessageEndpoint next;
    ASSERT_TRUE(next.Open());
    const std::string nextStem = "ep-" + std::to_string(next.Handle());
    std::vector<std::string> now = {"TVexaFormMain",
                                    liveStem + ".lock",
                                    liveStem + ".post",
                                    liveStem + ".send",
                                    nextStem + ".lock",
                                    nextStem + ".post",
                                    nextStem + ".send"};
    std::sort(now.begin(), now.end());
    EXPECT_EQ(entries(), now);

    if (CanChangeOwners()) {
        // Another user's file is never removed, whatever it looks like.
        const std::string foreign = RuntimeFolder() + "/ep-99.lock";
        const int descriptor = ::open(foreign.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(descriptor, 0);
        ::close(descriptor);
        ASSERT_EQ(::chown(foreign.c_str(), kOtherUser, kOtherUser), 0);
        EXPECT_EQ(KyRemoveDeadEndpoints(), 0);
        EXPECT_EQ(::access(foreign.c_str(), F_OK), 0);
    }
}

TEST_F(MessageEndpointTest, OneInstanceHoldsALock)
{
    auto first = std::make_unique<TKyInstanceLock>();
    ASSERT_TRUE(first->TryAcquire(Opticor_MutexName));
    EXPECT_EQ(RunInChild([] {
                  TKyInstanceLock lock;
                  return lock.TryAcquire(Opticor_MutexName) ? 1 : 0;
              }),
              0);
    TKyInstanceLock other;
    EXPECT_TRUE(other.TryAcquire("Vexa")); // another name is another lock
    first.reset();
    EXPECT_EQ(RunInChild([] {
                  TKyInstanceLock lock;
                  return lock.TryAcquire(Opticor_MutexName) ? 0 : 1;
              }),
              0);
}

} // namespace
} // namespace vexa::testing
