/*
 * Gives fuzz targets a per-process scratch folder, made on first use and removed at exit, plus a
 * file writer that aborts rather than leave a partial file. Also decodes bytes into little-endian
 * UTF-16 units.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace vexa::fuzz
{

namespace
{

struct TScratch {
    std::string Folder;
    TScratch()
    {
        const char* tmp = std::getenv("TMPDIR");
        // TMPDIR is used only when it is an absolute path. mkdtemp fills in the XXXXXX in place,
        // so pattern becomes the folder's name.
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/vexa-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        Folder = pattern;
    }
    ~TScratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
};

} // namespace

const std::string& ScratchFolder()
{
    // Built on the first call; its destructor removes the folder when the process ends.
    static const TScratch scratch;
    return scratch.Folder;
}

void WriteScratchFile(const std::string& aPath, std::span<const std::uint8_t> aData)
{
    // A new file rather than a truncated one: ext4 flushes a file truncated to nothing when it is closed, which
    // would cost each run a disk write.
    unlink(aPath.c_str());
    // O_EXCL makes open fail if the path reappeared after unlink, which leads to abort.
    const int fd = open(aPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    std::size_t done = 0;
    while (fd >= 0 && done < aData.size()) {
        const ssize_t written = write(fd, aData.data() + done, aData.size() - done);
        // A zero or failed write leaves done short, so the check below aborts.
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    if (fd < 0 || done != aData.size() || close(fd) != 0) {
        std::perror(aPath.c_str());
        std::abort();
    }
}

std::u16string BytesToUnits(std::span<const std::uint8_t> aData)
{
    std::u16string units(aData.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(aData[2 * i] | (aData[2 * i + 1] << 8));
    return units;
}

} // namespace vexa::fuzz
