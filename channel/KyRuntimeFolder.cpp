#include "channel/KyRuntimeFolder.h"

#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/KyFileIO.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

constexpr mode_t kPrivateFolderMode = 0700;

// Reasons, in UTF-8; %s stands for the path or name at fault.
constexpr char kFolderCannotMake[] = "実行時フォルダー%sを作れません";
constexpr char kFolderNotFolder[] = "実行時フォルダー%sがフォルダーではありません（リンクなど）";
constexpr char kFolderForeign[] = "実行時フォルダー%sはほかのユーザーのものです";
constexpr char kFolderPlanted[] = "実行時フォルダーにほかから置かれた%sを取り除けません";
constexpr char kBadName[] = "名前%sは実行時フォルダーのファイル名に使えません";
constexpr char kCannotOpen[] = "%sを開けません";
constexpr char kNotRegular[] = "%sが通常のファイルではありません";
constexpr char kForeignFile[] = "%sはほかのユーザーのものです";
constexpr char kOpenToOthers[] = "%sはほかのユーザーも読み書きできます";
constexpr char kSecondName[] = "%sにはほかの名前（ハードリンク）があります";

std::string Reason(const char* aPattern, std::string_view aSubject)
{
    std::string text(aPattern);
    text.replace(text.find("%s"), 2, aSubject);
    return text;
}

void SetReason(std::string* aReason, const char* aPattern, std::string_view aSubject)
{
    if (aReason != nullptr)
        *aReason = Reason(aPattern, aSubject);
}

// Anything another user owns, and any second name of a file, may have been planted while the folder was open:
// a lock, region or endpoint name standing there would be trusted, or would lead writes into another file.
bool IsPlanted(const struct stat& aStatus) noexcept
{
    return aStatus.st_uid != ::geteuid() || (!S_ISDIR(aStatus.st_mode) && aStatus.st_nlink > 1);
}

// Removes the planted entries of a folder that was open to others; false, with the entry's name, when one stays.
bool RemovePlanted(int aFolder, std::string& aStuck)
{
    const int listing = ::dup(aFolder);
    DIR* folder = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (folder == nullptr) {
        if (listing >= 0)
            ::close(listing);
        aStuck = ".";
        return false;
    }
    bool clean = true;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat status {
        };
        if (::fstatat(aFolder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !IsPlanted(status))
            continue;
        if (::unlinkat(aFolder, entry->d_name, S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
            aStuck = name;
            clean = false;
        }
    }
    ::closedir(folder);
    return clean;
}

bool AcceptFolder(const std::string& aFolder, std::string* aReason)
{
    if (::mkdir(aFolder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
        SetReason(aReason, kFolderCannotMake, aFolder);
        return false;
    }
    // Opened without following a link, so the checks and the narrowing apply to what later paths resolve to.
    const int descriptor = ::open(aFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        SetReason(aReason, errno == ENOTDIR || errno == ELOOP ? kFolderNotFolder : kFolderCannotMake, aFolder);
        return false;
    }
    struct stat status {
    };
    bool accepted = ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
    if (!accepted)
        SetReason(aReason, kFolderNotFolder, aFolder);
    else if (status.st_uid != ::geteuid()) {
        SetReason(aReason, kFolderForeign, aFolder);
        accepted = false;
    } else if ((status.st_mode & 07777) != kPrivateFolderMode) {
        accepted = ::fchmod(descriptor, kPrivateFolderMode) == 0;
        std::string stuck;
        // Narrowed first, so that nothing new can be planted while the folder is cleared.
        if (!accepted)
            SetReason(aReason, kFolderCannotMake, aFolder);
        else if ((status.st_mode & 077) != 0 && !RemovePlanted(descriptor, stuck)) {
            SetReason(aReason, kFolderPlanted, aFolder + "/" + stuck);
            accepted = false;
        }
    }
    ::close(descriptor);
    return accepted;
}

} // namespace

std::string KyRuntimeFolder(std::string* aReason)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime != nullptr && runtime[0] == '/')
        folder = std::string(runtime) + "/vexa";
    else
        folder = "/tmp/vexa-" + std::to_string(::geteuid());
    return AcceptFolder(folder, aReason) ? folder : std::string();
}

std::string KyRuntimePath(std::string_view aFolder, std::string_view aName)
{
    if (aFolder.empty() || aName.empty() || aName == "." || aName == ".."
        || aName.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return {};
    std::string path(aFolder);
    path += '/';
    path += aName;
    return path;
}

int KyOpenRuntimeFile(std::string_view aName, std::string& aReason)
{
    const std::string folder = KyRuntimeFolder(&aReason);
    if (folder.empty())
        return -1;
    const std::string path = KyRuntimePath(folder, aName);
    if (path.empty()) {
        aReason = Reason(kBadName, aName);
        return -1;
    }
    // O_NONBLOCK: a FIFO standing at the name must not hold the opener until someone writes to it.
    const int descriptor =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (descriptor < 0) {
        aReason = errno == ELOOP || errno == EISDIR || errno == ENXIO
            ? Reason(kNotRegular, path)
            : Reason(kCannotOpen, path) + "（" + TextToUtf8(ErrnoText(errno)) + "）";
        return -1;
    }
    struct stat status {
    };
    const char* refusal = nullptr;
    if (::fstat(descriptor, &status) != 0)
        refusal = kCannotOpen;
    else if (!S_ISREG(status.st_mode))
        refusal = kNotRegular;
    else if (status.st_uid != ::geteuid())
        refusal = kForeignFile;
    else if ((status.st_mode & 077) != 0)
        refusal = kOpenToOthers;
    else if (status.st_nlink != 1)
        refusal = kSecondName;
    if (refusal != nullptr) {
        ::close(descriptor);
        aReason = Reason(refusal, path);
        return -1;
    }
    return descriptor;
}

} // namespace vexa
