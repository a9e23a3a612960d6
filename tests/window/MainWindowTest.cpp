// The whole path a user takes: scan, search in Japanese, sort, browse, go back and up, close and start again.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QSettings>
#include <QSplitter>
#include <QTest>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "catalogue/KyVexa.h"
#include "catalogue/KyVexaBase.h"
#include "platform/KyQtSettingsStore.h"
#include "query/KyFileHistoryList.h"
#include "query/KyVexaCommand.h"
#include "support/KyUnicode.h"
#include "tests/window/MainWindowFixture.h"
#include "ui/KyDirTreeView.h"
#include "ui/KyListView.h"
#include "ui/KyListViewHeader.h"
#include "ui/UnitFrameControlPanel.h"

namespace vexa::testing
{

namespace
{

using Names = std::vector<QString>;

// Decodes the byte path to the catalogue's form and looks up its entry; callers check the result
// for null.
TKyFile* Entry(TVexaFormMain& aWindow, const std::string& aPath)
{
    return aWindow.Vexa().Base().GetFileFromPath(DecodeFileName(aPath));
}

// Space-joined names, used only in failure messages.
std::string Joined(const Names& aNames)
{
    QStringList list(aNames.begin(), aNames.end());
    return list.join(QLatin1Char(' ')).toStdString();
}

void ClickHeader(TVexaFormMain& aWindow, int aSection)
{
    QHeaderView& header = *aWindow.ListView()->Header();
    // Aims at the middle of the section in viewport coordinates; sectionViewportPosition follows
    // moved sections and scrolling, which a fixed offset would miss.
    const QPoint at(header.sectionViewportPosition(aSection) + header.sectionSize(aSection) / 2, header.height() / 2);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, at);
}

void ClickTreeNode(TVexaFormMain& aWindow, TKyFile* aFolder)
{
    TKyDirTreeView& tree = *aWindow.TreeView();
    // The folder's node exists only once its parent is expanded; the root has no parent and needs
    // no expansion.
    if (aFolder->Parent())
        tree.expand(tree.GetNodeFromFile(aFolder->Parent())); // makes the child nodes
    const QModelIndex node = tree.GetNodeFromFile(aFolder);
    ASSERT_TRUE(node.isValid());
    // Scrolling the node into view puts its visual rectangle inside the viewport, so the click
    // lands on it.
    tree.scrollTo(node);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(node).center());
}

} // namespace

TEST_F(MainWindowFixture, ScanSearchSortBrowseCloseAndStartAgain)
{
    auto window = Start();
    EXPECT_FALSE(window->ListView()->EmptyText().isEmpty()) << "the first run says how to scan";
    Scan(*window);
    EXPECT_TRUE(window->ListView()->EmptyText().isEmpty());

    // A Japanese query typed through the input method, and a name that is no UTF-8.
    Query(*window, QStringLiteral("報告"));
    EXPECT_EQ(RowNames(*window), Names{QStringLiteral("報告書.txt")});
    Query(*window, QStringLiteral("bad"));
    // The query bad matches only the file whose name is not UTF-8, and its path re-encodes to the
    // exact bytes on disk.
    ASSERT_EQ(window->ListView()->Count(), 1);
    EXPECT_EQ(EncodeFileName(window->FileList().GetFile(0)->Path()), fRoot + "/bad\xff.txt");

    // Sorting by the name column: folders first, names compared as folded (katakana to half-width, so after
    // kanji); the other direction mirrors the list.
    Query(*window, QString());
    ASSERT_EQ(window->ListView()->Count(), 6);
    const QString bad = QString::fromStdU16String(DecodeFileName("bad\xff.txt"));
    const Names up{QStringLiteral("写真"),
                   QStringLiteral("ドキュメント"),
                   bad,
                   QStringLiteral("報告書.txt"),
                   QStringLiteral("夏休み.jpg"),
                   QStringLiteral("メモ.txt")};
    // The descending order is the ascending one reversed.
    const Names down(up.rbegin(), up.rend());
    ClickHeader(*window, 0);
    const Names first = RowNames(*window);
    EXPECT_EQ(window->ListView()->ColumnUpDownColumnIndex(), 0);
    ClickHeader(*window, 0);
    const Names second = RowNames(*window);
    // This test does not fix the first click's direction, so either order passes as long as the
    // second click reverses it.
    EXPECT_TRUE((first == up && second == down) || (first == down && second == up))
        << Joined(first) << " / " << Joined(second);

    // Browsing from the tree, back, forward and up.
    TKyFile* root = Entry(*window, fRoot);
    TKyFile* documents = Entry(*window, fRoot + "/ドキュメント");
    ASSERT_TRUE(root && documents);
    ClickTreeNode(*window, root);
    EXPECT_EQ(window->VexaCommand().FocusFolder(), root);
    // Clicking the root shows its three direct entries in place of the six search results.
    EXPECT_EQ(window->ListView()->Count(), 3);
    ClickTreeNode(*window, documents);
    EXPECT_EQ(window->VexaCommand().SearchMode(), TKyVexaSearchMode::smExplorer);
    EXPECT_EQ(window->VexaCommand().FocusFolder(), documents);
    EXPECT_EQ(RowNames(*window), (Names{QStringLiteral("写真"), QStringLiteral("報告書.txt")}));
    // Alt+Left goes back, Alt+Right forward and Alt+Up to the parent, each moving the focus
    // folder; going back also selects the folder in the tree.
    QTest::keyClick(window.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(window->VexaCommand().FocusFolder(), root);
    EXPECT_EQ(window->TreeView()->SelectedFile(), root);
    QTest::keyClick(window.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(window->VexaCommand().FocusFolder(), documents);
    QTest::keyClick(window.get(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(window->VexaCommand().FocusFolder(), root);
    EXPECT_EQ(window->VexaCommand().FocusFile(), documents) << "the folder just left is the focused row";
    const int row = window->FileList().FindFile(documents);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(window->ListView()->Selected(row));
    EXPECT_EQ(window->windowTitle(), QString::fromStdU16String(documents->Path()));

    // Closing on the first run proposes default.vexa in the data folder and saves the settings.
    window->Splitter()->setSizes({210, window->Splitter()->width() - 210});
    Close(window);
    // The one dialog shown is a save dialog proposing the default catalogue, with the filter
    // shown.
    ASSERT_EQ(fDialogs.size(), 1u);
    EXPECT_TRUE(fDialogs[0].Save);
    EXPECT_EQ(fDialogs[0].InitialPath, DefaultCatalogue());
    EXPECT_EQ(fDialogs[0].Filter, u"Vexaファイル|*.vexa");
    EXPECT_TRUE(std::filesystem::exists(DefaultCatalogue()));
    QSettings saved(TKyQtSettingsStore::DefaultFileName(), QSettings::IniFormat);
    EXPECT_EQ(saved.value(QStringLiteral("5/Version")).toInt(), 51);

    // The next start loads that catalogue and finds without a scan; no dialog at its close.
    window = Start();
    // The catalogue written at the last close is the history's only entry, and searching finds it
    // without a new scan.
    EXPECT_EQ(window->VexaFileHistoryList().Count(), 1);
    EXPECT_EQ(window->TreeWidth(), 210);
    Query(*window, QStringLiteral("報告"));
    EXPECT_EQ(RowNames(*window), Names{QStringLiteral("報告書.txt")});
    Close(window);
    // Still one dialog, so the second close asked nothing.
    EXPECT_EQ(fDialogs.size(), 1u);
    // The streamed text is built only when the check fails, that is when fMessages holds an entry,
    // so front() is never called on an empty vector.
    EXPECT_TRUE(fMessages.empty()) << QString::fromStdU16String(fMessages.front()).toStdString();
}

TEST_F(MainWindowFixture, ADamagedCatalogueIsToldByNameAndLeftAsItWas)
{
    std::filesystem::create_directories(std::filesystem::path(DefaultCatalogue()).parent_path());
    // A file that exists but holds no valid catalogue; its size is kept to show it is not
    // rewritten.
    std::ofstream(DefaultCatalogue()) << "vexa but nothing a catalogue holds";
    const auto before = std::filesystem::file_size(DefaultCatalogue());
    WriteSettings({{QStringLiteral("Version"), 51},
                   {QStringLiteral("VexaFileHistoryList"), QString::fromStdString(DefaultCatalogue())}});
    auto window = Start();
    // The message can arrive after Start returns, so the test waits for it.
    ASSERT_TRUE(WaitFor([this] {
        return !fMessages.empty();
    }));
    EXPECT_NE(fMessages.front().find(u"default.vexa"), std::u16string::npos)
        << QString::fromStdU16String(fMessages.front()).toStdString();
    Close(window);
    EXPECT_TRUE(fDialogs.empty()) << "the file is there: nothing to ask";
    EXPECT_EQ(std::filesystem::file_size(DefaultCatalogue()), before);
}

TEST_F(MainWindowFixture, CancelledFirstSaveWritesNothingAndStillCloses)
{
    // Every dialog is cancelled, so the first-run save is declined.
    fConfirmDialogs = false;
    auto window = Start();
    Scan(*window);
    Close(window);
    // The save dialog was shown once and the window still closed, yet no catalogue was written.
    EXPECT_EQ(fDialogs.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(DefaultCatalogue()));
}

TEST_F(MainWindowFixture, DownInTheSearchBoxSelectsTheFirstRowOnlyWhenThereIsOne)
{
    auto window = Start();
    Scan(*window);
    struct Case {
        QString Query;
        bool ToList;
    };
    for (const Case& c : {Case{QStringLiteral("該当なし"), false}, Case{QStringLiteral("メモ"), true}}) {
        SCOPED_TRACE(c.Query.toStdString());
        Query(*window, c.Query);
        // Down moves to the list only when it has rows: the first query matches nothing, the
        // second matches a file.
        QTest::keyClick(window->FrameControlPanel()->ESearch(), Qt::Key_Down);
        EXPECT_EQ(window->ListView()->CurrentView()->hasFocus(), c.ToList);
        EXPECT_EQ(window->ListView()->FocusedIndex(), c.ToList ? 0 : -1);
        // Count() is checked first so Selected(0) is never asked of an empty list.
        EXPECT_EQ(window->ListView()->Count() > 0 && window->ListView()->Selected(0), c.ToList);
    }
    Close(window);
}

} // namespace vexa::testing
