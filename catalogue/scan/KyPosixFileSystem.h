#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "catalogue/scan/KyFileSystem.h"

namespace vexa
{

// The file system through POSIX calls on byte paths. Paths longer than the system's limit are reached
// folder by folder from folders kept open, so trees of any depth can be listed.
class TKyPosixFileSystem final : public TKyFileSystem
{
public:
    TKyPosixFileSystem() = default;
    ~TKyPosixFileSystem() override;
    TKyPosixFileSystem(const TKyPosixFileSystem&) = delete;
    TKyPosixFileSystem& operator=(const TKyPosixFileSystem&) = delete;

    [[nodiscard]] bool List(const std::string& aPath, std::size_t aLimit, std::vector<TKyDirEntry>& aEntries) override;
    [[nodiscard]] bool Lookup(const std::string& aPath, TKyDirEntry& aEntry) override;
    [[nodiscard]] bool Rename(const std::string& aFrom, const std::string& aTo) override;

private:
    struct TChainLevel {
        std::size_t PathLength; // the level's folder is the first PathLength bytes of fChainPath
        int Fd; // -1 while closed to save descriptors
    };

    // An open descriptor of the folder at aPath, or -1; the caller closes it.
    int OpenFolder(const std::string& aPath);
    int OpenLongFolder(const std::string& aPath);
    // A descriptor of aPath's folder and the name inside it, for calls on a single entry.
    int OpenParent(const std::string& aPath, std::string& aName);
    void CloseChainFrom(std::size_t aLevel);
    void LimitOpenLevels();

    std::mutex fChainMutex; // the chain is shared by the scan worker and the main thread
    std::string fChainPath;
    std::vector<TChainLevel> fChain;
};

} // namespace vexa
