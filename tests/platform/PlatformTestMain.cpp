#include <filesystem>
#include <string>

#include <QApplication>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/platform/PlatformTestSupport.h"

namespace
{

std::string gHome;

} // namespace

namespace vexa::testing
{

const std::string& TestHome()
{
    return gHome;
}

std::string MakeTestFolder()
{
    std::string folder = gHome + "/test-XXXXXX";
    return mkdtemp(folder.data()) != nullptr ? folder : std::string();
}

} // namespace vexa::testing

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
    std::string base = std::filesystem::temp_directory_path().string() + "/vexa-platform-tests-XXXXXX";
    if (mkdtemp(base.data()) == nullptr)
        return 2;
    gHome = base;
    for (const char* folder : {"/.config", "/.local/share", "/.cache", "/runtime"})
        std::filesystem::create_directories(gHome + folder);
    std::filesystem::permissions(gHome + "/runtime", std::filesystem::perms::owner_all);
    setenv("HOME", gHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (gHome + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (gHome + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (gHome + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (gHome + "/runtime").c_str(), 1);
    setenv("GIO_USE_VFS", "local", 1); // no desktop daemons are needed for local files

    int result = 0;
    {
        QApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(gHome, ignored);
    return result;
}
