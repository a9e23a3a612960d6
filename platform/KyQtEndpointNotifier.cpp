/*
 * Watches the endpoint's descriptor for readability and lets the endpoint process what is pending,
 * on the creating thread's Qt event loop.
 */
#include "platform/KyQtEndpointNotifier.h"

namespace vexa
{

TKyQtEndpointNotifier::TKyQtEndpointNotifier(TKyMessageEndpoint& aEndpoint)
    : fNotifier(std::make_unique<QSocketNotifier>(aEndpoint.Descriptor(), QSocketNotifier::Read))
{
    QObject::connect(fNotifier.get(), &QSocketNotifier::activated, fNotifier.get(), [&aEndpoint] {
        aEndpoint.ProcessPending();
    });
}

TKyQtEndpointNotifier::~TKyQtEndpointNotifier() = default;

} // namespace vexa
