#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QGuiApplication>

#include "channel/ComMem.h"
#include "channel/KyInstanceLock.h"
#include "channel/KyVexaResource.h"
#include "opticor/UnitOpticor.h"

namespace
{

// Set by the tests only, to see the idle end without waiting ten minutes; milliseconds.
constexpr char kIdleVariable[] = "VEXA_TEST_OPTICOR_IDLE_MS";

std::chrono::milliseconds IdlePeriod()
{
    const char* value = std::getenv(kIdleVariable);
    if (value == nullptr)
        return vexa::TFormOpticor::kIdlePeriod;
    char* end = nullptr;
    const long milliseconds = std::strtol(value, &end, 10);
    return end != value && *end == '\0' && milliseconds > 0 ? std::chrono::milliseconds(milliseconds)
                                                            : vexa::TFormOpticor::kIdlePeriod;
}

} // namespace

#if defined(__SANITIZE_THREAD__)
// Qt is not built with ThreadSanitizer; the server's own code runs on one thread.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n";
}
#endif

// No arguments are read. A second server ends at once, before it has shown anything.
int main(int argc, char** argv)
{
    vexa::TKyInstanceLock hMutex;
    if (!hMutex.TryAcquire(vexa::Opticor_MutexName))
        return 0;
    // The server shows no window and must run without a desktop session as well.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    try {
        vexa::TFormOpticor form(IdlePeriod());
        form.OnClose = [] {
            QCoreApplication::quit();
        };
        if (!form.Show())
            return 1;
        return QGuiApplication::exec();
    } catch (const vexa::ECommonMemoryError& error) {
        std::fprintf(stderr, "Opticor: %s\n", error.what());
        return 1;
    }
}
