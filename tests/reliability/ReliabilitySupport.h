#pragma once
// What the reliability tests share: a scratch folder, whole-file reads and writes, catalogues of a chosen size,
// and running a piece of work in a child process.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/KyVexa.h"
#include "support/KyPicture.h"
#include "tests/catalogue/TestTrees.h"

namespace vexa::testing
{

using TBytes = std::vector<std::uint8_t>;

// A private folder removed at the end, on a RAM file system where one is writable (/dev/shm): what a killed
// process leaves is the same there, and two hundred saves cost no disk flushes.
class TScratchFolder final
{
public:
    const std::string& Path() const noexcept { return fFolder.Path(); }
    std::string File(const std::string& aName) const { return fFolder.File(aName); }
    // The names in the folder (aRelative below it), sorted.
    std::vector<std::string> Names(const std::string& aRelative = {}) const;
    // The names in any folder, sorted; none when it cannot be read.
    static std::vector<std::string> NamesIn(const std::string& aFolder);

private:
    TTempFolder fFolder{"vexa-reliability", TTempPlace::Memory};
};

// Empty when the file is missing.
TBytes FileBytes(const std::string& aPath);
bool FileExists(const std::string& aPath);
void PutFile(const std::string& aPath, const TBytes& aBytes);

// A catalogue of aRoots search folders under "/r<n>" with aFilesPerFolder files in each of a few folders, whose
// names depend on aSeed; its file system lives as long as the holder.
struct TTestCatalogue {
    TFakeFileSystem FileSystem;
    std::unique_ptr<TVexaBase> Base;
};
std::unique_ptr<TTestCatalogue> MakeTestCatalogue(int aRoots, int aFilesPerFolder, int aSeed);
TBytes CatalogueBytes(TVexaBase& aBase);

// A picture whose every pixel differs from its neighbours and from the same pixel of another seed's picture.
TKyPicture TestPicture(std::int32_t aWidth, std::int32_t aHeight, std::uint32_t aSeed);

// How a child process ended.
enum class TChildEnd { Exited0, Killed, Failed };
// Runs aWork in a child process and waits for it.
TChildEnd RunInChild(const std::function<void()>& aWork);

} // namespace vexa::testing
