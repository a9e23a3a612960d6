#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace vexa
{

// What a folder holds, as the tree generator sees it.
enum class TKyTreeState { tsAbsent, tsEmpty, tsGenerated, tsUnfinished, tsForeign, tsUnusable };

struct TKyTreeOptions {
    std::int64_t Entries = 1'000'000; // visible files and folders below the top folder, exactly
    std::uint64_t Seed = 1;
};

// What a generated tree holds. Hidden entries (dot-files, dot-folders and all below them) are not in the
// visible counts; a scan records exactly Files + Folders entries.
struct TKyTreeReport {
    std::int64_t Files = 0;
    std::int64_t Folders = 0; // the top folder not counted
    std::int64_t HiddenEntries = 0;
    std::int64_t NonAsciiNames = 0; // visible names with any byte above 0x7F
    std::int64_t NameUnits = 0; // UTF-16 units of all visible names
    std::int64_t FutureTimes = 0; // visible entries dated after the year 2034
    std::int64_t ApparentBytes = 0; // sum of the visible files' sizes; the disk holds none of it
    int DeepestLeaf = 0; // folder depth below the top folder
    int ShallowestLeaf = 0;
};

// The file that marks a folder as generated; hidden, so a scan leaves it out.
inline constexpr const char* kTreeMarkerName = ".vexa-gentree";

// The state of aDir; for a generated or unfinished tree also the options it was made with. aError says
// why a folder is tsUnusable.
TKyTreeState InspectTree(const std::string& aDir, TKyTreeOptions& aOptions, std::u16string& aError);

// Builds a reproducible tree of files and folders with the mix of names, sizes and dates of a user's disk.
// File contents are sparse: sizes are set, no data is written. The same options give the same names, sizes and
// times on every run.
class TKyTreeGenerator final
{
public:
    explicit TKyTreeGenerator(const TKyTreeOptions& aOptions);

    std::function<void(std::int64_t aDone, std::int64_t aTotal)> OnProgress; // every few thousand entries

    // Fills aDir, which must be absent (its parents are created) or empty. On failure aError names the path
    // and the reason, and the marker stays "unfinished".
    [[nodiscard]] bool Generate(const std::string& aDir, std::u16string& aError);
    const TKyTreeReport& Report() const noexcept { return fReport; }

private:
    struct TRandom {
        std::uint64_t State;
        std::uint64_t Next() noexcept;
        std::uint64_t Below(std::uint64_t aBound) noexcept; // [0, aBound)
        std::int64_t Between(std::int64_t aLow, std::int64_t aHigh) noexcept; // [aLow, aHigh]
        bool Chance(std::uint32_t aPerMille) noexcept { return Below(1000) < aPerMille; }
    };

    // Times of one folder's entries: most cluster around the folder's own era.
    struct TFolderTimes {
        std::int64_t Era; // seconds since 1970
        bool Shared; // every file has the era itself, as after unpacking an archive
    };

    bool FillFolder(int aFd, int aDepth, std::int64_t aBudget);
    bool AddHidden(int aFd, std::unordered_set<std::string>& aUsed);
    bool MakeFile(int aFd, const std::string& aName, std::int64_t aSize, std::int64_t aSeconds, bool aReadOnly);
    bool MakeFolder(int aParentFd, const std::string& aName, int& aFd);
    bool FinishFolder(int aFd, const std::string& aName, std::int64_t aSeconds); // closes aFd
    bool WriteMarker(int aDirFd, bool aComplete);

    std::string UniqueName(std::unordered_set<std::string>& aUsed, bool aFolder, std::string& aExtOut);
    std::u16string FileStem(std::string_view aExt);
    std::u16string FolderName();
    std::int64_t FileSize(std::string_view aExt);
    std::int64_t FileTime(const TFolderTimes& aTimes);
    std::int64_t FolderTime();
    std::int64_t DateNumber(); // yyyymmdd

    void CountVisible(const std::string& aName, std::int64_t aSeconds);
    bool Fail(const char16_t* aWhat, std::string_view aName, int aErrno);

    TKyTreeOptions fOptions;
    TRandom fRandom;
    TKyTreeReport fReport;
    std::string fPath; // the folder being filled, for messages
    std::u16string fError;
    std::int64_t fNextProgress = 0;
    std::vector<TFolderTimes> fTimes; // one per open folder level
};

} // namespace vexa
