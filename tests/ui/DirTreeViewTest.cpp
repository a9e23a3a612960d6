#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QColor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <gtest/gtest.h>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "catalogue/KyVexa.h"
#include "catalogue/scan/KyPosixFileSystem.h"
#include "support/KyEventLoop.h"
#include "tests/TestHome.h"
#include "ui/KyDirTreeView.h"
#include "ui/KyDirTreeViewModel.h"

namespace vexa::testing
{
namespace
{

using namespace std::chrono_literals;
namespace fs = std::filesystem;

QString Q(std::u16string_view aText)
{
    return QString(reinterpret_cast<const QChar*>(aText.data()), static_cast<qsizetype>(aText.size()));
}

// A catalogue of a small folder on disk, scanned for real, shown in a tree:
//   root/ b/ (b1/ holding a file only, b2/ empty), a/ (c/), only-files/ (x.txt), f.txt
// The folders are made in an order other than their names', so that the tree's name order shows.
class DirTreeViewTest : public ::testing::Test
{
protected:
    DirTreeViewTest()
    {
        fRoot = MakeTestFolder() + "/root";
        for (const char* folder : {"b/b1", "b/b2", "a/c", "only-files"})
            fs::create_directories(fRoot + "/" + folder);
        for (const char* file : {"b/b1/in-b1.txt", "only-files/x.txt", "f.txt"})
            std::fclose(std::fopen((fRoot + "/" + file).c_str(), "w"));
        Scan();
        fTree.resize(300, 400);
        fTree.OnChange = [this](TKyFile* aFile) {
            fChanges.push_back(aFile);
        };
        fTree.OnNameChanged = [this](TKyFile* aFile) {
            fRenamed.push_back(aFile);
        };
        fTree.SetVexa(&fVexa);
        fTree.show(); // a hidden tree lays out (and so expands) only once shown
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&fTree));
    }

    void Scan()
    {
        fVexa.Base().RootDirs().AddKeyValue(u"ルート", QString::fromStdString(fRoot).toStdU16String());
        fVexa.GetFileList();
        ASSERT_TRUE(fLoop.RunUntil(
            [&] {
                return !fVexa.ReLoading();
            },
            10s));
        ASSERT_EQ(fVexa.Base().RootFiles().Count(), 1);
    }

    TKyFile* RootEntry() { return fVexa.Base().RootFiles().GetFile(0); }
    // The entry at a path below the root ("b/b1").
    TKyFile* Entry(const std::string& aRelative)
    {
        return fVexa.Base().GetFileFromPath(QString::fromStdString(fRoot + "/" + aRelative).toStdU16String());
    }
    QModelIndex RootNode() { return fTree.GetNodeFromFile(RootEntry()); }
    QString Text(const QModelIndex& aIndex) { return fTree.model()->data(aIndex).toString(); }
    std::vector<QString> ChildTexts(const QModelIndex& aIndex)
    {
        std::vector<QString> texts;
        for (int row = 0; row < fTree.model()->rowCount(aIndex); ++row)
            texts.push_back(Text(fTree.model()->index(row, 0, aIndex)));
        return texts;
    }

    std::string fRoot; // bytes
    TKyPosixFileSystem fFileSystem;
    TKyEventLoop fLoop;
    TVexa fVexa{fFileSystem, fLoop};
    TKyDirTreeView fTree;
    std::vector<TKyFile*> fChanges; // OnChange, in order
    std::vector<TKyFile*> fRenamed; // OnNameChanged, in order
};

TEST_F(DirTreeViewTest, TopNodesAreAllFilesThenTheSearchFoldersByDisplayName)
{
    EXPECT_EQ(ChildTexts({}), (std::vector<QString>{QStringLiteral("全てのファイル"), QStringLiteral("ルート")}));
    EXPECT_EQ(fTree.Model().FileOf(fTree.model()->index(0, 0)), nullptr);
    EXPECT_EQ(fTree.Model().FileOf(fTree.model()->index(1, 0)), RootEntry());
    EXPECT_TRUE(fChanges.empty()); // a rebuild never navigates
}

TEST_F(DirTreeViewTest, ChildrenAreMadeOnlyWhenTheirFolderIsExpandedAndOnlyOnce)
{
    const QModelIndex root = RootNode();
    ASSERT_TRUE(root.isValid());
    // The catalogue's children in an order that is not the names', whatever order the disk listed them in.
    TKyFileList& listed = *RootEntry()->ChildFiles();
    listed.Sort(TKySortType::stName, false);
    listed.SetSortState(TKySortType::stNone, false);
    EXPECT_TRUE(fTree.model()->hasChildren(root)); // the expand button, before any child node exists
    EXPECT_EQ(fTree.model()->rowCount(root), 0);

    fTree.expand(root);
    // Folders only, by name.
    const std::vector<QString> folders{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("only-files")};
    EXPECT_EQ(ChildTexts(root), folders);
    const QModelIndex b = fTree.model()->index(1, 0, root);
    EXPECT_EQ(fTree.Model().FileOf(b), Entry("b"));
    EXPECT_EQ(fTree.model()->rowCount(b), 0); // one level at a time

    fTree.collapse(root);
    fTree.expand(root);
    fTree.Model().AddChildren(root);
    EXPECT_EQ(ChildTexts(root), folders);
}

TEST_F(DirTreeViewTest, OnlyFoldersWithSubFoldersGetAnExpandButton)
{
    fTree.OpenFile(Entry("b/b1")); // makes the nodes of the root's and b's children
    const struct {
        const char* Folder;
        bool Button;
    } cases[] = {
        {"a", true},
        {"b", true},
        {"b/b1", false}, // holds a file only
        {"b/b2", false}, // empty
        {"only-files", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder);
        const QModelIndex node = fTree.GetNodeFromFile(Entry(c.Folder));
        ASSERT_TRUE(node.isValid());
        EXPECT_EQ(fTree.model()->hasChildren(node), c.Button);
    }
}

TEST_F(DirTreeViewTest, NodesTakeTheColourOfTheirEntrysState)
{
    const QPalette palette = QGuiApplication::palette();
    const struct {
        TKyFileVisibleState State;
        QColor Colour;
    } cases[] = {
        {TKyFileVisibleState::vsNormal, palette.color(QPalette::Active, QPalette::Text)},
        {TKyFileVisibleState::vsError, palette.color(QPalette::Disabled, QPalette::Text)},
        {TKyFileVisibleState::vsHide, QColor(0, 0, 255)}, // last: a hidden entry never turns vsError
    };
    ASSERT_NE(cases[0].Colour, cases[1].Colour); // a missing folder must look different
    fTree.expand(RootNode());
    const QModelIndex a = fTree.GetNodeFromFile(Entry("a"));
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.State));
        Entry("a")->SetVisibleState(c.State);
        EXPECT_EQ(fTree.model()->data(a, Qt::ForegroundRole).value<QBrush>().color(), c.Colour);
    }
    EXPECT_FALSE(fTree.model()->data(fTree.model()->index(0, 0), Qt::ForegroundRole).isValid());
}

TEST_F(DirTreeViewTest, OpenFileExpandsTheChainAndSelectsWithoutEventsUnderNoEvent)
{
    fTree.SetNoEvent(true);
    fTree.OpenFile(Entry("a/c"));
    EXPECT_EQ(fTree.SelectedFile(), Entry("a/c"));
    EXPECT_TRUE(fTree.isExpanded(RootNode()));
    EXPECT_TRUE(fTree.isExpanded(fTree.GetNodeFromFile(Entry("a"))));
    EXPECT_FALSE(fTree.isExpanded(fTree.GetNodeFromFile(Entry("b"))));
    fTree.OpenFile(nullptr);
    EXPECT_EQ(fTree.currentIndex(), fTree.model()->index(0, 0));
    EXPECT_TRUE(fChanges.empty());

    fTree.SetNoEvent(false);
    fTree.OpenFile(Entry("b"));
    fTree.OpenFile(nullptr);
    EXPECT_EQ(fChanges, (std::vector<TKyFile*>{Entry("b"), nullptr}));
}

TEST_F(DirTreeViewTest, OpenFileOfASearchFolderSelectsItsNodeWithoutExpandingIt)
{
    fTree.OpenFile(RootEntry());
    EXPECT_EQ(fTree.currentIndex(), RootNode());
    EXPECT_FALSE(fTree.isExpanded(RootNode()));
    EXPECT_EQ(fChanges, std::vector<TKyFile*>{RootEntry()});
}

TEST_F(DirTreeViewTest, OpenFileOfAnEntryWhoseSearchFolderHasNoNodeChangesNothing)
{
    fTree.OpenFile(Entry("b"));
    fChanges.clear();
    TKyFile otherRoot; // a search folder the tree was not built with
    TKyFile inside;
    inside.SetParentAlone(&otherRoot);
    fTree.OpenFile(&inside);
    EXPECT_EQ(fTree.SelectedFile(), Entry("b"));
    EXPECT_TRUE(fChanges.empty());
}

TEST_F(DirTreeViewTest, AClickSelectsAndNavigates)
{
    const QRect rect = fTree.visualRect(RootNode());
    QTest::mouseClick(fTree.viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(fChanges, std::vector<TKyFile*>{RootEntry()}); // taking the focus chose no node of its own
    EXPECT_TRUE(fTree.hasFocus());
}

// Edits a node's label in place as the user does: F2, the new text, Enter.
void EditLabel(TKyDirTreeView& aTree, const QModelIndex& aNode, const QString& aText)
{
    aTree.setCurrentIndex(aNode);
    QTest::keyClick(&aTree, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(aTree.indexWidget(aNode));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // Japanese arrives from the input method as committed text.
    QInputMethodEvent input;
    input.setCommitString(aText);
    QApplication::sendEvent(editor, &input);
    ASSERT_EQ(editor->text(), aText);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits the edit from a queued call
}

TEST_F(DirTreeViewTest, RenameInPlaceGoesThroughTheCatalogue)
{
    fTree.OpenFile(Entry("b"));
    const struct {
        const char* Folder;
        const char* NewName;
        bool Accepted;
        const char* Shown;
    } cases[] = {
        {"b", "a", false, "b"}, // a sibling has that name: the disk refuses, nothing is replaced
        {"b", "x/y", false, "b"}, // a delimiter would move the folder
        {"b", "新しい名前", true, "新しい名前"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.NewName);
        fRenamed.clear();
        TKyFile* entry = Entry(c.Folder);
        ASSERT_NE(entry, nullptr);
        const QModelIndex node = fTree.GetNodeFromFile(entry);
        EditLabel(fTree, node, QString::fromUtf8(c.NewName));
        EXPECT_EQ(Text(node), QString::fromUtf8(c.Shown));
        EXPECT_EQ(Q(entry->DataName()), QString::fromUtf8(c.Shown));
        EXPECT_TRUE(fs::is_directory(fRoot + "/" + c.Shown));
        EXPECT_EQ(fRenamed, c.Accepted ? std::vector<TKyFile*>{entry} : std::vector<TKyFile*>{});
    }
    EXPECT_FALSE(fs::exists(fRoot + "/b"));
    EXPECT_TRUE(fVexa.Changed());
}

TEST_F(DirTreeViewTest, RenamingASearchFolderChangesOnlyItsDisplayName)
{
    EditLabel(fTree, RootNode(), QStringLiteral("写真"));
    EXPECT_EQ(Text(RootNode()), QStringLiteral("写真"));
    EXPECT_EQ(Q(RootEntry()->Name()), QStringLiteral("写真"));
    EXPECT_EQ(fVexa.Base().RootDirs().KeyValueItem(0).Key, u"写真");
    EXPECT_TRUE(fs::is_directory(fRoot)); // nothing on disk moved
    EXPECT_EQ(fRenamed, std::vector<TKyFile*>{RootEntry()});
}

TEST_F(DirTreeViewTest, TheAllFilesNodeCannotBeRenamed)
{
    const QModelIndex all = fTree.model()->index(0, 0);
    EXPECT_FALSE(fTree.model()->flags(all) & Qt::ItemIsEditable);
    EXPECT_FALSE(fTree.model()->setData(all, QStringLiteral("x")));
    EXPECT_EQ(Text(all), QStringLiteral("全てのファイル"));
}

TEST_F(DirTreeViewTest, NodeTextsFollowRenamesMadeElsewhere)
{
    fTree.OpenFile(Entry("a/c"));
    std::u16string name = u"d";
    ASSERT_TRUE(fVexa.ChangeName(Entry("a/c"), name));
    fTree.NameChanged(Entry("a/d"));
    EXPECT_EQ(Text(fTree.GetNodeFromFile(Entry("a/d"))), QStringLiteral("d"));

    std::u16string display = u"書類";
    ASSERT_TRUE(fVexa.ChangeName(RootEntry(), display));
    fTree.SetNodeText(RootEntry());
    EXPECT_EQ(Text(RootNode()), QStringLiteral("書類"));
}

TEST_F(DirTreeViewTest, ARescanLeavesNoNodeReadingTheOldCatalogue)
{
    fTree.OpenFile(Entry("a/c"));
    const QModelIndex oldNode = fTree.currentIndex();
    const QModelIndex oldFolder = fTree.GetNodeFromFile(Entry("b"));
    fVexa.GetFileList();
    ASSERT_TRUE(fLoop.RunUntil(
        [&] {
            return !fVexa.ReLoading();
        },
        10s));
    // Until the rebuild, nodes answer nothing rather than read freed entries.
    EXPECT_FALSE(fTree.model()->data(oldNode).isValid());
    EXPECT_FALSE(fTree.model()->setData(oldNode, QStringLiteral("z")));
    fTree.Model().AddChildren(oldFolder); // its children are not made yet
    fTree.SetVexa(&fVexa);
    fTree.OpenFile(Entry("a/c"));
    EXPECT_EQ(fTree.SelectedFile(), Entry("a/c"));
    fTree.Clear();
    EXPECT_EQ(fTree.model()->rowCount(), 0);
}

TEST_F(DirTreeViewTest, TheModelKeepsQtsContracts)
{
    // Not across a rebuild: Qt 6.4's tester fetches children from its own reset handler, before it has taken
    // the reset as finished, and then reports the rows it made itself as inserted during the reset.
    QAbstractItemModelTester tester(&fTree.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    fTree.OpenFile(Entry("b/b2"));
    fTree.OpenFile(Entry("a/c"));
    fTree.NameChanged(Entry("a/c"));
    fTree.Clear();
}

} // namespace
} // namespace vexa::testing
