/*
 * Gives each channel test its own temporary XDG_RUNTIME_DIR and restores or removes the earlier
 * value afterwards, and runs callables in forked children whose return value becomes the exit
 * status collected through waitpid.
 */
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
    fFolder = std::make_unique<TTempFolder>("vexa-channel");
    fBase = fFolder->Path();
    ::setenv("XDG_RUNTIME_DIR", fBase.c_str(), 1);
}

void TChannelTest::TearDown()
{
    if (fHadRuntime)
        ::setenv("XDG_RUNTIME_DIR", fSavedRuntime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    fFolder.reset();
}

int StartChild(const std::function<int()>& aChild)
{
    const pid_t pid = ::fork();
    // The result goes straight to _exit, so the child runs no atexit handlers or GoogleTest
    // teardown. A failed fork returns -1, which WaitChild turns into -1.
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
