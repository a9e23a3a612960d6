#include <QApplication>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/TestHome.h"

#if defined(__SANITIZE_THREAD__)
// Qt and libdbus are not built with ThreadSanitizer: their worker threads synchronise in code the sanitizer cannot
// see (libdbus takes its locks in an order only its own callbacks can tell apart). Everything of ours in the widget
// tests runs on the main thread, the dispatcher's workers aside, whose locks are all ours.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Network.so\n" // the thread Qt runs HTTP requests on, as the version check asks
           "race:libQt6Widgets.so\n"
           "race:libQt6DBus.so\n"
           "race:libdbus-1.so\n"
           "race:libglib-2.0.so\n" // GIO's own worker thread, as it launches an application
           "race:libgio-2.0.so\n"
           "deadlock:libdbus-1.so\n";
}

// GIO starts desktop applications by forking a process that Qt's threads have made multi-threaded; the child runs
// GLib's code until it executes the application. Copies that Qt's and GLib's own threads make through intercepted
// calls (memmove) are not checked: reporting such a race, suppressed or not, can trip the sanitizer's own
// consistency check and end the test. Their locks are still seen.
extern "C" const char* __tsan_default_options()
{
    return "die_after_fork=0:ignore_noninstrumented_modules=1";
}
#endif

// The shared main of the widget test executables: a temporary home and XDG folders for the whole run (set before
// Qt or GLib read them), the offscreen platform, and one application object.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string prefix = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString();
    if (!vexa::testing::SetUpTestHome(prefix))
        return 2;
    setenv("GIO_USE_VFS", "local", 1); // no desktop daemons are needed for local files

    int result = 0;
    {
        QApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    vexa::testing::RemoveTestHome();
    return result;
}
