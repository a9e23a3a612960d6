#include "catalogue/format/KyNameRanks.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/KyContentHash.h"
#include "support/KyFileIO.h"
#include "support/KyStream.h"

namespace vexa
{

namespace
{

constexpr char kMagic[4] = {'V', 'X', 'N', 'R'};
// Ranks are used without checking the order they make, on the strength of the file's bytes being those they
// were saved with: a new version whenever the name order of the same entries may change (its comparator, the
// keys' folding), so that ranks of the old order are not used for the new.
constexpr std::uint32_t kVersion = 2;
// Magic, version, count, reserved, the file's size, update and content hash, the ranks' own hash.
constexpr std::size_t kHeaderSize = 4 + 4 + 4 + 4 + 8 + 8 + 8 + 8;

std::uint64_t RanksHash(std::span<const std::uint8_t> aRankBytes)
{
    return ContentHash(aRankBytes);
}

std::string CacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/')
        return std::string(cache) + "/vexa";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.cache/vexa";
    return {};
}

// The path with symbolic links and dot segments resolved when it exists, else made absolute as it stands.
std::string AbsolutePathOf(const std::string& aPath)
{
    if (char* resolved = realpath(aPath.c_str(), nullptr)) {
        std::string path(resolved);
        std::free(resolved);
        return path;
    }
    if (!aPath.empty() && aPath[0] == '/')
        return aPath;
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return aPath;
    std::string path = std::string(cwd) + "/" + aPath;
    std::free(cwd);
    return path;
}

std::uint64_t Fnv1a(const std::string& aBytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : aBytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

constexpr std::size_t kNameLength = 16; // hexadecimal digits of the hash

// A ranks file's name, or that of a temporary one beside it ("<name>.tmp-...").
bool IsRanksFileName(std::string_view aName)
{
    if (aName.size() < kNameLength)
        return false;
    for (std::size_t i = 0; i < kNameLength; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(aName[i])) || std::isupper(static_cast<unsigned char>(aName[i])))
            return false;
    }
    return aName.size() == kNameLength || aName.substr(kNameLength).starts_with(".tmp-");
}

// Removes the ranks files of aFolder last written or used more than kNameRanksKeptDays ago, and temporary files
// older than a day: no other process writes one that long.
void RemoveStaleRanks(const std::string& aFolder)
{
    DIR* folder = opendir(aFolder.c_str());
    if (!folder)
        return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (!IsRanksFileName(name))
            continue;
        struct stat status {
        };
        if (fstatat(dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        const std::time_t keptFor = name.size() == kNameLength ? std::time_t(kNameRanksKeptDays) * 86400 : 86400;
        if (now - status.st_mtime > keptFor)
            unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

} // namespace

std::string NameRanksPath(const std::string& aCataloguePath)
{
    const std::string folder = CacheFolder();
    if (folder.empty())
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::uint64_t hash = Fnv1a(AbsolutePathOf(aCataloguePath));
    std::string name(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        name[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
    return folder + "/name-ranks/" + name;
}

bool ReadNameRanks(const std::string& aCataloguePath, TKyNameRanks& aRanks)
{
    const std::string path = NameRanksPath(aCataloguePath);
    std::vector<std::uint8_t> bytes;
    int error = 0;
    if (path.empty() || !ReadWholeFile(path, bytes, error))
        return false;
    TKyReadStream in(bytes);
    char magic[4] = {};
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    std::uint32_t reserved = 0;
    std::int64_t fileSize = 0;
    std::int64_t contentHash = 0;
    std::int64_t ranksHash = 0;
    if (!in.ReadBytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !in.ReadU32(version) || version != kVersion
        || !in.ReadU32(count) || !in.ReadU32(reserved) || !in.ReadI64(fileSize) || !in.ReadDouble(aRanks.LastUpdate)
        || !in.ReadI64(contentHash) || !in.ReadI64(ranksHash) || in.Remaining() != std::size_t(4) * count
        || RanksHash(std::span(bytes).subspan(kHeaderSize)) != static_cast<std::uint64_t>(ranksHash))
        return false;
    aRanks.FileSize = static_cast<std::uint64_t>(fileSize);
    aRanks.ContentHash = static_cast<std::uint64_t>(contentHash);
    aRanks.Ranks.resize(count);
    for (std::uint32_t& rank : aRanks.Ranks)
        static_cast<void>(in.ReadU32(rank)); // the length was checked above
    return true;
}

void WriteNameRanks(const std::string& aCataloguePath, const TKyNameRanks& aRanks)
{
    const std::string path = NameRanksPath(aCataloguePath);
    if (path.empty() || aRanks.Ranks.size() > UINT32_MAX)
        return;
    // The folders, private to the user like the rest of the cache.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
    TKyWriteStream ranks;
    ranks.Reserve(4 * aRanks.Ranks.size());
    for (const std::uint32_t rank : aRanks.Ranks)
        ranks.WriteU32(rank);
    TKyWriteStream out;
    out.Reserve(kHeaderSize + ranks.Bytes().size());
    out.WriteBytes(kMagic, 4);
    out.WriteU32(kVersion);
    out.WriteU32(static_cast<std::uint32_t>(aRanks.Ranks.size()));
    out.WriteU32(0); // reserved
    out.WriteI64(static_cast<std::int64_t>(aRanks.FileSize));
    out.WriteDouble(aRanks.LastUpdate);
    out.WriteI64(static_cast<std::int64_t>(aRanks.ContentHash));
    out.WriteI64(static_cast<std::int64_t>(RanksHash(ranks.Bytes())));
    out.WriteBytes(ranks.Bytes().data(), ranks.Bytes().size());
    int error = 0;
    if (WriteCacheFile(path, out.Bytes(), error, std::string_view(kMagic, sizeof kMagic)))
        RemoveStaleRanks(path.substr(0, path.rfind('/')));
}

void KeepNameRanks(const std::string& aCataloguePath)
{
    const std::string path = NameRanksPath(aCataloguePath);
    if (!path.empty())
        utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
}

} // namespace vexa
