/*
 * Builds a folder tree with a requested number of visible entries for the catalogue benchmarks,
 * and recognises a tree it built earlier. InspectTree classifies a folder by its marker file or,
 * without one, by whether it holds anything. Generate accepts only an absent or empty folder and
 * writes an unfinished marker. FillFolder then recurses to split the entry budget among
 * sub-folders and files, and the marker is rewritten as complete. Names, sizes and times shown
 * here are drawn from fRandom, seeded from the options, while fPath, the fTimes stack and fReport
 * are shared across the recursion and reset by each Generate.
 */
#include "bench/KyTreeGenerator.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/KyFileIO.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace texts
{
constexpr const char16_t* kCannotCreateFolder = u"フォルダーを作成できません：";
constexpr const char16_t* kCannotCreateFile = u"ファイルを作成できません：";
constexpr const char16_t* kCannotOpenFolder = u"フォルダーを開けません：";
constexpr const char16_t* kCannotSetSize = u"ファイルの大きさを設定できません：";
constexpr const char16_t* kCannotSetTime = u"日時を設定できません：";
constexpr const char16_t* kCannotWriteMarker = u"目印のファイルを書き込めません：";
constexpr const char16_t* kCannotRead = u"フォルダーを読み取れません：";
constexpr const char16_t* kNotAFolder = u"フォルダーではありません：";
constexpr const char16_t* kNotEmpty = u"空のフォルダーではありません：";
} // namespace texts

namespace
{

constexpr int kLeafFrom = 3; // folders this deep may hold files only
constexpr int kDeepest = 8; // folders this deep hold files only
constexpr std::int64_t kFewest = 20; // entries a folder gets when its share allows
// The most entries a folder holds directly, and the largest budget that still ends as a leaf from
// kLeafFrom down.
constexpr std::int64_t kMost = 200;
constexpr std::int64_t kWidest = 40; // sub-folders a folder needs at most to hold its share
constexpr std::int64_t kProgressStep = 8192; // entries
constexpr std::int64_t kPastFrom = 1199145600; // 2008-01-01, seconds since 1970 (UTC)
constexpr std::int64_t kPastTo = 1735603200; // 2024-12-31
constexpr std::int64_t kFutureFrom = 2051222400; // 2035-01-01
constexpr std::int64_t kFutureTo = 2366841600; // 2045-01-01
constexpr std::int64_t kYear = 31556952; // seconds
constexpr std::string_view kMarkerHead = "vexa-gentree 1";

// Entries a folder at aDepth can take so that nothing below it needs more than kWidest sub-folders or lies
// deeper than kDeepest.
std::int64_t Capacity(int aDepth)
{
    // Each level between aDepth and kDeepest multiplies by kWidest: Capacity(8) is 200,
    // Capacity(7) is 8000, and Capacity(1) is 200 times 40 to the seventh. Stopping at INT64_MAX /
    // 64 instead of overflowing leaves headroom for the rounding-up sums in FillFolder.
    std::int64_t capacity = kMost;
    for (int depth = kDeepest; depth > aDepth; --depth) {
        if (capacity > INT64_MAX / (kWidest * 64))
            return INT64_MAX / 64;
        capacity *= kWidest;
    }
    return capacity;
}

enum class TKind { kImage, kAudio, kVideo, kArchive, kOffice, kText, kCode, kOther };

struct TExtension {
    std::string_view Ext; // with its dot; empty for none
    int Weight; // relative frequency
    TKind Kind;
};

// Weights are relative, so an extension is drawn with probability Weight over TotalWeight, and
// .jpg is fifteen times as likely as .gif. The last entry, with no extension, is also the fallback
// used by FindExtension and UniqueName.
constexpr std::array kExtensions = {
    TExtension{".jpg", 150, TKind::kImage},    TExtension{".JPG", 20, TKind::kImage},
    TExtension{".png", 80, TKind::kImage},     TExtension{".heic", 10, TKind::kImage},
    TExtension{".gif", 10, TKind::kImage},     TExtension{".svg", 10, TKind::kImage},
    TExtension{".txt", 70, TKind::kText},      TExtension{".md", 20, TKind::kText},
    TExtension{".csv", 20, TKind::kText},      TExtension{".log", 15, TKind::kText},
    TExtension{".json", 15, TKind::kText},     TExtension{".xml", 10, TKind::kText},
    TExtension{".pdf", 70, TKind::kOffice},    TExtension{".docx", 50, TKind::kOffice},
    TExtension{".xlsx", 45, TKind::kOffice},   TExtension{".pptx", 20, TKind::kOffice},
    TExtension{".doc", 10, TKind::kOffice},    TExtension{".xls", 10, TKind::kOffice},
    TExtension{".cpp", 40, TKind::kCode},      TExtension{".h", 40, TKind::kCode},
    TExtension{".py", 20, TKind::kCode},       TExtension{".js", 20, TKind::kCode},
    TExtension{".html", 20, TKind::kCode},     TExtension{".css", 10, TKind::kCode},
    TExtension{".sh", 5, TKind::kCode},        TExtension{".mp3", 50, TKind::kAudio},
    TExtension{".m4a", 10, TKind::kAudio},     TExtension{".wav", 5, TKind::kAudio},
    TExtension{".mp4", 25, TKind::kVideo},     TExtension{".mov", 10, TKind::kVideo},
    TExtension{".zip", 25, TKind::kArchive},   TExtension{".gz", 10, TKind::kArchive},
    TExtension{".tar.gz", 5, TKind::kArchive}, TExtension{".bak", 10, TKind::kOther},
    TExtension{".ini", 5, TKind::kOther},      TExtension{".o", 5, TKind::kOther},
    TExtension{"", 30, TKind::kOther},
};

constexpr int TotalWeight()
{
    int total = 0;
    for (const TExtension& ext : kExtensions)
        total += ext.Weight;
    return total;
}

// An extension not in the table counts as the extensionless kOther entry, so its size range is the
// default one.
const TExtension* FindExtension(std::string_view aExt)
{
    for (const TExtension& ext : kExtensions) {
        if (ext.Ext == aExt)
            return &ext;
    }
    return &kExtensions.back();
}

constexpr std::array<const char16_t*, 60> kAsciiWords = {
    u"report",  u"budget",  u"invoice", u"meeting",  u"notes",   u"draft",   u"summary",  u"project", u"plan",
    u"photo",   u"image",   u"scan",    u"backup",   u"data",    u"config",  u"readme",   u"todo",    u"letter",
    u"resume",  u"thesis",  u"slides",  u"schedule", u"design",  u"logo",    u"archive",  u"export",  u"sample",
    u"test",    u"final",   u"old",     u"new",      u"copy",    u"parser",  u"buffer",   u"window",  u"server",
    u"client",  u"util",    u"main",    u"index",    u"style",   u"receipt", u"contract", u"travel",  u"family",
    u"holiday", u"lecture", u"chapter", u"figure",   u"results", u"release", u"manual",   u"guide",   u"exam",
    u"recipe",  u"tax",     u"bank",    u"weekly",   u"monthly", u"annual",
};

constexpr std::array<const char16_t*, 90> kJapaneseWords = {
    u"報告書",   u"議事録",       u"見積書",       u"請求書",     u"企画書",       u"提案書",       u"資料",
    u"会議",     u"打ち合わせ",   u"写真",         u"旅行",       u"家族",         u"子供",         u"運動会",
    u"卒業式",   u"入学式",       u"誕生日",       u"結婚式",     u"東京",         u"大阪",         u"京都",
    u"北海道",   u"沖縄",         u"名古屋",       u"横浜",       u"福岡",         u"年賀状",       u"住所録",
    u"家計簿",   u"日記",         u"音楽",         u"動画",       u"ドキュメント", u"ダウンロード", u"プレゼン",
    u"データ",   u"バックアップ", u"テンプレート", u"マニュアル", u"スケジュール", u"プロジェクト", u"レポート",
    u"サンプル", u"テスト",       u"コピー",       u"最終版",     u"修正版",       u"確認用",       u"提出用",
    u"配布用",   u"社外秘",       u"原稿",         u"草案",       u"設計書",       u"仕様書",       u"手順書",
    u"説明書",   u"契約書",       u"領収書",       u"明細書",     u"申込書",       u"案内",         u"お知らせ",
    u"議題",     u"予算",         u"決算",         u"売上",       u"月報",         u"週報",         u"日報",
    u"春",       u"夏",           u"秋",           u"冬",         u"桜",           u"花火",         u"紅葉",
    u"雪",       u"猫",           u"犬",           u"メモ",       u"まとめ",       u"ふりかえり",   u"ゲーム",
    u"ギター",   u"ピアノ",       u"カメラ",       u"パソコン",   u"ネットワーク", u"サーバー",
};

constexpr std::array<const char16_t*, 10> kHalfWidthWords = {
    u"ﾃﾞｰﾀ",
    u"ﾌｧｲﾙ",
    u"ｻﾝﾌﾟﾙ",
    u"ﾒﾓ",
    u"ｺﾋﾟｰ",
    u"ﾊﾞｯｸｱｯﾌﾟ",
    u"ﾚﾎﾟｰﾄ",
    u"ﾃｽﾄ",
    u"ｶﾀﾛｸﾞ",
    u"ﾘｽﾄ",
};

constexpr std::array<const char16_t*, 24> kAsciiFolders = {
    u"src",     u"include", u"docs",   u"photos",  u"Music",     u"backup",   u"old",      u"archive",
    u"assets",  u"build",   u"tests",  u"images",  u"Documents", u"Pictures", u"Videos",   u"work",
    u"private", u"shared",  u"export", u"reports", u"misc",      u"v1.2",     u"site.old", u"tmp",
};

// AddHidden picks from these, and they are counted only in HiddenEntries, never as visible
// entries.
constexpr std::array<const char16_t*, 12> kHiddenFiles = {
    u".DS_Store",
    u".gitignore",
    u".directory",
    u".hidden",
    u".env",
    u".editorconfig",
    u".~lock.報告書.docx#",
    u".localized",
    u".bashrc",
    u".clang-format",
    u".npmrc",
    u".profile",
};

constexpr std::array<const char16_t*, 8> kHiddenFolders = {
    u".git",
    u".cache",
    u".thumbnails",
    u".vscode",
    u".Trash-1000",
    u".idea",
    u".config",
    u".local",
};

void AppendNumber(std::u16string& aText, std::int64_t aValue, int aWidth = 0)
{
    // Twenty-four chars hold any int64 in decimal.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, aValue);
    // Zero-pads on the left up to aWidth characters: 7 with width 4 appends 0007. A wider number
    // is appended whole, and width 0 adds no padding.
    for (int pad = static_cast<int>(result.ptr - digits); pad < aWidth; ++pad)
        aText.push_back(u'0');
    aText.append(digits, result.ptr);
}

// ASCII letters and digits as their full-width forms.
std::u16string FullWidth(std::u16string_view aText)
{
    std::u16string wide(aText);
    for (char16_t& unit : wide) {
        // The offset maps printable ASCII onto the full-width block, so 'A' (0x41) becomes 0xFF21.
        // Other characters pass through unchanged.
        if ((unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z'))
            unit = static_cast<char16_t>(unit - 0x21 + 0xFF01);
    }
    return wide;
}

std::u16string Capitalized(std::u16string_view aWord)
{
    std::u16string word(aWord);
    // Only an ASCII lowercase first letter changes; Japanese words and empty text come back as
    // they are.
    if (!word.empty() && word[0] >= u'a' && word[0] <= u'z')
        word[0] = static_cast<char16_t>(word[0] - 32);
    return word;
}

bool IsAscii(std::string_view aName)
{
    return std::all_of(aName.begin(), aName.end(), [](char aByte) {
        return static_cast<unsigned char>(aByte) < 0x80;
    });
}

std::u16string Message(const char16_t* aWhat, const std::string& aPath, int aErrno)
{
    std::u16string message = aWhat;
    message += DecodeFileName(aPath);
    // An errno of 0 means there is no system error to report, so only the text and the decoded
    // path appear.
    if (aErrno != 0) {
        message += u"（";
        message += ErrnoText(aErrno);
        message += u"）";
    }
    return message;
}

bool WriteAll(int aFd, std::string_view aText)
{
    // Loops because write may take only part of the text. An interrupted call is retried, while an
    // error or a zero-byte write ends with false and leaves errno for the caller to read.
    while (!aText.empty()) {
        const ssize_t written = write(aFd, aText.data(), aText.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        aText.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool ParseNumber(std::string_view aText, std::uint64_t& aValue)
{
    const auto result = std::from_chars(aText.data(), aText.data() + aText.size(), aValue);
    // Accepts a value only when the whole text is digits that fit: 12x, an empty string or a
    // number past the uint64 range all fail.
    return result.ec == std::errc() && result.ptr == aText.data() + aText.size();
}

} // namespace

std::uint64_t TKyTreeGenerator::TRandom::Next() noexcept
{
    // splitmix64: a fixed sequence per seed on every platform.
    std::uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t TKyTreeGenerator::TRandom::Below(std::uint64_t aBound) noexcept
{
    // A bound of zero returns 0 instead of dividing by zero, so callers can pass an empty range.
    return aBound == 0 ? 0 : Next() % aBound;
}

std::int64_t TKyTreeGenerator::TRandom::Between(std::int64_t aLow, std::int64_t aHigh) noexcept
{
    // Both ends are included: Between(1, 3) draws Below(3), which is 0 to 2, and returns 1 to 3.
    return aLow + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(aHigh - aLow) + 1));
}

TKyTreeState InspectTree(const std::string& aDir, TKyTreeOptions& aOptions, std::u16string& aError)
{
    struct stat info {
    };
    // A missing folder is tsAbsent and leaves aError untouched. Any other stat failure, or a path
    // that is not a folder, is tsUnusable.
    if (stat(aDir.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return TKyTreeState::tsAbsent;
        aError = Message(texts::kCannotRead, aDir, errno);
        return TKyTreeState::tsUnusable;
    }
    if (!S_ISDIR(info.st_mode)) {
        aError = Message(texts::kNotAFolder, aDir, 0);
        return TKyTreeState::tsUnusable;
    }
    const int dirFd = open(aDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        aError = Message(texts::kCannotRead, aDir, errno);
        return TKyTreeState::tsUnusable;
    }
    // A marker file decides the state before the folder's contents are read, so a generated tree
    // is never reported as empty or foreign.
    const int markerFd = openat(dirFd, kTreeMarkerName, O_RDONLY | O_CLOEXEC);
    if (markerFd >= 0) {
        std::string text(4096, '\0');
        const ssize_t length = read(markerFd, text.data(), text.size());
        close(markerFd);
        close(dirFd);
        // Only the first 4096 bytes are read. A read error or an empty file leaves empty text,
        // which fails the head check and counts as foreign.
        text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        if (!text.starts_with(kMarkerHead))
            return TKyTreeState::tsForeign;
        // Lines are taken in any order. The entries and seed lines overwrite aOptions only when
        // their number parses, which is how Tree learns the size a tree was made with. Without a
        // "state complete" line the tree is unfinished.
        bool complete = false;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string_view line(text.data() + start, end - start);
            std::uint64_t value = 0;
            if (line.starts_with("entries ") && ParseNumber(line.substr(8), value))
                aOptions.Entries = static_cast<std::int64_t>(value);
            else if (line.starts_with("seed ") && ParseNumber(line.substr(5), value))
                aOptions.Seed = value;
            else if (line == "state complete")
                complete = true;
            start = end + 1;
        }
        return complete ? TKyTreeState::tsGenerated : TKyTreeState::tsUnfinished;
    }
    // fdopendir takes over dirFd, so closedir closes it; dirFd is closed by hand only when
    // fdopendir fails.
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        aError = Message(texts::kCannotRead, aDir, errno);
        close(dirFd);
        return TKyTreeState::tsUnusable;
    }
    bool empty = true;
    // Stops at the first name other than . and ..; any such name makes an unmarked folder foreign.
    while (const dirent* item = readdir(dir)) {
        const std::string_view name = item->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty ? TKyTreeState::tsEmpty : TKyTreeState::tsForeign;
}

TKyTreeGenerator::TKyTreeGenerator(const TKyTreeOptions& aOptions)
    : fOptions(aOptions)
    , fRandom{aOptions.Seed}
{
}

bool TKyTreeGenerator::Generate(const std::string& aDir, std::u16string& aError)
{
    // Resetting the report, the error, the time stack and the random state makes a second Generate
    // on the same object repeat the first tree's draws.
    fReport = {};
    fReport.ShallowestLeaf = INT_MAX;
    fError.clear();
    fTimes.clear();
    fRandom = {fOptions.Seed};
    fNextProgress = 0;

    // Marker values are read into a throwaway object, so an existing marker cannot change
    // fOptions.
    TKyTreeOptions found;
    const TKyTreeState state = InspectTree(aDir, found, aError);
    if (state == TKyTreeState::tsUnusable)
        return false;
    if (state == TKyTreeState::tsAbsent) {
        std::error_code error;
        std::filesystem::create_directories(aDir, error);
        if (error) {
            aError = Message(texts::kCannotCreateFolder, aDir, error.value());
            return false;
        }
    } else if (state != TKyTreeState::tsEmpty) {
        aError = Message(texts::kNotEmpty, aDir, 0);
        return false;
    }
    const int top = open(aDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        aError = Message(texts::kCannotOpenFolder, aDir, errno);
        return false;
    }
    fPath = aDir;
    // fPath is the base of every path Fail reports; trimming it keeps joins of fPath, a slash and
    // a name from doubling slashes.
    while (fPath.size() > 1 && fPath.back() == '/')
        fPath.pop_back();
    // The unfinished marker goes first, so a run stopped midway leaves a folder InspectTree
    // reports as tsUnfinished. Only after FillFolder succeeds is it replaced by the complete
    // marker with the counts. A negative entry count builds an empty tree.
    bool done = WriteMarker(top, false) && FillFolder(top, 0, std::max<std::int64_t>(fOptions.Entries, 0));
    if (done)
        done = WriteMarker(top, true);
    close(top);
    // INT_MAX is the unset value from the start of the run; a run that recorded no leaf reports 0.
    if (fReport.ShallowestLeaf == INT_MAX)
        fReport.ShallowestLeaf = 0;
    if (OnProgress && done)
        OnProgress(fReport.Files + fReport.Folders, fOptions.Entries);
    // fError is empty on success, so aError is cleared in that case.
    aError = fError;
    return done;
}

bool TKyTreeGenerator::WriteMarker(int aDirFd, bool aComplete)
{
    std::string text(kMarkerHead);
    text += "\nentries " + std::to_string(fOptions.Entries);
    text += "\nseed " + std::to_string(fOptions.Seed);
    text += aComplete ? "\nstate complete" : "\nstate unfinished";
    if (aComplete) {
        text += "\nfiles " + std::to_string(fReport.Files);
        text += "\nfolders " + std::to_string(fReport.Folders);
        text += "\nhidden " + std::to_string(fReport.HiddenEntries);
    }
    text += '\n';
    // Replaced whole, so that a reader never sees half a marker.
    const std::string temporary = std::string(kTreeMarkerName) + ".tmp";
    const int fd = openat(aDirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail(texts::kCannotWriteMarker, temporary, errno);
    const bool written = WriteAll(fd, text);
    // errno is saved before close, which may change it.
    const int error = errno;
    close(fd);
    if (!written)
        return Fail(texts::kCannotWriteMarker, temporary, error);
    if (renameat(aDirFd, temporary.c_str(), aDirFd, kTreeMarkerName) != 0)
        return Fail(texts::kCannotWriteMarker, kTreeMarkerName, errno);
    return true;
}

bool TKyTreeGenerator::FillFolder(int aFd, int aDepth, std::int64_t aBudget)
{
    // aBudget: the visible entries below this folder, all levels.
    std::int64_t era = fRandom.Between(kPastFrom, kPastTo);
    fTimes.push_back({era, fRandom.Chance(100)});

    // A folder is a leaf when it has no budget, when it is at kDeepest, or from kLeafFrom down
    // when its whole budget fits directly. A leaf puts its entire budget into direct entries.
    const bool leaf = aBudget == 0 || aDepth >= kDeepest || (aDepth >= kLeafFrom && aBudget <= kMost);
    std::int64_t direct = aBudget;
    std::vector<std::int64_t> shares; // budgets of the sub-folders, in creation order
    if (!leaf) {
        const std::int64_t capacity = Capacity(aDepth + 1);
        // direct counts every entry made in this folder, sub-folders included, and rest is what
        // those sub-folders hold below them. direct plus rest therefore equals aBudget.
        direct = fRandom.Between(kFewest, kMost);
        // Folders above kLeafFrom always lead further down.
        direct = aDepth < kLeafFrom ? std::clamp<std::int64_t>(direct, 1, std::max<std::int64_t>(aBudget - 1, 1))
                                    : std::min(direct, aBudget);
        // Raises direct to at least the budget divided by capacity, rounded up, but never past the
        // budget. Example at depth 0 with 1000000 entries: Between gives, say, 120 and the clamp
        // keeps it. Capacity(1) far exceeds a million, so the floor is 1, and rest is 999880.
        direct = std::min(std::max(direct, (aBudget + capacity - 1) / capacity), std::max<std::int64_t>(aBudget, 1));
        const std::int64_t rest = aBudget - direct;
        std::int64_t folders = aDepth < 2 ? fRandom.Between(3, 12) : fRandom.Between(1, 8);
        // Enough sub-folders are made that none must take more than capacity. There are no more
        // than direct, since each sub-folder uses one direct slot, and there is at least one.
        folders = std::max(folders, (rest + capacity - 1) / capacity);
        folders = std::max<std::int64_t>(std::min({folders, direct, std::max<std::int64_t>(rest, 1)}), 1);
        // Every share gets kFewest when it can; the rest goes by uneven weights, so some branches run deep and
        // others stop early.
        const std::int64_t base = rest >= kFewest * folders ? kFewest : rest / folders;
        const std::int64_t extra = rest - base * folders;
        std::vector<std::int64_t> weights(static_cast<std::size_t>(folders));
        std::int64_t weightSum = 0;
        for (std::int64_t& weight : weights) {
            // Weights run from 1 to 16, shifted left by 0 to 4 bits, so they range from 1 to 256,
            // and branch sizes differ widely.
            const std::uint64_t scale = 1 + fRandom.Below(16);
            weight = static_cast<std::int64_t>(scale << fRandom.Below(5));
            weightSum += weight;
        }
        std::int64_t assigned = 0;
        for (const std::int64_t weight : weights) {
            const auto share = base + static_cast<std::int64_t>(static_cast<long double>(extra) * weight / weightSum);
            // Truncation leaves a few entries unassigned. The loop below hands them out one at a
            // time from the first share onward, so the shares sum exactly to rest.
            shares.push_back(std::min(share, rest - assigned));
            assigned += shares.back();
        }
        for (std::size_t i = 0; assigned < rest; i = (i + 1) % shares.size(), ++assigned)
            ++shares[i];
        // Shares above capacity are cut, and the excess is poured in order into shares that have
        // room. folders was chosen so that the total room covers rest.
        std::int64_t overflow = 0;
        for (std::int64_t& share : shares) {
            if (share > capacity) {
                overflow += share - capacity;
                share = capacity;
            }
        }
        for (std::int64_t& share : shares) {
            const std::int64_t take = std::min(capacity - share, overflow);
            share += take;
            overflow -= take;
        }
    }
    // Slot 1 marks a sub-folder with a share, 0 a file and 2 an empty folder. The first
    // shares.size() slots are marked before the shuffle, and shares are consumed in slot order.
    std::vector<char> isFolder(static_cast<std::size_t>(direct), 0);
    std::fill_n(isFolder.begin(), shares.size(), 1);
    if (leaf && aDepth < kDeepest) {
        // In a leaf, about 3 in 1000 slots become empty folders, each still counting as one entry.
        // None are made at kDeepest, so nothing lies deeper.
        for (char& slot : isFolder)
            slot = fRandom.Below(1000) < 3 ? 2 : 0; // 2: an empty folder
    }
    // A Fisher–Yates shuffle, so sub-folders and files are created in a random order instead of
    // folders first.
    for (std::size_t i = isFolder.size(); i > 1; --i)
        std::swap(isFolder[i - 1], isFolder[fRandom.Below(i)]);
    // Only a folder with no shared-out sub-folders counts toward the leaf depths. Empty folders
    // from slot 2 recurse with budget 0 and count themselves.
    if (shares.empty()) {
        fReport.DeepestLeaf = std::max(fReport.DeepestLeaf, aDepth);
        fReport.ShallowestLeaf = std::min(fReport.ShallowestLeaf, aDepth);
    }

    std::unordered_set<std::string> used;
    if (aDepth == 0)
        used.insert(kTreeMarkerName);
    std::size_t nextShare = 0;
    std::string ext;
    for (const char slot : isFolder) {
        if (slot != 0) {
            const std::string name = UniqueName(used, true, ext);
            int fd = -1;
            if (!MakeFolder(aFd, name, fd))
                return false;
            const std::int64_t share = slot == 1 ? shares[nextShare++] : 0;
            // fPath is extended only for the recursive call, so failures below report the full
            // path; it is cut back afterwards.
            const std::size_t pathLength = fPath.size();
            fPath += '/';
            fPath += name;
            const bool filled = FillFolder(fd, aDepth + 1, share);
            fPath.resize(pathLength);
            const std::int64_t seconds = FolderTime();
            if (!filled || !FinishFolder(fd, name, seconds))
                return false;
            ++fReport.Folders;
            // Folders are counted after their contents, so progress follows the order in which
            // folders finish.
            CountVisible(name, seconds);
        } else {
            const std::string name = UniqueName(used, false, ext);
            const std::int64_t size = FileSize(ext);
            // File times are drawn around the era of the folder being filled, which is the last
            // entry on fTimes.
            const std::int64_t seconds = FileTime(fTimes.back());
            if (!MakeFile(aFd, name, size, seconds, fRandom.Chance(20)))
                return false;
            ++fReport.Files;
            fReport.ApparentBytes += size;
            CountVisible(name, seconds);
        }
    }
    // Hidden entries come after the visible ones and share the used set, so they cannot clash with
    // visible names.
    if (!AddHidden(aFd, used))
        return false;
    fTimes.pop_back();
    return true;
}

bool TKyTreeGenerator::AddHidden(int aFd, std::unordered_set<std::string>& aUsed)
{
    // Hidden files, hidden folders and their contents go into HiddenEntries only, never into Files
    // or Folders, so they stay outside the entry budget the marker records.
    if (fRandom.Chance(80)) {
        const std::int64_t count = fRandom.Between(1, 3);
        for (std::int64_t i = 0; i < count; ++i) {
            const std::string name = EncodeFileName(kHiddenFiles[fRandom.Below(kHiddenFiles.size())]);
            // A name drawn twice is skipped rather than renamed, so the folder may get fewer
            // hidden files than count.
            if (!aUsed.insert(name).second)
                continue;
            const std::int64_t size = fRandom.Between(0, 4096);
            if (!MakeFile(aFd, name, size, FileTime(fTimes.back()), false))
                return false;
            ++fReport.HiddenEntries;
        }
    }
    if (!fRandom.Chance(15))
        return true;
    const std::string name = EncodeFileName(kHiddenFolders[fRandom.Below(kHiddenFolders.size())]);
    if (!aUsed.insert(name).second)
        return true;
    // Nothing below a dot-folder is scanned, whatever its own names are.
    int fd = -1;
    if (!MakeFolder(aFd, name, fd))
        return false;
    const std::size_t pathLength = fPath.size();
    fPath += '/';
    fPath += name;
    // Makes 5 to 40 pack files, each up to 1 MiB of apparent size; the loop stops at the first
    // failure.
    const std::int64_t count = fRandom.Between(5, 40);
    bool made = true;
    for (std::int64_t i = 0; made && i < count; ++i) {
        std::u16string inner = u"object-";
        AppendNumber(inner, i, 4);
        inner += u".pack";
        const std::int64_t size = fRandom.Between(0, 1 << 20);
        made = MakeFile(fd, EncodeFileName(inner), size, FileTime(fTimes.back()), false);
    }
    fReport.HiddenEntries += count + 1;
    fPath.resize(pathLength);
    return made && FinishFolder(fd, name, FolderTime());
}

bool TKyTreeGenerator::MakeFile(int aFd,
                                const std::string& aName,
                                std::int64_t aSize,
                                std::int64_t aSeconds,
                                bool aReadOnly)
{
    // O_EXCL with O_NOFOLLOW refuses to reuse or follow anything already at the name. A read-only
    // file is still writable through this descriptor, so its size and time can still be set.
    const int fd =
        openat(aFd, aName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, aReadOnly ? 0444 : 0644);
    if (fd < 0)
        return Fail(texts::kCannotCreateFile, aName, errno);
    bool done = true;
    // ftruncate gives the file its apparent size without writing data; empty files skip it.
    if (aSize > 0 && ftruncate(fd, aSize) != 0)
        done = Fail(texts::kCannotSetSize, aName, errno);
    // A third of the times are whole seconds, as files copied from older file systems have them.
    const long nanoseconds = fRandom.Chance(330) ? 0 : static_cast<long>(fRandom.Below(1'000'000'000));
    // The access time is left as it is, and only the modification time is set.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(aSeconds), nanoseconds}};
    if (done && futimens(fd, times) != 0)
        done = Fail(texts::kCannotSetTime, aName, errno);
    close(fd);
    return done;
}

bool TKyTreeGenerator::MakeFolder(int aParentFd, const std::string& aName, int& aFd)
{
    if (mkdirat(aParentFd, aName.c_str(), 0755) != 0)
        return Fail(texts::kCannotCreateFolder, aName, errno);
    // On success, aFd is an open descriptor that FinishFolder later closes.
    aFd = openat(aParentFd, aName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (aFd < 0)
        return Fail(texts::kCannotOpenFolder, aName, errno);
    return true;
}

bool TKyTreeGenerator::FinishFolder(int aFd, const std::string& aName, std::int64_t aSeconds)
{
    // Set last: every entry made inside a folder moves its time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(aSeconds), 0}};
    // errno is saved before close, and Fail runs only when futimens failed.
    const bool done = futimens(aFd, times) == 0;
    const int error = errno;
    close(aFd);
    return done || Fail(texts::kCannotSetTime, aName, error);
}

std::string TKyTreeGenerator::UniqueName(std::unordered_set<std::string>& aUsed, bool aFolder, std::string& aExtOut)
{
    aExtOut.clear();
    std::string name;
    // About 1 in 20000 file names is this fixed byte string plus a number from 0 to 99, with a
    // .txt extension.
    if (!aFolder && fRandom.Below(20000) == 0) {
        // A name from an older system in Latin-1: not UTF-8, still a name the catalogue must keep.
        name = "caf\xE9 men\xFC ";
        name += std::to_string(fRandom.Below(100));
        aExtOut = ".txt";
    } else if (aFolder) {
        name = EncodeFileName(FolderName());
    } else {
        // A weighted draw in which pick falls into one extension's band. With pick 160, .jpg's 150
        // is passed, leaving 10, which is under .JPG's 20, so .JPG is chosen.
        int pick = static_cast<int>(fRandom.Below(TotalWeight()));
        const TExtension* ext = &kExtensions.back();
        for (const TExtension& candidate : kExtensions) {
            if (pick < candidate.Weight) {
                ext = &candidate;
                break;
            }
            pick -= candidate.Weight;
        }
        aExtOut = ext->Ext;
        name = EncodeFileName(FileStem(aExtOut));
    }
    std::string unique = name + aExtOut;
    // A clash gets a copy number before the extension: if report.txt is taken, the name becomes
    // report (2).txt, then report (3).txt.
    for (int copy = 2; !aUsed.insert(unique).second; ++copy)
        unique = name + " (" + std::to_string(copy) + ")" + aExtOut;
    return unique;
}

std::u16string TKyTreeGenerator::FileStem(std::string_view aExt)
{
    const TKind kind = FindExtension(aExt)->Kind;
    const auto ascii = [&] {
        return kAsciiWords[fRandom.Below(kAsciiWords.size())];
    };
    const auto japanese = [&] {
        return kJapaneseWords[fRandom.Below(kJapaneseWords.size())];
    };
    std::u16string stem;
    // About 1 in 1000 stems starts with an emoji, and the branches below append to it.
    if (fRandom.Below(1000) == 0)
        stem = fRandom.Chance(500) ? u"🎵" : u"😀"; // outside the BMP: two units each

    // style splits stems into 47 in 100 ASCII-word names, 36 Japanese, 10 width variants and 7
    // mixed.
    const std::uint64_t style = fRandom.Below(100);
    if (style < 47) {
        if (kind == TKind::kImage && fRandom.Chance(550)) {
            switch (fRandom.Below(4)) {
            case 0:
                stem += u"IMG_";
                AppendNumber(stem, fRandom.Between(1, 9999), 4);
                break;
            case 1:
                stem += u"DSC";
                AppendNumber(stem, fRandom.Between(1, 99999), 5);
                break;
            case 2:
                stem += u"PXL_";
                AppendNumber(stem, DateNumber());
                stem += u"_";
                AppendNumber(stem, fRandom.Between(0, 235959), 6);
                break;
            default:
                stem += u"Screenshot ";
                AppendNumber(stem, fRandom.Between(2016, 2024));
                stem += u"-";
                AppendNumber(stem, fRandom.Between(1, 12), 2);
                stem += u"-";
                AppendNumber(stem, fRandom.Between(1, 28), 2);
                break;
            }
            return stem;
        }
        if (kind == TKind::kAudio) {
            AppendNumber(stem, fRandom.Between(1, 24), 2);
            stem += u" - ";
            stem += Capitalized(ascii());
            stem += u" ";
            stem += Capitalized(ascii());
            return stem;
        }
        static constexpr std::array<const char16_t*, 5> kSeparators = {u"_", u"-", u" ", u"", u"_"};
        // Code files always join words with an underscore and are never title-cased. The
        // underscore appears twice in kSeparators, so other kinds get it two times in five.
        const char16_t* separator = kind == TKind::kCode ? u"_" : kSeparators[fRandom.Below(kSeparators.size())];
        const bool title = kind != TKind::kCode && fRandom.Chance(400);
        const std::uint64_t draw = fRandom.Below(10);
        // draw gives one word for 0 or 1, two words for 2 to 6 and three words for 7 to 9.
        const int words = draw < 2 ? 1 : draw < 7 ? 2 : 3;
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                stem += separator;
            stem += title ? Capitalized(ascii()) : std::u16string(ascii());
        }
        // Cases 0 to 2 add a suffix and 3 to 5 leave the stem as it is, so half of these stems get
        // none.
        switch (fRandom.Below(6)) {
        case 0:
            stem += u"_v";
            AppendNumber(stem, fRandom.Between(1, 9));
            break;
        case 1:
            stem += separator;
            AppendNumber(stem, fRandom.Between(2008, 2024));
            break;
        case 2:
            AppendNumber(stem, fRandom.Between(1, 99));
            break;
        default:
            break;
        }
        return stem;
    }
    if (style < 83) {
        if (fRandom.Chance(300)) {
            AppendNumber(stem, DateNumber());
            stem += u"_";
        }
        switch (fRandom.Below(8)) {
        case 0:
            stem += japanese();
            stem += u"_";
            stem += japanese();
            break;
        case 1:
            stem += japanese();
            AppendNumber(stem, fRandom.Between(2008, 2024));
            stem += u"年";
            AppendNumber(stem, fRandom.Between(1, 12));
            stem += u"月";
            break;
        case 2:
            stem += u"第";
            AppendNumber(stem, fRandom.Between(1, 30));
            stem += u"回";
            stem += japanese();
            break;
        case 3:
            stem += japanese();
            stem += u"_";
            AppendNumber(stem, DateNumber());
            break;
        case 4:
            stem += japanese();
            stem += japanese();
            stem += u"（";
            AppendNumber(stem, fRandom.Between(1, 9));
            stem += u"）";
            break;
        case 5:
            stem += japanese();
            stem += japanese();
            stem += u" - コピー";
            break;
        case 6:
            stem += japanese();
            stem += u"_";
            AppendNumber(stem, fRandom.Between(1, 999), 3);
            break;
        default:
            stem += japanese();
            stem += u"の";
            stem += japanese();
            stem += japanese();
            break;
        }
        return stem;
    }
    if (style < 93) {
        switch (fRandom.Below(4)) {
        case 0:
            stem += FullWidth(fRandom.Chance(500) ? Capitalized(ascii()) : std::u16string(ascii()));
            AppendNumber(stem, fRandom.Between(1, 99));
            break;
        case 1:
            stem += japanese();
            stem += FullWidth(u"20");
            // The three digits after 20 are drawn separately, the first from 0 to 2 and the others
            // from 0 to 9.
            stem += FullWidth(std::u16string(1, static_cast<char16_t>(u'0' + fRandom.Below(3))));
            stem += FullWidth(std::u16string(1, static_cast<char16_t>(u'0' + fRandom.Below(10))));
            stem += FullWidth(std::u16string(1, static_cast<char16_t>(u'0' + fRandom.Below(10))));
            stem += u"_";
            stem += japanese();
            break;
        case 2:
            stem += kHalfWidthWords[fRandom.Below(kHalfWidthWords.size())];
            stem += u"_";
            stem += kHalfWidthWords[fRandom.Below(kHalfWidthWords.size())];
            AppendNumber(stem, fRandom.Between(1, 999), 3);
            break;
        default:
            stem += japanese();
            stem += u"　";
            stem += FullWidth(u"No");
            stem += FullWidth(std::u16string(1, static_cast<char16_t>(u'1' + fRandom.Below(9))));
            stem += u"　";
            stem += japanese();
            break;
        }
        return stem;
    }
    stem += kind == TKind::kImage ? std::u16string(u"IMG") : Capitalized(ascii());
    stem += u"_";
    stem += japanese();
    stem += u"_";
    AppendNumber(stem, fRandom.Between(1, 9999), 4);
    return stem;
}

std::u16string TKyTreeGenerator::FolderName()
{
    std::u16string name;
    // Ten cases are equally likely. Cases 0 to 2 share the ASCII folder list and 5 and 6 share the
    // Japanese pair, so those styles get 30 and 20 in 100. Duplicates are resolved later by
    // UniqueName.
    switch (fRandom.Below(10)) {
    case 0:
    case 1:
    case 2:
        name = kAsciiFolders[fRandom.Below(kAsciiFolders.size())];
        break;
    case 3:
        name = Capitalized(kAsciiWords[fRandom.Below(kAsciiWords.size())]);
        name += u"_";
        AppendNumber(name, fRandom.Between(2008, 2024));
        break;
    case 4:
        AppendNumber(name, fRandom.Between(2008, 2024));
        name += u"-";
        AppendNumber(name, fRandom.Between(1, 12), 2);
        name += u" ";
        name += kAsciiWords[fRandom.Below(kAsciiWords.size())];
        break;
    case 5:
    case 6:
        name = kJapaneseWords[fRandom.Below(kJapaneseWords.size())];
        name += kJapaneseWords[fRandom.Below(kJapaneseWords.size())];
        break;
    case 7:
        AppendNumber(name, fRandom.Between(2008, 2024));
        name += u"年度";
        name += kJapaneseWords[fRandom.Below(kJapaneseWords.size())];
        break;
    case 8:
        name = u"新しいフォルダー";
        break;
    default:
        name = FullWidth(u"DATA");
        name += u"（";
        name += kJapaneseWords[fRandom.Below(kJapaneseWords.size())];
        name += u"）";
        break;
    }
    return name;
}

std::int64_t TKyTreeGenerator::FileSize(std::string_view aExt)
{
    // The check for an empty file comes before any kind is looked at.
    if (fRandom.Chance(20))
        return 0;
    // Sizes spread evenly over powers of two within the kind's range (bits).
    int low = 6;
    int high = 20;
    switch (FindExtension(aExt)->Kind) {
    case TKind::kImage:
        low = 15, high = 23;
        break;
    case TKind::kAudio:
        low = 21, high = 23;
        break;
    case TKind::kVideo:
        low = 22, high = fRandom.Chance(10) ? 33 : 29;
        break;
    case TKind::kArchive:
        low = 12, high = 27;
        break;
    case TKind::kOffice:
        low = 13, high = 22;
        break;
    case TKind::kText:
        low = 4, high = 16;
        break;
    case TKind::kCode:
        low = 8, high = 16;
        break;
    case TKind::kOther:
        break;
    }
    // The result lies from 2 to the power bit up to just under twice that. For text with bit 10
    // this is 1024 to 2047 bytes, and video's high of 33 reaches just under 2 to the 34th.
    const std::int64_t power = std::int64_t{1} << fRandom.Between(low, high);
    return power + static_cast<std::int64_t>(fRandom.Below(static_cast<std::uint64_t>(power)));
}

std::int64_t TKyTreeGenerator::FileTime(const TFolderTimes& aTimes)
{
    // About 3 in 10000 times fall in the future range. Otherwise a shared folder gives every file
    // its era exactly, and other folders scatter times up to a year either side, clamped to the
    // past range.
    if (fRandom.Below(10000) < 3)
        return fRandom.Between(kFutureFrom, kFutureTo);
    if (aTimes.Shared)
        return aTimes.Era;
    return std::clamp(aTimes.Era + fRandom.Between(-kYear, kYear), kPastFrom, kPastTo);
}

std::int64_t TKyTreeGenerator::DateNumber()
{
    const std::int64_t year = fRandom.Between(2008, 2024);
    const std::int64_t month = fRandom.Between(1, 12);
    // Builds a number of the form year, month, day. Days stop at 28 so that every month is valid:
    // month 3 and day 7 add 307 to the year times 10000.
    return year * 10000 + month * 100 + fRandom.Between(1, 28);
}

std::int64_t TKyTreeGenerator::FolderTime()
{
    if (fRandom.Below(10000) < 3)
        return fRandom.Between(kFutureFrom, kFutureTo);
    // Drawn independently of the folder's era, so a folder's own time need not match its files'
    // times.
    return fRandom.Between(kPastFrom, kPastTo);
}

void TKyTreeGenerator::CountVisible(const std::string& aName, std::int64_t aSeconds)
{
    if (!IsAscii(aName))
        ++fReport.NonAsciiNames;
    // Counts UTF-16 units of the decoded name, so an emoji adds two.
    fReport.NameUnits += static_cast<std::int64_t>(DecodeFileName(aName).size());
    if (aSeconds >= kFutureFrom)
        ++fReport.FutureTimes;
    const std::int64_t done = fReport.Files + fReport.Folders;
    // The first counted entry reports progress, and later reports come once done reaches the
    // previous count plus kProgressStep, for example at 8193 after a report at 1.
    if (OnProgress && done >= fNextProgress) {
        OnProgress(done, fOptions.Entries);
        fNextProgress = done + kProgressStep;
    }
}

bool TKyTreeGenerator::Fail(const char16_t* aWhat, std::string_view aName, int aErrno)
{
    // Joins fPath and aName for the message and always returns false, so callers can return its
    // result directly.
    std::string path = fPath;
    path += '/';
    path += aName;
    fError = Message(aWhat, path, aErrno);
    return false;
}

} // namespace vexa
