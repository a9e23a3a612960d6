#pragma once

#include <QObject>

#include "ui/window/KyResultList.h"

namespace vexa
{

// Hands the views' keys and mouse events to the result list, and anchors the Qt connections it makes: they end
// with this object, before the list that the lambdas point to.
class TKyResultList::TEventFilter final : public QObject
{
public:
    explicit TEventFilter(TKyResultList& aOwner)
        : fOwner(aOwner)
    {
    }

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    TKyResultList& fOwner;
};

} // namespace vexa
