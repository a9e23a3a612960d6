#pragma once

#include <memory>

#include <QSocketNotifier>

#include "channel/KyMessageEndpoint.h"

namespace vexa
{

// Connects an endpoint to Qt's event loop of the thread that creates it: what arrives is handled there, and never
// waited for (a peer that stalls holds nothing). The endpoint must outlive the notifier.
class TKyQtEndpointNotifier final
{
public:
    explicit TKyQtEndpointNotifier(TKyMessageEndpoint& aEndpoint);
    ~TKyQtEndpointNotifier();
    TKyQtEndpointNotifier(const TKyQtEndpointNotifier&) = delete;
    TKyQtEndpointNotifier& operator=(const TKyQtEndpointNotifier&) = delete;

private:
    std::unique_ptr<QSocketNotifier> fNotifier;
};

} // namespace vexa
