#include <filesystem>
#include <string>

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/opticor/OpticorTestSupport.h"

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
    std::string base = std::filesystem::temp_directory_path().string() + "/vexa-opticor-tests-XXXXXX";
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
    setenv("TMPDIR", gHome.c_str(), 1);

    int result = 0;
    {
        QGuiApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(gHome, ignored);
    return result;
}
