// A process of another user, a real one made for the test with useradd (root only), reaching for this user's
// endpoints: every message it posts or sends is refused and none is handled; our own calls refuse it as a
// receiver; the shared region and the runtime folder stay closed to it.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "channel/ComMem.h"
#include "channel/KyMessageEndpoint.h"
#include "channel/KyRuntimeFolder.h"
#include "channel/KyVexaResource.h"
#include "tests/reliability/ReliabilitySupport.h"

extern char** environ;

namespace vexa::testing
{
namespace
{

// Runs a system tool without a shell; its exit status, or -1.
int RunTool(const std::vector<std::string>& aArguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : aArguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (started != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Connects to the socket at aPath and writes one message frame; true when the frame was written.
bool WriteFrame(const std::string& aPath)
{
    const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    aPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    if (sock < 0 || connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return false;
    std::array<std::uint8_t, 40> frame{0x56, 0x58, 0x4D, 0x31, 0x65, 0x04}; // magic, FM_THUMBNAIL
    const bool written = send(sock, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
    close(sock);
    return written;
}

class PeerUserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "別のユーザーを作れるのは root だけなので、他ユーザーの接続の試験は行いません";
        fUser = "vexa-peer-" + std::to_string(getpid());
        if (RunTool({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", fUser}) != 0)
            GTEST_SKIP() << "useradd でユーザー " << fUser << " を作れないので、他ユーザーの接続の試験は行いません";
        fCreated = true;
        const passwd* entry = getpwnam(fUser.c_str());
        ASSERT_NE(entry, nullptr);
        fUid = entry->pw_uid;
        fGid = entry->pw_gid;
        // Open for passing through only, so that the other user can reach the sockets at all: the checks on
        // the peer's credentials must still hold.
        ASSERT_EQ(chmod(fFolder.Path().c_str(), 0711), 0);
        setenv("XDG_RUNTIME_DIR", fFolder.Path().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_RUNTIME_DIR");
        if (fCreated)
            RunTool({"userdel", fUser});
    }

    // Runs aWork as the other user in a child; its exit status (0: all it tried behaved).
    int AsOtherUser(const std::function<int()>& aWork) const
    {
        const pid_t child = fork();
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(fGid) != 0 || setuid(fUid) != 0)
                _exit(90);
            _exit(aWork());
        }
        int status = 0;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TScratchFolder fFolder;
    std::string fUser;
    bool fCreated = false;
    uid_t fUid = 0;
    gid_t fGid = 0;
};

TEST_F(PeerUserTest, MessagesOfAnotherUserAreNeverHandled)
{
    TKyMessageEndpoint endpoint;
    ASSERT_TRUE(endpoint.Open(Vexa_EndpointName));
    int handled = 0;
    endpoint.OnMessage = [&](const TKyMessage&) {
        ++handled;
    };
    const std::string folder = KyRuntimeFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
    const std::string base = folder + "/ep-" + std::to_string(endpoint.Handle());
    for (const char* suffix : {".post", ".send"})
        ASSERT_EQ(chmod((base + suffix).c_str(), 0666), 0) << base << suffix;

    const int status = AsOtherUser([&] {
        // The runtime folder is not the other user's: it finds no endpoint there and may not use it.
        std::string reason;
        if (!KyRuntimeFolder(&reason).empty())
            return 10;
        // Our own calls refuse a receiver of another user.
        if (KyPostMessage(endpoint.Handle(), FM_THUMBNAIL, 0, 0))
            return 11;
        TKyMessage message;
        message.Msg = FM_THUMBNAIL;
        if (KySendMessage(endpoint.Handle(), message))
            return 12;
        // Frames written by hand reach the sockets; the receiver's credential check must refuse them.
        if (!WriteFrame(base + ".post"))
            return 13;
        if (!WriteFrame(base + ".send"))
            return 14;
        // The shared region is this user's alone.
        try {
            TCommonMemoryStream region(Thumbnail_StreamName, 4096);
            return 15;
        } catch (const ECommonMemoryError&) {
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_GE(endpoint.ProcessPending(), 1);
    EXPECT_EQ(handled, 0);
    // The same frame from this user is handled, so the refusal above was the credential check.
    ASSERT_TRUE(WriteFrame(base + ".post"));
    endpoint.ProcessPending();
    EXPECT_EQ(handled, 1);
}

} // namespace
} // namespace vexa::testing
