#pragma once

#include <memory>

#include "support/KyQueuedDispatcher.h"

class QObject;

namespace vexa
{

// The window's dispatcher: work from other threads runs on the thread that created it, through queued calls on
// that thread's Qt event loop. Gives the same guarantees as TKyEventLoop. Must outlive every worker that uses it
// (owners withdraw and join theirs first); work still queued when it goes is dropped.
class TKyQtDispatcher final : public TKyQueuedDispatcher
{
public:
    TKyQtDispatcher();
    ~TKyQtDispatcher() override;

private:
    // One queued call per task: the calls run in the order they were made, each takes the oldest task left.
    void Wake() override;

    std::unique_ptr<QObject> fContext; // lives on the main thread; queued calls die with it
};

} // namespace vexa
