#include "platform/KyQtEndpointNotifier.h"

namespace vexa
{

TKyQtEndpointNotifier::TKyQtEndpointNotifier(TKyMessageEndpoint& aEndpoint)
    : fPost(std::make_unique<QSocketNotifier>(aEndpoint.PostDescriptor(), QSocketNotifier::Read))
    , fSend(std::make_unique<QSocketNotifier>(aEndpoint.SendDescriptor(), QSocketNotifier::Read))
{
    for (QSocketNotifier* notifier : {fPost.get(), fSend.get()})
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [&aEndpoint] {
            aEndpoint.ProcessPending();
        });
}

TKyQtEndpointNotifier::~TKyQtEndpointNotifier() = default;

} // namespace vexa
