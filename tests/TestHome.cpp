/*
 * Keeps one temporary home for the whole run in gHome: SetUpTestHome creates it and points HOME
 * and the XDG variables into it, TestHome and MakeTestFolder build on it, and RemoveTestHome
 * deletes the tree, so SetUpTestHome must succeed before the others are used.
 */
#include "tests/TestHome.h"

#include <filesystem>

#include <stdlib.h>

namespace vexa::testing
{

namespace
{

std::string gHome;

} // namespace

bool SetUpTestHome(const std::string& aPrefix)
{
    std::string base = std::filesystem::temp_directory_path().string() + "/" + aPrefix + "-XXXXXX";
    // mkdtemp writes the unique tail over the six X's in place, so base becomes the created
    // folder's path.
    if (mkdtemp(base.data()) == nullptr)
        return false;
    gHome = base;
    for (const char* folder : {"/.config", "/.local/share", "/.cache", "/runtime"})
        std::filesystem::create_directories(gHome + folder);
    std::filesystem::permissions(gHome + "/runtime", std::filesystem::perms::owner_all);
    setenv("HOME", gHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (gHome + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (gHome + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (gHome + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (gHome + "/runtime").c_str(), 1);
    return true;
}

void RemoveTestHome()
{
    std::error_code ignored;
    std::filesystem::remove_all(gHome, ignored);
}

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
