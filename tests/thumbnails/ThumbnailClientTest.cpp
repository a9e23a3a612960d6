/*
 * Exercises TKyThumbnailDB, the client that asks a separate thumbnail server for pictures, against
 * a server the test plays. That server is an endpoint under the server's name that records each
 * request as it reads it from the client's shared stream, plus an Answer helper that writes the
 * picture back and calls the main window's handlers. The client's clock is replaced by fNow and
 * TFakeStarter stands in for starting the server program, so answer and start time-outs are
 * reached by moving fNow and calling Watch. A request goes from GetThumbnail through the item
 * queue and an optional cache look-up into the region, then to the endpoint, and back through
 * SetThumbnail and Next.
 */
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "channel/KyEndpointLoopHook.h"
#include "channel/KyMessageEndpoint.h"
#include "channel/KyRuntimeLock.h"
#include "channel/KyVexaResource.h"
#include "support/KyEventLoop.h"
#include "support/KyUnicode.h"
#include "tests/channel/EndpointBacklog.h"
#include "tests/thumbnails/CacheTestSupport.h"
#include "tests/thumbnails/ThumbnailTestSupport.h"
#include "thumbnails/KyThumbnailDB.h"

namespace vexa::testing
{
namespace
{

// The real-time bound of every loop wait, separate from the fake clock fNow on which the client's
// own time-outs run.
constexpr std::chrono::seconds kPatience{30}; // never reached when things work

// Records each program start. OnStart lets a test open the server endpoint as if the started
// program had come up, Result decides what Start reports, and Ended is what the client reads back
// through LastEnded.
class TFakeStarter final : public TKyProcessStarter
{
public:
    bool Start(const std::string& aFile, const std::string& aFolder) override
    {
        Files.push_back(aFile);
        Folder = aFolder;
        if (OnStart)
            OnStart();
        return Result;
    }
    bool LastEnded() noexcept override { return Ended; }
    std::vector<std::string> Files;
    std::string Folder;
    bool Result = true;
    bool Ended = false; // the program started last has ended
    std::function<void()> OnStart;
};

// The client against a server played by the test: an endpoint of the server's name in a private runtime folder
// that records each request as it finds it in the channel; the test answers as the server would.
class ThumbnailClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The client's locks and the endpoints sit under XDG_RUNTIME_DIR (the FIFO cases plant
        // files in run/vexa), so each test gets a fresh private folder; the old value is kept for
        // TearDown to restore.
        if (const char* saved = std::getenv("XDG_RUNTIME_DIR"))
            fSavedRuntime = saved;
        ::setenv("XDG_RUNTIME_DIR", fFolder.File("run").c_str(), 1);
        ::mkdir(fFolder.File("run").c_str(), 0700);
        // Built only after the runtime folder exists:
        // AChannelThatCannotWorkIsRefusedAtOnceWithItsReason shows that the constructor already
        // opens the runtime locks.
        fClient = std::make_unique<TKyThumbnailDB>(fLoop, fStarter);
        // The client's time stands still unless a test moves fNow.
        fClient->Clock = [this] {
            return fNow;
        };
        // Cache hits are counted, then placed in the list as the main window would place them.
        fClient->OnGetImage = [this](TKyThumbnailDB&, TKyPicture& aBmp, TKyImageListIcon& aList, TKyFile& aFile) {
            ++fCacheHits;
            aList.AddBmp(aFile, aBmp);
        };
        fLarge.SetIconSize(150, 150);
    }
    void TearDown() override
    {
        // The client goes first, then the hook before the endpoint it watches, and only after that
        // is the environment restored.
        fClient.reset();
        fHook.reset();
        fServer.reset();
        if (fSavedRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", fSavedRuntime.c_str(), 1);
    }

    void OpenServer()
    {
        // The hook of an earlier endpoint is dropped first, because it refers to that endpoint.
        fHook.reset();
        fServer = std::make_unique<TKyMessageEndpoint>();
        ASSERT_TRUE(fServer->Open(Opticor_EndpointName));
        fServer->OnMessage = [this](const TKyMessage& aMessage) {
            // A close request is only counted; ServerThatDoesNotAnswerIsClosedAndTheQueueGoesOn
            // checks the count.
            if (aMessage.Msg == WM_CLOSE) {
                ++fCloses;
                return;
            }
            TKyCDRequest record;
            // The request is read from the start of the client's own shared stream, so fRequests
            // holds what was in the region when the message arrived.
            ASSERT_TRUE(record.FromBytes({fClient->Stream().Memory(), TKyCDRequest::kSize}));
            fRequests.push_back(record);
        };
        // Without the hook, the endpoint's messages would never be delivered while the loop runs.
        fHook = std::make_unique<TKyEndpointLoopHook>(*fServer, fLoop);
    }
    void CloseServer()
    {
        fHook.reset();
        fServer.reset();
    }
    // Waits until the server has seen aCount requests in all.
    void ExpectRequests(std::size_t aCount)
    {
        EXPECT_TRUE(fLoop.RunUntil(
            [&] {
                return fRequests.size() >= aCount;
            },
            kPatience));
        // After the count is reached the loop runs 20 ms more, so an extra request sent too early
        // makes the equality below fail.
        fLoop.ProcessEvents(std::chrono::milliseconds(20)); // a second request would show now
        EXPECT_EQ(fRequests.size(), aCount);
    }
    // The server's answer: its picture behind the record, then the handler of the main window.
    void Answer(bool aSucceed, const TKyPicture& aPicture)
    {
        TKyWriteStream stream;
        // The picture goes to Thumbnail_AnswerOffset, behind the request record, the way the
        // server replies; SetThumbnail then reports success or failure, and Next lets the client
        // move on.
        aPicture.SaveToStream(stream);
        fClient->Stream().Seek(Thumbnail_AnswerOffset, 0);
        fClient->Stream().Write(stream.Bytes().data(), static_cast<std::int32_t>(stream.Size()));
        fClient->SetThumbnail(aSucceed);
        fClient->Next();
    }
    std::u16string PathOf(std::size_t aRequest) const { return fRequests.at(aRequest).GetPath(); }
    TKyFile& Entry(const std::u16string& aName)
    {
        // Entry paths lie under the temp folder; each call makes a new entry, even for a name used
        // before.
        fEntries.push_back(MakeEntry(Utf8ToText(fFolder.File("")) + aName));
        return *fEntries.back();
    }
    void OpenCache()
    {
        // Saving is turned on before the cache is opened, at 150 x 150, the size of fLarge, so
        // that cached pictures fit the list.
        fClient->SetDBSave(true);
        ASSERT_TRUE(fClient->SetDB(fFolder.File("cache.vexath"), 150, 150));
    }
    // Runs the loop, the client's clock going on by aStep a turn, until aDone holds; false on time-out.
    bool RunAdvancing(const std::function<bool()>& aDone, std::chrono::milliseconds aStep)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!aDone()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Each turn gives the loop 5 ms of real time and then moves the client's clock by
            // aStep, so a wait of many seconds on the client's clock passes in a few real turns.
            fLoop.ProcessEvents(std::chrono::milliseconds(5));
            fNow += aStep;
        }
        return true;
    }
    // Whether another client could write the region now.
    bool RegionFree()
    {
        // A second lock object on the same region lock stands for another client; if it can take
        // the lock then nobody holds it, and it is released at once.
        TKyRuntimeLock other;
        std::string reason;
        if (!other.Open(Thumbnail_RegionLockName, reason) || !other.TryLock(true))
            return false;
        other.Unlock();
        return true;
    }
    // The folder where the endpoints' post sockets live, used to find the server's backlog.
    std::string RuntimeFolder() const { return fFolder.File("run") + "/vexa"; }
    bool WaitIdle()
    {
        return fLoop.RunUntil(
            [&] {
                return fClient->Idle();
            },
            kPatience);
    }

    TTempFolder fFolder;
    std::string fSavedRuntime;
    TKyEventLoop fLoop;
    TFakeStarter fStarter;
    TFakeShellIcons fShell;
    TKyImageListIcon fLarge{fShell};
    TKyImageListIcon fSmall{fShell};
    std::unique_ptr<TKyThumbnailDB> fClient;
    std::unique_ptr<TKyMessageEndpoint> fServer;
    std::unique_ptr<TKyEndpointLoopHook> fHook;
    std::vector<TKyCDRequest> fRequests;
    std::vector<std::unique_ptr<TKyFile>> fEntries;
    // Starts at the clock's zero and is only ever moved forward by the tests.
    TKyThumbnailDB::TClock::time_point fNow{};
    int fCacheHits = 0;
    int fCloses = 0;
};

TEST(ThumbnailItemListTest, EqualRequestsMergeAtTheEnd)
{
    struct TCase {
        const char* Name;
        bool First;
        bool Second;
        bool Merged;
    };
    // AddImageList ends up as the OR of both requests: only two cache-only requests stay
    // cache-only.
    const TCase cases[] = {
        {"list, then cache only", true, false, true},
        {"cache only, then list", false, true, true},
        {"cache only twice", false, false, false},
        {"list twice", true, true, true},
    };
    TFakeShellIcons shell;
    TKyImageListIcon list(shell);
    TKyImageListIcon other(shell);
    const auto a = MakeEntry(u"/a.jpg");
    const auto b = MakeEntry(u"/b.jpg");
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        TKyThumbnailItemList queue;
        queue.AddThumbnailItem(std::make_unique<TKyThumbnailItem>(a.get(), &list, item.First));
        queue.AddThumbnailItem(std::make_unique<TKyThumbnailItem>(b.get(), &list, false));
        // The same file for another list is a separate request and is not merged.
        queue.AddThumbnailItem(std::make_unique<TKyThumbnailItem>(a.get(), &other, false)); // another list
        queue.AddThumbnailItem(std::make_unique<TKyThumbnailItem>(a.get(), &list, item.Second));
        ASSERT_EQ(queue.Count(), 3);
        // The merged item for a ends up last, behind b and the other list's item, whichever of its
        // two adds came first.
        EXPECT_EQ(queue.ThumbnailItem(0)->KyFile, b.get());
        EXPECT_EQ(queue.ThumbnailItem(1)->ImageList, &other);
        EXPECT_EQ(queue.ThumbnailItem(2)->KyFile, a.get());
        EXPECT_EQ(queue.ThumbnailItem(2)->AddImageList, item.Merged);
    }
}

TEST_F(ThumbnailClientTest, WithoutCacheTheNewestGoesFirstAndNothingStaysPending)
{
    OpenServer();
    std::vector<int> counts;
    fClient->OnRequest = [&](TKyThumbnailDB& aSender) {
        counts.push_back(aSender.ThumbnailItemList().Count());
    };
    TKyFile& a = Entry(u"a.jpg");
    TKyFile& b = Entry(u"b.jpg");
    TKyFile& c = Entry(u"c.jpg");
    for (TKyFile* file : {&a, &b, &c})
        fClient->GetThumbnail(*file, fLarge, true);
    ExpectRequests(1);
    Answer(true, MakePicture(150, 150, 1));
    ExpectRequests(2);
    Answer(true, MakePicture(150, 150, 2));
    ExpectRequests(3);
    Answer(false, MakePicture(150, 150, 3));
    EXPECT_EQ(PathOf(0), a.Path());
    // The newest waiting request is sent next, so c goes before b.
    EXPECT_EQ(PathOf(1), c.Path());
    EXPECT_EQ(PathOf(2), b.Path());
    EXPECT_EQ(counts, std::vector<int>(3, 0));
    EXPECT_EQ(a.LargeImageState(), TImageState::isYes);
    EXPECT_EQ(*fLarge.Picture(a.LargeImageIndex()), MakePicture(150, 150, 1));
    EXPECT_EQ(c.LargeImageState(), TImageState::isYes);
    // b's answer reported failure, so b is marked isNo.
    EXPECT_EQ(b.LargeImageState(), TImageState::isNo);
    EXPECT_TRUE(fClient->Idle());
    EXPECT_TRUE(fStarter.Files.empty()); // the server was running
}

TEST_F(ThumbnailClientTest, WhatGoesToTheServerAndWithWhichStyle)
{
    OpenServer();
    struct TCase {
        const char16_t* Name;
        bool Small;
        bool Sent;
        std::int32_t Style;
    };
    const TCase cases[] = {
        {u"plain.txt", true, false, 0},
        {u"link.lnk", true, true, 1},
        {u"tool.exe", false, true, 1},
        {u"photo.jpg", false, true, 0},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(EncodeFileName(item.Name));
        TKyFile& file = Entry(item.Name);
        const std::size_t before = fRequests.size();
        fClient->GetThumbnail(file, item.Small ? fSmall : fLarge, true);
        ExpectRequests(before + (item.Sent ? 1 : 0));
        if (!item.Sent) {
            EXPECT_EQ(file.SmallImageState(), TImageState::isNo);
            continue;
        }
        const TKyCDRequest& record = fRequests.back();
        EXPECT_EQ(record.GetPath(), file.Path());
        // The width follows the list: 16 for fSmall, whose size is never set, and 150 for fLarge.
        EXPECT_EQ(record.Width, item.Small ? 16 : 150);
        EXPECT_EQ(record.Style, item.Style);
        // The record carries a nonzero list field whenever the picture is to be shown; in
        // LoadingAllGoesOnlyIntoTheCache, where nothing is shown, it is 0.
        EXPECT_NE(record.ImageList, 0u);
        Answer(true, MakePicture(record.Width, record.Height, 4));
        EXPECT_EQ(item.Small ? file.SmallImageState() : file.LargeImageState(), TImageState::isYes);
    }
}

TEST_F(ThumbnailClientTest, LoadingAllGoesOnlyIntoTheCache)
{
    OpenServer();
    OpenCache();
    TKyFile& good = Entry(u"good.jpg");
    TKyFile& bad = Entry(u"bad.jpg");
    // false asks for the picture only for the cache, so the request carries no list.
    fClient->GetThumbnail(good, fLarge, false);
    ExpectRequests(1);
    EXPECT_EQ(fRequests[0].ImageList, 0u);
    Answer(true, MakePicture(150, 150, 5));
    fClient->GetThumbnail(bad, fLarge, false);
    ExpectRequests(2);
    Answer(false, MakePicture(150, 150, 6));
    ASSERT_TRUE(WaitIdle());
    // good stays isNoCheck because its picture went only into the cache; bad failed and is isNo.
    EXPECT_EQ(good.LargeImageState(), TImageState::isNoCheck);
    EXPECT_EQ(bad.LargeImageState(), TImageState::isNo);
    EXPECT_EQ(fLarge.CountInternal(), 0);

    // Shown now: the cache answers and the server is not asked.
    fClient->GetThumbnail(good, fLarge, true);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(fCacheHits, 1);
    EXPECT_EQ(fRequests.size(), 2u);
    EXPECT_EQ(*fLarge.Picture(good.LargeImageIndex()), MakePicture(150, 150, 5));

    // A reload goes to the server all the same, and its picture replaces the cached one.
    fClient->ResetThumbnail(good, fLarge);
    ExpectRequests(3);
    Answer(true, MakePicture(150, 150, 7));
    ASSERT_TRUE(WaitIdle());
    // The cache hit left good at isYes; isChecking makes the next GetThumbnail look it up again.
    good.SetLargeImageState(TImageState::isChecking);
    fClient->GetThumbnail(good, fLarge, true);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(fCacheHits, 2);
    EXPECT_EQ(*fLarge.Picture(good.LargeImageIndex()), MakePicture(150, 150, 7));
}

TEST_F(ThumbnailClientTest, AnswerAfterClearIsNotAppliedAndNothingIsWrittenBeforeIt)
{
    OpenServer();
    TKyFile& released = Entry(u"released.jpg");
    TKyFile& next = Entry(u"next.jpg");
    fClient->GetThumbnail(released, fLarge, true);
    ExpectRequests(1);
    // Clear forgets the request that is out, but the server may still read its record, so the next
    // request is held back until that answer arrives.
    fClient->Clear();
    fClient->GetThumbnail(next, fLarge, true);
    ExpectRequests(1); // the server may still answer the first request, which reads the channel
    Answer(true, MakePicture(150, 150, 1));
    // The answer to the cleared request leaves the entry as it was and places nothing.
    EXPECT_EQ(released.LargeImageState(), TImageState::isNoCheck);
    EXPECT_EQ(fLarge.CountInternal(), 0);
    ExpectRequests(2);
    EXPECT_EQ(PathOf(1), next.Path());
    Answer(true, MakePicture(150, 150, 2));
    EXPECT_EQ(next.LargeImageState(), TImageState::isYes);
}

TEST_F(ThumbnailClientTest, ServerThatDoesNotAnswerIsClosedAndTheQueueGoesOn)
{
    OpenServer();
    // OnStart opens a fresh endpoint, as the started program would.
    fStarter.OnStart = [this] {
        OpenServer();
    };
    TKyFile& stuck = Entry(u"stuck.jpg");
    TKyFile& next = Entry(u"next.jpg");
    fClient->GetThumbnail(stuck, fLarge, true);
    ExpectRequests(1);
    // Clear forgets stuck, but its request is still out with the server.
    fClient->Clear();
    fClient->GetThumbnail(next, fLarge, true);
    // One second short of AnswerWait, so Watch must not close the server yet.
    fNow += fClient->AnswerWait - std::chrono::seconds(1);
    fClient->Watch();
    // The result is ignored; the call only lets any close message arrive within 20 ms.
    ASSERT_TRUE(fLoop.RunUntil(
                    [&] {
                        return false;
                    },
                    std::chrono::milliseconds(20))
                || true);
    EXPECT_EQ(fCloses, 0);
    // Now AnswerWait has passed in full, and Watch asks the server to close.
    fNow += std::chrono::seconds(1);
    fClient->Watch();
    EXPECT_TRUE(fLoop.RunUntil(
        [&] {
            return fCloses == 1;
        },
        kPatience));
    ExpectRequests(1); // still alive: it may still answer
    CloseServer(); // it has ended
    // Only once the endpoint has gone does Watch start a new server, which OnStart brings up.
    fClient->Watch();
    ExpectRequests(2); // a new server was started for the next request
    EXPECT_EQ(fStarter.Files.size(), 1u);
    EXPECT_EQ(PathOf(1), next.Path());
    // stuck was cleared, so it is left at isNoCheck.
    EXPECT_EQ(stuck.LargeImageState(), TImageState::isNoCheck);
}

TEST_F(ThumbnailClientTest, RequestCutOffByItsServersEndGoesToANewServer)
{
    struct TCase {
        const char* Name;
        int Ends; // times the server ends before answering the request
        bool Given; // false: it was given up, and the queue went on
    };
    // How many times a request may be sent again after its server ended before answering.
    const int resends = fClient->ServerResends;
    const TCase cases[] = {
        {"ended once: sent again and answered", 1, true},
        {"ended as often as it may be sent again: still answered", resends, true},
        {"ended once more: given up", resends + 1, false},
    };
    OpenServer();
    fStarter.OnStart = [this] {
        OpenServer();
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        fRequests.clear();
        fStarter.Files.clear();
        // New entries each case, so states from the earlier case do not carry over.
        TKyFile& cut = Entry(u"cut.jpg");
        TKyFile& next = Entry(u"next.jpg");
        fClient->GetThumbnail(cut, fLarge, true);
        fClient->GetThumbnail(next, fLarge, true);
        for (int end = 0; end < item.Ends; ++end) {
            ExpectRequests(static_cast<std::size_t>(end) + 1);
            EXPECT_EQ(PathOf(static_cast<std::size_t>(end)), cut.Path());
            CloseServer(); // idle end, a crash or another client's close
            // Watch notices the ended server and starts a new one, which OnStart opens.
            fClient->Watch();
        }
        // One start for each end.
        EXPECT_EQ(fStarter.Files.size(), static_cast<std::size_t>(item.Ends));
        const auto sent = static_cast<std::size_t>(item.Ends);
        if (item.Given) {
            ExpectRequests(sent + 1);
            EXPECT_EQ(PathOf(sent), cut.Path());
            Answer(true, MakePicture(150, 150, 1));
            EXPECT_EQ(cut.LargeImageState(), TImageState::isYes);
        } else {
            // After one end more than ServerResends allows, cut is marked isNo and the queue goes
            // on to next.
            EXPECT_EQ(cut.LargeImageState(), TImageState::isNo);
        }
        // next's place in fRequests depends on whether cut got its final, answered send.
        const std::size_t nextRequest = item.Given ? sent + 1 : sent;
        ExpectRequests(nextRequest + 1);
        EXPECT_EQ(PathOf(nextRequest), next.Path());
        Answer(true, MakePicture(150, 150, 2));
        EXPECT_EQ(next.LargeImageState(), TImageState::isYes);
        EXPECT_TRUE(fClient->Idle());
    }
}

TEST_F(ThumbnailClientTest, AChannelThatCannotWorkIsRefusedAtOnceWithItsReason)
{
    // A FIFO at the server's lock would have every started server end at once and every request wait for it.
    struct TCase {
        const char* Name;
        const char* Entry;
    };
    // Each runtime entry the client depends on is replaced by a FIFO in turn; the client must
    // refuse to be built rather than wait on it.
    for (const TCase& item : {TCase{"server lock", Opticor_MutexName},
                              TCase{"region lock", Thumbnail_RegionLockName},
                              TCase{"clients lock", Thumbnail_ClientsLockName},
                              TCase{"region wait lock", Thumbnail_RegionWaitName}}) {
        SCOPED_TRACE(item.Name);
        const std::string path = fFolder.File("run") + "/vexa/" + item.Entry;
        ::unlink(path.c_str());
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        std::string reason;
        try {
            // Construction must throw ECommonMemoryError, so reaching the next line is a failure.
            TKyThumbnailDB second(fLoop, fStarter);
            ADD_FAILURE() << "a client was made";
        } catch (const ECommonMemoryError& error) {
            EXPECT_STREQ(error.what(), "共有メモリ[Kestrin_Vexa_Thumbnail]を開けません");
            reason = error.Reason();
        }
        // Reason must name the offending path and carry the wording checked on the next line.
        EXPECT_NE(reason.find(path), std::string::npos) << reason;
        EXPECT_NE(reason.find("通常のファイルではありません"), std::string::npos) << reason;
        // No server is started when the client cannot be made.
        EXPECT_TRUE(fStarter.Files.empty());
        ::unlink(path.c_str());
    }
}

TEST_F(ThumbnailClientTest, ServerThatNeverAppearsIsAwaitedForABoundedTime)
{
    struct TCase {
        const char* Name;
        bool Started;
    };
    // Result true without OnStart means the start succeeds but no endpoint appears; false means
    // the start itself fails.
    for (const TCase& item : {TCase{"started, never appears", true}, TCase{"cannot be started", false}}) {
        SCOPED_TRACE(item.Name);
        fStarter.Files.clear();
        fStarter.Result = item.Started;
        // The server program is looked for in ServerFolder and started there.
        fClient->ServerFolder = "/opt/vexa";
        TKyFile& a = Entry(u"a.jpg");
        TKyFile& b = Entry(u"b.jpg");
        const auto start = fNow;
        fClient->GetThumbnail(a, fLarge, true);
        fClient->GetThumbnail(b, fLarge, true);
        // Awaited through the loop, never inside the call.
        EXPECT_EQ(fClient->Idle(), !item.Started);
        // Each turn moves the client's clock by one second until both items are given up.
        ASSERT_TRUE(RunAdvancing(
            [&] {
                return fClient->Idle();
            },
            std::chrono::seconds(1)));
        EXPECT_EQ(a.LargeImageState(), TImageState::isNo);
        EXPECT_EQ(b.LargeImageState(), TImageState::isNo);
        EXPECT_TRUE(fClient->Idle());
        // Each of the two items triggers its own start.
        EXPECT_EQ(fStarter.Files, std::vector<std::string>(2, "/opt/vexa/Opticor.ex_"));
        EXPECT_EQ(fStarter.Folder, "/opt/vexa");
        if (item.Started) {
            // Each item waits a full ServerWait for a server, so two items take at least twice
            // that on the client's clock.
            EXPECT_GE(fNow - start, 2 * fClient->ServerWait);
        }
    }
}

TEST_F(ThumbnailClientTest, AServerThatEndsAtOnceIsStartedAgainUnlessItsLockIsUnusable)
{
    struct TCase {
        const char* Name;
        std::size_t ServingStart; // the start whose server stays and serves; 0: none does
        bool PlantFifo; // a FIFO stands at the server's lock, planted after the client was made
    };
    const TCase cases[] = {
        {"the old server was still ending at the first start", 3, false},
        {"the server's lock became a FIFO", 0, true},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        CloseServer();
        fRequests.clear();
        fStarter.Files.clear();
        // Through LastEnded, this tells the client that every started program has already ended,
        // until the serving start clears it.
        fStarter.Ended = true;
        fStarter.OnStart = [this, &item] {
            // Only the start whose number equals ServingStart opens an endpoint and stays; with 0,
            // no start does.
            if (fStarter.Files.size() == item.ServingStart) {
                fStarter.Ended = false;
                OpenServer();
            }
        };
        // The server's lock, turned into a FIFO after the client exists, so that construction
        // itself still succeeds.
        const std::string lock = fFolder.File("run") + "/vexa/" + Opticor_MutexName;
        if (item.PlantFifo) {
            ::unlink(lock.c_str());
            ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
        }
        TKyFile& a = Entry(u"a.jpg");
        const auto start = fNow;
        fClient->GetThumbnail(a, fLarge, true);
        if (item.ServingStart != 0) {
            ExpectRequests(1);
            // Two starts that ended at once were followed by a third that serves.
            EXPECT_EQ(fStarter.Files.size(), item.ServingStart);
            Answer(true, MakePicture(150, 150, 1));
            EXPECT_EQ(a.LargeImageState(), TImageState::isYes);
        } else {
            // Given up at once instead of after the whole wait: no server can start while the lock is a FIFO.
            ASSERT_TRUE(WaitIdle());
            EXPECT_EQ(a.LargeImageState(), TImageState::isNo);
            EXPECT_EQ(fStarter.Files.size(), 1u);
            // Given up in less than one ServerWait.
            EXPECT_LT(fNow - start, fClient->ServerWait);
            ::unlink(lock.c_str());
        }
        EXPECT_TRUE(fClient->Idle());
    }
}

// Nothing is awaited inside a call: a starting server, another client's request in the region and a server whose
// backlog is full are all awaited through the event loop, and while the server is awaited the region is left to
// others. The request goes out once the obstacle has gone.
TEST_F(ThumbnailClientTest, WaitsGoThroughTheEventLoopWithoutHoldingTheRegion)
{
    struct TCase {
        const char* Name;
        bool Starting; // no server runs yet
        bool RegionHeld; // another client has its request in the region
        bool BacklogFull; // the server takes no more connections
    };
    const TCase cases[] = {
        {"server starting", true, false, false},
        {"region held by another client", false, true, false},
        {"server's backlog full", false, false, true},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        fRequests.clear();
        CloseServer();
        // In the starting case no endpoint exists until after the request has been made.
        if (!item.Starting)
            OpenServer();
        TKyRuntimeLock other;
        std::string reason;
        // other stands for another client and takes the region only in the held case.
        ASSERT_TRUE(other.Open(Thumbnail_RegionLockName, reason));
        if (item.RegionHeld) {
            ASSERT_TRUE(other.TryLock(true));
        }
        std::vector<int> waiting;
        if (item.BacklogFull) {
            // Connections fill the server's post socket backlog; they stay open until the end of
            // the case, so the backlog stays full while the request waits.
            waiting = FillEndpointBacklog(RuntimeFolder() + "/ep-" + std::to_string(fServer->Handle()) + ".post");
            ASSERT_LT(waiting.size(), 4096u);
        }
        TKyFile& file = Entry(u"a.jpg");
        fClient->GetThumbnail(file, fLarge, true);
        // The call returns at once with the request still waiting.
        EXPECT_FALSE(fClient->Idle());
        EXPECT_EQ(file.LargeImageState(), TImageState::isNoCheck);
        if (!item.RegionHeld) {
            // While it waits for the server or for the backlog, the client must not hold the
            // region.
            EXPECT_TRUE(RegionFree());
        }

        // The obstacle goes: the server comes up, or the region is released; in the backlog case
        // the server's loop drains the backlog once ExpectRequests runs it.
        if (item.Starting)
            OpenServer();
        other.Unlock();
        // The server's loop takes what waits in its backlog once it runs again.
        ExpectRequests(1);
        EXPECT_EQ(PathOf(0), file.Path());
        EXPECT_FALSE(RegionFree()); // held until the answer has been read
        Answer(true, MakePicture(150, 150, 1));
        EXPECT_TRUE(RegionFree());
        EXPECT_EQ(file.LargeImageState(), TImageState::isYes);
        ASSERT_TRUE(WaitIdle());
        // The backlog connections are closed only now, after the request got through.
        for (const int sock : waiting)
            ::close(sock);
    }
}

// A wait that does not end is bounded by the client's limits, and Clear forgets a request that is still waiting.
TEST_F(ThumbnailClientTest, ARequestThatCannotBePostedIsGivenUpOrForgotten)
{
    OpenServer();
    TKyRuntimeLock other;
    std::string reason;
    ASSERT_TRUE(other.Open(Thumbnail_RegionLockName, reason));
    // other holds the region for the whole first part, so given can never be posted.
    ASSERT_TRUE(other.TryLock(true));
    TKyFile& given = Entry(u"given.jpg");
    TKyFile& next = Entry(u"next.jpg");
    const auto start = fNow;
    fClient->GetThumbnail(given, fLarge, true);
    ASSERT_TRUE(RunAdvancing(
        [&] {
            return given.LargeImageState() == TImageState::isNo;
        },
        std::chrono::seconds(1)));
    // given is dropped only after AnswerWait plus ServerWait have passed on the client's clock.
    EXPECT_GE(fNow - start, fClient->AnswerWait + fClient->ServerWait);
    EXPECT_TRUE(fClient->Idle());

    TKyFile& forgotten = Entry(u"forgotten.jpg");
    fClient->GetThumbnail(forgotten, fLarge, true);
    EXPECT_FALSE(fClient->Idle());
    // Clear forgets forgotten while it is still waiting to be posted, and the client is idle at
    // once.
    fClient->Clear();
    EXPECT_TRUE(fClient->Idle());
    other.Unlock();
    fClient->GetThumbnail(next, fLarge, true);
    ExpectRequests(1);
    EXPECT_EQ(PathOf(0), next.Path());
    Answer(true, MakePicture(150, 150, 1));
    // forgotten was never sent, so it was never answered either.
    EXPECT_EQ(forgotten.LargeImageState(), TImageState::isNoCheck);
    EXPECT_EQ(next.LargeImageState(), TImageState::isYes);
}

// The server waits until the answer's handler has returned: the next request is written only afterwards, from the
// event loop, so that the answer is reported handled before anything else happens.
TEST_F(ThumbnailClientTest, TheNextRequestGoesOutAfterTheAnswersHandler)
{
    OpenServer();
    TKyFile& a = Entry(u"a.jpg");
    TKyFile& b = Entry(u"b.jpg");
    fClient->GetThumbnail(a, fLarge, true);
    fClient->GetThumbnail(b, fLarge, true);
    ExpectRequests(1);
    Answer(true, MakePicture(150, 150, 1));
    // Right after Answer the region still holds a's record: b is written only when the loop runs.
    TKyCDRequest inRegion;
    ASSERT_TRUE(inRegion.FromBytes({fClient->Stream().Memory(), TKyCDRequest::kSize}));
    EXPECT_EQ(inRegion.Data, fRequests[0].Data);
    ExpectRequests(2);
    EXPECT_EQ(PathOf(1), b.Path());
    Answer(true, MakePicture(150, 150, 2));
    EXPECT_EQ(b.LargeImageState(), TImageState::isYes);
}

TEST_F(ThumbnailClientTest, LateCacheAnswersAreNotAppliedAndASizeChangeFreesThePendingQueue)
{
    OpenServer();
    OpenCache();
    TKyFile& cached = Entry(u"cached.jpg");
    // ResetThumbnail goes to the server, and the answer is stored in the cache.
    fClient->ResetThumbnail(cached, fLarge);
    ExpectRequests(1);
    Answer(true, MakePicture(150, 150, 1));
    ASSERT_TRUE(WaitIdle());

    // Cleared before the look-up's answer is handled: the entry is released.
    cached.SetLargeImageState(TImageState::isChecking);
    const std::int32_t placed = fLarge.CountInternal();
    fClient->GetThumbnail(cached, fLarge, true);
    // Clear while the cache look-up is on its way, so its later answer must reach neither
    // OnGetImage nor the list.
    fClient->Clear();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(fCacheHits, 0);
    EXPECT_EQ(fLarge.CountInternal(), placed);

    // The cache drops the look-up when its size changes; the request goes to the server instead.
    fClient->GetThumbnail(cached, fLarge, true);
    // InProcess shows that the cache look-up is under way.
    ASSERT_TRUE(fClient->ThumbnailItemList().InProcess);
    // Changing the size drops the look-up from the cache's queue, and the item is handed to the
    // server instead.
    fClient->Size(100, 100);
    EXPECT_FALSE(fClient->ThumbnailItemList().InProcess);
    ExpectRequests(2);
    EXPECT_EQ(PathOf(1), cached.Path());
    Answer(true, MakePicture(150, 150, 2));
    ASSERT_TRUE(WaitIdle());
    // The picture came from the server and not from the cache.
    EXPECT_EQ(fCacheHits, 0);
    EXPECT_EQ(cached.LargeImageState(), TImageState::isYes);
}

TEST_F(ThumbnailClientTest, SaveAsOpensTheChosenFileWithTheDialogsSettings)
{
    class TDialog final : public TKySaveDialogProvider
    {
    public:
        bool Execute(const TKySaveDialogOptions& aOptions, std::string& aFileName) override
        {
            Options = aOptions;
            aFileName = Chosen;
            // An empty Chosen stands for a cancelled dialog.
            return !Chosen.empty();
        }
        TKySaveDialogOptions Options;
        std::string Chosen;
    } dialog;
    fClient->SetDBSave(true);
    // Cancelled: no cache is opened, but the options offered are still recorded.
    EXPECT_FALSE(fClient->SaveAs(dialog, 150, 150));
    EXPECT_EQ(fClient->DB(), nullptr);
    EXPECT_EQ(dialog.Options.FileName, u"Default.vexath");
    EXPECT_EQ(dialog.Options.Filter, u"Vexaサムネイル(*.vexath)|*.vexath");
    EXPECT_TRUE(dialog.Options.OverwritePrompt && dialog.Options.HideReadOnly && dialog.Options.EnableSizing);
    dialog.Chosen = fFolder.File("mine"); // taken as typed
    EXPECT_TRUE(fClient->SaveAs(dialog, 150, 150));
    ASSERT_NE(fClient->DB(), nullptr);
    EXPECT_EQ(fClient->Path(), fFolder.File("mine"));
    fClient.reset();
    // After the client is gone, the file has the same 25 bytes an empty cache file has in
    // CacheWorkerTest.
    EXPECT_EQ(ReadBytes(fFolder.File("mine")).size(), 25u);
}

// A path no request can carry gets no picture and starts no server; long paths that share their first 300 units
// reach the server whole, and each picture is found again in the cache by its own whole path.
TEST_F(ThumbnailClientTest, LongPathsTravelWholeAndTooLongOnesGetNoPicture)
{
    OpenServer();
    OpenCache();
    TKyFile& tooLong = Entry(std::u16string(5000, u'x') + u".jpg");
    // A path this long is refused before any request or server start.
    fClient->GetThumbnail(tooLong, fLarge, true);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(tooLong.LargeImageState(), TImageState::isNo);
    EXPECT_TRUE(fRequests.empty());
    EXPECT_TRUE(fStarter.Files.empty());

    // The folder alone is 300 units, so the two paths differ only after it.
    const std::u16string folder = std::u16string(300, u'd') + u"/";
    TKyFile* const files[] = {&Entry(folder + u"a.jpg"), &Entry(folder + u"b.jpg")};
    for (std::uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        fClient->GetThumbnail(*files[i], fLarge, false);
        ExpectRequests(i + 1);
        TKyCDRequest record;
        std::u16string path;
        // The whole path is read back from the region along with the record.
        ASSERT_TRUE(KyReadCDRequest(fClient->Stream(), record, path));
        EXPECT_EQ(path, files[i]->Path());
        Answer(true, MakePicture(150, 150, i + 1));
        ASSERT_TRUE(WaitIdle());
    }
    for (std::uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        fClient->GetThumbnail(*files[i], fLarge, true);
        ASSERT_TRUE(WaitIdle());
        // Each path is found in the cache on its own, and the server is not asked again.
        EXPECT_EQ(fCacheHits, static_cast<int>(i + 1));
        ASSERT_GE(files[i]->LargeImageIndex(), 0);
        EXPECT_EQ(*fLarge.Picture(files[i]->LargeImageIndex()), MakePicture(150, 150, i + 1));
    }
    EXPECT_EQ(fRequests.size(), 2u);
}

} // namespace
} // namespace vexa::testing
