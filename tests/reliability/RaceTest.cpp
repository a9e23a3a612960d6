// The workers raced against the main thread, many cycles over: scans started, stopped and dropped, loads with
// searches on the catalogue being replaced, thumbnail cache work queued while catalogues come and go, and each
// owner destroyed while its worker runs. Run under ThreadSanitizer. VEXA_RACE_CYCLES sets the number of cycles.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "catalogue/KyVexa.h"
#include "query/KyCommand.h"
#include "query/KyVexaCommand.h"
#include "query/KyVexaHistory.h"
#include "query/KyVexaSearch.h"
#include "support/KyEventLoop.h"
#include "support/KyUnicode.h"
#include "tests/reliability/ReliabilitySupport.h"
#include "thumbnails/UKyDB.h"

namespace vexa::testing
{
namespace
{

using namespace std::chrono_literals;

int Cycles()
{
    const char* text = std::getenv("VEXA_RACE_CYCLES");
    const int cycles = text ? std::atoi(text) : 0;
    return cycles > 0 ? cycles : 1000;
}

class RaceTest : public ::testing::Test
{
protected:
    RaceTest()
    {
        fFileSystem.AddRoot("/r");
        for (int f = 0; f < 4; ++f) {
            const std::string folder = fFileSystem.AddFolder("/r", "folder" + std::to_string(f));
            for (int i = 0; i < 30; ++i)
                fFileSystem.AddFile(folder, "file" + std::to_string(i) + (i % 2 ? ".txt" : ".jpg"), i, 40000 + i);
        }
        auto catalogue = MakeTestCatalogue(2, 25, 3);
        PutFile(fCatalogue, CatalogueBytes(*catalogue->Base));
    }

    std::unique_ptr<TVexa> MakeVexa()
    {
        auto vexa = std::make_unique<TVexa>(fFileSystem, fLoop);
        vexa->Base().RootDirs().AddKeyValue(u"R", u"/r");
        vexa->OnThreadProcess = [this](TVexa& aVexa) {
            fProgress += aVexa.BaseThread() ? 1 : 0;
        };
        vexa->OnGetFileListComplete = [this](TVexa&) {
            ++fCompleted;
        };
        return vexa;
    }

    // Runs the query over the holder's current catalogue, as Enter in the search box does.
    void Search(TVexa& aVexa, std::u16string_view aText)
    {
        TKyCommand command;
        TKyVexaCommand state;
        TKyVexaSearchHistory history;
        TKyFileList result;
        TKyVexaSearch search(command, state, history, result);
        search.Search(aVexa.Base(), aText, u"");
        fFound += result.Count();
    }

    bool Settle(const std::function<bool()>& aDone) { return fLoop.RunUntil(aDone, 30s); }

    TFakeFileSystem fFileSystem;
    TKyEventLoop fLoop;
    TScratchFolder fFolder;
    std::string fCatalogue = fFolder.File("race.vexa");
    int fProgress = 0;
    int fCompleted = 0;
    long fFound = 0;
};

TEST_F(RaceTest, ScansLoadsSearchesAndDestructionInEveryOrder)
{
    const int cycles = Cycles();
    auto vexa = MakeVexa();
    int loaded = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE(cycle);
        // How far the worker gets before the main thread acts varies with the events let through.
        const int events = cycle % 4;
        switch (cycle % 5) {
        case 0: // a scan stopped
            vexa->GetFileList();
            for (int i = 0; i < events; ++i)
                fLoop.ProcessEvents(0ms);
            vexa->Stop();
            ASSERT_TRUE(Settle([&] {
                return !vexa->ReLoading();
            }));
            break;
        case 1: // a scan that completes, searched while it runs
            vexa->GetFileList();
            Search(*vexa, u"file1");
            ASSERT_TRUE(Settle([&] {
                return !vexa->ReLoading();
            }));
            Search(*vexa, u"/k jpg");
            break;
        case 2: // a load, searched while it runs and after it installed its catalogue
            ASSERT_TRUE(vexa->StartLoadFromFile(fCatalogue, [&](const TKyLoadResult&) {
                ++loaded;
            }));
            Search(*vexa, u"file not 1");
            ASSERT_TRUE(Settle([&] {
                return !vexa->Loading();
            }));
            Search(*vexa, u"folder1 /k txt");
            break;
        case 3: // the holder destroyed during a scan
            vexa->GetFileList();
            for (int i = 0; i < events; ++i)
                fLoop.ProcessEvents(0ms);
            vexa = MakeVexa();
            break;
        case 4: // the holder destroyed during a load
            ASSERT_TRUE(vexa->StartLoadFromFile(fCatalogue, [&](const TKyLoadResult&) {
                ++loaded;
            }));
            for (int i = 0; i < events; ++i)
                fLoop.ProcessEvents(0ms);
            vexa = MakeVexa();
            break;
        }
    }
    vexa.reset();
    fLoop.ProcessEvents(0ms); // nothing left may reach a destroyed holder
    EXPECT_GT(fCompleted, 0);
    EXPECT_GT(loaded, 0);
    EXPECT_GT(fFound, 0);
}

// Thumbnail look-ups and stores carry entries of the catalogue as their data; the catalogue is replaced while
// they are queued or on the worker, and the cache is destroyed while its worker runs.
TEST_F(RaceTest, ThumbnailCacheWorkWhileTheCatalogueIsReplaced)
{
    const int cycles = Cycles();
    const std::string cachePath = fFolder.File("Default.vexath");
    auto vexa = MakeVexa();
    TKyDBError error;
    std::unique_ptr<TKyDB> db = TKyDB::Create(cachePath, 8, 8, fLoop, error);
    ASSERT_TRUE(db);
    int answers = 0;
    const auto bind = [&](TKyDB& aDB) {
        aDB.OnGetImgItem = [&](TKyDB&, TKyImgItem& aItem) {
            ++answers;
            // The data is the catalogue that was current when the request was made; it is only compared.
            static_cast<void>(aItem.Data == &vexa->Base());
        };
    };
    bind(*db);
    const TKyPicture picture = TestPicture(8, 8, 5);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE(cycle);
        for (int i = 0; i < 3; ++i) {
            auto store = std::make_unique<TKyImgItem>();
            store->FileName = u"/r/folder0/file" + Utf8ToText(std::to_string((cycle + i) % 40)) + u".jpg";
            store->FileSize = i;
            store->Bitmap = std::make_unique<TKyPicture>(picture);
            db->AddImgItem(std::move(store));
            auto lookUp = std::make_unique<TKyImgItem>();
            lookUp->FileName = u"/r/folder0/file" + Utf8ToText(std::to_string((cycle + 2 * i) % 40)) + u".jpg";
            lookUp->FileSize = i;
            lookUp->Data = &vexa->Base();
            db->GetImgItem(std::move(lookUp));
        }
        if (cycle % 2 == 0) {
            ASSERT_TRUE(vexa->StartLoadFromFile(fCatalogue, [](const TKyLoadResult&) {}));
        } else {
            vexa->GetFileList();
        }
        fLoop.ProcessEvents(0ms);
        switch (cycle % 3) {
        case 0: // the cache goes while its worker runs; a new one opens the same file
            db.reset();
            db = TKyDB::Create(cachePath, 8, 8, fLoop, error);
            ASSERT_TRUE(db);
            bind(*db);
            break;
        case 1: // another size drops the queued work
            db->SetSize(8 + cycle % 2, 8);
            break;
        default:
            break;
        }
        ASSERT_TRUE(Settle([&] {
            return !vexa->Loading() && !vexa->ReLoading() && !db->Busy();
        }));
    }
    db.reset();
    vexa.reset();
    fLoop.ProcessEvents(0ms);
    EXPECT_GT(answers, 0);
}

} // namespace
} // namespace vexa::testing
