#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa::testing
{

// Where a test's private folder goes: the temporary folder ($TMPDIR, else /tmp), or a RAM file system where one
// is writable (/dev/shm), for tests that save hundreds of times and would otherwise wait on disk flushes.
enum class TTempPlace { Disk, Memory };

// A private folder, removed with everything in it at the end, however deep (trees past PATH_MAX included) and
// whatever the tests took away of its permissions.
class TTempFolder final
{
public:
    explicit TTempFolder(const std::string& aName = "vexa-test", TTempPlace aPlace = TTempPlace::Disk)
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string disk = tmp && *tmp ? tmp : "/tmp";
        const std::string base = aPlace == TTempPlace::Memory && access("/dev/shm", W_OK) == 0 ? "/dev/shm" : disk;
        std::string pattern = base + "/" + aName + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        fPath = pattern;
    }
    ~TTempFolder()
    {
        // rm walks deep trees relative to open folders, where a walk by whole paths would stop at PATH_MAX.
        const std::string command = "chmod -R u+rwx '" + fPath + "' 2>/dev/null; rm -rf '" + fPath + "'";
        [[maybe_unused]] const int status = std::system(command.c_str());
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const noexcept { return fPath; }
    std::string File(const std::string& aName) const { return fPath + "/" + aName; }

    // Creates the folder and those above it; returns its path.
    std::string MakeFolder(const std::string& aRelative) const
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
    // Creates the file (and its folders) with aSize bytes; returns its path.
    std::string MakeFile(const std::string& aRelative, std::size_t aSize = 0) const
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

private:
    std::string fPath;
};

} // namespace vexa::testing
