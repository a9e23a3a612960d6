// Every writer of a whole file, killed with SIGKILL at 200 points spread over its save (each write, sync, rename
// and link, and bytes within the writes): the file is then the old one or the whole new one, a reader takes it,
// and the next save leaves nothing else beside it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "catalogue/KyVexa.h"
#include "catalogue/format/KyNameRanks.h"
#include "platform/KyQtSettingsStore.h"
#include "support/KyEventLoop.h"
#include "support/KyStream.h"
#include "support/KyUnicode.h"
#include "tests/reliability/KillSeam.h"
#include "tests/reliability/ReliabilitySupport.h"
#include "thumbnails/UKyDB.h"

namespace vexa::testing
{
namespace
{

constexpr std::size_t kKillPoints = 200;

// The points a whole save goes through, counted in a child that saves to the end.
struct TDryRun {
    std::uint64_t Total = 0;
    std::vector<std::uint64_t> CallStarts;
};

TDryRun CountPoints(const std::function<bool()>& aSave)
{
    constexpr std::size_t kMaxCalls = 1 << 16;
    const std::size_t size = sizeof(std::uint64_t) * (2 + kMaxCalls);
    void* shared = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return {};
    auto* words = static_cast<std::uint64_t*>(shared);
    const TChildEnd end = RunInChild([&] {
        ArmKillSeam(kNoKill);
        if (!aSave())
            _exit(3);
        const auto& starts = KillSeamCallStarts();
        words[0] = KillSeamPoints();
        words[1] = std::min(starts.size(), kMaxCalls);
        std::copy_n(starts.begin(), words[1], words + 2);
    });
    TDryRun run;
    if (end == TChildEnd::Exited0) {
        run.Total = words[0];
        run.CallStarts.assign(words + 2, words + 2 + words[1]);
    }
    munmap(shared, size);
    return run;
}

// One writer under test: Restore puts the old state on disk, Save is the save the child makes (false when it
// fails), Check says what is wrong with what is on disk after a kill (empty: nothing).
struct TWriter {
    std::function<void()> Restore;
    std::function<bool()> Save;
    std::function<std::string()> Check;
    std::function<void()> AfterCheck; // optional: runs before the next save
};

// Kills the save at 200 points; after each: Check, then a whole save, then the folders hold aExpected.
void KillAtEveryPoint(const TWriter& aWriter,
                      const std::function<std::vector<std::string>()>& aNames,
                      const std::vector<std::string>& aExpected)
{
    aWriter.Restore();
    const TDryRun run = CountPoints(aWriter.Save);
    ASSERT_GT(run.Total, 0u);
    const std::vector<std::uint64_t> points = SpreadKillPoints(run.CallStarts, run.Total, kKillPoints);
    ASSERT_EQ(points.size(), kKillPoints) << "a save of " << run.Total << " points";
    int oldOrNew = 0;
    for (const std::uint64_t point : points) {
        SCOPED_TRACE("killed at point " + std::to_string(point) + " of " + std::to_string(run.Total));
        aWriter.Restore();
        const TChildEnd end = RunInChild([&] {
            ArmKillSeam(point);
            if (!aWriter.Save())
                _exit(3);
        });
        ASSERT_EQ(end, point < run.Total ? TChildEnd::Killed : TChildEnd::Exited0);
        const std::string fault = aWriter.Check();
        EXPECT_EQ(fault, "");
        oldOrNew += fault.empty() ? 1 : 0;
        if (aWriter.AfterCheck)
            aWriter.AfterCheck();
        // The next save takes the place of what the killed one left.
        ASSERT_TRUE(aWriter.Save());
        EXPECT_EQ(aNames(), aExpected);
    }
    EXPECT_EQ(oldOrNew, static_cast<int>(kKillPoints));
}

class CrashSafetyTest : public ::testing::Test
{
protected:
    void SetUp() override { setenv("XDG_CACHE_HOME", fFolder.File("cache").c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

    TScratchFolder fFolder;
};

// The catalogue file and, after it, its name ranks in the user's cache.
TEST_F(CrashSafetyTest, CatalogueSaveLeavesTheOldOrTheNewFileAndRanks)
{
    auto oldCatalogue = MakeTestCatalogue(2, 40, 1);
    auto newCatalogue = MakeTestCatalogue(3, 60, 2);
    TKyEventLoop loop;
    const std::string path = fFolder.File("default.vexa");
    const auto saveOf = [&](TTestCatalogue& aCatalogue) {
        TVexa vexa(aCatalogue.FileSystem, loop);
        TBytes bytes = CatalogueBytes(*aCatalogue.Base);
        TKyReadStream in(bytes);
        std::u16string error;
        return vexa.LoadFromStream(in, error) == TKyLoadStatus::Loaded && vexa.SaveToFile(path, error);
    };
    ASSERT_TRUE(saveOf(*newCatalogue));
    const TBytes newBytes = FileBytes(path);
    const TBytes newRanks = FileBytes(NameRanksPath(path));
    ASSERT_TRUE(saveOf(*oldCatalogue));
    const TBytes oldBytes = FileBytes(path);
    const TBytes oldRanks = FileBytes(NameRanksPath(path));
    ASSERT_FALSE(newRanks.empty());
    ASSERT_NE(oldBytes, newBytes);

    TWriter writer;
    writer.Restore = [&] {
        PutFile(path, oldBytes);
        PutFile(NameRanksPath(path), oldRanks);
    };
    writer.Save = [&] {
        return saveOf(*newCatalogue);
    };
    writer.Check = [&]() -> std::string {
        const TBytes bytes = FileBytes(path);
        if (bytes != oldBytes && bytes != newBytes)
            return "the catalogue is neither the old nor the new one (" + std::to_string(bytes.size()) + " bytes)";
        TKyEventLoop checkLoop;
        TVexa reader(oldCatalogue->FileSystem, checkLoop);
        std::u16string error;
        if (!reader.LoadFromFile(path, error))
            return "the catalogue is refused: " + TextToUtf8(error);
        const TBytes ranks = FileBytes(NameRanksPath(path));
        TKyNameRanks read;
        if (ranks != oldRanks && ranks != newRanks)
            return "the ranks are neither the old nor the new ones";
        if (!ReadNameRanks(path, read))
            return "the ranks are refused";
        return {};
    };
    const std::string ranksName = NameRanksPath(path).substr(NameRanksPath(path).rfind('/') + 1);
    KillAtEveryPoint(writer,
                     [&] {
                         std::vector<std::string> names = fFolder.Names();
                         for (const std::string& name : fFolder.Names("cache/vexa/name-ranks"))
                             names.push_back("ranks/" + name);
                         return names;
                     },
                     {"cache", "default.vexa", "ranks/" + ranksName});
}

// The name ranks alone, large enough that the save takes many write calls' worth of points.
TEST_F(CrashSafetyTest, NameRanksSaveLeavesTheOldOrTheNewRanks)
{
    const std::string catalogue = fFolder.File("big.vexa");
    const auto ranksOf = [](std::uint32_t aCount, std::uint32_t aShift) {
        TKyNameRanks ranks;
        ranks.FileSize = aCount;
        ranks.LastUpdate = 45000.5;
        ranks.ContentHash = aShift;
        for (std::uint32_t i = 0; i < aCount; ++i)
            ranks.Ranks.push_back((i + aShift) % aCount);
        return ranks;
    };
    const TKyNameRanks oldRanks = ranksOf(1000, 1);
    const TKyNameRanks newRanks = ranksOf(50000, 7);
    const std::string path = NameRanksPath(catalogue);
    WriteNameRanks(catalogue, newRanks);
    const TBytes newBytes = FileBytes(path);
    WriteNameRanks(catalogue, oldRanks);
    const TBytes oldBytes = FileBytes(path);
    ASSERT_FALSE(newBytes.empty());

    TWriter writer;
    writer.Restore = [&] {
        PutFile(path, oldBytes);
    };
    writer.Save = [&] {
        WriteNameRanks(catalogue, newRanks);
        return true;
    };
    writer.Check = [&]() -> std::string {
        TKyNameRanks read;
        const TBytes bytes = FileBytes(path);
        if (bytes != oldBytes && bytes != newBytes)
            return "neither the old nor the new ranks (" + std::to_string(bytes.size()) + " bytes)";
        if (!ReadNameRanks(catalogue, read))
            return "the ranks are refused";
        return {};
    };
    KillAtEveryPoint(writer,
                     [&] {
                         return fFolder.Names("cache/vexa/name-ranks");
                     },
                     {path.substr(path.rfind('/') + 1)});
}

// The thumbnail cache file is written in place: pictures at once, then the slot headers, then the header with
// the count. After a kill it shows the slots of the old count or of the new one, each key its whole picture:
// the one stored before or the one stored by the killed save.
TEST_F(CrashSafetyTest, ThumbnailCacheShowsTheOldOrTheNewSlotsWithWholePictures)
{
    constexpr std::int32_t kSide = 32;
    const std::string path = fFolder.File("Default.vexath");
    const std::vector<std::u16string> oldKeys = {u"/p/a.jpg", u"/p/b.jpg", u"/p/c.jpg"};
    const std::vector<std::u16string> newKeys = {u"/p/d.jpg", u"/p/e.jpg"};
    const auto picture = [](std::size_t aKey, bool aNew) {
        return TestPicture(kSide, kSide, static_cast<std::uint32_t>(aKey + (aNew ? 100 : 1)));
    };
    {
        TKyDBError error;
        auto list = TKyDBItemList::Create(path, kSide, kSide, error);
        ASSERT_TRUE(list);
        for (std::size_t i = 0; i < oldKeys.size(); ++i)
            list->AddImage(oldKeys[i], 1, 1.0, picture(i, false));
        ASSERT_TRUE(list->Save());
    }
    const TBytes oldBytes = FileBytes(path);

    TWriter writer;
    writer.Restore = [&] {
        // in place, as the cache keeps it: a new file would give the old bytes a second chance the cache lacks
        PutFile(path, oldBytes);
    };
    writer.Save = [&] {
        TKyDBError error;
        auto list = TKyDBItemList::Create(path, kSide, kSide, error);
        if (!list)
            return false;
        list->AddImage(oldKeys[1], 1, 1.0, picture(1, true)); // a new picture for a key the file holds
        for (std::size_t i = 0; i < newKeys.size(); ++i)
            list->AddImage(newKeys[i], 1, 1.0, picture(oldKeys.size() + i, true));
        return list->Save();
    };
    writer.Check = [&]() -> std::string {
        TKyDBError error;
        auto list = TKyDBItemList::Create(path, kSide, kSide, error);
        if (!list)
            return "the cache is refused";
        const std::int32_t count = list->Count();
        if (count != 3 && count != 5)
            return "the cache counts " + std::to_string(count) + " slots";
        for (std::size_t i = 0; i < oldKeys.size() + newKeys.size(); ++i) {
            const std::u16string& key = i < oldKeys.size() ? oldKeys[i] : newKeys[i - oldKeys.size()];
            std::unique_ptr<TKyPicture> found;
            if (!list->GetImage(key, 1, 1.0, found)) {
                if (i == 1)
                    continue; // a picture being replaced may be dropped, never shown in part
                if (i < oldKeys.size() || count == 5)
                    return "key " + TextToUtf8(key) + " is lost";
                continue;
            }
            const bool isOld = *found == picture(i, false);
            const bool isNew = *found == picture(i, true);
            if (!(i < oldKeys.size() && isOld) && !(i >= 1 && isNew))
                return "key " + TextToUtf8(key) + " shows a picture that was never stored";
        }
        return {};
    };
    KillAtEveryPoint(writer,
                     [&] {
                         return fFolder.Names();
                     },
                     {"Default.vexath"});
}

// The settings file, replaced whole by Qt's own atomic save (QSettings through QSaveFile, under its lock file).
// QSaveFile's new file "Vexa.conf.XXXXXX" that a killed save leaves is not removed by later saves: Qt does not,
// and the name cannot be told from a user's own "Vexa.conf.backup". Those are left out of the count here.
TEST_F(CrashSafetyTest, SettingsSaveLeavesTheOldOrTheNewFile)
{
    const std::string path = fFolder.File("Vexa.conf");
    const auto save = [&](const std::u16string& aMarker, int aValues) {
        TKyQtSettingsStore store(QString::fromStdString(path));
        if (!store.OpenKey(u"Software\\Kestrin\\Vexa\\5", true))
            return false;
        TKySettingsValue value;
        value.String = aMarker;
        store.WriteValue(u"Marker", value);
        for (int i = 0; i < aValues; ++i) {
            TKySettingsValue item;
            item.Kind = TKySettingsKind::skBinary;
            item.Binary.assign(64, static_cast<std::uint8_t>(i));
            store.WriteValue(u"Value" + Utf8ToText(std::to_string(i)), item);
        }
        return store.CloseKey();
    };
    ASSERT_TRUE(save(u"new", 40));
    const TBytes newBytes = FileBytes(path);
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(save(u"old", 3));
    const TBytes oldBytes = FileBytes(path);

    TWriter writer;
    writer.Restore = [&] {
        PutFile(path, oldBytes);
    };
    writer.Save = [&] {
        return save(u"new", 40);
    };
    writer.Check = [&]() -> std::string {
        const TBytes bytes = FileBytes(path);
        if (bytes != oldBytes && bytes != newBytes)
            return "neither the old nor the new settings (" + std::to_string(bytes.size()) + " bytes)";
        TKyQtSettingsStore store(QString::fromStdString(path));
        TKySettingsValue marker;
        if (!store.OpenKey(u"Software\\Kestrin\\Vexa\\5", false) || !store.ReadValue(u"Marker", marker)
            || (marker.String != u"old" && marker.String != u"new"))
            return "the settings are not read back";
        return {};
    };
    // A save killed between creating the lock file and writing its owner into it leaves it empty, and QLockFile
    // waits 30 seconds before it takes such a lock for stale: the next save would hang that long.
    writer.AfterCheck = [&] {
        const std::string lock = path + ".lock";
        if (FileExists(lock) && FileBytes(lock).empty())
            unlink(lock.c_str());
    };
    KillAtEveryPoint(writer,
                     [&] {
                         std::vector<std::string> names;
                         for (const std::string& name : fFolder.Names()) {
                             if (!(name.starts_with("Vexa.conf.") && name.size() == 16) || name == "Vexa.conf.lock")
                                 names.push_back(name);
                         }
                         return names;
                     },
                     {"Vexa.conf"});
}

} // namespace
} // namespace vexa::testing
