#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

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
#include "tests/channel/ChannelTestSupport.h"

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
            std::array<pollfd, 2> watched{
                {{aEndpoint.PostDescriptor(), POLLIN, 0}, {aEndpoint.SendDescriptor(), POLLIN, 0}}};
            ::poll(watched.data(), watched.size(), 50);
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
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = RuntimeFolder() + "/ep-" + std::to_string(endpoint.Handle()) + ".post";
    socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    std::vector<int> waiting;
    for (int i = 0; i < 4096; ++i) {
        const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(sock);
            break;
        }
        waiting.push_back(sock);
    }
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
