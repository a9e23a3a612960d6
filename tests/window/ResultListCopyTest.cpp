/*
 * Checks how the result list copies and drags its entries. A fixture creates three files under
 * docs, scans, and searches for item, so every test starts from the same three rows in name order.
 * The copy tests pick rows, call the list's copy handlers directly or press Ctrl+C, and compare
 * the clipboard with the expected lines. The drag tests replace the list's OnDragExec hook with a
 * recorder. A synthetic press, move and release then show whether a drag began and what it
 * carried, without a real drag running.
 */
#include <ctime>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/time.h>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "controller/KestrinColumn.h"
#include "controller/KyFileExtNameList.h"
#include "controller/KyVexaProperty.h"
#include "support/KyUnicode.h"
#include "tests/window/ResultListFixture.h"
#include "ui/KyListView.h"
#include "ui/window/KyResultList.h"

namespace vexa::testing
{
namespace
{

// Three files whose names hold "item", in name order; one name is not UTF-8.
class ResultListCopyTest : public ResultListFixture
{
protected:
    void SetUp() override
    {
        for (const char* name : {"item1.txt", "item2.txt", "item3 caf\xe9.txt"})
            MakeFile(std::string("docs/") + name);
        ScanAndSearch(u"item");
        ASSERT_EQ(
            RowPaths(),
            (std::vector<std::string>{Full("docs/item1.txt"), Full("docs/item2.txt"), Full("docs/item3 caf\xe9.txt")}));
    }

    // Builds the expected clipboard text: each line is decoded with DecodeFileName and followed by
    // LF, the last line included.
    static std::u16string Lines(const std::vector<std::string>& aLines)
    {
        std::u16string text;
        for (const std::string& line : aLines)
            text += DecodeFileName(line) + u'\n';
        return text;
    }

    static std::u16string Clipboard() { return QGuiApplication::clipboard()->text().toStdU16String(); }
};

TEST_F(ResultListCopyTest, NameAndPathCopyTheSelectionOrEveryEntryWithLfAfterEachLine)
{
    struct TCase {
        const char* Name;
        std::vector<int> Selected;
        // The copy handler under test, called through a member pointer on the fixture's list.
        void (TKyResultList::*Copy)();
        std::vector<std::string> Expected; // relative to the tree for paths
        bool Paths;
    };
    const std::vector<TCase> cases = {
        {"names of rows 0 and 2",
         {0, 2},
         &TKyResultList::On_ListView_CopyAsText_Name,
         {"item1.txt", "item3 caf\xe9.txt"},
         false},
        {"paths of row 1", {1}, &TKyResultList::On_ListView_CopyAsText_Path, {"docs/item2.txt"}, true},
        {"names of all",
         {},
         &TKyResultList::On_ListView_CopyAsText_Name,
         {"item1.txt", "item2.txt", "item3 caf\xe9.txt"},
         false},
        {"paths of all",
         {},
         &TKyResultList::On_ListView_CopyAsText_Path,
         {"docs/item1.txt", "docs/item2.txt", "docs/item3 caf\xe9.txt"},
         true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        // An empty selection makes the handler copy every entry.
        Select(test.Selected);
        // Clearing first keeps the previous case's text from passing this one.
        QGuiApplication::clipboard()->clear();
        (fResultList.get()->*test.Copy)();
        std::vector<std::string> expected;
        for (const std::string& line : test.Expected)
            expected.push_back(test.Paths ? Full(line) : line);
        EXPECT_EQ(Clipboard(), Lines(expected));
    }
}

TEST_F(ResultListCopyTest, WithNothingSelectedEveryEntryBeyondTheLimitIsCopied)
{
    // With a limit of 2 the view shows only two rows, yet copying with nothing selected still
    // gives all three paths.
    fProperty->SetListViewMaxCount(2);
    ASSERT_EQ(fListView->Count(), 2);
    fResultList->On_ListView_CopyAsText_Path();
    EXPECT_EQ(Clipboard(), Lines({Full("docs/item1.txt"), Full("docs/item2.txt"), Full("docs/item3 caf\xe9.txt")}));
}

TEST_F(ResultListCopyTest, AsIsCopiesTheVisibleColumnsEachFollowedByATab)
{
    // Only the name, kind and date columns shown, in the layout's order.
    for (int i = 0; i < fColumns->Count(); ++i) {
        const TKySortType id = fColumns->ColumnItem(i).ID;
        fColumns->ColumnItem(i).SetVisible(id == TKySortType::stName || id == TKySortType::stExt
                                           || id == TKySortType::stDate);
    }
    // Local noon of 2024-01-02 and midnight of 2024-03-04: the time is left out at midnight.
    const auto setTime = [this](const std::string& aRelative, int aMonth, int aDay, int aHour) {
        std::tm local{};
        // tm_year counts from 1900, so 124 is 2024, and tm_mon counts from 0.
        local.tm_year = 124;
        local.tm_mon = aMonth - 1;
        local.tm_mday = aDay;
        local.tm_hour = aHour;
        // Midnight gets 00:00:00, so the copied date drops its time; noon gets 12:34:56.
        local.tm_min = aHour == 0 ? 0 : 34;
        local.tm_sec = aHour == 0 ? 0 : 56;
        // The value -1 lets mktime decide whether daylight saving applies on that date.
        local.tm_isdst = -1;
        const timeval times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
        ASSERT_EQ(::utimes(Full(aRelative).c_str(), times), 0);
    };
    setTime("docs/item1.txt", 1, 2, 12);
    setTime("docs/item2.txt", 3, 4, 0);
    // Scans again so the catalogue picks up the new times.
    ScanAndSearch(u"item");
    Select({0, 1});
    fResultList->On_ListView_CopyAsText_AsIs();
    // The kind text comes from fExtNames, so the expectation does not depend on its wording; it
    // must not be empty, or the columns could not be told apart.
    const std::u16string kind = fExtNames->GetExtName(Row(0)->Path(), u".txt", false);
    ASSERT_FALSE(kind.empty());
    // Every field, the last included, is followed by a tab, and each row ends in LF.
    EXPECT_EQ(Clipboard(),
              u"item1.txt\t" + kind + u"\t2024/01/02 12:34:56\t\n" + u"item2.txt\t" + kind + u"\t2024/03/04\t\n");
}

TEST_F(ResultListCopyTest, CtrlCPutsThePathsAndTheFilesOnTheClipboard)
{
    Select({1, 2});
    QAbstractItemView* view = fListView->CurrentView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdU16String(), Lines({Full("docs/item2.txt"), Full("docs/item3 caf\xe9.txt")}));
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toEncoded().toStdString(), "file://" + Full("docs/item2.txt"));
    // The byte that is no UTF-8 travels as itself, percent-encoded.
    EXPECT_EQ(urls[1].toEncoded().toStdString(), "file://" + Full("docs/item3%20caf%E9.txt"));
}

// A press on row 0 of the report and a move with the left button held by (aDx, aDy).
class ResultListDragTest : public ResultListCopyTest
{
protected:
    bool Drag(int aDx, int aDy)
    {
        QAbstractItemView* view = fListView->CurrentView();
        // The centre of row 0, column 0, in viewport coordinates.
        const QPoint start = view->visualRect(view->model()->index(0, 0)).center();
        QWidget* viewport = view->viewport();
        QMouseEvent press(QEvent::MouseButtonPress,
                          start,
                          viewport->mapToGlobal(start),
                          Qt::LeftButton,
                          Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        // Cleared after the press, so only a drag started by the move counts.
        fDragged = false;
        const QPoint to = start + QPoint(aDx, aDy);
        // The buttons argument holds LeftButton while the button argument is NoButton, as for a
        // move with the button held down.
        QMouseEvent move(QEvent::MouseMove,
                         to,
                         viewport->mapToGlobal(to),
                         Qt::NoButton,
                         Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QMouseEvent release(QEvent::MouseButtonRelease,
                            to,
                            viewport->mapToGlobal(to),
                            Qt::LeftButton,
                            Qt::NoButton,
                            Qt::NoModifier);
        // The release ends the gesture, so the next case starts with no button down.
        QCoreApplication::sendEvent(viewport, &release);
        return fDragged;
    }

    void SetUp() override
    {
        ResultListCopyTest::SetUp();
        // Records the allowed actions and URLs in place of running a real drag.
        fResultList->OnDragExec = [this](QDrag& aDrag, Qt::DropActions aActions) {
            fDragged = true;
            fActions = aActions;
            for (const QUrl& url : aDrag.mimeData()->urls())
                fUrls.push_back(url.toEncoded().toStdString());
        };
    }

    bool fDragged = false;
    Qt::DropActions fActions;
    std::vector<std::string> fUrls;
};

TEST_F(ResultListDragTest, TenPixelsDoNotDragElevenDo)
{
    struct TCase {
        int Dx;
        int Dy;
        bool Drags;
    };
    // A move of 10 on both axes does not drag, while 11 on one axis does. The cases therefore
    // expect each axis to be measured against 10 pixels on its own, not the straight-line
    // distance, which is about 14.1 for (10, 10).
    for (const TCase& test :
         {TCase{10, 10, false}, TCase{-10, -10, false}, TCase{11, 0, true}, TCase{0, 11, true}, TCase{-11, 3, true}}) {
        SCOPED_TRACE(std::to_string(test.Dx) + "," + std::to_string(test.Dy));
        EXPECT_EQ(Drag(test.Dx, test.Dy), test.Drags);
    }
    // fUrls gathers entries over all cases; its first entry comes from the first drag, which
    // pressed on row 0.
    ASSERT_FALSE(fUrls.empty());
    EXPECT_EQ(fUrls.front(), "file://" + Full("docs/item1.txt"));
    // Copy, move and link are all offered.
    EXPECT_EQ(fActions, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

} // namespace
} // namespace vexa::testing
