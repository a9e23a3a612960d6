/*
 * Tests the TVexa holder, which scans or loads a catalogue on a worker and installs the result
 * through the event loop. The fixture builds /r holding a.txt and sub, with sub/b.txt inside sub.
 * Each holder made by MakeVexa records progress counts, completions, and the catalogue about to be
 * replaced. Tests spin fLoop.RunUntil until ReLoading clears or a load result arrives, with a
 * ten-second timeout. They use the fake file system's Hold and Release to catch the worker inside
 * a listing when checking Stop and destruction. The save tests check that a failed write leaves
 * the old file and that a save keeps the file's mode.
 */
#include <chrono>
#include <csignal>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/KyVexa.h"
#include "support/KyEventLoop.h"
#include "support/KyFileIO.h"
#include "support/KyUnicode.h"
#include "tests/catalogue/TestTrees.h"

namespace vexa::testing
{
namespace
{

using namespace std::chrono_literals;

class VexaHolderTest : public ::testing::Test
{
protected:
    VexaHolderTest()
    {
        // Three entries in all, so a completed scan counts 3: a.txt, sub and sub/b.txt.
        fFileSystem.AddRoot("/r");
        fFileSystem.AddFile("/r", "a.txt", 1, 40000);
        const std::string sub = fFileSystem.AddFolder("/r", "sub", 40001);
        fFileSystem.AddFile(sub, "b.txt", 2, 40002);
    }

    // The callbacks capture this, so each holder must be destroyed before the fixture.
    std::unique_ptr<TVexa> MakeVexa()
    {
        auto vexa = std::make_unique<TVexa>(fFileSystem, fLoop);
        vexa->Base().RootDirs().AddKeyValue(u"R", u"/r");
        vexa->OnThreadProcess = [this](TVexa& aVexa) {
            // Runs with the scan still going, reading the worker's catalogue through BaseThread.
            fProgress.push_back(aVexa.BaseThread()->Count());
        };
        vexa->OnGetFileListComplete = [this](TVexa&) {
            ++fCompleted;
        };
        vexa->OnBeforeInstall = [this](TVexa& aVexa) {
            fAnnounced.push_back(&aVexa.Base()); // still the current one, about to be freed
        };
        return vexa;
    }

    TFakeFileSystem fFileSystem;
    TKyEventLoop fLoop;
    std::vector<int> fProgress;
    int fCompleted = 0;
    std::vector<const TVexaBase*> fAnnounced;
};

TEST_F(VexaHolderTest, CompletedScanIsInstalledOnTheMainThread)
{
    auto vexa = MakeVexa();
    const TVexaBase* before = &vexa->Base();
    vexa->GetFileList();
    EXPECT_TRUE(vexa->ReLoading());
    // Called while the first scan runs; fCompleted ending at 1 shows it started nothing.
    vexa->GetFileList(); // one scan at a time
    ASSERT_TRUE(fLoop.RunUntil(
        [&] {
            return !vexa->ReLoading();
        },
        10s));
    EXPECT_EQ(fCompleted, 1);
    // A completed scan replaces the catalogue object, so the address differs.
    EXPECT_NE(&vexa->Base(), before);
    EXPECT_EQ(vexa->Base().Count(), 3);
    EXPECT_EQ(vexa->Base().RootDirs().Count(), 1);
    EXPECT_TRUE(vexa->Changed());
    ASSERT_FALSE(fProgress.empty()); // the first entry reports at once
    EXPECT_EQ(fProgress.front(), 1);
    // The worker's catalogue is gone once the result is installed.
    EXPECT_EQ(vexa->BaseThread(), nullptr);
}

// The settings page edits the current catalogue's folders and conditions; a scan running meanwhile started from
// a copy, and its catalogue must not bring the old settings back.
TEST_F(VexaHolderTest, SettingsEditedDuringAScanSurviveItsInstall)
{
    // Runs once letting the scan finish and once stopping it; both outcomes must keep the edits.
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped scan" : "completed scan");
        auto vexa = MakeVexa();
        vexa->GetFileList();
        // These edits go to the current catalogue after the scan has begun, so the worker's copy
        // does not have them.
        vexa->Base().RootDirs().AddKeyValue(u"S", u"/s");
        vexa->Base().IgnoreBigSmall = false;
        vexa->Base().FileLimitationCount = 7;
        vexa->SetChanged();
        // Stop comes after the edits, so the stopped case still has to keep them.
        if (stopped)
            vexa->Stop();
        ASSERT_TRUE(fLoop.RunUntil(
            [&] {
                return !vexa->ReLoading();
            },
            10s));
        const TVexaBase& base = vexa->Base();
        ASSERT_EQ(base.RootDirs().Count(), 2);
        EXPECT_EQ(base.RootDirs().KeyValueItem(1).Value, u"/s");
        EXPECT_FALSE(base.IgnoreBigSmall);
        EXPECT_EQ(base.FileLimitationCount, 7);
        EXPECT_TRUE(vexa->Changed());
    }

    // A search folder renamed (a root's display name) while the next scan runs.
    auto vexa = MakeVexa();
    vexa->GetFileList();
    ASSERT_TRUE(fLoop.RunUntil(
        [&] {
            return !vexa->ReLoading();
        },
        10s));
    // The second scan is running when ChangeName renames the root, whose display name is its
    // RootDirs key.
    vexa->GetFileList();
    ASSERT_EQ(vexa->Base().RootFiles().Count(), 1);
    std::u16string name = u"Renamed";
    ASSERT_TRUE(vexa->ChangeName(vexa->Base().RootFiles().Items()[0], name));
    ASSERT_TRUE(fLoop.RunUntil(
        [&] {
            return !vexa->ReLoading();
        },
        10s));
    EXPECT_EQ(vexa->Base().RootDirs().Keys(0), u"Renamed");
    ASSERT_EQ(vexa->Base().RootFiles().Count(), 1);
    EXPECT_EQ(vexa->Base().RootFiles().Items()[0]->Name(), u"Renamed");
    // Renaming the root changed no entries: the installed scan still counts 3.
    EXPECT_EQ(vexa->Base().Count(), 3);
}

TEST_F(VexaHolderTest, StopKeepsThePreviousCatalogueAndRaisesNoCompletion)
{
    auto vexa = MakeVexa();
    const TVexaBase* before = &vexa->Base();
    // Order matters: Hold before the scan, and wait until the worker is inside List, so that Stop
    // lands mid-listing; Release then lets the worker see it.
    fFileSystem.Hold();
    vexa->GetFileList();
    fFileSystem.WaitUntilListing();
    vexa->Stop();
    fFileSystem.Release();
    ASSERT_TRUE(fLoop.RunUntil(
        [&] {
            return !vexa->ReLoading();
        },
        10s));
    // A stopped scan installs nothing, so the original catalogue and the Changed flag remain.
    EXPECT_EQ(&vexa->Base(), before);
    EXPECT_EQ(fCompleted, 0);
    EXPECT_FALSE(vexa->Changed());
}

TEST_F(VexaHolderTest, DestroyingTheHolderDuringAScanNeitherCrashesNorHangs)
{
    // The worker is inside a listing while the holder goes away.
    auto vexa = MakeVexa();
    fFileSystem.Hold();
    vexa->GetFileList();
    fFileSystem.WaitUntilListing();
    // reset runs while the worker is blocked in List; this thread releases it about 20 ms later,
    // so the test ends whether or not destruction waits for the worker.
    std::thread release([&] {
        std::this_thread::sleep_for(20ms);
        fFileSystem.Release();
    });
    vexa.reset();
    release.join();

    // The worker waits in a progress event that the main thread never runs.
    vexa = MakeVexa();
    vexa->GetFileList();
    // Without Hold, the pause lets the worker queue progress events before the holder is
    // destroyed.
    std::this_thread::sleep_for(20ms);
    vexa.reset();
    // Runs whatever the worker queued; fCompleted staying 0 shows no completion reached the freed
    // holder.
    fLoop.ProcessEvents(0ms); // nothing left may reach the destroyed holder
    EXPECT_EQ(fCompleted, 0);
}

TEST_F(VexaHolderTest, LoaderInstallsOnTheMainThreadAndReportsFailures)
{
    TTempFolder temp;
    const std::string good = temp.Path() + "/good.vexa";
    auto vexa = MakeVexa();
    vexa->GetFileList();
    ASSERT_TRUE(fLoop.RunUntil(
        [&] {
            return !vexa->ReLoading();
        },
        10s));
    std::u16string error;
    ASSERT_TRUE(vexa->SaveToFile(good, error)) << TextToUtf8(error);
    // A successful save clears the Changed flag.
    EXPECT_FALSE(vexa->Changed());

    auto other = MakeVexa();
    const TVexaBase* replaced = &other->Base();
    fAnnounced.clear();
    std::vector<TKyLoadResult> results;
    // Returns true when the load starts; the callback later gets the TKyLoadResult.
    ASSERT_TRUE(other->StartLoadFromFile(good, [&](const TKyLoadResult& aResult) {
        results.push_back(aResult);
    }));
    // A second start while the first load runs returns false.
    EXPECT_FALSE(other->StartLoadFromFile(good, nullptr)); // one load at a time
    ASSERT_TRUE(fLoop.RunUntil(
        [&] {
            return !results.empty();
        },
        10s));
    EXPECT_TRUE(results[0].Installed);
    EXPECT_EQ(other->Base().Count(), 3);
    EXPECT_FALSE(other->Loading());
    // Announced once, while the catalogue it replaces was still current; a failed load below announces nothing.
    EXPECT_EQ(fAnnounced, std::vector<const TVexaBase*>{replaced});
    // One installed load gives generation 1; the failed load below leaves it at 1.
    EXPECT_EQ(other->Generation(), 1u);

    const std::string missing = temp.Path() + "/missing.vexa";
    TVexaBase* current = &other->Base();
    // A missing file still starts a load; the failure comes back through the callback.
    ASSERT_TRUE(other->StartLoadFromFile(missing, [&](const TKyLoadResult& aResult) {
        results.push_back(aResult);
    }));
    ASSERT_TRUE(fLoop.RunUntil(
        [&] {
            return results.size() == 2;
        },
        10s));
    EXPECT_FALSE(results[1].Installed);
    EXPECT_EQ(fAnnounced.size(), 1u);
    EXPECT_EQ(other->Generation(), 1u);
    EXPECT_NE(results[1].Error.find(DecodeFileName(missing)), std::u16string::npos); // names the file
    // A failed load keeps the current catalogue object.
    EXPECT_EQ(&other->Base(), current);

    // A load still running when its holder goes is dropped.
    ASSERT_TRUE(other->StartLoadFromFile(good, [&](const TKyLoadResult& aResult) {
        results.push_back(aResult);
    }));
    // The holder is destroyed before the loop runs, so the third callback never fires and results
    // stays at 2.
    other.reset();
    fLoop.ProcessEvents(0ms);
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(VexaHolderTest, FailedSaveLeavesTheOldFileAndTheChangedFlag)
{
    TTempFolder temp;
    auto vexa = MakeVexa();
    vexa->GetFileList();
    ASSERT_TRUE(fLoop.RunUntil(
        [&] {
            return !vexa->ReLoading();
        },
        10s));
    const std::string path = temp.Path() + "/cat.vexa";
    std::u16string error;
    ASSERT_TRUE(vexa->SaveToFile(path, error));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    std::vector<std::uint8_t> before;
    int errorNumber = 0;
    ASSERT_TRUE(ReadWholeFile(path, before, errorNumber));

    // Rescan so there is something unsaved, then let no file grow past a few bytes: the write fails midway,
    // whatever the privileges of the user running the test.
    vexa->GetFileList();
    ASSERT_TRUE(fLoop.RunUntil(
        [&] {
            return !vexa->ReLoading();
        },
        10s));
    ASSERT_TRUE(vexa->Changed());
    // RLIMIT_FSIZE at 16 bytes makes the write fail. SIGXFSZ is ignored so that the write returns
    // an error instead of ending the process. Both are restored right after the save.
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = original;
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool saved = vexa->SaveToFile(path, error);
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(vexa->Changed());
    EXPECT_NE(error.find(DecodeFileName(path)), std::u16string::npos);
    std::vector<std::uint8_t> after;
    ASSERT_TRUE(ReadWholeFile(path, after, errorNumber));
    // The old file's bytes are unchanged after the failed save.
    EXPECT_EQ(after, before);
    // The temporary folder still holds exactly one entry.
    EXPECT_EQ(std::system(("test $(ls -A '" + temp.Path() + "' | wc -l) -eq 1").c_str()), 0); // no stray file
}

TEST_F(VexaHolderTest, SaveReplacesTheFileWholeAndKeepsItsPermissions)
{
    TTempFolder temp;
    auto vexa = MakeVexa();
    vexa->GetFileList();
    ASSERT_TRUE(fLoop.RunUntil(
        [&] {
            return !vexa->ReLoading();
        },
        10s));
    const std::string path = temp.Path() + "/cat.vexa";
    std::u16string error;
    ASSERT_TRUE(vexa->SaveToFile(path, error));
    // A mode set between saves must survive the second save; 0604 is checked below.
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    ASSERT_TRUE(vexa->SaveToFile(path, error));
    struct stat info {
    };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0604u);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::system(("test $(ls -A '" + temp.Path() + "' | wc -l) -eq 1").c_str()), 0);
}

} // namespace
} // namespace vexa::testing
