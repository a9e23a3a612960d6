#include "channel/KyEndpointLoopHook.h"

#include <array>
#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vexa
{

TKyEndpointLoopHook::TKyEndpointLoopHook(TKyMessageEndpoint& aEndpoint, TKyMainThreadDispatcher& aDispatcher)
    : fEndpoint(aEndpoint)
    , fDispatcher(aDispatcher)
    , fReceiver(aDispatcher.Register())
    , fDescriptor(aEndpoint.Descriptor())
    , fWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    fWatcher = std::jthread([this](std::stop_token aStop) {
        Watch(aStop);
    });
}

TKyEndpointLoopHook::~TKyEndpointLoopHook()
{
    fWatcher.request_stop();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(fWake, &one, sizeof(one));
    // Releases a watcher that waits for the main thread, which is this thread.
    fDispatcher.Withdraw(fReceiver);
    if (fWatcher.joinable())
        fWatcher.join();
    ::close(fWake);
}

void TKyEndpointLoopHook::Watch(std::stop_token aStop)
{
    while (!aStop.stop_requested() && fWake >= 0) {
        std::array<pollfd, 2> watched{{{fDescriptor, POLLIN, 0}, {fWake, POLLIN, 0}}};
        const int ready = ::poll(watched.data(), watched.size(), -1);
        // The watcher has no signal of its own to stop for; the main thread ends it through fWake.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || watched[1].revents != 0 || aStop.stop_requested())
            return;
        // Waits until the main thread has taken what arrived, so the same arrival is not reported twice.
        if (!fDispatcher.Send(fReceiver, [this] {
                fEndpoint.ProcessPending();
            }))
            return;
    }
}

} // namespace vexa
