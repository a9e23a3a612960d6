#include <bit>
#include <cstring>

#include <gtest/gtest.h>

#include "catalogue/KyCatalogueTexts.h"
#include "catalogue/KyFileTexts.h"
#include "catalogue/KyVexa.h"
#include "support/KyEventLoop.h"
#include "support/KyUnicode.h"
#include "tests/catalogue/TestTrees.h"

namespace vexa
{
namespace
{

using Bytes = std::vector<std::uint8_t>;
using testing::TFakeFileSystem;

// Builds expected file bytes field by field.
class TByteWriter
{
public:
    TByteWriter& U8(std::uint8_t aValue)
    {
        fBytes.push_back(aValue);
        return *this;
    }
    TByteWriter& I32(std::int32_t aValue)
    {
        for (int i = 0; i < 4; ++i)
            fBytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(aValue) >> (8 * i)));
        return *this;
    }
    TByteWriter& I64(std::int64_t aValue)
    {
        for (int i = 0; i < 8; ++i)
            fBytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(aValue) >> (8 * i)));
        return *this;
    }
    TByteWriter& Real(double aValue) { return I64(std::bit_cast<std::int64_t>(aValue)); }
    TByteWriter& Text(std::u16string_view aText)
    {
        I32(static_cast<std::int32_t>(aText.size() * 2));
        for (const char16_t unit : aText)
            U8(static_cast<std::uint8_t>(unit)).U8(static_cast<std::uint8_t>(unit >> 8));
        return *this;
    }
    TByteWriter&
    Record(std::u16string_view aName, std::uint32_t aAttr, std::int64_t aSize, double aDate, std::int32_t aParent)
    {
        return Text(aName).I32(static_cast<std::int32_t>(aAttr)).I64(aSize).Real(aDate).Real(aDate).I32(aParent);
    }
    const Bytes& Get() const noexcept { return fBytes; }

private:
    Bytes fBytes;
};

// Header up to and including the conditions (defaults of a new catalogue).
TByteWriter Header(std::uint8_t aVersion, double aLastUpdate)
{
    TByteWriter writer;
    writer.U8('v').U8('e').U8('x').U8('a').U8(aVersion).Real(aLastUpdate).U8(1).U8(1).U8(1).I32(1000).U8(1);
    return writer;
}

class CatalogueFileTest : public ::testing::Test
{
protected:
    Bytes Save(TVexaBase& aBase)
    {
        TKyWriteStream stream;
        aBase.SaveToStream(stream);
        return stream.Bytes();
    }
    TKyLoadStatus Load(const Bytes& aBytes, std::unique_ptr<TVexaBase>& aBase, std::u16string& aError)
    {
        aBase = std::make_unique<TVexaBase>(fFileSystem);
        TKyReadStream stream(aBytes);
        return aBase->LoadFromStream(stream, aError);
    }
    // A scanned catalogue whose date order puts children before their folders.
    void ScanSample(TVexaBase& aBase)
    {
        fFileSystem.AddRoot("/d/Docs");
        fFileSystem.AddRoot("/d/Pics");
        fFileSystem.AddFile("/d/Docs", "a.txt", 10, 40001);
        const std::string work = fFileSystem.AddFolder("/d/Docs", "Work", 39000);
        fFileSystem.AddFile(work, "plan.DOC", 200, 41000);
        const std::string deep = fFileSystem.AddFolder(work, "Deep", 38000);
        fFileSystem.AddFile(deep, "x", 1, 42000);
        fFileSystem.AddFile("/d/Pics", "写真.jpg", 3000, 40500);
        aBase.RootDirs().AddKeyValue(u"Docs", u"/d/Docs");
        aBase.RootDirs().AddKeyValue(u"Pics", u"/d/Pics");
        aBase.GetFileList();
    }

    TFakeFileSystem fFileSystem;
};

TEST_F(CatalogueFileTest, OneFolderWithOneFileIsWrittenByteForByte)
{
    fFileSystem.AddRoot("/d/Docs");
    fFileSystem.AddFile("/d/Docs", "a.txt", 5, 40000.5);
    TVexaBase base(fFileSystem);
    base.RootDirs().AddKeyValue(u"Docs", u"/d/Docs");
    base.GetFileList();

    TByteWriter expected = Header(3, base.LastUpdate());
    expected.I32(1).Text(u"Docs").Text(u"/d/Docs").U8(1);
    expected.I32(1).I32(0).Record(u"/d/Docs", 0x10, 5, 0, -1);
    expected.I32(1).I32(1).Record(u"a.txt", 0x80, 5, 40000.5, 0);
    EXPECT_EQ(Save(base), expected.Get());
}

TEST_F(CatalogueFileTest, WritingALoadedFileReproducesItAndItsCounts)
{
    TVexaBase scanned(fFileSystem);
    ScanSample(scanned);
    const Bytes first = Save(scanned);

    std::unique_ptr<TVexaBase> loaded;
    std::u16string error;
    ASSERT_EQ(Load(first, loaded, error), TKyLoadStatus::Loaded) << TextToUtf8(error);
    EXPECT_EQ(Save(*loaded), first);

    ASSERT_EQ(loaded->Count(), scanned.Count());
    for (int i = 0; i < scanned.Count(); ++i) {
        const TKyFile* a = scanned.GetFile(i);
        const TKyFile* b = loaded->GetFile(i);
        SCOPED_TRACE(TextToUtf8(a->Path()));
        EXPECT_EQ(a->Path(), b->Path());
        EXPECT_EQ(a->Name(), b->Name());
        EXPECT_EQ(a->Ext(), b->Ext());
        EXPECT_EQ(GetCountString(*a), GetCountString(*b));
        EXPECT_EQ(a->Size(), b->Size());
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(GetCountString(*loaded->RootFiles().GetFile(i)), GetCountString(*scanned.RootFiles().GetFile(i)));
        EXPECT_EQ(loaded->RootFiles().GetFile(i)->Name(), scanned.RootFiles().GetFile(i)->Name());
    }
    EXPECT_EQ(GetCountString(*loaded->RootFiles().GetFile(0)), u"5");
    EXPECT_EQ(loaded->SortType(), TKySortType::stDate);
    EXPECT_FALSE(loaded->SortBeginSmall());
    ASSERT_EQ(loaded->SortedByNameFiles().Count(), loaded->Count());
    EXPECT_TRUE(loaded->SortedByNameFiles().GetFile(0)->IsFolder());
}

TEST_F(CatalogueFileTest, MagicIsNotComparedButOldVersionsStopAfterTheFolders)
{
    TVexaBase scanned(fFileSystem);
    ScanSample(scanned);
    Bytes file = Save(scanned);
    file[0] = 'X';
    std::unique_ptr<TVexaBase> loaded;
    std::u16string error;
    EXPECT_EQ(Load(file, loaded, error), TKyLoadStatus::Loaded);

    file[4] = 2;
    ASSERT_EQ(Load(file, loaded, error), TKyLoadStatus::OldVersion);
    EXPECT_EQ(loaded->Count(), 0);
    EXPECT_EQ(loaded->RootFiles().Count(), 0);
    ASSERT_EQ(loaded->RootDirs().Count(), 2);
    EXPECT_EQ(loaded->RootDirs().Values(1), u"/d/Pics");
}

TEST_F(CatalogueFileTest, EqualPathsGiveTwoRootsWithTheLaterDisplayName)
{
    fFileSystem.AddRoot("/d/Docs");
    fFileSystem.AddFile("/d/Docs", "a.txt");
    TVexaBase base(fFileSystem);
    base.RootDirs().AddKeyValue(u"First", u"/d/Docs");
    base.RootDirs().AddKeyValue(u"Second", u"/d/Docs");
    base.GetFileList();
    std::unique_ptr<TVexaBase> loaded;
    std::u16string error;
    ASSERT_EQ(Load(Save(base), loaded, error), TKyLoadStatus::Loaded);
    ASSERT_EQ(loaded->RootFiles().Count(), 2);
    EXPECT_EQ(loaded->RootFiles().GetFile(0)->Name(), u"Second");
    EXPECT_EQ(loaded->RootFiles().GetFile(1)->Name(), u"Second");
}

TEST_F(CatalogueFileTest, EveryTruncationIsRefused)
{
    TVexaBase scanned(fFileSystem);
    ScanSample(scanned);
    const Bytes whole = Save(scanned);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        // A copy of exactly that length, so that the sanitizers see any read past it.
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        std::unique_ptr<TVexaBase> loaded;
        std::u16string error;
        const TKyLoadStatus status = Load(cut, loaded, error);
        EXPECT_EQ(status, TKyLoadStatus::Damaged);
        EXPECT_EQ(error, texts::kTruncated);
    }
}

TEST_F(CatalogueFileTest, DamagedFieldsAreRefusedWithTheirReason)
{
    const double date = 40000;
    // One root (/r) and the entries block given by the case.
    const auto file = [&](const std::function<void(TByteWriter&)>& aEntries) {
        TByteWriter writer = Header(3, date);
        writer.I32(1).Text(u"R").Text(u"/r").U8(1);
        writer.I32(1).I32(0).Record(u"/r", 0x10, 0, date, -1);
        aEntries(writer);
        return writer.Get();
    };
    struct Case {
        const char* What;
        Bytes File;
        const char16_t* Reason;
    };
    const Case cases[] = {
        {"negative entry count",
         file([](TByteWriter& w) {
             w.I32(-1).I32(1);
         }),
         texts::kNegativeCount},
        {"huge entry count",
         file([](TByteWriter& w) {
             w.I32(0x7FFFFFFF).I32(1);
         }),
         texts::kTruncated},
        {"negative name length",
         file([&](TByteWriter& w) {
             w.I32(1).I32(1).I32(-4).I32(0x80).I64(0).Real(date).Real(date).I32(0);
         }),
         texts::kNegativeLength},
        {"parent past the block",
         file([&](TByteWriter& w) {
             w.I32(1).I32(1).Record(u"a", 0x80, 0, date, 2);
         }),
         texts::kBadParent},
        {"no parent below a root",
         file([&](TByteWriter& w) {
             w.I32(1).I32(1).Record(u"a", 0x80, 0, date, -1);
         }),
         texts::kBadParent},
        {"negative parent",
         file([&](TByteWriter& w) {
             w.I32(1).I32(1).Record(u"a", 0x80, 0, date, -7);
         }),
         texts::kBadParent},
        {"own parent",
         file([&](TByteWriter& w) {
             w.I32(1).I32(1).Record(u"a", 0x10, 0, date, 1);
         }),
         texts::kBadParent},
        {"parents in a loop",
         file([&](TByteWriter& w) {
             w.I32(3).I32(1);
             w.Record(u"a", 0x10, 0, date, 2).Record(u"b", 0x10, 0, date, 1).Record(u"c", 0x80, 0, date, 0);
         }),
         texts::kParentLoop},
        {"name with a delimiter",
         file([&](TByteWriter& w) {
             w.I32(1).I32(1).Record(u"../../x", 0x80, 0, date, 0);
         }),
         texts::kBadName},
        {"dot-dot name",
         file([&](TByteWriter& w) {
             w.I32(1).I32(1).Record(u"..", 0x10, 0, date, 0);
         }),
         texts::kBadName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::unique_ptr<TVexaBase> loaded;
        std::u16string error;
        EXPECT_EQ(Load(c.File, loaded, error), TKyLoadStatus::Damaged);
        EXPECT_EQ(error, c.Reason);
    }

    // The same layout with a sound entry loads: the cases above differ from it in one field only.
    std::unique_ptr<TVexaBase> loaded;
    std::u16string error;
    EXPECT_EQ(Load(file([&](TByteWriter& w) {
                       w.I32(1).I32(1).Record(u"a", 0x80, 0, date, 0);
                   }),
                   loaded,
                   error),
              TKyLoadStatus::Loaded);

    TByteWriter rootWithParent = Header(3, date);
    rootWithParent.I32(0).I32(2).I32(0).Record(u"/r", 0x10, 0, date, -1).Record(u"/s", 0x10, 0, date, 0);
    rootWithParent.I32(0).I32(2);
    EXPECT_EQ(Load(rootWithParent.Get(), loaded, error), TKyLoadStatus::Damaged);
    EXPECT_EQ(error, texts::kRootWithParent);
}

TEST_F(CatalogueFileTest, ParentsMayFollowTheirChildrenInTheFile)
{
    // Newest first puts a file before an older folder that holds it.
    const double date = 40000;
    TByteWriter writer = Header(3, date);
    writer.I32(1).Text(u"R").Text(u"/r").U8(1);
    writer.I32(1).I32(0).Record(u"/r", 0x10, 0, date, -1);
    writer.I32(3).I32(1);
    writer.Record(u"new.txt", 0x80, 4, 45000, 3).Record(u"deeper", 0x10, 0, 42000, 3).Record(u"old", 0x10, 4, 41000, 0);
    std::unique_ptr<TVexaBase> loaded;
    std::u16string error;
    ASSERT_EQ(Load(writer.Get(), loaded, error), TKyLoadStatus::Loaded) << TextToUtf8(error);
    EXPECT_EQ(loaded->GetFile(0)->Path(), u"/r/old/new.txt");
    EXPECT_EQ(GetCountString(*loaded->GetFile(2)), u"2");
    EXPECT_EQ(GetCountString(*loaded->RootFiles().GetFile(0)), u"3");
    EXPECT_EQ(Save(*loaded), writer.Get());
}

TEST_F(CatalogueFileTest, HolderKeepsItsCatalogueWhenAFileIsDamagedAndReportsOldVersions)
{
    TKyEventLoop loop;
    TVexa vexa(fFileSystem, loop);
    ScanSample(vexa.Base());
    const Bytes good = Save(vexa.Base());
    TVexaBase* current = &vexa.Base();

    Bytes damaged = good;
    damaged.resize(damaged.size() - 3);
    TKyReadStream stream(damaged);
    std::u16string error;
    EXPECT_EQ(vexa.LoadFromStream(stream, error), TKyLoadStatus::Damaged);
    EXPECT_EQ(&vexa.Base(), current);
    EXPECT_EQ(vexa.Base().Count(), 6);

    std::vector<std::u16string> messages;
    vexa.OnMessage = [&](const std::u16string& aMessage) {
        messages.push_back(aMessage);
    };
    Bytes old = good;
    old[4] = 1;
    TKyReadStream oldStream(old);
    EXPECT_EQ(vexa.LoadFromStream(oldStream, error), TKyLoadStatus::OldVersion);
    EXPECT_EQ(messages, (std::vector<std::u16string>{texts::kOldVersionFile}));
    EXPECT_EQ(vexa.Base().Count(), 0);
    EXPECT_EQ(vexa.Base().RootDirs().Count(), 2);
}

} // namespace
} // namespace vexa
