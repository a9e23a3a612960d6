#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace vexa
{

// Starts a program without waiting for it. The thumbnail client starts the server through it; tests use a fake.
class TKyProcessStarter
{
public:
    virtual ~TKyProcessStarter() = default;
    // Starts the program file aFile (bytes) with no arguments in the folder aFolder; true when it was started.
    [[nodiscard]] virtual bool Start(const std::string& aFile, const std::string& aFolder) = 0;
    // Collects programs it started that have ended; called now and then by the owner.
    virtual void Reap() noexcept { }
    // True once the program it started last has ended.
    virtual bool LastEnded() noexcept { return false; }
};

// posix_spawn: a session of its own (so that the terminal's Ctrl+C reaches only the requester), standard
// descriptors on /dev/null, no other inherited descriptors; only the environment is passed on. The children are
// never waited for, only collected once they have ended.
class TKyPosixProcessStarter final : public TKyProcessStarter
{
public:
    TKyPosixProcessStarter() = default;
    ~TKyPosixProcessStarter() override; // leaves the children running
    TKyPosixProcessStarter(const TKyPosixProcessStarter&) = delete;
    TKyPosixProcessStarter& operator=(const TKyPosixProcessStarter&) = delete;

    [[nodiscard]] bool Start(const std::string& aFile, const std::string& aFolder) override;
    void Reap() noexcept override;
    bool LastEnded() noexcept override;

    const std::vector<pid_t>& Children() const noexcept { return fChildren; } // started and not yet collected

private:
    std::vector<pid_t> fChildren;
    pid_t fLast = -1; // the child started last; -1 once it has been collected
};

// The folder of the running program (bytes, from /proc/self/exe); empty when it cannot be read.
std::string KyProgramFolder();

} // namespace vexa
