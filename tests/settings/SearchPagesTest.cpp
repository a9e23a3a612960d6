// The pages "対象フォルダ" and "コマンド" on the real window's controller: search folders, conditions and the
// toolbar's command options.
#include <filesystem>
#include <fstream>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "catalogue/KyVexa.h"
#include "catalogue/KyVexaBase.h"
#include "controller/KyVexaProperty.h"
#include "support/KyKeyValueList.h"
#include "support/KyUnicode.h"
#include "tests/window/MainWindowFixture.h"
#include "ui/KyComboButton.h"
#include "ui/KyDirTreeView.h"
#include "ui/KyDirTreeViewModel.h"
#include "ui/UnitFrameControlPanel.h"
#include "ui/settings/UnitFramePropertySearchCommand.h"
#include "ui/settings/UnitFramePropertySearchTarget.h"

namespace vexa::testing
{
namespace
{

// A mount root with a label shows "label(path)" and one without a label shows its path. Any other
// folder shows its last component, and the label is ignored. "/" that is not a mount root stays
// "/".
TEST(SearchFolderNameTest, MountRootsByLabelOthersByLastComponent)
{
    struct Case {
        const char16_t* Path;
        bool MountRoot;
        const char16_t* Label;
        const char16_t* Expected;
    };
    const Case cases[] = {
        {u"/media/kei/DATA", true, u"Data", u"Data(/media/kei/DATA)"},
        {u"/mnt/usb", true, u"", u"/mnt/usb"},
        {u"/", true, u"", u"/"},
        {u"/", true, u"システム", u"システム(/)"},
        {u"/", false, u"", u"/"},
        {u"/home/kei/写真", false, u"", u"写真"},
        {u"/home/kei/写真", false, u"ignored", u"写真"},
        {u"/home/kei/bad\xDCFF", false, u"", u"bad\xDCFF"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE takes narrow text, so the UTF-16 path is turned into UTF-8 for failure
        // messages.
        SCOPED_TRACE(TextToUtf8(c.Path));
        EXPECT_EQ(SearchFolderName(c.Path, c.MountRoot, c.Label), c.Expected);
    }
}

// The path is made absolute against Current, with doubled slashes merged, "." dropped, ".."
// applied and the trailing slash removed except at root. For example, in the second case the
// doubled slash merges, "." goes and "写真/.." cancels out, leaving …/文書. ".." at root stays at "/".
// A relative path with an empty Current, or an empty path, gives an empty result.
TEST(NormalizeFolderPathTest, AbsoluteWithoutDotPartsOrTrailingDelimiter)
{
    struct Case {
        const char16_t* Path;
        const char16_t* Current;
        const char16_t* Expected;
    };
    const Case cases[] = {
        {u"/home/kei/", u"/x", u"/home/kei"},
        {u"/home//kei/./写真/../文書", u"/x", u"/home/kei/文書"},
        {u"/..", u"/x", u"/"},
        {u"/", u"/x", u"/"},
        {u"文書/", u"/home/kei", u"/home/kei/文書"},
        {u"../b\xDCFF", u"/home/kei", u"/home/b\xDCFF"},
        {u"文書", u"", u""},
        {u"", u"/x", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TextToUtf8(c.Path));
        EXPECT_EQ(NormalizeFolderPath(c.Path, c.Current), c.Expected);
    }
}

// Target and command pages over a started window; fChosen scripts the target page's folder
// chooser.
class SearchPagesTest : public MainWindowFixture
{
protected:
    // The target page over aWindow's controller; its folder chooser answers with fChosen (true while it is not
    // empty).
    std::unique_ptr<TFrameProperty_Search_Target> TargetPage(TVexaFormMain& aWindow)
    {
        auto page = std::make_unique<TFrameProperty_Search_Target>();
        // The hook reads fChosen at each click, so a test sets fChosen before every BtnAddFolder
        // click. The lambda holds this, so the fixture must outlive the page.
        page->OnSelectDirectory = [this](std::u16string& aDirectory) {
            aDirectory = fChosen;
            return !fChosen.empty();
        };
        page->SetVexaProperty(aWindow.Property());
        return page;
    }

    static std::unique_ptr<TFrameProperty_Search_Command> CommandPage(TVexaFormMain& aWindow)
    {
        // Shown and exposed because the drag test turns rows into points through visualItemRect.
        auto page = std::make_unique<TFrameProperty_Search_Command>();
        page->SetVexaProperty(aWindow.Property());
        page->resize(500, 400);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return page;
    }

    // The command options as the page offers them: key, value and check.
    static void SetOptions(TVexaFormMain& aWindow, const std::vector<std::u16string>& aKeys)
    {
        // Each key gets the value "/k " + key, and only a key B is left unchecked. For example,
        // {A, B} gives (A, "/k A", checked) and (B, "/k B", unchecked).
        TKyKeyValueList& options = *aWindow.Property().CommandOptionList;
        options.ClearItem();
        for (const std::u16string& key : aKeys)
            options.AddKeyValue(key, u"/k " + key, key != u"B");
    }

    static std::vector<QString> ToolbarCaptions(TVexaFormMain& aWindow)
    {
        // The toolbar's command combo in item order; the tests expect すべて first, 追加... last, and
        // the offered options in between.
        const TKyComboButton& button = *aWindow.FrameControlPanel()->BtnCommandOption();
        std::vector<QString> captions;
        for (int i = 0; i < button.GetCount(); ++i)
            captions.push_back(button.ItemCaption(i));
        return captions;
    }

    static std::vector<std::pair<std::u16string, bool>> Options(TVexaFormMain& aWindow)
    {
        // Key and Visible flag of each option, in list order, so checks compare both at once.
        const TKyKeyValueList& options = *aWindow.Property().CommandOptionList;
        std::vector<std::pair<std::u16string, bool>> items;
        for (int i = 0; i < options.Count(); ++i)
            items.emplace_back(options.Keys(i), options.KeyValueItem(i).Visible);
        return items;
    }

    std::u16string fChosen;
};

// A chosen path with "写真/.." is stored normalized, keyed by its last component and shown checked.
// Unchecking the row clears Visible, and choosing the same folder again checks it instead of
// adding a second entry. Cancelling, or choosing a file or a missing path, adds nothing.
TEST_F(SearchPagesTest, AddingAFolderTwiceOnlyChecksItAgain)
{
    auto window = Start();
    TKyKeyValueList& folders = window->Vexa().Base().RootDirs();
    folders.ClearItem();
    auto page = TargetPage(*window);
    const std::u16string documents = DecodeFileName(fRoot) + u"/ドキュメント";

    fChosen = documents + u"/写真/../"; // stored in its plain form
    page->BtnAddFolder->click();
    ASSERT_EQ(folders.Count(), 1);
    EXPECT_EQ(folders.Keys(0), u"ドキュメント");
    EXPECT_EQ(folders.Values(0), documents);
    ASSERT_EQ(page->LVSearchFolder->topLevelItemCount(), 1);
    QTreeWidgetItem* row = page->LVSearchFolder->topLevelItem(0);
    EXPECT_EQ(row->text(0), QStringLiteral("ドキュメント"));
    EXPECT_EQ(row->text(1), QString::fromStdU16String(documents));
    EXPECT_EQ(row->checkState(0), Qt::Checked);

    // Changing the item alone updates the catalogue entry, so the page reacts to item changes
    // without a button.
    row->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(folders.KeyValueItem(0).Visible);
    fChosen = documents;
    page->BtnAddFolder->click();
    EXPECT_EQ(folders.Count(), 1);
    EXPECT_TRUE(folders.KeyValueItem(0).Visible);
    EXPECT_EQ(page->LVSearchFolder->topLevelItem(0)->checkState(0), Qt::Checked);

    // A cancelled chooser, or a path that is no folder, adds nothing.
    for (const std::u16string& chosen : {std::u16string(), documents + u"/報告書.txt", documents + u"/無い"}) {
        fChosen = chosen;
        page->BtnAddFolder->click();
        EXPECT_EQ(folders.Count(), 1);
    }
    Close(window);
}

// Two folders are added and the second, whose name holds 0xFE, is unchecked. F5 rescans, and the
// files under ドキュメント are found while the unchecked folder's file is not, yet the folder stays
// listed with Visible false. Checking it on a new page and rescanning finds its file by its
// decoded name.
TEST_F(SearchPagesTest, AnUncheckedFolderStaysListedAndTheNextScanLeavesItOut)
{
    // The folder left out has a name that is no UTF-8: it must reach the list and the scan byte for byte.
    std::filesystem::create_directories(fRoot + "/外\xfe");
    std::ofstream(fRoot + "/外\xfe/残す.txt") << "x";
    auto window = Start();
    TVexa& vexa = window->Vexa();
    vexa.Base().RootDirs().ClearItem();
    auto page = TargetPage(*window);
    const std::u16string outside = DecodeFileName(fRoot + "/外\xfe");
    for (const std::u16string& folder : {DecodeFileName(fRoot + "/ドキュメント"), outside}) {
        fChosen = folder;
        page->BtnAddFolder->click();
    }
    ASSERT_EQ(vexa.Base().RootDirs().Count(), 2);
    EXPECT_EQ(vexa.Base().RootDirs().Values(1), outside);
    EXPECT_EQ(vexa.Base().RootDirs().Keys(1), DecodeFileName("外\xfe"));

    page->LVSearchFolder->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // F5 on the main window starts the rescan.
    QTest::keyClick(window.get(), Qt::Key_F5);
    // Waits until the reload is over and the base holds files again.
    ASSERT_TRUE(WaitFor([&vexa] {
        return !vexa.ReLoading() && vexa.Base().Count() > 0;
    }));
    const TVexaBase& base = vexa.Base();
    EXPECT_NE(base.GetFileFromPath(DecodeFileName(fRoot + "/ドキュメント/報告書.txt")), nullptr);
    EXPECT_EQ(base.GetFileFromPath(outside + u"/残す.txt"), nullptr);
    ASSERT_EQ(base.RootDirs().Count(), 2);
    EXPECT_FALSE(base.RootDirs().KeyValueItem(1).Visible);

    // Checked again, the folder is scanned under its own name.
    auto again = TargetPage(*window);
    again->LVSearchFolder->topLevelItem(1)->setCheckState(0, Qt::Checked);
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_TRUE(WaitFor([&vexa] {
        return !vexa.ReLoading();
    }));
    EXPECT_NE(vexa.Base().GetFileFromPath(outside + u"/残す.txt"), nullptr);
    Close(window);
}

// A folder whose key is empty is shown by its path. Delete with no row selected removes nothing;
// with row 0 selected only /one goes.
TEST_F(SearchPagesTest, DeleteRemovesTheSelectedFolderOnly)
{
    auto window = Start();
    TKyKeyValueList& folders = window->Vexa().Base().RootDirs();
    folders.ClearItem();
    folders.AddKeyValue(u"一", u"/one");
    folders.AddKeyValue(u"", u"/two");
    auto page = TargetPage(*window);
    EXPECT_EQ(page->LVSearchFolder->topLevelItem(1)->text(0), QStringLiteral("/two")) << "no name: the path";

    page->BtnDeleteFolder->click();
    EXPECT_EQ(folders.Count(), 2) << "nothing selected";
    page->LVSearchFolder->topLevelItem(0)->setSelected(true);
    page->BtnDeleteFolder->click();
    ASSERT_EQ(folders.Count(), 1);
    EXPECT_EQ(folders.Values(0), u"/two");
    EXPECT_EQ(page->LVSearchFolder->topLevelItemCount(), 1);
    Close(window);
}

// By default the four condition boxes are checked and the limit is 1000, and Return on the
// untouched field does not mark the catalogue changed. Each box click flips only its own flag in
// the base. The count takes digits only, is stored on Return and is kept when the field is
// emptied. After a close and a restart, the values and the file name come from the catalogue file.
TEST_F(SearchPagesTest, ConditionsGoIntoTheCatalogueAndAreSavedWithIt)
{
    auto window = Start();
    TVexaBase& base = window->Vexa().Base();
    auto page = TargetPage(*window);
    EXPECT_EQ(page->LVexaFileName->text(), QStringLiteral("ファイル名:未保存"));
    EXPECT_TRUE(page->LVexaLastUpdate->text().startsWith(QStringLiteral("最終更新日：")));
    for (QCheckBox* box :
         {page->CVexaIgnoreZenHan, page->CVexaIgnoreBigSmall, page->CVexaIncludeExtension, page->CVexaFileLimitation})
        EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(page->EVexaFileLimitationCount->text(), QStringLiteral("1000"));

    QLineEdit& count = *page->EVexaFileLimitationCount;
    QTest::keyClick(&count, Qt::Key_Return);
    EXPECT_FALSE(window->Vexa().Changed()) << "leaving the field untouched is no edit";

    page->CVexaIgnoreBigSmall->click();
    EXPECT_FALSE(base.IgnoreBigSmall);
    EXPECT_TRUE(base.IgnoreZenHan);
    page->CVexaFileLimitation->click();
    EXPECT_FALSE(base.FileLimitation);

    count.clear();
    // Of 2, a, 5, -, 0 and x only the digits are accepted, giving 250.
    QTest::keyClicks(&count, QStringLiteral("2a5-0x"));
    EXPECT_EQ(count.text(), QStringLiteral("250")) << "digits only";
    QTest::keyClick(&count, Qt::Key_Return);
    EXPECT_EQ(base.FileLimitationCount, 250);
    count.clear();
    QTest::keyClick(&count, Qt::Key_Return);
    EXPECT_EQ(base.FileLimitationCount, 250) << "an emptied field keeps the count";
    EXPECT_EQ(count.text(), QStringLiteral("250"));

    // Without a rescan the close still keeps what was set: the next start reads it from the catalogue file.
    Close(window);
    window = Start();
    const TVexaBase& loaded = window->Vexa().Base();
    EXPECT_FALSE(loaded.IgnoreBigSmall);
    EXPECT_FALSE(loaded.FileLimitation);
    EXPECT_EQ(loaded.FileLimitationCount, 250);
    // The new page is built after the restart, over the new window's controller.
    page = TargetPage(*window);
    EXPECT_EQ(page->LVexaFileName->text(), QStringLiteral("ファイル名:") + QString::fromStdString(DefaultCatalogue()));
    Close(window);
}

// Scan gives one root; a second entry is added without a scan. Renaming row 0 in place changes the
// entry's key, the root file's name and the tree node's text. Renaming the unscanned row 1 changes
// only its key, and either rename marks the catalogue changed.
TEST_F(SearchPagesTest, ANameEditedInPlaceReachesTheTreeAndIsKept)
{
    auto window = Start();
    Scan(*window);
    TVexa& vexa = window->Vexa();
    vexa.Base().RootDirs().AddKeyValue(u"未走査", u"/not-scanned-yet");
    auto page = TargetPage(*window);

    page->LVSearchFolder->topLevelItem(0)->setText(0, QStringLiteral("新しい名前"));
    EXPECT_EQ(vexa.Base().RootDirs().Keys(0), u"新しい名前");
    const TKyFile* root = vexa.Base().RootFiles().GetFile(0);
    EXPECT_EQ(root->Name(), u"新しい名前");
    const QModelIndex node = window->TreeView()->GetNodeFromFile(root);
    ASSERT_TRUE(node.isValid());
    EXPECT_EQ(node.data().toString(), QStringLiteral("新しい名前"));

    page->LVSearchFolder->topLevelItem(1)->setText(0, QStringLiteral("後で"));
    EXPECT_EQ(vexa.Base().RootDirs().Keys(1), u"後で") << "a folder not scanned yet keeps the typed name too";
    EXPECT_TRUE(vexa.Changed());
    Close(window);
}

TEST_F(SearchPagesTest, AnOptionWithEmptyTextsIsAddedAndOffered)
{
    auto window = Start();
    SetOptions(*window, {u"A"});
    // The toolbar is filled from the list first, so its captions start from A alone.
    window->FrameControlPanel()->SetCommandOptionList();
    auto page = CommandPage(*window);
    page->BtnCommandAdd->click();
    // BtnCommandAdd appends an option with empty key and value, checked. The toolbar then offers
    // an empty caption between A and 追加....
    ASSERT_EQ(page->LVCommandList->topLevelItemCount(), 2);
    const TKyKeyValueList& options = *window->Property().CommandOptionList;
    ASSERT_EQ(options.Count(), 2);
    EXPECT_EQ(options.Keys(1), u"");
    EXPECT_EQ(options.Values(1), u"");
    EXPECT_TRUE(options.KeyValueItem(1).Visible);
    EXPECT_EQ(
        ToolbarCaptions(*window),
        (std::vector<QString>{QStringLiteral("すべて"), QStringLiteral("A"), QString(), QStringLiteral("追加...")}));
    Close(window);
}

// With no row selected, Replace and Delete change nothing. Selecting row 1 fills both fields;
// Replace then writes the fields into that row, so the key becomes 新 while the value and the
// unchecked state stay. Delete with row 0 current removes A alone.
TEST_F(SearchPagesTest, ReplaceAndDeleteActOnTheSelectedRowOnly)
{
    auto window = Start();
    SetOptions(*window, {u"A", u"B"});
    auto page = CommandPage(*window);
    page->LVCommandList->clearSelection();
    page->ECommandKey->setText(QStringLiteral("新"));
    page->ECommandValue->setText(QStringLiteral("/k .txt"));
    page->BtnCommandReplace->click();
    page->BtnCommandDelete->click();
    EXPECT_EQ(Options(*window), (std::vector<std::pair<std::u16string, bool>>{{u"A", true}, {u"B", false}}));

    page->LVCommandList->setCurrentItem(page->LVCommandList->topLevelItem(1));
    EXPECT_EQ(page->ECommandKey->text(), QStringLiteral("B")) << "a selected row fills the fields";
    EXPECT_EQ(page->ECommandValue->text(), QStringLiteral("/k B"));
    page->ECommandKey->setText(QStringLiteral("新"));
    page->BtnCommandReplace->click();
    EXPECT_EQ(Options(*window), (std::vector<std::pair<std::u16string, bool>>{{u"A", true}, {u"新", false}}));
    // The value field still held /k B from the selection, so the value is unchanged.
    EXPECT_EQ(window->Property().CommandOptionList->Values(1), u"/k B");

    page->LVCommandList->setCurrentItem(page->LVCommandList->topLevelItem(0));
    page->BtnCommandDelete->click();
    EXPECT_EQ(Options(*window), (std::vector<std::pair<std::u16string, bool>>{{u"新", false}}));
    Close(window);
}

// Check changes on the page's rows set Visible and refill the toolbar without an explicit
// SetCommandOptionList. Only checked options appear between すべて and 追加....
TEST_F(SearchPagesTest, ACheckDecidesWhetherTheToolbarOffersTheOption)
{
    auto window = Start();
    SetOptions(*window, {u"A", u"B"});
    auto page = CommandPage(*window);
    page->LVCommandList->topLevelItem(1)->setCheckState(0, Qt::Checked);
    page->LVCommandList->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Options(*window), (std::vector<std::pair<std::u16string, bool>>{{u"A", false}, {u"B", true}}));
    EXPECT_EQ(ToolbarCaptions(*window),
              (std::vector<QString>{QStringLiteral("すべて"), QStringLiteral("B"), QStringLiteral("追加...")}));
    Close(window);
}

// Each case resets A, B, C with B unchecked, sets the toolbar choice to 1 and drops the current
// row at a point. Below the last row the row moves to the end; the upper half of a row inserts
// before it and the lower half after it. Onto itself, or with nothing selected, the order is
// unchanged. After a drop with a row selected, the choice is back at 0.
TEST_F(SearchPagesTest, DraggingReordersTheOptionsKeepsTheirChecksAndResetsTheChoice)
{
    auto window = Start();
    SetOptions(*window, {u"A", u"B", u"C"}); // B unchecked
    TKyComboButton& button = *window->FrameControlPanel()->BtnCommandOption();
    auto page = CommandPage(*window);
    QTreeWidget& list = *page->LVCommandList;
    // 5 pixels in from the left and 1 pixel inside the top edge, so the point falls within the row
    // and above its middle.
    const auto upperHalf = [&list](int aRow) {
        const QRect bounds = list.visualItemRect(list.topLevelItem(aRow));
        return QPoint(bounds.left() + 5, bounds.top() + 1);
    };
    const auto lowerHalf = [&list](int aRow) {
        const QRect bounds = list.visualItemRect(list.topLevelItem(aRow));
        return QPoint(bounds.left() + 5, bounds.bottom() - 1);
    };
    // 2 pixels above the viewport's bottom; the assertion makes sure the point hits no row, so the
    // case drops into empty space.
    const QPoint belowLast(5, list.viewport()->height() - 2);
    ASSERT_EQ(list.itemAt(belowLast), nullptr);
    using Order = std::vector<std::pair<std::u16string, bool>>;
    struct Case {
        const char* Name;
        int Dragged; // -1: none selected
        std::function<QPoint()> Drop;
        Order Expected;
    };
    const Case cases[] = {
        {"below the last row",
         0,
         [&] {
             return belowLast;
         },
         {{u"B", false}, {u"C", true}, {u"A", true}}},
        {"upper half of the first row",
         2,
         [&] {
             return upperHalf(0);
         },
         {{u"C", true}, {u"A", true}, {u"B", false}}},
        {"lower half of the first row",
         2,
         [&] {
             return lowerHalf(0);
         },
         {{u"A", true}, {u"C", true}, {u"B", false}}},
        {"onto itself",
         1,
         [&] {
             return upperHalf(1);
         },
         {{u"A", true}, {u"B", false}, {u"C", true}}},
        {"unchecked row to the end",
         1,
         [&] {
             return lowerHalf(2);
         },
         {{u"A", true}, {u"C", true}, {u"B", false}}},
        {"nothing selected",
         -1,
         [&] {
             return upperHalf(0);
         },
         {{u"A", true}, {u"B", false}, {u"C", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Options, toolbar and page are all refilled, so each case starts from the same three rows
        // whatever the last drop left.
        SetOptions(*window, {u"A", u"B", u"C"});
        window->FrameControlPanel()->SetCommandOptionList();
        page->SetVexaProperty(window->Property());
        button.SetIndex(1);
        if (c.Dragged >= 0)
            list.setCurrentItem(list.topLevelItem(c.Dragged));
        // The drop handler is called directly with the point, so no real drag takes place.
        page->LVCommandListDragDrop(c.Drop());
        EXPECT_EQ(Options(*window), c.Expected);
        // The checks shown in the tree must have moved with their options.
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            EXPECT_EQ(list.topLevelItem(row)->checkState(0) == Qt::Checked, c.Expected[row].second);
        // With nothing selected, the toolbar choice and captions are not checked.
        if (c.Dragged < 0)
            continue;
        EXPECT_EQ(button.Index(), 0) << "the choice is back at すべて";
        std::vector<QString> offered{QStringLiteral("すべて")};
        // The expected toolbar is built from Expected. For example, "below the last row" gives
        // すべて, C, A and 追加..., since B is unchecked.
        for (const auto& [key, visible] : c.Expected) {
            if (visible)
                offered.push_back(QString::fromStdU16String(key));
        }
        offered.push_back(QStringLiteral("追加..."));
        EXPECT_EQ(ToolbarCaptions(*window), offered);
    }
    Close(window);
}

} // namespace
} // namespace vexa::testing
