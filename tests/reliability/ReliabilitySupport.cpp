/*
 * Helpers shared by the reliability tests: whole-file reads and writes, sorted folder listings, a
 * catalogue listed from a fake file system and turned into bytes, a test picture, and work run in
 * a forked child. MakeTestCatalogue fills a TFakeFileSystem owned by the returned holder and lists
 * it into its TVexaBase. CatalogueBytes saves that base to a buffer that PutFile can write out.
 * RunInChild reports how the child ended, so a test can tell a clean exit from a SIGKILL.
 */
#include "tests/reliability/ReliabilitySupport.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

#include "support/KyStream.h"

namespace vexa::testing
{

std::vector<std::string> TScratchFolder::Names(const std::string& aRelative) const
{
    return NamesIn(aRelative.empty() ? Path() : File(aRelative));
}

std::vector<std::string> TScratchFolder::NamesIn(const std::string& aFolder)
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload does not throw: on a missing or unreadable folder the loop runs zero
    // times, so the result is empty.
    for (const auto& entry : std::filesystem::directory_iterator(aFolder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TBytes FileBytes(const std::string& aPath)
{
    std::ifstream file(aPath, std::ios::binary);
    // A stream that failed to open yields no characters, so a missing file gives an empty buffer.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool FileExists(const std::string& aPath)
{
    return access(aPath.c_str(), F_OK) == 0;
}

void PutFile(const std::string& aPath, const TBytes& aBytes)
{
    std::ofstream file(aPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
}

std::unique_ptr<TTestCatalogue> MakeTestCatalogue(int aRoots, int aFilesPerFolder, int aSeed)
{
    auto catalogue = std::make_unique<TTestCatalogue>();
    TFakeFileSystem& fs = catalogue->FileSystem;
    catalogue->Base = std::make_unique<TVexaBase>(fs);
    for (int r = 0; r < aRoots; ++r) {
        const std::string root = "/r" + std::to_string(r);
        fs.AddRoot(root);
        for (int f = 0; f < 4; ++f) {
            const std::string folder = fs.AddFolder(root, "folder" + std::to_string(f));
            for (int i = 0; i < aFilesPerFolder; ++i)
                fs.AddFile(folder,
                           "file" + std::to_string((i * 7919 + aSeed) % 100003) + (i % 3 ? ".txt" : ".jpg"),
                           i * 100 + aSeed,
                           40000 + i);
        }
        catalogue->Base->RootDirs().AddKeyValue(u"root" + std::u16string(1, char16_t(u'0' + r)),
                                                u"/r" + std::u16string(1, char16_t(u'0' + r)),
                                                true);
    }
    catalogue->Base->ListingThreads = 0;
    catalogue->Base->FileLimitation = false;
    catalogue->Base->GetFileList();
    return catalogue;
}

TBytes CatalogueBytes(TVexaBase& aBase)
{
    TKyWriteStream out;
    aBase.SaveToStream(out);
    return out.TakeBytes();
}

TKyPicture TestPicture(std::int32_t aWidth, std::int32_t aHeight, std::uint32_t aSeed)
{
    TKyPicture picture(aWidth, aHeight);
    for (std::int32_t y = 0; y < aHeight; ++y)
        for (std::int32_t x = 0; x < aWidth; ++x)
            picture.SetPixel(x, y, 0xFF000000u | (aSeed * 0x10001u + static_cast<std::uint32_t>(y * aWidth + x)));
    return picture;
}

TChildEnd RunInChild(const std::function<void()>& aWork)
{
    const pid_t child = fork();
    if (child < 0)
        return TChildEnd::Failed;
    if (child == 0) {
        aWork();
        // _exit ends the child without running exit handlers or static destructors, so an exit
        // code of 0 is all the parent sees of a normal finish.
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return TChildEnd::Failed;
    // Any other end, such as a non-zero exit or a signal other than SIGKILL, falls through to
    // Failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return TChildEnd::Exited0;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return TChildEnd::Killed;
    return TChildEnd::Failed;
}

} // namespace vexa::testing
