#pragma once

#include <memory>

#include <QSocketNotifier>

#include "channel/KyMessageEndpoint.h"

namespace vexa
{

// Connects an endpoint to Qt's event loop of the thread that creates it: what arrives is handled there.
// The endpoint must outlive the notifier.
class TKyQtEndpointNotifier final
{
public:
    explicit TKyQtEndpointNotifier(TKyMessageEndpoint& aEndpoint);
    ~TKyQtEndpointNotifier();
    TKyQtEndpointNotifier(const TKyQtEndpointNotifier&) = delete;
    TKyQtEndpointNotifier& operator=(const TKyQtEndpointNotifier&) = delete;

private:
    std::unique_ptr<QSocketNotifier> fPost;
    std::unique_ptr<QSocketNotifier> fSend;
};

} // namespace vexa
