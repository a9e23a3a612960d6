/*
 * Checks the catalogue file format from both ends. TByteWriter spells out expected bytes field by
 * field, low byte first, and TBigFile generates a 70000-entry file whose tree, numbered through a
 * permutation, puts parents both before and after their children. The fixture saves and loads
 * TVexaBase objects through in-memory streams over a fake file system, and TVexa holders are used
 * where a failed load must keep the current catalogue. The cases cover exact bytes, round trips,
 * each kind of damage with the reason reported for it, refusal from the head alone, and the name
 * ranks kept in the cache and their cleanup.
 */
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <random>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/KyCatalogueTexts.h"
#include "catalogue/KyFileTexts.h"
#include "catalogue/KyVexa.h"
#include "catalogue/format/KyCatalogueFileSize.h"
#include "catalogue/format/KyNameRanks.h"
#include "catalogue/sorting/KySortCompare.h"
#include "support/KyEventLoop.h"
#include "support/KyFileIO.h"
#include "support/KyUnicode.h"
#include "tests/catalogue/TestTrees.h"

namespace vexa::testing
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

// Builds expected file bytes field by field.
class TByteWriter
{
public:
    TByteWriter& U8(std::uint8_t aValue)
    {
        fBytes.push_back(aValue);
        return *this;
    }
    // Writes the value low byte first through its unsigned form, so negatives come out as two's
    // complement: 1000 gives E8 03 00 00 and -1 gives FF FF FF FF.
    TByteWriter& I32(std::int32_t aValue)
    {
        for (int i = 0; i < 4; ++i)
            fBytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(aValue) >> (8 * i)));
        return *this;
    }
    // The same low-byte-first layout over eight bytes, used for sizes and, through Real, for
    // dates.
    TByteWriter& I64(std::int64_t aValue)
    {
        for (int i = 0; i < 8; ++i)
            fBytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(aValue) >> (8 * i)));
        return *this;
    }
    // A double goes out as its raw bit pattern in the integer's byte order, so a date like 40000.5
    // is compared bit for bit.
    TByteWriter& Real(double aValue) { return I64(std::bit_cast<std::int64_t>(aValue)); }
    TByteWriter& Text(std::u16string_view aText)
    {
        // The length field counts bytes, twice the units: u"Docs" writes 8, then each unit low
        // byte first.
        I32(static_cast<std::int32_t>(aText.size() * 2));
        for (const char16_t unit : aText)
            U8(static_cast<std::uint8_t>(unit)).U8(static_cast<std::uint8_t>(unit >> 8));
        return *this;
    }
    TByteWriter&
    Record(std::u16string_view aName, std::uint32_t aAttr, std::int64_t aSize, double aDate, std::int32_t aParent)
    {
        // After the name come 32 fixed bytes: attributes 4, size 8, the date twice at 8 each, and
        // the parent's serial 4; the size test below relies on that count.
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
    // Byte 4 is the version, right after the four magic bytes; the tests overwrite it to make old
    // or unknown versions.
    writer.U8('v').U8('e').U8('x').U8('a').U8(aVersion).Real(aLastUpdate).U8(1).U8(1).U8(1).I32(1000).U8(1);
    return writer;
}

// A file of many entries, enough for the reader's and the writer's threads and for several blocks and batches.
// Entry i of the file is node Node(i) of a tree in which every node's parent has a lower node number, so parents
// come before and after their children in the file; names mix case, full-width forms, kana and extensions.
class TBigFile
{
public:
    static constexpr std::size_t kEntries = 70000;
    static constexpr std::int32_t kRoots = 2;

    // What one record holds; a test may change it before it is written.
    struct TRecord {
        std::u16string Name;
        std::uint32_t Attr = 0;
        std::int32_t Parent = -1; // serial
        bool NegativeLength = false; // the name's length field is -4 and no name follows
    };

    TBigFile()
    {
        // Node is a permutation of 0..kEntries-1, since 9973 is a prime that shares no factor with
        // 70000, so each node gets exactly one entry.
        for (std::size_t i = 0; i < kEntries; ++i)
            fEntryOfNode[Node(i)] = i;
    }

    // Entry 1 is node 9973 and entry 8 is node 79784 - 70000 = 9784, so neighbouring nodes land
    // far apart in the file.
    static std::size_t Node(std::size_t aEntry) noexcept { return aEntry * 9973 % kEntries; }
    // The parent's node, or kEntries + r for root r.
    static std::size_t ParentNode(std::size_t aNode) noexcept
    {
        // Node 999, node 1999 and every other node ending in 999 hang from root 1; node 0 hangs
        // from root 0.
        if (aNode % 1000 == 999)
            return kEntries + 1;
        // Any other node n hangs from (n-1)/3, a ternary tree whose parents are numbered lower:
        // node 10 sits under node 3, node 3 under node 0.
        return aNode == 0 ? kEntries : (aNode - 1) / 3;
    }
    // A node is a folder when its first child 3n+1 is below kEntries, or when it hangs from root
    // 1; all other nodes are files.
    static bool IsFolderNode(std::size_t aNode) noexcept { return 3 * aNode + 1 < kEntries || aNode % 1000 == 999; }
    std::size_t EntryOfNode(std::size_t aNode) const { return fEntryOfNode.at(aNode); }

    TRecord Record(std::size_t aEntry) const
    {
        const std::size_t node = Node(aEntry);
        const std::u16string number = Utf8ToText(std::to_string(aEntry));
        static const std::u16string kForms[][2] = {{u"a", u".txt"},
                                                   {u"REPORT", u".DOC"},
                                                   {u"ガイド", u".Pdf"},
                                                   {u"ＡＢＣ", u""},
                                                   {u"日本語", u".tar.gz"},
                                                   {u".", u""}};
        // The form goes by the entry number modulo 6: entry 7 gives REPORT7.DOC, entry 11 gives
        // .11, entry 14 gives ガイド14.Pdf.
        const auto& form = kForms[aEntry % 6];
        TRecord record;
        record.Name = form[0] + number + form[1];
        record.Attr = IsFolderNode(node) ? 0x10 : 0x80;
        const std::size_t parent = ParentNode(node);
        // Roots are named by serials 0 and 1 directly; an entry's serial is kRoots plus its entry
        // number, as the entries block starts at serial kRoots.
        record.Parent = parent >= kEntries ? static_cast<std::int32_t>(parent - kEntries)
                                           : kRoots + static_cast<std::int32_t>(EntryOfNode(parent));
        return record;
    }

    // The file; aChange may alter records before they are written. aStarts receives where each record starts.
    Bytes Make(const std::function<void(std::size_t, TRecord&)>& aChange = {},
               std::vector<std::size_t>* aStarts = nullptr) const
    {
        TByteWriter writer;
        writer.U8('v').U8('e').U8('x').U8('a').U8(3).Real(41000).U8(1).U8(1).U8(1).I32(1000).U8(1);
        // Two search folders, R at /r and S at /s, each with its flag byte.
        writer.I32(2).Text(u"R").Text(u"/r").U8(1).Text(u"S").Text(u"/s").U8(1);
        // The roots block: its count, first serial 0, then both root records with parent -1.
        writer.I32(kRoots).I32(0).Record(u"/r", 0x10, 0, 40000, -1).Record(u"/s", 0x10, 0, 40000, -1);
        // The entries block: its count, then its first serial kRoots.
        writer.I32(kEntries).I32(kRoots);
        for (std::size_t i = 0; i < kEntries; ++i) {
            TRecord record = Record(i);
            if (aChange)
                aChange(i, record);
            // The offset is taken before the record goes out, so starts[k] is where record k
            // begins and cutting at starts[k] + 7 keeps k whole records.
            if (aStarts)
                aStarts->push_back(writer.Get().size());
            // Each date grows by 1/8 per entry and each size is the entry number.
            const double date = 40000 + static_cast<double>(i) / 8;
            // Length -4 and no name bytes, so the attributes follow the length field directly.
            if (record.NegativeLength)
                writer.I32(-4)
                    .I32(static_cast<std::int32_t>(record.Attr))
                    .I64(7)
                    .Real(date)
                    .Real(date)
                    .I32(record.Parent);
            else
                writer.Record(record.Name, record.Attr, static_cast<std::int64_t>(i), date, record.Parent);
        }
        return writer.Get();
    }

private:
    std::map<std::size_t, std::size_t> fEntryOfNode;
};

class CatalogueFileTest : public ::testing::Test
{
protected:
    Bytes Save(TVexaBase& aBase)
    {
        // Serialises into memory, so tests compare bytes without touching files.
        TKyWriteStream stream;
        aBase.SaveToStream(stream);
        return stream.Bytes();
    }
    TKyLoadStatus Load(const Bytes& aBytes, std::unique_ptr<TVexaBase>& aBase, std::u16string& aError)
    {
        // A fresh base over the fixture's fake file system each time, so nothing of an earlier
        // load carries into this one.
        aBase = std::make_unique<TVexaBase>(fFileSystem);
        TKyReadStream stream(aBytes);
        return aBase->LoadFromStream(stream, aError);
    }
    // A generated catalogue file of TBigFile::kEntries entries, read into aVexa; its bytes into aFile if given.
    void LoadBigFile(TVexa& aVexa, Bytes* aFile = nullptr)
    {
        const Bytes file = TBigFile().Make();
        TKyReadStream stream(file);
        std::u16string error;
        // An ASSERT in a helper only leaves the helper, so callers wrap this one in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_EQ(aVexa.LoadFromStream(stream, error), TKyLoadStatus::Loaded) << TextToUtf8(error);
        if (aFile)
            *aFile = file;
    }
    // A scanned catalogue whose date order puts children before their folders.
    void ScanSample(TVexaBase& aBase)
    {
        // Six entries under two roots: Docs holds a.txt and Work, Work holds plan.DOC and Deep,
        // Deep holds x, and Pics holds 写真.jpg; each folder is dated before what it holds.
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
    // Expected: one search folder, a roots block of count 1 from serial 0 whose record carries
    // size 5, date 0 and no parent, then an entries block of count 1 from serial 1 whose file
    // names serial 0.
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
    // Saving what was loaded must give back the loaded bytes exactly, and the entries must match
    // the scanned ones index by index.
    EXPECT_EQ(Save(*loaded), first);

    // Count strings for every entry and for both roots must agree with the scan's.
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
    // Docs has five entries below it: a.txt, Work, plan.DOC, Deep and x.
    EXPECT_EQ(GetCountString(*loaded->RootFiles().GetFile(0)), u"5");
    // The date order the file records comes back with the load, not smallest first, and the name
    // order covers every entry with a folder first.
    EXPECT_EQ(loaded->SortType(), TKySortType::stDate);
    EXPECT_FALSE(loaded->SortBeginSmall());
    ASSERT_EQ(loaded->SortedByNameFiles().Count(), loaded->Count());
    EXPECT_TRUE(loaded->SortedByNameFiles().GetFile(0)->IsFolder());
}

TEST_F(CatalogueFileTest, OldVersionsStopAfterTheFolders)
{
    TVexaBase scanned(fFileSystem);
    ScanSample(scanned);
    Bytes file = Save(scanned);
    std::unique_ptr<TVexaBase> loaded;
    std::u16string error;
    file[4] = 2;
    ASSERT_EQ(Load(file, loaded, error), TKyLoadStatus::OldVersion);
    // Version 2 is read only as far as the search folders: both come back, but no roots and no
    // entries.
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
    // Two search folders with one path give two roots, and both carry the name given later,
    // Second.
    ASSERT_EQ(loaded->RootFiles().Count(), 2);
    EXPECT_EQ(loaded->RootFiles().GetFile(0)->Name(), u"Second");
    EXPECT_EQ(loaded->RootFiles().GetFile(1)->Name(), u"Second");
}

TEST_F(CatalogueFileTest, EveryTruncationIsRefused)
{
    TVexaBase scanned(fFileSystem);
    ScanSample(scanned);
    const Bytes whole = Save(scanned);
    // Every prefix, from empty to one byte short, must be refused as truncated and never as
    // another kind of damage.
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
        // The header, one search folder /r, and a roots block of count 1 from serial 0; the case's
        // entries block then begins with its count and first serial.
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
             // A count far beyond the bytes that follow reads as truncation.
             w.I32(0x7FFFFFFF).I32(1);
         }),
         texts::kTruncated},
        {"negative name length",
         file([&](TByteWriter& w) {
             // Name length -4, with the attributes and the rest of the record right after it.
             w.I32(1).I32(1).I32(-4).I32(0x80).I64(0).Real(date).Real(date).I32(0);
         }),
         texts::kNegativeLength},
        {"parent past the block",
         file([&](TByteWriter& w) {
             // The root is serial 0 and the one entry serial 1, so 2 names nothing in the block.
             w.I32(1).I32(1).Record(u"a", 0x80, 0, date, 2);
         }),
         texts::kBadParent},
        {"no parent below a root",
         file([&](TByteWriter& w) {
             // -1, the parent that root records carry, is refused for an entry.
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
             // Serial 1 is this entry itself.
             w.I32(1).I32(1).Record(u"a", 0x10, 0, date, 1);
         }),
         texts::kBadParent},
        {"parents in a loop",
         file([&](TByteWriter& w) {
             // a (serial 1) and b (serial 2) name each other as parent, while c hangs from the
             // root.
             w.I32(3).I32(1);
             w.Record(u"a", 0x10, 0, date, 2).Record(u"b", 0x10, 0, date, 1).Record(u"c", 0x80, 0, date, 0);
         }),
         texts::kParentLoop},
        {"name with a delimiter",
         file([&](TByteWriter& w) {
             // A name holding the path delimiter is refused, as is the name .. below.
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
    // No search folders and two roots from serial 0, the second naming the first as its parent; an
    // empty entries block from serial 2 follows.
    rootWithParent.I32(0).I32(2).I32(0).Record(u"/r", 0x10, 0, date, -1).Record(u"/s", 0x10, 0, date, 0);
    rootWithParent.I32(0).I32(2);
    EXPECT_EQ(Load(rootWithParent.Get(), loaded, error), TKyLoadStatus::Damaged);
    EXPECT_EQ(error, texts::kRootWithParent);
}

// Another kind of file, a version this program does not know and search folder paths that point elsewhere than
// they read are refused with their reason; each case differs from a sound file in one field.
TEST_F(CatalogueFileTest, MagicVersionAndSearchFolderPathsAreChecked)
{
    const double date = 40000;
    // aFolder is the search folder's path and aRoot the root record's name; the sound file has /r
    // for both and an empty entries block from serial 1.
    const auto file = [&](std::uint8_t aVersion, std::u16string_view aFolder, std::u16string_view aRoot) {
        TByteWriter writer = Header(aVersion, date);
        writer.I32(1).Text(u"R").Text(aFolder).U8(1);
        writer.I32(1).I32(0).Record(aRoot, 0x10, 0, date, -1);
        writer.I32(0).I32(1);
        return writer.Get();
    };
    const std::u16string unknown = texts::kUnknownVersion;
    // Refused paths: empty, relative, a trailing or doubled slash, a . or .. component, and an
    // embedded NUL.
    const std::u16string_view badPaths[] = {
        u"",
        u"r",
        u"./r",
        u"/r/",
        u"//r",
        u"/r//s",
        u"/r/./s",
        u"/r/../s",
        u"/..",
        u"/.",
        std::u16string_view(u"/r\0s", 4),
    };
    struct Case {
        std::string What;
        Bytes File;
        std::u16string Reason;
    };
    // All zero bytes lack the magic, the second file gets vexb as magic just below, and unknown
    // versions add their number after the reason text.
    std::vector<Case> cases = {
        {"all zero", Bytes(200, 0), texts::kNotCatalogue},
        {"another magic", file(3, u"/r", u"/r"), texts::kNotCatalogue},
        {"version 0", file(0, u"/r", u"/r"), unknown + u"0"},
        {"version 4", file(4, u"/r", u"/r"), unknown + u"4"},
        {"version 255", file(255, u"/r", u"/r"), unknown + u"255"},
    };
    cases[1].File[3] = 'b';
    // Each bad path is tried as a version 3 search folder, as a version 2 one, since old versions
    // still read their folders and check them, and as the root record.
    for (const std::u16string_view path : badPaths) {
        const std::string shown = TextToUtf8(path);
        cases.push_back({"search folder " + shown, file(3, path, u"/r"), texts::kBadRootPath});
        cases.push_back({"old version's search folder " + shown, file(2, path, u"/r"), texts::kBadRootPath});
        cases.push_back({"root " + shown, file(3, u"/r", path), texts::kBadRootPath});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::unique_ptr<TVexaBase> loaded;
        std::u16string error;
        EXPECT_EQ(Load(c.File, loaded, error), TKyLoadStatus::Damaged);
        EXPECT_EQ(error, c.Reason);
    }

    std::unique_ptr<TVexaBase> loaded;
    std::u16string error;
    // Accepted: the bare /, dots inside or at the ends of names, and the lone surrogate \xDCFF,
    // which EncodeFileName turns back into the single byte 0xFF.
    for (const std::u16string_view path : {u"/", u"/r", u"/r s/..a/.b/c.", u"/\xDCFF/x"}) {
        SCOPED_TRACE(TextToUtf8(path));
        EXPECT_EQ(Load(file(3, path, path), loaded, error), TKyLoadStatus::Loaded) << TextToUtf8(error);
        // A version 1 file with the same paths stops after its folders as an old version.
        EXPECT_EQ(Load(file(1, path, path), loaded, error), TKyLoadStatus::OldVersion);
    }
}

TEST_F(CatalogueFileTest, ParentsMayFollowTheirChildrenInTheFile)
{
    // Newest first puts a file before an older folder that holds it.
    const double date = 40000;
    TByteWriter writer = Header(3, date);
    writer.I32(1).Text(u"R").Text(u"/r").U8(1);
    writer.I32(1).I32(0).Record(u"/r", 0x10, 0, date, -1);
    writer.I32(3).I32(1);
    // Serials: new.txt 1, deeper 2, old 3; both new.txt and deeper name old, which comes last in
    // the file.
    writer.Record(u"new.txt", 0x80, 4, 45000, 3).Record(u"deeper", 0x10, 0, 42000, 3).Record(u"old", 0x10, 4, 41000, 0);
    std::unique_ptr<TVexaBase> loaded;
    std::u16string error;
    ASSERT_EQ(Load(writer.Get(), loaded, error), TKyLoadStatus::Loaded) << TextToUtf8(error);
    EXPECT_EQ(loaded->GetFile(0)->Path(), u"/r/old/new.txt");
    // old holds two entries and the root three, counted even though the children came first.
    EXPECT_EQ(GetCountString(*loaded->GetFile(2)), u"2");
    EXPECT_EQ(GetCountString(*loaded->RootFiles().GetFile(0)), u"3");
    // The round trip keeps the file order, children before their folder.
    EXPECT_EQ(Save(*loaded), writer.Get());
}

// A block may start its serials anywhere, up to where they run past the largest 32-bit number: the entries are
// still found, and written back numbered from the roots.
TEST_F(CatalogueFileTest, SerialsNearTheTopOfTheirRangeAreSearched)
{
    const double date = 40000;
    TByteWriter writer = Header(3, date);
    writer.I32(1).Text(u"R").Text(u"/r").U8(1);
    writer.I32(1).I32(0).Record(u"/r", 0x10, 0, date, -1);
    // The first serial is INT32_MAX - 1: a1 and b2 take the last two numbers, a3 and b4 run past
    // them, and all four hang from the root, serial 0.
    writer.I32(4).I32(INT32_MAX - 1);
    writer.Record(u"a1", 0x80, 1, 44000, 0).Record(u"b2", 0x80, 1, 43000, 0);
    writer.Record(u"a3", 0x80, 1, 42000, 0).Record(u"b4", 0x80, 1, 41000, 0);
    std::unique_ptr<TVexaBase> loaded;
    std::u16string error;
    ASSERT_EQ(Load(writer.Get(), loaded, error), TKyLoadStatus::Loaded) << TextToUtf8(error);
    loaded->SetList(nullptr, false);
    loaded->FindByName({u"a"}, true);
    TKyFileList result;
    loaded->GetResultList(result, TKySortType::stName, true);
    // FindByName with a gives a1 and a3 by name, including a3 whose serial ran past the range.
    ASSERT_EQ(result.Count(), 2);
    EXPECT_EQ(result.GetFile(0)->DataName(), u"a1");
    EXPECT_EQ(result.GetFile(1)->DataName(), u"a3");
    // Check agrees with the search for each of the four entries.
    for (const TKyFile* file : loaded->Items())
        EXPECT_EQ(loaded->Check(file), file->DataName().starts_with(u"a")) << TextToUtf8(file->DataName());
    std::unique_ptr<TVexaBase> again;
    ASSERT_EQ(Load(Save(*loaded), again, error), TKyLoadStatus::Loaded) << TextToUtf8(error);
    // Written back, the entries start right after the single root, at serial 1, and b4 keeps its
    // path.
    EXPECT_EQ(again->StartIndex(), 1);
    EXPECT_EQ(again->GetFile(3)->Path(), u"/r/b4");
}

TEST_F(CatalogueFileTest, HolderKeepsItsCatalogueWhenAFileIsDamagedAndReportsOldVersions)
{
    TKyEventLoop loop;
    TVexa vexa(fFileSystem, loop);
    ScanSample(vexa.Base());
    const Bytes good = Save(vexa.Base());
    TVexaBase* current = &vexa.Base();

    Bytes damaged = good;
    // Three bytes short: refused as damaged, and the holder keeps the same base with its six
    // entries.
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
    // Version 1: the holder tells of it once through OnMessage, and its base then has no entries
    // but both search folders.
    old[4] = 1;
    TKyReadStream oldStream(old);
    EXPECT_EQ(vexa.LoadFromStream(oldStream, error), TKyLoadStatus::OldVersion);
    EXPECT_EQ(messages, (std::vector<std::u16string>{texts::kOldVersionFile}));
    EXPECT_EQ(vexa.Base().Count(), 0);
    EXPECT_EQ(vexa.Base().RootDirs().Count(), 2);
}

// Nothing follows the entries of a version 3 file: bytes after them are damage, told after any damage in the
// records before them. Versions 1 and 2 are read only up to their search folders, and whatever follows stays theirs.
TEST_F(CatalogueFileTest, BytesAfterTheLastRecordAreDamage)
{
    TKyEventLoop loop;
    TVexa vexa(fFileSystem, loop);
    ScanSample(vexa.Base());
    const Bytes sample = Save(vexa.Base());
    const TVexaBase* current = &vexa.Base();
    TByteWriter empty = Header(3, 41000);
    empty.I32(0).I32(0).I32(0).I32(0).I32(0); // no folders, no roots, no entries
    // A fixed seed gives the same noise on every run.
    std::mt19937 random(5);
    Bytes noise(1000);
    for (std::uint8_t& byte : noise)
        byte = static_cast<std::uint8_t>(random());
    // Entry 30000 names its own serial as parent.
    const auto ownParent = [](std::size_t i, TBigFile::TRecord& r) {
        if (i == 30000)
            r.Parent = TBigFile::kRoots + 30000;
    };
    const auto version = [](Bytes aFile, std::uint8_t aVersion) {
        aFile[4] = aVersion;
        return aFile;
    };
    constexpr auto kLoaded = TKyLoadStatus::Loaded;
    constexpr auto kOld = TKyLoadStatus::OldVersion;
    constexpr auto kDamaged = TKyLoadStatus::Damaged;
    struct Case {
        const char* What;
        Bytes File;
        TKyLoadStatus Alone; // the file as it is
        Bytes After;
        TKyLoadStatus Status; // with the bytes after it
        const char16_t* Reason; // when damaged
    };
    const Case cases[] = {
        {"random bytes", sample, kLoaded, noise, kDamaged, texts::kTrailingBytes},
        {"one zero", sample, kLoaded, Bytes(1), kDamaged, texts::kTrailingBytes},
        {"zero padding", sample, kLoaded, Bytes(4096), kDamaged, texts::kTrailingBytes},
        {"zeros after an empty catalogue", empty.Get(), kLoaded, Bytes(65536), kDamaged, texts::kTrailingBytes},
        {"a large file, one byte more", TBigFile().Make(), kLoaded, Bytes(1, 7), kDamaged, texts::kTrailingBytes},
        {"a bad parent first", TBigFile().Make(ownParent), kDamaged, noise, kDamaged, texts::kBadParent},
        {"version 2, random bytes", version(sample, 2), kOld, noise, kOld, nullptr},
        {"version 1, zero padding", version(sample, 1), kOld, Bytes(4096), kOld, nullptr},
    };
    // Each file loads once alone into a fresh base and once with the extra bytes into the holder;
    // a damaged load must leave the holder's base as it was, while an old-version load replaces
    // it, and the later cases must then keep that one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::u16string error;
        TVexaBase alone(fFileSystem);
        TKyReadStream aloneStream(c.File);
        EXPECT_EQ(alone.LoadFromStream(aloneStream, error), c.Alone);

        Bytes file = c.File;
        file.insert(file.end(), c.After.begin(), c.After.end());
        TKyReadStream stream(file);
        EXPECT_EQ(vexa.LoadFromStream(stream, error), c.Status);
        if (c.Status == kDamaged) {
            EXPECT_EQ(error, c.Reason);
            EXPECT_EQ(&vexa.Base(), current);
            EXPECT_EQ(vexa.Base().Count(), 6);
        } else {
            EXPECT_EQ(vexa.Base().RootDirs().Count(), 2);
            current = &vexa.Base();
        }
    }
}

// A file larger than the entries its head counts can be is refused from its head, before it is read whole; the
// holder's load names the file in the message, and its catalogue stays.
TEST_F(CatalogueFileTest, AFileLargerThanItsEntriesCanBeIsRefusedFromItsHead)
{
    TTempFolder temp;
    // Writes the bytes, then sets the length with truncate, which adds zeros after them.
    const auto write = [&](const std::string& aName, const Bytes& aBytes, std::uint64_t aSize) {
        const std::string path = temp.File(aName);
        int error = 0;
        EXPECT_TRUE(WriteFileAtomically(path, aBytes, error));
        EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(aSize)), 0); // sparse: costs no disk
        return path;
    };
    TByteWriter empty = Header(3, 41000);
    empty.I32(0).I32(0).I32(0).I32(0).I32(0);
    TByteWriter one = Header(3, 41000);
    one.I32(1).Text(u"R").Text(u"/r").U8(1);
    one.I32(1).I32(0).Record(u"/r", 0x10, 0, 40000, -1);
    one.I32(1).I32(1).Record(u"a.txt", 0x80, 5, 40000, 0);
    // Taken off: the length field 4, a.txt as 10 bytes, and the record's 32 fixed bytes.
    const std::uint64_t oneHead = one.Get().size() - (4 + 10 + 32); // up to its one record
    // The largest size one entry allows: the head, a length field, a name of INT32_MAX bytes and
    // the 32 fixed bytes; one byte more is refused.
    const std::uint64_t largestOne = oneHead + 4 + std::uint64_t(INT32_MAX) + 32;
    struct Case {
        const char* What;
        const Bytes& File;
        std::uint64_t Size;
        bool Fits;
    };
    const Case cases[] = {
        {"empty, as written", empty.Get(), empty.Get().size(), true},
        {"empty, one byte more", empty.Get(), empty.Get().size() + 1, false},
        {"empty, 4 GiB", empty.Get(), std::uint64_t(4) << 30, false},
        {"one entry, its longest name", one.Get(), largestOne, true},
        {"one entry, past its longest name", one.Get(), largestOne + 1, false},
        {"one entry, 64 GiB", one.Get(), std::uint64_t(64) << 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::u16string reason;
        // CatalogueFileSizeFits judges the whole size from the head bytes alone.
        EXPECT_EQ(CatalogueFileSizeFits(c.File, c.Size, reason), c.Fits);
        // Only refused sizes of 1 GiB or more are written to disk, where the read must fail from
        // the head and leave data empty.
        if (c.Fits || c.Size < (std::uint64_t(1) << 30))
            continue;
        const std::string path = write("huge.vexa", c.File, c.Size);
        TKyFileBytes data;
        reason.clear();
        EXPECT_FALSE(ReadCatalogueFile(path, data, reason));
        EXPECT_EQ(reason, texts::kTrailingBytes);
        EXPECT_EQ(data.Size, 0u);
    }
    // Heads that do not reach the count of entries, and other versions, are left to the whole file.
    std::u16string reason;
    // A head one byte short of the record cannot judge the size, so even 64 GiB passes here.
    EXPECT_TRUE(CatalogueFileSizeFits(std::span(one.Get()).first(oneHead - 1), std::uint64_t(64) << 30, reason));
    Bytes old = empty.Get();
    old[4] = 2;
    EXPECT_TRUE(CatalogueFileSizeFits(old, std::uint64_t(64) << 30, reason));

    // Through the holder, a zero-padded file that the head cannot tell from a sound one.
    TKyEventLoop loop;
    TVexa vexa(fFileSystem, loop);
    ScanSample(vexa.Base());
    const TVexaBase* current = &vexa.Base();
    const Bytes sample = Save(vexa.Base());
    const std::string padded = write("padded.vexa", sample, sample.size() + 100000);
    std::u16string error;
    EXPECT_FALSE(vexa.LoadFromFile(padded, error));
    // The holder's error names the file as well as the reason.
    EXPECT_EQ(error, CatalogueFileError(padded, texts::kTrailingBytes));
    EXPECT_EQ(&vexa.Base(), current);
    const std::string sound = write("sound.vexa", sample, sample.size());
    TKyFileBytes data;
    ASSERT_TRUE(ReadCatalogueFile(sound, data, error));
    // ReadCatalogueFile hands back the file's bytes as written.
    EXPECT_TRUE(std::equal(data.Bytes().begin(), data.Bytes().end(), sample.begin(), sample.end()));
    EXPECT_TRUE(vexa.LoadFromFile(sound, error)) << TextToUtf8(error);
}

TEST_F(CatalogueFileTest, ALargeFileLoadsWholeAndIsWrittenBackByteForByte)
{
    const TBigFile big;
    const Bytes file = big.Make();
    std::unique_ptr<TVexaBase> loaded;
    std::u16string error;
    ASSERT_EQ(Load(file, loaded, error), TKyLoadStatus::Loaded) << TextToUtf8(error);
    ASSERT_EQ(loaded->Count(), static_cast<int>(TBigFile::kEntries));
    EXPECT_EQ(Save(*loaded), file);

    // Every entry in file order, under the parent its serial names, with the children in file order and the
    // counts of the whole tree.
    std::vector<std::int32_t> counts(TBigFile::kEntries + TBigFile::kRoots, 1);
    for (std::size_t node = TBigFile::kEntries; node-- > 0;)
        counts[TBigFile::ParentNode(node)] += counts[node];
    std::map<const TKyFile*, std::vector<const TKyFile*>> children;
    // Maps a node to its loaded file: roots by their index, other nodes through the entry the file
    // gave them.
    const auto fileOfNode = [&](std::size_t aNode) -> const TKyFile* {
        if (aNode >= TBigFile::kEntries)
            return loaded->RootFiles().GetFile(static_cast<int>(aNode - TBigFile::kEntries));
        return loaded->GetFile(static_cast<int>(big.EntryOfNode(aNode)));
    };
    for (std::size_t i = 0; i < TBigFile::kEntries; ++i) {
        const TKyFile* file = loaded->GetFile(static_cast<int>(i));
        const std::size_t node = TBigFile::Node(i);
        // Each entry keeps the name its record gave and hangs under the file of its parent node.
        ASSERT_EQ(file->DataName(), big.Record(i).Name) << i;
        ASSERT_EQ(file->Parent(), fileOfNode(TBigFile::ParentNode(node))) << i;
        ASSERT_EQ(file->SubFileCount(), counts[node]) << i;
        // Children are gathered in file order, which each parent's child list must match.
        children[file->Parent()].push_back(file);
    }
    for (const auto& [parent, expected] : children) {
        ASSERT_NE(parent->ChildFiles(), nullptr);
        ASSERT_TRUE(std::equal(parent->ChildFiles()->Items().begin(),
                               parent->ChildFiles()->Items().end(),
                               expected.begin(),
                               expected.end()))
            << TextToUtf8(parent->Path());
    }
    // Roots' counts come from the same tally, at kEntries and kEntries + 1.
    for (std::size_t r = 0; r < TBigFile::kRoots; ++r)
        EXPECT_EQ(loaded->RootFiles().GetFile(static_cast<int>(r))->SubFileCount(), counts[TBigFile::kEntries + r]);

    // The name order is complete and every entry knows its place in it.
    const TKyFileList& byName = loaded->SortedByNameFiles();
    ASSERT_EQ(byName.Count(), loaded->Count());
    // Rank i belongs to the ith entry of the name order, so the ranks are one permutation.
    for (int i = 0; i < byName.Count(); ++i)
        ASSERT_EQ(byName.GetFile(i)->NameRank(), static_cast<std::uint32_t>(i));

    // Keys and extensions as the conditions make them, one name of each form.
    const struct {
        std::size_t Entry;
        const char16_t* Key;
        const char16_t* Ext;
    } keys[] = {
        {6, u"a6.txt", u".txt"},
        {7, u"report7.doc", u".doc"},
        {14, u"\uFF76\uFF9E\uFF72\uFF84\uFF9E14.pdf", u".pdf"},
        {21, u"abc21", u""},
        {10, u"日本語10.tar.gz", u".gz"},
        {11, u".11", u".11"},
    };
    // Keys under the header's conditions: lower case, full-width letters narrowed, kana turned to
    // half-width forms with a separate voiced mark, and the extension from the last dot, so
    // .tar.gz gives .gz and .11 is all extension.
    for (const auto& k : keys) {
        const TKyFile* file = loaded->GetFile(static_cast<int>(k.Entry));
        ASSERT_FALSE(file->IsFolder()) << k.Entry;
        EXPECT_EQ(file->Name(), k.Key) << k.Entry;
        EXPECT_EQ(file->Ext(), k.Ext) << k.Entry;
    }
    // The keys made on two threads are the ones the catalogue makes again on one.
    std::vector<std::pair<std::u16string, std::u16string>> texts;
    for (const TKyFile* file : loaded->Items())
        texts.emplace_back(file->Name(), file->Ext());
    // SetFileNameAndExt makes every key again in place; the pairs taken before must come back
    // unchanged.
    loaded->SetFileNameAndExt();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(loaded->GetFile(static_cast<int>(i))->Name(), texts[i].first) << i;
        ASSERT_EQ(loaded->GetFile(static_cast<int>(i))->Ext(), texts[i].second) << i;
    }
}

TEST_F(CatalogueFileTest, ALargeFileSavedByTheHolderHasTheStreamBytes)
{
    TKyEventLoop loop;
    TVexa vexa(fFileSystem, loop);
    Bytes file;
    ASSERT_NO_FATAL_FAILURE(LoadBigFile(vexa, &file));
    std::u16string error;
    TTempFolder temp;
    const std::string path = temp.Path() + "/big.vexa";
    for (int round = 0; round < 2; ++round) { // a new file, then one replaced
        SCOPED_TRACE(round);
        ASSERT_TRUE(vexa.SaveToFile(path, error)) << TextToUtf8(error);
        Bytes written;
        int errorNumber = 0;
        ASSERT_TRUE(ReadWholeFile(path, written, errorNumber));
        // A plain == rather than EXPECT_EQ, so a mismatch does not print two vectors of megabytes.
        EXPECT_TRUE(written == file);
    }
}

TEST_F(CatalogueFileTest, ALargeDamagedFileIsRefusedWithTheReasonMetFirst)
{
    const TBigFile big;
    constexpr std::size_t n = TBigFile::kEntries;
    const auto serialOf = [](std::size_t aEntry) {
        return TBigFile::kRoots + static_cast<std::int32_t>(aEntry);
    };
    // A folder made the parent of its own parent.
    const std::size_t loopA = big.EntryOfNode(100);
    // Node 100 hangs from node 33, (100 - 1) / 3; giving node 33's entry the serial of node 100's
    // entry as parent closes a loop of two folders.
    const std::size_t loopB = big.EntryOfNode((100 - 1) / 3);
    struct Case {
        const char* What;
        std::function<void(std::size_t, TBigFile::TRecord&)> Change;
        std::size_t CutAt; // records kept whole before the cut; n: no cut
        const char16_t* Reason;
    };
    // With two faults in one file the earlier one in file order is reported: a refused name before
    // a negative length wins and the reverse, and a cut before a refused name gives truncation; a
    // parent past the block wins over a loop that lies earlier in the file.
    const Case cases[] = {
        {"delimiter early",
         [](std::size_t i, TBigFile::TRecord& r) {
             if (i == 3)
                 r.Name = u"a/b";
         },
         n,
         texts::kBadName},
        {"dot-dot last",
         [](std::size_t i, TBigFile::TRecord& r) {
             if (i == n - 1)
                 r.Name = u"..";
         },
         n,
         texts::kBadName},
        {"NUL midway",
         [](std::size_t i, TBigFile::TRecord& r) {
             if (i == n / 2 + 1)
                 r.Name = std::u16string(u"a\0b", 3);
         },
         n,
         texts::kBadName},
        {"empty name",
         [](std::size_t i, TBigFile::TRecord& r) {
             if (i == 40000)
                 r.Name.clear();
         },
         n,
         texts::kBadName},
        {"negative length midway",
         [](std::size_t i, TBigFile::TRecord& r) {
             r.NegativeLength = i == 50000;
         },
         n,
         texts::kNegativeLength},
        {"refused name before a negative length",
         [](std::size_t i, TBigFile::TRecord& r) {
             r.NegativeLength = i == 50000;
             if (i == 10)
                 r.Name = u".";
         },
         n,
         texts::kBadName},
        {"negative length before a refused name",
         [](std::size_t i, TBigFile::TRecord& r) {
             r.NegativeLength = i == 10;
             if (i == 50000)
                 r.Name = u".";
         },
         n,
         texts::kNegativeLength},
        {"cut midway", {}, 60000, texts::kTruncated},
        {"refused name just before the cut",
         [](std::size_t i, TBigFile::TRecord& r) {
             if (i == 59999)
                 r.Name = u"x/";
         },
         60000,
         texts::kBadName},
        {"refused name after the cut",
         [](std::size_t i, TBigFile::TRecord& r) {
             if (i == 60001)
                 r.Name = u"x/";
         },
         60000,
         texts::kTruncated},
        {"parents in a loop",
         [&](std::size_t i, TBigFile::TRecord& r) {
             if (i == loopB)
                 r.Parent = serialOf(loopA);
         },
         n,
         texts::kParentLoop},
        {"own parent",
         [&](std::size_t i, TBigFile::TRecord& r) {
             if (i == 30000)
                 r.Parent = serialOf(30000);
         },
         n,
         texts::kBadParent},
        {"parent past the block after a loop",
         [&](std::size_t i, TBigFile::TRecord& r) {
             if (i == loopB)
                 r.Parent = serialOf(loopA);
             // Serial kRoots + n is one past the last entry.
             if (i == n - 1)
                 r.Parent = serialOf(n);
         },
         n,
         texts::kBadParent},
    };
    TKyEventLoop loop;
    TVexa vexa(fFileSystem, loop);
    ScanSample(vexa.Base());
    const TVexaBase* current = &vexa.Base();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::size_t> starts;
        Bytes file = big.Make(c.Change, &starts);
        // Keeps CutAt whole records and seven bytes of the next.
        if (c.CutAt < n)
            file.resize(starts[c.CutAt] + 7);
        TKyReadStream stream(file);
        std::u16string error;
        EXPECT_EQ(vexa.LoadFromStream(stream, error), TKyLoadStatus::Damaged);
        EXPECT_EQ(error, c.Reason);
        // Every refusal leaves the holder's scanned base, with its six entries, in place.
        EXPECT_EQ(&vexa.Base(), current);
        EXPECT_EQ(vexa.Base().Count(), 6);
    }
}

} // namespace
} // namespace vexa::testing

namespace vexa::testing
{
namespace
{

// The name order as the keys and folder bits it walks through, and whether every entry knows its place in it.
std::vector<std::u16string> NameOrderOf(const TVexaBase& aBase)
{
    std::vector<std::u16string> order;
    const TKyFileList& byName = aBase.SortedByNameFiles();
    for (int i = 0; i < byName.Count(); ++i) {
        const TKyFile* file = byName.GetFile(i);
        // Folders get a leading slash so a folder and a file of one key differ; a misplaced rank
        // is put into the list itself, so one comparison checks both order and ranks.
        order.push_back((file->IsFolder() ? u"/" : u"") + std::u16string(file->Name()));
        if (file->NameRank() != static_cast<std::uint32_t>(i))
            order.push_back(u"rank out of place");
    }
    return order;
}

// A saved catalogue's name ranks go to the cache and spare the next load of that file its sort; ranks that were
// damaged, belong to other bytes of the file or do not give every entry a place are ignored, and the names sorted.
TEST_F(CatalogueFileTest, SavedNameRanksAreUsedOnlyWhenTheyFitTheFile)
{
    TKyEventLoop loop;
    TVexa saver(fFileSystem, loop);
    ASSERT_NO_FATAL_FAILURE(LoadBigFile(saver));
    std::u16string error;
    EXPECT_FALSE(saver.Base().NameOrderWasSaved());
    const std::vector<std::u16string> sorted = NameOrderOf(saver.Base());
    TTempFolder temp;
    const std::string path = temp.Path() + "/big.vexa";
    ASSERT_TRUE(saver.SaveToFile(path, error)) << TextToUtf8(error);
    const std::string ranksPath = NameRanksPath(path);
    Bytes saved;
    int errorNumber = 0;
    // SaveToFile also wrote the ranks file at NameRanksPath(path), which must now exist.
    ASSERT_TRUE(ReadWholeFile(ranksPath, saved, errorNumber)) << ranksPath;

    // Loads the catalogue into a fresh holder; whether ranks were taken or the names sorted, the
    // name order must equal the saver's.
    const auto load = [&](bool aExpectSaved) {
        TVexa loader(fFileSystem, loop);
        ASSERT_TRUE(loader.LoadFromFile(path, error)) << TextToUtf8(error);
        EXPECT_EQ(loader.Base().NameOrderWasSaved(), aExpectSaved);
        EXPECT_TRUE(NameOrderOf(loader.Base()) == sorted);
        // The order is the saver's own, entry for entry (the file keeps its entries in order).
        if (aExpectSaved) {
            for (int i = 0; i < loader.Base().Count(); ++i)
                ASSERT_EQ(loader.Base().GetFile(i)->NameRank(), saver.Base().GetFile(i)->NameRank()) << i;
        }
    };
    // The ranks just saved fit the file and are taken.
    load(true);

    // The ranks file: 48 header bytes, then a four-byte rank per entry in file order, read in the
    // machine's byte order.
    constexpr std::size_t kHeader = 48;
    const auto rankAt = [&](const Bytes& aBytes, std::size_t aEntry) {
        std::uint32_t rank = 0;
        std::memcpy(&rank, aBytes.data() + kHeader + 4 * aEntry, 4);
        return rank;
    };
    // Two entries of different keys, as far apart in the name order as can be.
    std::size_t first = 0;
    std::size_t last = 0;
    // first is the entry ranked 0, last the one ranked kEntries - 1.
    for (std::size_t i = 0; i < TBigFile::kEntries; ++i) {
        if (rankAt(saved, i) == 0)
            first = i;
        if (rankAt(saved, i) == TBigFile::kEntries - 1)
            last = i;
    }
    // A file that does not begin as a ranks file is someone else's: it is not replaced either.
    const struct {
        const char* What;
        std::function<void(Bytes&)> Damage;
        bool Replaced = true;
    } cases[] = {
        {"cut short",
         [](Bytes& aBytes) {
             // Drops the last rank, so the file no longer holds one per entry.
             aBytes.erase(aBytes.end() - 4, aBytes.end());
         }},
        {"not a ranks file",
         [](Bytes& aBytes) {
             aBytes[0] = 'X';
         },
         false},
        {"another entry count",
         [](Bytes& aBytes) {
             aBytes.erase(aBytes.end() - 4, aBytes.end());
             // Drops a rank and lowers the count's low byte to match, so only the count disagrees
             // with the catalogue.
             aBytes[8] -= 1;
         }},
        {"another file size",
         [](Bytes& aBytes) {
             // The fields at 16, 24 and 32 tie the ranks to the catalogue's size, its time of
             // update and its bytes; the one at 4 to the format and name order.
             aBytes[16] ^= 1;
         }},
        {"another time of update",
         [](Bytes& aBytes) {
             aBytes[24] ^= 1;
         }},
        {"other bytes of the file",
         [](Bytes& aBytes) {
             aBytes[32] ^= 1;
         }},
        {"another format or name order",
         [](Bytes& aBytes) {
             aBytes[4] += 1;
         }},
        {"a rank twice",
         [&](Bytes& aBytes) {
             // first's rank copied onto last: rank 0 appears twice and kEntries - 1 never.
             std::memcpy(aBytes.data() + kHeader + 4 * last, aBytes.data() + kHeader + 4 * first, 4);
         }},
        {"a rank past the end",
         [&](Bytes& aBytes) {
             // Sets byte 3 of first's rank to 0x7F, its top byte on a little-endian machine, which
             // puts rank 0 far past the entry count.
             aBytes[kHeader + 4 * first + 3] = 0x7F;
         }},
        {"two entries swapped",
         [&](Bytes& aBytes) {
             // Swaps first's and last's ranks: each rank still occurs once, yet those two names no
             // longer fall in their order.
             std::swap_ranges(aBytes.begin() + static_cast<std::ptrdiff_t>(kHeader + 4 * first),
                              aBytes.begin() + static_cast<std::ptrdiff_t>(kHeader + 4 * first + 4),
                              aBytes.begin() + static_cast<std::ptrdiff_t>(kHeader + 4 * last));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Bytes damaged = saved;
        c.Damage(damaged);
        ASSERT_TRUE(WriteFileAtomically(ranksPath, damaged, errorNumber));
        // The damaged ranks are never taken: this load sorts.
        load(false);
        // The load that sorted left its ranks for the next one.
        load(c.Replaced);
        Bytes after;
        ASSERT_TRUE(ReadWholeFile(ranksPath, after, errorNumber));
        // The file is rewritten exactly when it began as a ranks file.
        EXPECT_EQ(after == damaged, !c.Replaced);
    }
    // The file changed in place, its size and time of update kept (a name edited by another program): the ranks
    // are not those of its bytes, and the load sorts.
    {
        Bytes catalogue;
        ASSERT_TRUE(ReadWholeFile(path, catalogue, errorNumber));
        const std::u16string first(saver.Base().SortedByNameFiles().GetFile(0)->DataName());
        const auto* units = reinterpret_cast<const std::uint8_t*>(first.data());
        // Finds the saver's first name by its little-endian UTF-16 bytes in the catalogue.
        const auto at = std::search(catalogue.begin(), catalogue.end(), units, units + 2 * first.size());
        ASSERT_NE(at, catalogue.end());
        at[0] = '~'; // the first unit, little-endian: the name no longer sorts first
        at[1] = 0;
        ASSERT_TRUE(WriteFileAtomically(path, catalogue, errorNumber));
        TVexa loader(fFileSystem, loop);
        ASSERT_TRUE(loader.LoadFromFile(path, error)) << TextToUtf8(error);
        EXPECT_FALSE(loader.Base().NameOrderWasSaved());
        const TKyFileVector& byName = loader.Base().SortedByNameFiles().Items();
        ASSERT_EQ(byName.size(), TBigFile::kEntries);
        // The load sorted: every neighbouring pair in its name order compares in order.
        for (std::size_t i = 1; i < byName.size(); ++i)
            ASSERT_LE(SortByName(byName[i - 1], byName[i]), 0) << i;
        // The saved ranks would have kept the edited name first.
        EXPECT_NE(byName.front()->DataName(), u"~" + first.substr(1));
    }

    // Without a cache folder nothing is saved, and the load sorts.
    ASSERT_EQ(unlink(ranksPath.c_str()), 0);
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string savedCache = cache ? cache : "";
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    // A relative XDG_CACHE_HOME with no HOME leaves no cache folder, so NameRanksPath is empty.
    setenv("XDG_CACHE_HOME", "relative", 1);
    unsetenv("HOME");
    EXPECT_EQ(NameRanksPath(path), "");
    ASSERT_TRUE(saver.SaveToFile(path, error)) << TextToUtf8(error);
    load(false);
    // Puts both variables back for the tests that follow in this run.
    setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    setenv("HOME", savedHome.c_str(), 1);
    // The ranks file deleted above was not written again.
    EXPECT_NE(access(ranksPath.c_str(), F_OK), 0);
}

// Ranks files neither written nor used for the days they are kept go when ranks are next written, and so do
// temporary files a crash left behind a day ago; ranks a load used are kept, and files not of the cache stay.
TEST_F(CatalogueFileTest, StaleRanksFilesAreRemovedWhenRanksAreWritten)
{
    TKyEventLoop loop;
    TVexa saver(fFileSystem, loop);
    ASSERT_NO_FATAL_FAILURE(LoadBigFile(saver));
    std::u16string error;
    TTempFolder temp;
    const std::string used = temp.Path() + "/used.vexa";
    ASSERT_TRUE(saver.SaveToFile(used, error)) << TextToUtf8(error);
    const std::string usedRanks = NameRanksPath(used);
    // The cache folder that holds the ranks files.
    const std::string folder = usedRanks.substr(0, usedRanks.rfind('/'));

    const auto makeAged = [](const std::string& aPath, int aDays) {
        int errorNumber = 0;
        ASSERT_TRUE(WriteFileAtomically(aPath, Bytes{1, 2, 3, 4}, errorNumber)) << aPath;
        // Both times go aDays days and one more minute back, so each age lies clear of its day
        // boundary.
        const timespec then{std::time(nullptr) - std::time_t(aDays) * 86400 - 60, 0};
        const timespec times[2] = {then, then};
        ASSERT_EQ(utimensat(AT_FDCWD, aPath.c_str(), times, 0), 0) << aPath;
    };
    // Ranks files are named by sixteen lowercase hexadecimal digits and temporary ones by such a
    // name with a .tmp suffix; upper case, a seventeenth digit or another name is kept at any age.
    const struct {
        const char* Name;
        int Days;
        bool Kept;
    } others[] = {
        {"0123456789abcdef", kNameRanksKeptDays + 1, false},
        {"fedcba9876543210", kNameRanksKeptDays - 1, true},
        {"0123456789abcdef.tmp-12-0", 2, false},
        {"0123456789abcdee.tmp-12-1", 0, true}, // perhaps being written right now
        {"notes.txt", 400, true},
        {"0123456789ABCDEF", 400, true},
        {"0123456789abcdef0", 400, true},
    };
    for (const auto& other : others)
        makeAged(folder + "/" + other.Name, other.Days);
    // The used catalogue's ranks are as old as the stale ones, until a load uses them.
    const timespec then{std::time(nullptr) - std::time_t(kNameRanksKeptDays + 1) * 86400, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(utimensat(AT_FDCWD, usedRanks.c_str(), times, 0), 0);
    {
        TVexa loader(fFileSystem, loop);
        ASSERT_TRUE(loader.LoadFromFile(used, error)) << TextToUtf8(error);
        // The load took these ranks, which must then survive the sweep below although they were
        // written long ago.
        EXPECT_TRUE(loader.Base().NameOrderWasSaved());
    }

    // Saving another catalogue writes ranks and so sweeps the folder.
    ASSERT_TRUE(saver.SaveToFile(temp.Path() + "/other.vexa", error)) << TextToUtf8(error);
    for (const auto& other : others) {
        SCOPED_TRACE(other.Name);
        EXPECT_EQ(access((folder + "/" + other.Name).c_str(), F_OK) == 0, other.Kept);
    }
    // Both the used ranks and the new catalogue's ranks are there.
    EXPECT_EQ(access(usedRanks.c_str(), F_OK), 0);
    EXPECT_EQ(access(NameRanksPath(temp.Path() + "/other.vexa").c_str(), F_OK), 0);
}

} // namespace
} // namespace vexa::testing
