// vexa-barewalk: the system calls of a scan and nothing else, as a floor for the scan's time. Lists every folder
// below a tree and asks statx for each entry, on several threads sharing the folders to list; it records nothing.
// Entries whose names begin with a dot are passed by unasked, and links are not followed, as the scan does with
// hidden entries and find does with links.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace texts
{
constexpr const char* kUsage =
    "使い方：vexa-barewalk フォルダー [--threads 数]\n"
    "  フォルダーより下のすべての項目を一覧にして statx で調べ、件数を表示します（既定 2 スレッド）。\n";
constexpr const char* kBadThreads = "スレッド数が正しくありません（1〜64）：";
constexpr const char* kCannotList = "一覧にできません：";
} // namespace texts

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr unsigned kStatMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_INO;

// The folders still to list, shared by the threads; the walk ends when none is left and no thread is listing.
class TFolderQueue final
{
public:
    explicit TFolderQueue(std::string aRoot) { fPending.push_back(std::move(aRoot)); }

    // The next folder to list, or false when the walk is over.
    bool Next(std::string& aFolder)
    {
        std::unique_lock lock(fMutex);
        fChanged.wait(lock, [&] {
            return !fPending.empty() || fListing == 0;
        });
        if (fPending.empty())
            return false;
        aFolder = std::move(fPending.back());
        fPending.pop_back();
        ++fListing;
        return true;
    }

    // The folder taken last by this thread is listed; aFound are its sub-folders.
    void Done(std::vector<std::string>& aFound)
    {
        {
            const std::lock_guard lock(fMutex);
            for (std::string& folder : aFound)
                fPending.push_back(std::move(folder));
            --fListing;
        }
        aFound.clear();
        fChanged.notify_all();
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<std::string> fPending;
    int fListing = 0; // folders taken and not done
};

// Lists aFolder, asks statx for each visible entry, and appends the sub-folders to aFound; returns the entries.
long ListFolder(const std::string& aFolder, std::vector<std::string>& aFound, std::atomic<bool>& aFailed)
{
    const int fd = open(aFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        std::fprintf(stderr, "%s%s\n", texts::kCannotList, aFolder.c_str());
        aFailed = true;
        return 0;
    }
    long entries = 0;
    while (const dirent* item = readdir(dir)) {
        if (item->d_name[0] == '.')
            continue;
        struct statx sx {
        };
        if (statx(fd, item->d_name, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, kStatMask, &sx) != 0)
            continue; // vanished since it was listed
        ++entries;
        if (S_ISDIR(sx.stx_mode))
            aFound.push_back(aFolder + '/' + item->d_name);
    }
    closedir(dir);
    return entries;
}

} // namespace

int main(int argc, char** argv)
{
    std::string root;
    long threads = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--threads" && i + 1 < argc) {
            char* end = nullptr;
            threads = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || threads < 1 || threads > 64) {
                std::fprintf(stderr, "%s%s\n", texts::kBadThreads, argv[i]);
                return kExitFailed;
            }
        } else if (root.empty() && !argument.starts_with("-")) {
            root = argument;
        } else {
            std::fputs(texts::kUsage, stderr);
            return kExitFailed;
        }
    }
    if (root.empty()) {
        std::fputs(texts::kUsage, stderr);
        return kExitFailed;
    }
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();

    TFolderQueue queue(root);
    std::atomic<long> entries = 0;
    std::atomic<bool> failed = false;
    {
        std::vector<std::jthread> workers;
        for (long t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                std::string folder;
                std::vector<std::string> found;
                long listed = 0;
                while (queue.Next(folder)) {
                    listed += ListFolder(folder, found, failed);
                    queue.Done(found);
                }
                entries += listed;
            });
        }
    }
    std::printf("%ld\n", entries.load());
    return failed ? kExitFailed : kExitOk;
}
