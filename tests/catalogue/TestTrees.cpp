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

} // namespace vexa::testing
