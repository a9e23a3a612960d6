#include "tests/channel/ChannelTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

namespace vexa::testing
{

void TChannelTest::SetUp()
{
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    fHadRuntime = saved != nullptr;
    if (saved)
        fSavedRuntime = saved;
    std::string base = std::filesystem::temp_directory_path().string() + "/vexa-channel-XXXXXX";
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    fBase = base;
    ::setenv("XDG_RUNTIME_DIR", fBase.c_str(), 1);
}

void TChannelTest::TearDown()
{
    if (fHadRuntime)
        ::setenv("XDG_RUNTIME_DIR", fSavedRuntime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(fBase, ignored);
}

int StartChild(const std::function<int()>& aChild)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(aChild());
    return pid;
}

int WaitChild(int aPid)
{
    int status = 0;
    if (aPid <= 0 || ::waitpid(aPid, &status, 0) != aPid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunInChild(const std::function<int()>& aChild)
{
    return WaitChild(StartChild(aChild));
}

bool CanChangeOwners()
{
    return ::geteuid() == 0;
}

} // namespace vexa::testing
