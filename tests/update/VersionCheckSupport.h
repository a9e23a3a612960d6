#pragma once

#include <chrono>

#include <QString>

#include "update/KyVersionCheck.h"

namespace vexa::testing
{

// Runs one check to its end on a local event loop.
TKyVersionCheckResult RunCheck(const QString& aUrl, std::chrono::milliseconds aTimeLimit = kKyVersionCheckTimeLimit);

// Processes events until aDone holds; false after aTimeoutMs.
template<typename Done>
bool WaitUntil(Done aDone, int aTimeoutMs = 20000);

} // namespace vexa::testing

#include <QDeadlineTimer>
#include <QTest>

template<typename Done>
bool vexa::testing::WaitUntil(Done aDone, int aTimeoutMs)
{
    QDeadlineTimer deadline(aTimeoutMs);
    while (!aDone()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}
