#pragma once

#include <thread>

#include "channel/KyMessageEndpoint.h"
#include "support/KyDispatcher.h"

namespace vexa
{

// Connects an endpoint to the core's main-thread dispatcher (the command-line programs and the tests use the
// core's event loop): a watcher thread waits on the endpoint's descriptors and has the main thread handle what
// arrived. The endpoint itself is touched on the main thread only. Create and destroy on the main thread; the
// endpoint must outlive the hook.
class TKyEndpointLoopHook final
{
public:
    TKyEndpointLoopHook(TKyMessageEndpoint& aEndpoint, TKyMainThreadDispatcher& aDispatcher);
    ~TKyEndpointLoopHook();
    TKyEndpointLoopHook(const TKyEndpointLoopHook&) = delete;
    TKyEndpointLoopHook& operator=(const TKyEndpointLoopHook&) = delete;

private:
    void Watch(std::stop_token aStop);

    TKyMessageEndpoint& fEndpoint;
    TKyMainThreadDispatcher& fDispatcher;
    const TKyReceiverId fReceiver;
    const int fDescriptor; // read by the watcher; copied so that it never reads the endpoint
    int fWake = -1; // eventfd that ends the watcher's wait
    std::jthread fWatcher;
};

} // namespace vexa
