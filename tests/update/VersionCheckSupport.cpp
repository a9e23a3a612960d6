/*
 * Runs one TKyVersionCheck to completion: OnFinished stores the result and quits a local event
 * loop, which is entered only if Start has not already finished the check.
 */
#include "tests/update/VersionCheckSupport.h"

#include <QEventLoop>

namespace vexa::testing
{

TKyVersionCheckResult RunCheck(const QString& aUrl, std::chrono::milliseconds aTimeLimit)
{
    TKyVersionCheckResult result;
    TKyVersionCheck check(aTimeLimit);
    QEventLoop loop;
    bool finished = false;
    check.OnFinished = [&](const TKyVersionCheckResult& aResult) {
        result = aResult;
        finished = true;
        loop.quit();
    };
    check.Start(aUrl);
    if (!finished)
        loop.exec();
    return result;
}

} // namespace vexa::testing
