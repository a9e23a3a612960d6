#include <QGuiApplication>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/TestHome.h"

#if defined(__SANITIZE_THREAD__)
// Qt is not built with ThreadSanitizer; everything of ours that touches Qt runs on the main thread.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n";
}
#endif

// A temporary home and XDG folders for the whole run, set before anything reads them; the servers the tests
// start inherit them.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!vexa::testing::SetUpTestHome("vexa-opticor-tests"))
        return 2;
    setenv("TMPDIR", vexa::testing::TestHome().c_str(), 1);

    int result = 0;
    {
        QGuiApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    vexa::testing::RemoveTestHome();
    return result;
}
