#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/KyEventLoop.h"
#include "tests/thumbnails/CacheTestSupport.h"
#include "thumbnails/UKyDB.h"

namespace vexa::testing
{
namespace
{

using namespace std::chrono_literals;

// Work items name their key by a small number: path "/<n>", size n, date n. Data carries the number too.
std::unique_ptr<TKyImgItem> Item(int aKey)
{
    auto item = std::make_unique<TKyImgItem>();
    item->FileName = u"/" + std::u16string(1, static_cast<char16_t>(u'0' + aKey));
    item->FileSize = aKey;
    item->FileDate = aKey;
    item->Data = reinterpret_cast<void*>(static_cast<std::intptr_t>(aKey));
    return item;
}

std::unique_ptr<TKyImgItem> Store(int aKey, std::uint32_t aSeed, std::int32_t aSide = 150)
{
    auto item = Item(aKey);
    item->Bitmap = std::make_unique<TKyPicture>(MakePicture(aSide, aSide, aSeed));
    return item;
}

struct TAnswer {
    int Key;
    bool Found;
    std::uint32_t FirstPixel;
    bool OnMainThread;
};

class CacheWorkerTest : public ::testing::Test
{
protected:
    std::unique_ptr<TKyDB> Open()
    {
        TKyDBError error;
        auto db = TKyDB::Create(fPath, 150, 150, fLoop, error);
        EXPECT_TRUE(db);
        if (db) {
            db->OnGetImgItem = [this](TKyDB&, TKyImgItem& aItem) {
                fAnswers.push_back({static_cast<int>(reinterpret_cast<std::intptr_t>(aItem.Data)),
                                    aItem.Bitmap != nullptr,
                                    aItem.Bitmap ? aItem.Bitmap->Pixel(0, 0) : 0,
                                    std::this_thread::get_id() == fMainThread});
            };
        }
        return db;
    }

    bool Idle(TKyDB& aDB)
    {
        return fLoop.RunUntil(
            [&] {
                return !aDB.Busy();
            },
            30s);
    }

    std::vector<int> AnsweredKeys() const
    {
        std::vector<int> keys;
        for (const TAnswer& answer : fAnswers)
            keys.push_back(answer.Key);
        return keys;
    }

    TTempFolder fFolder;
    std::string fPath = fFolder.File("Default.vexath");
    TKyEventLoop fLoop;
    const std::thread::id fMainThread = std::this_thread::get_id();
    std::vector<TAnswer> fAnswers;
};

TEST_F(CacheWorkerTest, LookUpsAnswerOnTheMainThreadWithTheirData)
{
    auto db = Open();
    db->AddImgItem(Store(1, 10));
    ASSERT_TRUE(Idle(*db));
    EXPECT_TRUE(fAnswers.empty()); // stores are not answered

    db->GetImgItem(Item(1));
    db->GetImgItem(Item(2));
    auto stale = Item(3);
    stale->Bitmap = std::make_unique<TKyPicture>(MakePicture(150, 150, 99)); // must not pass as found
    db->GetImgItem(std::move(stale));
    db->AddImgItem(Item(4)); // nothing to store: dropped
    ASSERT_TRUE(Idle(*db));

    ASSERT_EQ(fAnswers.size(), 3u);
    for (const TAnswer& answer : fAnswers) {
        SCOPED_TRACE(answer.Key);
        EXPECT_TRUE(answer.OnMainThread);
        EXPECT_EQ(answer.Found, answer.Key == 1);
    }
    EXPECT_EQ(fAnswers[0].Key, 1);
    EXPECT_EQ(fAnswers[0].FirstPixel, MakePicture(150, 150, 10).Pixel(0, 0));
}

TEST_F(CacheWorkerTest, LookUpsGoBeforeStoresAndNewestFirst)
{
    auto db = Open();
    db->AddImgItem(Store(1, 10));
    ASSERT_TRUE(Idle(*db));

    // The worker takes the first item at once; the rest wait and are served by the order of the queues.
    db->GetImgItem(Item(1));
    db->AddImgItem(Store(5, 50)); // served last: stores come after every look-up, newest first
    db->AddImgItem(Store(5, 51));
    db->AddImgItem(Store(2, 20));
    db->GetImgItem(Item(2)); // a store of key 2 is queued, but look-ups go first: not found
    db->GetImgItem(Item(3));
    db->GetImgItem(Item(1));
    // A look-up queued by the handler joins the queue like any other.
    bool queuedMore = false;
    auto handler = db->OnGetImgItem;
    db->OnGetImgItem = [&](TKyDB& aDB, TKyImgItem& aItem) {
        handler(aDB, aItem);
        if (!queuedMore) {
            queuedMore = true;
            aDB.GetImgItem(Item(4));
        }
    };
    ASSERT_TRUE(Idle(*db));
    EXPECT_EQ(AnsweredKeys(), (std::vector<int>{1, 4, 1, 3, 2}));
    EXPECT_FALSE(fAnswers[4].Found);

    fAnswers.clear();
    db->GetImgItem(Item(5));
    db->GetImgItem(Item(2));
    ASSERT_TRUE(Idle(*db));
    ASSERT_EQ(AnsweredKeys(), (std::vector<int>{5, 2}));
    EXPECT_EQ(fAnswers[0].FirstPixel, MakePicture(150, 150, 50).Pixel(0, 0)); // the older store was written last
    EXPECT_EQ(fAnswers[1].FirstPixel, MakePicture(150, 150, 20).Pixel(0, 0));
}

TEST_F(CacheWorkerTest, SizeChangeDropsQueuedWorkAndEmptiesTheFile)
{
    auto db = Open();
    db->AddImgItem(Store(1, 10));
    ASSERT_TRUE(Idle(*db));

    db->GetImgItem(Item(1)); // running when the size changes: its picture is no longer of the cache's size
    db->GetImgItem(Item(2)); // queued: dropped without an answer
    db->AddImgItem(Store(3, 30));
    db->SetSize(100, 100);
    EXPECT_EQ(db->Width(), 100);
    EXPECT_EQ(db->Height(), 100);
    ASSERT_TRUE(Idle(*db));
    EXPECT_TRUE(fAnswers.empty());
    const std::vector<std::uint8_t> bytes = ReadBytes(fPath);
    ASSERT_EQ(bytes.size(), 25u);
    EXPECT_EQ(LittleEndian(bytes, 5, 4), 100);
    EXPECT_EQ(LittleEndian(bytes, 21, 4), 0);

    db->AddImgItem(Store(1, 10)); // the old size is not stored any more
    db->AddImgItem(Store(2, 20, 100));
    db->GetImgItem(Item(1));
    db->GetImgItem(Item(2));
    ASSERT_TRUE(Idle(*db));
    ASSERT_EQ(AnsweredKeys(), (std::vector<int>{2, 1}));
    EXPECT_FALSE(fAnswers[0].Found); // look-ups go before the queued stores
    fAnswers.clear();
    db->GetImgItem(Item(2));
    ASSERT_TRUE(Idle(*db));
    ASSERT_EQ(fAnswers.size(), 1u);
    EXPECT_TRUE(fAnswers[0].Found);
}

TEST_F(CacheWorkerTest, ClosingDropsTheQueuesAndWritesTheHeaders)
{
    {
        auto db = Open();
        db->AddImgItem(Store(1, 10));
        db->AddImgItem(Store(2, 20));
        ASSERT_TRUE(Idle(*db));
        db->GetImgItem(Item(1)); // running at close: finishes, but is not answered
        db->AddImgItem(Store(3, 30)); // queued at close: dropped
        EXPECT_EQ(LittleEndian(ReadBytes(fPath), 21, 4), 0);
    }
    fLoop.ProcessEvents(0ms);
    EXPECT_TRUE(fAnswers.empty());
    const std::vector<std::uint8_t> bytes = ReadBytes(fPath);
    EXPECT_EQ(LittleEndian(bytes, 21, 4), 2);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(569 + 90598 + 90054));

    auto db = Open();
    for (int key : {1, 2, 3})
        db->GetImgItem(Item(key));
    ASSERT_TRUE(Idle(*db));
    ASSERT_EQ(AnsweredKeys(), (std::vector<int>{1, 3, 2}));
    EXPECT_TRUE(fAnswers[0].Found);
    EXPECT_FALSE(fAnswers[1].Found);
    EXPECT_TRUE(fAnswers[2].Found);
}

TEST_F(CacheWorkerTest, DamagedSlotStillAnswers)
{
    {
        auto db = Open();
        db->AddImgItem(Store(1, 10));
        ASSERT_TRUE(Idle(*db));
    }
    std::vector<std::uint8_t> bytes = ReadBytes(fPath);
    bytes.resize(bytes.size() - 10);
    WriteBytes(fPath, bytes);
    auto db = Open();
    db->GetImgItem(Item(1));
    ASSERT_TRUE(Idle(*db));
    ASSERT_EQ(fAnswers.size(), 1u);
    EXPECT_FALSE(fAnswers[0].Found);
}

TEST(CacheCreateTest, UnusableFileGivesNoCache)
{
    TTempFolder folder;
    TKyEventLoop loop;
    TKyDBError error;
    EXPECT_FALSE(TKyDB::Create(folder.File("none/Default.vexath"), 150, 150, loop, error));
    EXPECT_EQ(error.Errno, ENOENT);
}

} // namespace
} // namespace vexa::testing
