#include "tests/catalogue/TestTrees.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa::testing
{

namespace
{

// Catalogues the tests save keep their name ranks in a cache folder of the test run, not in the user's.
class TCacheFolderEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        fFolder = std::make_unique<TTempFolder>();
        setenv("XDG_CACHE_HOME", fFolder->Path().c_str(), 1);
    }
    void TearDown() override { fFolder.reset(); }

private:
    std::unique_ptr<TTempFolder> fFolder;
};

[[maybe_unused]] ::testing::Environment* const gCacheFolder =
    ::testing::AddGlobalTestEnvironment(new TCacheFolderEnvironment);

} // namespace

TTempFolder::TTempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vexa-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    fPath = pattern;
}

TTempFolder::~TTempFolder()
{
    // Deep trees go beyond PATH_MAX; rm walks them relative to open folders.
    const std::string command = "chmod -R u+rwx '" + fPath + "' 2>/dev/null; rm -rf '" + fPath + "'";
    [[maybe_unused]] const int status = std::system(command.c_str());
}

std::string TTempFolder::MakeFolder(const std::string& aRelative) const
{
    std::string path = fPath;
    std::size_t position = 0;
    while (position <= aRelative.size()) {
        const std::size_t end = std::min(aRelative.find('/', position), aRelative.size());
        path += "/" + aRelative.substr(position, end - position);
        mkdir(path.c_str(), 0755);
        position = end + 1;
    }
    return path;
}

std::string TTempFolder::MakeFile(const std::string& aRelative, std::size_t aSize) const
{
    const std::size_t slash = aRelative.find_last_of('/');
    if (slash != std::string::npos)
        MakeFolder(aRelative.substr(0, slash));
    const std::string path = fPath + "/" + aRelative;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    if (aSize != 0 && ftruncate(fd, static_cast<off_t>(aSize)) != 0) {
        close(fd);
        throw std::runtime_error("cannot size " + path);
    }
    close(fd);
    return path;
}

} // namespace vexa::testing
