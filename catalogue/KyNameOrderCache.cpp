/*
 * Keeps one small binary file of name ranks per catalogue in the user's cache folder, named by a
 * hash of the catalogue's absolute path. ReadNameRanks and WriteNameRanks share the little-endian
 * layout: a 32-byte header, then one 32-bit rank per entry. Each successful write also prunes old
 * ranks files. KeepNameRanks refreshes a file's modification time so that pruning, which judges
 * age by it, spares a catalogue still in use.
 */
#include "catalogue/KyNameOrderCache.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/KyFileIO.h"

namespace vexa
{

namespace
{

constexpr char kMagic[4] = {'V', 'X', 'N', 'R'};
constexpr std::uint32_t kVersion = 1;
// Offsets: magic 0, version 4, count 8, reserved 12 (written as 0), file size 16, last update 24,
// ranks from 32.
constexpr std::size_t kHeaderSize = 4 + 4 + 4 + 4 + 8 + 8; // magic, version, count, reserved, size, update

void PutU32(std::vector<std::uint8_t>& aOut, std::uint32_t aValue)
{
    // Low byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        aOut.push_back(static_cast<std::uint8_t>(aValue >> (8 * i)));
}

void PutU64(std::vector<std::uint8_t>& aOut, std::uint64_t aValue)
{
    // Low half first, so GetU64 rebuilds the value from two GetU32 reads.
    PutU32(aOut, static_cast<std::uint32_t>(aValue));
    PutU32(aOut, static_cast<std::uint32_t>(aValue >> 32));
}

std::uint32_t GetU32(const std::uint8_t* aIn)
{
    return std::uint32_t(aIn[0]) | std::uint32_t(aIn[1]) << 8 | std::uint32_t(aIn[2]) << 16
        | std::uint32_t(aIn[3]) << 24;
}

std::uint64_t GetU64(const std::uint8_t* aIn)
{
    return GetU32(aIn) | std::uint64_t(GetU32(aIn + 4)) << 32;
}

std::string CacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative setting is ignored in favour of HOME; an empty result makes NameRanksPath empty,
    // so reads fail and writes do nothing.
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
    // Resolving links means different spellings of one existing catalogue hash to the same name.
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
        // Cast through unsigned char so that bytes above 0x7F are mixed in as 128 to 255, not
        // sign-extended.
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
        // Only lowercase digits count, as NameRanksPath writes, so other files in the folder are
        // never removed.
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
        // Links and non-regular files are skipped, not unlinked, even when their names match.
        if (fstatat(dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        // A finished file lasts kNameRanksKeptDays days; a name with a ".tmp-" suffix lasts one
        // day.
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
    // Fills from the right, lowest nibble first, so the most significant digit comes first: a hash
    // ending in 0x1F gives a name ending in "1f".
    for (int i = 15; i >= 0; --i, hash >>= 4)
        name[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
    return folder + "/name-ranks/" + name;
}

bool ReadNameRanks(const std::string& aCataloguePath, TKyNameRanks& aRanks)
{
    const std::string path = NameRanksPath(aCataloguePath);
    std::vector<std::uint8_t> bytes;
    int error = 0;
    // On any failure aRanks is left untouched.
    if (path.empty() || !ReadWholeFile(path, bytes, error) || bytes.size() < kHeaderSize
        || std::memcmp(bytes.data(), kMagic, 4) != 0 || GetU32(bytes.data() + 4) != kVersion)
        return false;
    const std::size_t count = GetU32(bytes.data() + 8);
    // The length must match the count exactly, so a truncated file or one with trailing bytes is
    // rejected.
    if (bytes.size() != kHeaderSize + 4 * count)
        return false;
    aRanks.FileSize = GetU64(bytes.data() + 16);
    // The time is stored as the raw bit pattern of the double.
    aRanks.LastUpdate = std::bit_cast<double>(GetU64(bytes.data() + 24));
    aRanks.Ranks.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        aRanks.Ranks[i] = GetU32(bytes.data() + kHeaderSize + 4 * i);
    return true;
}

void WriteNameRanks(const std::string& aCataloguePath, const TKyNameRanks& aRanks)
{
    const std::string path = NameRanksPath(aCataloguePath);
    // The count has to fit the header's 32-bit field.
    if (path.empty() || aRanks.Ranks.size() > UINT32_MAX)
        return;
    // The folders, private to the user like the rest of the cache.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        // Creates each ancestor folder in turn, up to name-ranks. The file name has no slash after
        // it, so it is never made a folder. A folder that already exists is accepted.
        if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
    std::vector<std::uint8_t> bytes(kMagic, kMagic + 4);
    bytes.reserve(kHeaderSize + 4 * aRanks.Ranks.size());
    PutU32(bytes, kVersion);
    PutU32(bytes, static_cast<std::uint32_t>(aRanks.Ranks.size()));
    PutU32(bytes, 0);
    PutU64(bytes, aRanks.FileSize);
    PutU64(bytes, std::bit_cast<std::uint64_t>(aRanks.LastUpdate));
    for (const std::uint32_t rank : aRanks.Ranks)
        PutU32(bytes, rank);
    int error = 0;
    // Pruning runs only after a successful write, and only in the name-ranks folder.
    if (WriteCacheFile(path, bytes, error))
        RemoveStaleRanks(path.substr(0, path.rfind('/')));
}

void KeepNameRanks(const std::string& aCataloguePath)
{
    const std::string path = NameRanksPath(aCataloguePath);
    if (!path.empty())
        utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
}

} // namespace vexa
