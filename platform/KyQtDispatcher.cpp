#include "platform/KyQtDispatcher.h"

#include <QMetaObject>
#include <QObject>

namespace vexa
{

TKyQtDispatcher::TKyQtDispatcher()
    : fContext(std::make_unique<QObject>())
{
}

TKyQtDispatcher::~TKyQtDispatcher()
{
    // From here on nothing is queued, so no queued call can outlive the context.
    WithdrawAll();
    fContext.reset();
}

void TKyQtDispatcher::Wake()
{
    QMetaObject::invokeMethod(
        fContext.get(),
        [this] {
            RunOldest();
        },
        Qt::QueuedConnection);
}

} // namespace vexa
