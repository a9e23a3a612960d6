#include <QApplication>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/TestHome.h"

#if defined(__SANITIZE_THREAD__)
// Qt is not built with ThreadSanitizer: its worker threads (the file dialog gathers file information on one)
// synchronise in code the sanitizer cannot see. Everything of ours in these tests runs on the main thread.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Widgets.so\n";
}
#endif

// The desktop services keep the folders they first see (GLib caches them for the process), so the temporary home
// and XDG folders are set before anything else runs.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!vexa::testing::SetUpTestHome("vexa-platform-tests"))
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
