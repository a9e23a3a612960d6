/*
 * Tests how the column list saves its layout, reads it back from bytes and builds a list header
 * from it. The stream holds a column count and then one record per column: a little-endian caption
 * byte length, the caption's UTF-16 units low byte first, the width, a visible byte and the column
 * ID. An alignment count and one byte per column may follow. TFakeHeader stands in for the header,
 * so tests can read the columns built, their widths and how many update brackets were committed.
 * Loads are checked for round trips and for old layouts without alignments. Damaged bytes must be
 * refused without changing the list or the header.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <QDir>
#include <gtest/gtest.h>

#include "controller/KestrinColumn.h"
#include "platform/KyQtSettingsStore.h"
#include "support/KyRegistry.h"
#include "tests/TestHome.h"

namespace vexa::testing
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

// A header that records what the column list builds.
struct TFakeHeader final : TKyListViewColumns {
    struct TColumn {
        std::u16string Caption;
        std::int32_t Width;
        TKyAlignment Alignment;
    };
    // Columns is what the header shows; Pending collects ClearColumns and AddColumn calls and
    // replaces Columns only when the outermost update bracket closes.
    std::vector<TColumn> Columns;
    std::vector<TColumn> Pending;
    // Nesting depth of BeginColumnUpdate calls; only the outermost pair copies and commits.
    int Depth = 0;
    int Rebuilds = 0; // brackets closed with a change

    void BeginColumnUpdate() override
    {
        // The outermost begin starts Pending from the shown columns, so a bracket that adds
        // nothing still commits them unchanged.
        if (Depth++ == 0)
            Pending = Columns;
    }
    void EndColumnUpdate() override
    {
        // Committing only at depth zero makes nested brackets count as a single rebuild.
        if (--Depth == 0) {
            Columns = Pending;
            ++Rebuilds;
        }
    }
    void ClearColumns() override { Pending.clear(); }
    void AddColumn(std::u16string_view aCaption, std::int32_t aWidth, TKyAlignment aAlignment) override
    {
        Pending.push_back({std::u16string(aCaption), aWidth, aAlignment});
    }
    // Count and width read the committed Columns, not Pending, so inside a bracket they report
    // what was shown before it; at() throws on an index past the end.
    std::int32_t ColumnCount() const override { return static_cast<std::int32_t>(Columns.size()); }
    std::int32_t ColumnWidth(std::int32_t aIndex) const override { return Columns.at(aIndex).Width; }

    std::vector<std::u16string> Captions() const
    {
        std::vector<std::u16string> captions;
        for (const TColumn& column : Columns)
            captions.push_back(column.Caption);
        return captions;
    }
};

// Writes aValue in four bytes, lowest first; a negative value goes through uint32, so -1 becomes
// FF FF FF FF.
void AppendI32(Bytes& aBytes, std::int32_t aValue)
{
    for (int i = 0; i < 4; ++i)
        aBytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(aValue) >> (8 * i)));
}

// Builds one record as a saved layout stores it. The caption length is in bytes, not units, so サイズ
// with three units gives 6. The units follow low byte first, then the width, a 0 or 1 visible byte
// and the ID.
void AppendRecord(Bytes& aBytes, std::u16string_view aCaption, std::int32_t aWidth, bool aVisible, std::int32_t aID)
{
    AppendI32(aBytes, static_cast<std::int32_t>(aCaption.size() * 2));
    for (const char16_t unit : aCaption) {
        aBytes.push_back(static_cast<std::uint8_t>(unit));
        aBytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    AppendI32(aBytes, aWidth);
    aBytes.push_back(aVisible ? 1 : 0);
    AppendI32(aBytes, aID);
}

// Column IDs in list order, hidden columns included, so order checks ignore visibility.
std::vector<TKySortType> Ids(const TKyColumnList& aList)
{
    std::vector<TKySortType> ids;
    for (std::int32_t i = 0; i < aList.Count(); ++i)
        ids.push_back(aList.ColumnItem(i).ID);
    return ids;
}

// Serialises through SaveToStream so tests can compare layouts byte for byte.
Bytes Save(const TKyColumnList& aList)
{
    TKyWriteStream out;
    aList.SaveToStream(out);
    return out.Bytes();
}

TEST(ColumnList, RecordBytesOfOneColumn)
{
    TKyColumnList list;
    list.AddColumnItem(u"名前", 200, TKySortType::stName, true, TKyAlignment::taRightJustify);
    // The record, then the alignments: their count and one byte each.
    const Bytes expected = {1, 0, 0, 0, 4, 0, 0, 0, 0x0D, 0x54, 0x4D, 0x52, 200, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(Save(list), expected);
}

// Every column once turned left-aligned after the first save; now each keeps its own alignment.
TEST(ColumnList, DefaultLayoutReadsBackWithItsAlignmentsAndPathsHidden)
{
    TKyColumnList defaults;
    defaults.AddDefaultColumns();
    defaults.ColumnItem(1).Alignment = TKyAlignment::taCenter; // as a user's layout may have it
    const Bytes bytes = Save(defaults);

    TFakeHeader header;
    TKyColumnList back;
    back.SetListView(&header);
    TKyReadStream in(bytes);
    // The whole stream must be consumed, so the alignment section is read too and not left behind.
    ASSERT_TRUE(back.LoadFromStream(in));
    EXPECT_EQ(in.Remaining(), 0u);
    ASSERT_EQ(back.Count(), TKyColumnList::kDefaultCount);
    EXPECT_EQ(Ids(back), Ids(defaults));
    for (std::int32_t i = 0; i < back.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.ColumnItem(i).Caption, defaults.ColumnItem(i).Caption);
        EXPECT_EQ(back.ColumnItem(i).Size, defaults.ColumnItem(i).Size);
        // Only the first six defaults are visible; the columns at positions 6 and 7 are hidden.
        EXPECT_EQ(back.ColumnItem(i).Visible(), i < 6);
        EXPECT_EQ(back.ColumnItem(i).Alignment, defaults.ColumnItem(i).Alignment);
    }
    // The header gets only the visible columns, in list order.
    EXPECT_EQ(header.Captions(),
              (std::vector<std::u16string>{u"名前", u"種類", u"更新日時", u"サイズ", u"フォルダ", u"ファイル数"}));
    const TKyAlignment L = TKyAlignment::taLeftJustify, R = TKyAlignment::taRightJustify;
    // The centred second column shows that a stored alignment wins over the default for its kind.
    const std::vector<TKyAlignment> expected = {L, TKyAlignment::taCenter, L, R, L, R};
    for (std::size_t k = 0; k < header.Columns.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(header.Columns[k].Alignment, expected.at(k));
    }
}

// Layouts stored by older versions end after the records: each column gets the alignment of its kind.
TEST(ColumnList, AStoredLayoutWithoutAlignmentsGetsEachColumnsDefault)
{
    // Count 4, four records and no alignment section; the hidden count column and the stNone
    // column still get alignments by ID, right for size and count, left for name and none.
    Bytes old;
    AppendI32(old, 4);
    AppendRecord(old, u"サイズ", 80, true, static_cast<std::int32_t>(TKySortType::stSize));
    AppendRecord(old, u"名前", 200, true, static_cast<std::int32_t>(TKySortType::stName));
    AppendRecord(old, u"ファイル数", 60, false, static_cast<std::int32_t>(TKySortType::stCount));
    AppendRecord(old, u"なし", 10, true, static_cast<std::int32_t>(TKySortType::stNone));
    TKyColumnList list;
    TKyReadStream in(old);
    ASSERT_TRUE(list.LoadFromStream(in));
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.ColumnItem(0).Alignment, TKyAlignment::taRightJustify);
    EXPECT_EQ(list.ColumnItem(1).Alignment, TKyAlignment::taLeftJustify);
    EXPECT_EQ(list.ColumnItem(2).Alignment, TKyAlignment::taRightJustify);
    EXPECT_EQ(list.ColumnItem(3).Alignment, TKyAlignment::taLeftJustify);
}

// The user shows the path, moves it up, hides the date and drags a divider; all of it comes back through the
// settings store's INI file, and the header is the visible items in list order.
TEST(ColumnList, LayoutRoundTripThroughTheSettingsStore)
{
    TFakeHeader header;
    TKyColumnList list;
    list.SetListView(&header);
    list.AddDefaultColumns();
    list.ColumnItem(6).SetVisible(true); // path
    // Move(6, 2) takes the path column from seventh place to third, so date, size, folder and
    // count each shift one place later, as the expected IDs below show.
    list.Move(6, 2);
    list.ColumnItem(list.ColumnIDToIndex(TKySortType::stDate)).SetVisible(false);
    // Rebuilds the header from the list; with date hidden, the header reads name, ext, path, size,
    // folder, count, so the path column is header index 2.
    list.SetListViewColumn(list.ListView());
    header.Columns[2].Width = 321; // the path column, dragged wider
    // Reads the widths back from the header into the items, so the dragged width reaches the saved
    // bytes.
    list.GetListViewColumn(&header);

    const QString file = QString::fromStdString(MakeTestFolder()) + QStringLiteral("/Vexa.conf");
    {
        TKyQtSettingsStore store(file);
        TKyRegistry registry(store);
        ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, true));
        registry.WriteStream(u"ListViewColumn", Save(list));
        ASSERT_TRUE(registry.CloseKey());
    }
    TKyQtSettingsStore store(file);
    TKyRegistry registry(store);
    ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, false));
    Bytes stored;
    ASSERT_TRUE(registry.ReadStream(u"ListViewColumn", stored));

    TFakeHeader backHeader;
    TKyColumnList back;
    back.SetListView(&backHeader);
    TKyReadStream in(stored);
    ASSERT_TRUE(back.LoadFromStream(in));
    EXPECT_EQ(Ids(back),
              (std::vector<TKySortType>{TKySortType::stName,
                                        TKySortType::stExt,
                                        TKySortType::stPath,
                                        TKySortType::stDate,
                                        TKySortType::stSize,
                                        TKySortType::stFolder,
                                        TKySortType::stCount,
                                        TKySortType::stRevPath}));
    EXPECT_EQ(backHeader.Captions(),
              (std::vector<std::u16string>{u"名前", u"種類", u"パス", u"サイズ", u"フォルダ", u"ファイル数"}));
    // The dragged width survives the file and lands on header index 2 again.
    EXPECT_EQ(backHeader.Columns[2].Width, 321);
    EXPECT_EQ(back.ColumnVisibleIndex(2)->ID, TKySortType::stPath);
    // Six columns are visible, so visible index 6 is past the end and gives null.
    EXPECT_EQ(back.ColumnVisibleIndex(6), nullptr);
    EXPECT_EQ(back.ColumnIDToIndex(TKySortType::stDate), -1); // hidden
    EXPECT_EQ(back.ColumnIDToIndex(TKySortType::stSize), 4); // a list position, not a header position
}

TEST(ColumnList, DamagedStreamsAreRefusedAndTheLayoutKept)
{
    TKyColumnList defaults;
    defaults.AddDefaultColumns();
    const Bytes good = Save(defaults);

    struct TCase {
        const char* Name;
        Bytes Stream;
    };
    std::vector<TCase> cases;
    // Cut points: 0 leaves nothing and 3 ends inside the count. 6 ends inside the first caption
    // length. 20 ends inside the first record's ID, which starts at 17 after count 4, length 4,
    // 名前's 4 bytes, width 4 and visible 1. size minus 1 drops the last alignment byte.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{6}, std::size_t{20}, good.size() - 1})
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))});
    Bytes negativeCount;
    AppendI32(negativeCount, -1);
    cases.push_back({"negative count", negativeCount});
    Bytes hugeCount;
    // A count of 0x7FFFFFFF followed by only one record.
    AppendI32(hugeCount, 0x7FFFFFFF);
    AppendRecord(hugeCount, u"名前", 200, true, 1);
    cases.push_back({"count beyond the bytes", hugeCount});
    Bytes negativeCaption;
    AppendI32(negativeCaption, 1);
    // A caption length of -2, followed by an otherwise well-formed width, visible byte and ID.
    AppendI32(negativeCaption, -2);
    AppendI32(negativeCaption, 200);
    negativeCaption.push_back(1);
    AppendI32(negativeCaption, 1);
    cases.push_back({"negative caption length", negativeCaption});
    for (const std::int32_t alignments : {0, 7, -1}) {
        // The default layout has eight columns, so its tail is a 4-byte alignment count plus 8
        // one-byte alignments, 12 bytes in all; the replacement keeps 8 bytes but states 0, 7 or
        // -1.
        Bytes miscounted(good.begin(), good.end() - 12); // the records only
        AppendI32(miscounted, alignments);
        miscounted.insert(miscounted.end(), 8, 0);
        cases.push_back({"alignments counted wrong", miscounted});
    }
    Bytes unknownAlignment(good.begin(), good.end() - 1); // the last column's alignment byte becomes 3
    unknownAlignment.push_back(3);
    cases.push_back({"unknown alignment", unknownAlignment});
    // IDs -1, 9 and 1000 in an otherwise valid single record are each expected to be refused.
    for (const std::int32_t id : {-1, 9, 1000}) {
        Bytes unknown;
        AppendI32(unknown, 1);
        AppendRecord(unknown, u"x", 100, true, id);
        cases.push_back({"unknown column ID", unknown});
    }

    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TFakeHeader header;
        TKyColumnList list;
        list.SetListView(&header);
        list.AddDefaultColumns();
        // AddDefaultColumns has already built the header, so the count taken here must not move; a
        // refused load leaves the header untouched as well as the saved bytes.
        const int rebuilds = header.Rebuilds;
        TKyReadStream in(test.Stream);
        EXPECT_FALSE(list.LoadFromStream(in));
        EXPECT_EQ(Save(list), good);
        EXPECT_EQ(header.Rebuilds, rebuilds);
    }
}

TEST(ColumnList, HeaderFollowsVisibilityAndIsBuiltOnceAfterNoEvent)
{
    TFakeHeader header;
    TKyColumnList list;
    list.SetListView(&header);
    // Reset so the checks below count only the builds that follow.
    header.Rebuilds = 0;
    list.SetNoEvent(true);
    // With events off, adding the defaults must not touch the header; turning them on builds it
    // exactly once, with the six visible columns.
    list.AddDefaultColumns();
    EXPECT_EQ(header.Rebuilds, 0);
    list.SetNoEvent(false);
    EXPECT_EQ(header.Rebuilds, 1);
    EXPECT_EQ(header.Columns.size(), 6u);
    // Header index 3 is the size column, right-justified by its kind.
    EXPECT_EQ(header.Columns[3].Alignment, TKyAlignment::taRightJustify);

    int changes = 0;
    // OnChange receives the list itself, and one visibility change makes exactly one call.
    list.OnChange = [&](TKyColumnList& aSender) {
        EXPECT_EQ(&aSender, &list);
        ++changes;
    };
    list.ColumnItem(6).SetVisible(true);
    EXPECT_EQ(changes, 1);
    // The change alone does not rebuild the header; SetListViewColumn adds the now visible path
    // column as the seventh.
    list.SetListViewColumn(list.ListView());
    ASSERT_EQ(header.Columns.size(), 7u);
    EXPECT_EQ(header.Columns[6].Caption, u"パス");
    EXPECT_EQ(list.ColumnVisibleIndex(6)->ID, TKySortType::stPath);

    // A replaced item is bound like the others.
    list.SetColumnItem(1,
                       std::make_unique<TKyColumnItem>(u"種類", 80, TKySortType::stExt, true, TKyAlignment::taCenter));
    // Hiding the replacement fires OnChange, so the new item reports its changes to the list like
    // the item it replaced.
    list.ColumnItem(1).SetVisible(false);
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace vexa::testing
