// The pages "ウィンドウ", "ボタン" and "リスト" over the real window: each change reaches the window at once, the
// column rows reorder by the drop rules and the stored layout follows.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "controller/KestrinColumn.h"
#include "controller/KyVexaProperty.h"
#include "platform/KyQtSettingsStore.h"
#include "support/KyRegistry.h"
#include "support/KyStream.h"
#include "tests/window/MainWindowFixture.h"
#include "ui/KyComboButton.h"
#include "ui/KyImageList.h"
#include "ui/KyListView.h"
#include "ui/KyListViewModel.h"
#include "ui/UnitFrameControlPanel.h"
#include "ui/settings/UnitFormVexaProperty.h"
#include "ui/settings/UnitFramePropertyButton.h"
#include "ui/settings/UnitFramePropertyColumn.h"
#include "ui/settings/UnitFramePropertyWindow.h"

namespace vexa::testing
{

namespace
{

// Captions joined by '|', as UTF-8 so that a failure reads.
std::string Joined(const QStringList& aCaptions)
{
    return aCaptions.join(QLatin1Char('|')).toStdString();
}

// Item texts in the current row order, which is what a drop changes.
std::string Captions(const QListWidget& aList)
{
    QStringList captions;
    for (int i = 0; i < aList.count(); ++i)
        captions << aList.item(i)->text();
    return Joined(captions);
}

// Asks the view's model for each header's display text, so the captions come out in the column
// order the user sees.
std::string HeaderCaptions(TKyListView& aList)
{
    QStringList captions;
    for (int k = 0; k < aList.ColumnCount(); ++k)
        captions << aList.Model()->headerData(k, Qt::Horizontal, Qt::DisplayRole).toString();
    return Joined(captions);
}

// The column captions of the layout the controller stores, in stored order.
std::string StoredColumns()
{
    // Reads through the same settings store the application writes; a missing key, a missing value
    // or a stream that will not load all give an empty string, which then fails the comparison
    // visibly.
    TKyQtSettingsStore store;
    TKyRegistry reg(store);
    std::vector<std::uint8_t> bytes;
    if (!reg.OpenKey(kKyRegistryKey, false) || !reg.ReadStream(u"ListViewColumn", bytes))
        return {};
    static_cast<void>(reg.CloseKey());
    TKyColumnList columns;
    TKyReadStream stream(bytes);
    if (!columns.LoadFromStream(stream))
        return {};
    QStringList captions;
    // Every stored column is listed, the leading name column and hidden ones included, which is
    // why the expectation after closing is the name caption plus every row.
    for (std::int32_t i = 0; i < columns.Count(); ++i)
        captions << QString::fromStdU16String(columns.ColumnItem(i).Caption);
    return Joined(captions);
}

// A drag that enters the rows and is let go at aPos, as the desktop delivers it.
void Drop(QListWidget& aList, const QPoint& aPos)
{
    // The mime data can live on the stack because sendEvent delivers both events before it goes
    // out of scope; which row moves is decided by the selection and the release point, as the drop
    // cases show.
    QMimeData data;
    data.setText(QStringLiteral("row"));
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(aPos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(aList.viewport(), &enter);
    QDropEvent drop(QPointF(aPos), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(aList.viewport(), &drop);
}

} // namespace

class DisplayPagesTest : public MainWindowFixture
{
protected:
    std::unique_ptr<TFormVexaProperty> Open(TVexaFormMain& aWindow,
                                            QTreeWidgetItem* (TFormVexaProperty::*aNode)() const)
    {
        // Made fresh for each dialog and held by the fixture so that it outlives the dialog, which
        // each test resets before closing the window.
        fImages = std::make_unique<TKyImageList>(false);
        auto dialog = std::make_unique<TFormVexaProperty>(&aWindow, fImages.get());
        dialog->VexaProperty = &aWindow.Property();
        dialog->show();
        // Waiting for exposure gives the rows real geometry, which the drop test's visualItemRect
        // needs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // aNode is a pointer to a const member function that returns a tree node; calling it on
        // the dialog picks the page to show.
        dialog->ClickNode(((*dialog).*aNode)());
        return dialog;
    }

    std::unique_ptr<TKyImageList> fImages;
};

TEST_F(DisplayPagesTest, AutoHideAppliesAtOnceAndStayOnTopIsOnlyReadBack)
{
    auto window = Start();
    TVexaProperty& property = window->Property();
    property.StayOnTop = true;
    auto dialog = Open(*window, &TFormVexaProperty::TreeNode_Window);
    TFrameProperty_Window& page = *dialog->FrameProperty_Window();
    EXPECT_EQ(Captions(*page.ListView()), "常に手前に表示|自動的に隠す");
    EXPECT_EQ(page.Item_StayOnTop()->checkState(), Qt::Checked);
    EXPECT_EQ(page.Item_HideAuto()->checkState(), Qt::Unchecked);

    page.Item_HideAuto()->setCheckState(Qt::Checked);
    EXPECT_TRUE(property.HideAuto);
    // Auto-hide has already reached the controller, while unchecking stay-on-top only changes what
    // the page reports; that value reaches the controller only on OK.
    page.Item_StayOnTop()->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(property.StayOnTop) << "left to the dialog's OK";
    EXPECT_FALSE(page.StayOnTopChecked());
    dialog.reset();
    Close(window);
}

TEST_F(DisplayPagesTest, EachButtonRowShowsAndHidesItsToolbarButtonAtOnce)
{
    auto window = Start();
    TFrameControlPanel& panel = *window->FrameControlPanel();
    auto dialog = Open(*window, &TFormVexaProperty::TreeNode_Button);
    TFrameProperty_Button& page = *dialog->FrameProperty_Button();
    struct Case {
        QListWidgetItem* Row;
        const char* Caption;
        QWidget* Button;
    };
    // Listed in the page's row order; each row starts checked, and unchecking then rechecking it
    // must hide and then show its button at once.
    const std::vector<Case> rows = {{page.Item_Back(), "戻る", panel.BtnBack()},
                                    {page.Item_Forward(), "進む", panel.BtnForward()},
                                    {page.Item_UpperFolder(), "上のフォルダへ移動", panel.BtnUpperFolder()},
                                    {page.Item_SearchMode(), "検索フォルダ", panel.BtnSearchMode()},
                                    {page.Item_ListViewStyle(), "リストの表示", panel.BtnListViewStyle()},
                                    {page.Item_CommandOption(), "コマンド", panel.BtnCommandOption()},
                                    {page.Item_Reload(), "更新", panel.BtnReload()},
                                    {page.Item_Search(), "検索", panel.BtnSearch()}};
    ASSERT_EQ(page.ListView()->count(), static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const Case& c = rows[static_cast<std::size_t>(i)];
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(page.ListView()->item(i), c.Row) << "in the table's order";
        EXPECT_EQ(c.Row->text(), QString::fromUtf8(c.Caption));
        EXPECT_FALSE(c.Row->icon().isNull());
        EXPECT_EQ(c.Row->checkState(), Qt::Checked);
        c.Row->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(c.Button->isHidden());
        c.Row->setCheckState(Qt::Checked);
        EXPECT_FALSE(c.Button->isHidden());
    }

    // Without the search button the update button moves to the left edge of the right-hand group.
    page.Item_Search()->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(panel.BtnSearch()->isHidden());
    // x is measured within the button's parent, so 0 means it sits at the left edge of its group.
    EXPECT_EQ(panel.BtnReload()->x(), 0);
    // The controller records the change as well as the toolbar.
    EXPECT_FALSE(window->Property().GetShowBtnSearch());
    dialog.reset();
    Close(window);
}

TEST_F(DisplayPagesTest, AColumnRowShowsOrHidesItsHeaderColumnAndKeepsTheWidthsTheUserDragged)
{
    auto window = Start();
    TKyListView& list = *window->ListView();
    // Header index 3 counts the name column, so it is サイズ.
    list.SetColumnWidth(3, 160); // the user widened "サイズ"
    auto dialog = Open(*window, &TFormVexaProperty::TreeNode_Column);
    QListWidget& rows = *dialog->FrameProperty_Column()->LVColumn();
    // The rows leave out the name column, which has no row; row 5 is パス, unchecked at the start.
    EXPECT_EQ(Captions(rows), "種類|更新日時|サイズ|フォルダ|ファイル数|パス|逆パス");
    EXPECT_EQ(rows.item(5)->checkState(), Qt::Unchecked);

    // Checking パス inserts it after ファイル数, and サイズ keeps its 160 at index 3.
    rows.item(5)->setCheckState(Qt::Checked);
    EXPECT_EQ(HeaderCaptions(list), "名前|種類|更新日時|サイズ|フォルダ|ファイル数|パス");
    EXPECT_EQ(list.ColumnWidth(3), 160);

    rows.item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(HeaderCaptions(list), "名前|更新日時|サイズ|フォルダ|ファイル数|パス");
    // With 種類 hidden, サイズ moves to index 2 and its width moves with it, so widths follow the
    // column rather than the position.
    EXPECT_EQ(list.ColumnWidth(2), 160);
    dialog.reset();
    Close(window);
}

TEST_F(DisplayPagesTest, ADroppedColumnRowMovesByTheDropRulesAndTheStoredLayoutFollows)
{
    enum class TWhere { Above, Below, UnderTheLast };
    struct Case {
        const char* Name;
        int Dragged; // -1: no row selected
        int Target;
        TWhere Where;
        const char* Rows;
    };
    const char* unchanged = "種類|更新日時|サイズ|フォルダ|ファイル数|パス|逆パス";
    // Row 1 更新日時 let go below all rows goes last; row 4 dropped on the upper half of row 0 goes
    // before it; row 0 on the lower half of row 2 goes after サイズ; row 1 on the upper half of row 2
    // would land where it already is.
    for (const Case& c : {Case{"under the last row: to the end",
                               1,
                               0,
                               TWhere::UnderTheLast,
                               "種類|サイズ|フォルダ|ファイル数|パス|逆パス|更新日時"},
                          Case{"upper half of the first row",
                               4,
                               0,
                               TWhere::Above,
                               "ファイル数|種類|更新日時|サイズ|フォルダ|パス|逆パス"},
                          Case{"lower half of a row further down",
                               0,
                               2,
                               TWhere::Below,
                               "更新日時|サイズ|種類|フォルダ|ファイル数|パス|逆パス"},
                          Case{"upper half of the row below", 1, 2, TWhere::Above, unchanged},
                          Case{"onto itself, upper half", 2, 2, TWhere::Above, unchanged},
                          Case{"onto itself, lower half", 2, 2, TWhere::Below, unchanged},
                          Case{"no row selected", -1, 0, TWhere::Above, unchanged}}) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the default layout, since the previous case's Close stored its
        // own.
        std::filesystem::remove(SettingsFile());
        auto window = Start();
        TKyListView& list = *window->ListView();
        auto dialog = Open(*window, &TFormVexaProperty::TreeNode_Column);
        QListWidget& rows = *dialog->FrameProperty_Column()->LVColumn();
        // Puts the sort arrow on the sorted column first, so the check after the drop shows the
        // arrow followed the column and not an index.
        list.SetColumnUpDown(window->Property().GetListViewColumnSortIndex(), true); // as a search leaves it
        // Only the case's dragged row, if there is one, is selected, because the list moves the
        // selected row.
        rows.clearSelection();
        if (c.Dragged >= 0)
            rows.item(c.Dragged)->setSelected(true);
        const QRect target = rows.visualItemRect(rows.item(c.Target));
        ASSERT_TRUE(target.isValid());
        // Two pixels to either side of the target row's centre pick its upper or lower half.
        QPoint at = target.center() + QPoint(0, c.Where == TWhere::Above ? -2 : 2);
        if (c.Where == TWhere::UnderTheLast) {
            at = QPoint(target.center().x(), rows.visualItemRect(rows.item(rows.count() - 1)).bottom() + 20);
            // Twenty pixels under the last row must hit no item; otherwise this case would drop
            // onto a row instead.
            ASSERT_EQ(rows.itemAt(at), nullptr);
        }
        Drop(rows, at);

        const std::string expected = c.Rows;
        EXPECT_EQ(Captions(rows), expected);
        // The header should read 名前 followed by the checked rows in their new order.
        QStringList shown{QStringLiteral("名前")};
        for (int i = 0; i < rows.count(); ++i)
            if (rows.item(i)->checkState() == Qt::Checked)
                shown << rows.item(i)->text();
        EXPECT_EQ(HeaderCaptions(list), Joined(shown)) << "the header follows at once";
        EXPECT_EQ(list.ColumnUpDownColumnIndex(), window->Property().GetListViewColumnSortIndex())
            << "the sort arrow stays on the sorted column";
        dialog.reset();
        Close(window);
        // Read after Close, by which time the reordered layout has been stored.
        EXPECT_EQ(StoredColumns(), "名前|" + expected);
    }
}

TEST_F(DisplayPagesTest, TheCountIsTakenOnEnterOrLeavingTheFieldAndABadOneKeepsTheOldCount)
{
    auto window = Start();
    TVexaProperty& property = window->Property();
    auto dialog = Open(*window, &TFormVexaProperty::TreeNode_Column);
    TFrameProperty_Column& page = *dialog->FrameProperty_Column();
    QLineEdit& count = *page.EMultiSelectLimitCount();
    // 3000 is the value the field shows when the dialog opens over a fresh window.
    EXPECT_EQ(count.text(), QStringLiteral("3000"));

    count.setFocus();
    count.selectAll();
    // selectAll makes the typing replace the old text; the letter is refused, leaving 120.
    QTest::keyClicks(&count, QStringLiteral("12a0"));
    EXPECT_EQ(count.text(), QStringLiteral("120")) << "digits only";
    QTest::keyClick(&count, Qt::Key_Return);
    EXPECT_EQ(property.ListViewMaxCount(), 120);
    EXPECT_TRUE(dialog->isVisible()) << "Enter is the field's, not the OK button's";

    struct Case {
        const char* Name;
        QString Text;
    };
    // 2147483648 is one more than the largest 32-bit signed value; it and the empty text are both
    // refused with one message quoting the text, and 120 stays.
    for (const Case& c : {Case{"empty", QString()}, Case{"beyond 32 bits", QStringLiteral("2147483648")}}) {
        SCOPED_TRACE(c.Name);
        fMessages.clear();
        count.setFocus();
        count.setText(c.Text);
        // Moving the focus away commits the field, the other way besides Return.
        dialog->TreeView()->setFocus(); // leaving the field
        ASSERT_EQ(fMessages.size(), 1u);
        EXPECT_EQ(fMessages[0],
                  (QStringLiteral("'") + c.Text + QStringLiteral("' は有効な整数値ではありません。")).toStdU16String());
        EXPECT_EQ(property.ListViewMaxCount(), 120);
    }

    count.setFocus();
    // The largest 32-bit signed value is accepted.
    count.setText(QStringLiteral("2147483647"));
    dialog->TreeView()->setFocus();
    EXPECT_EQ(property.ListViewMaxCount(), 2147483647);
    dialog.reset();
    Close(window);
}

TEST_F(DisplayPagesTest, TheTwoConditionChecksSetTheControllerAtOnce)
{
    auto window = Start();
    TVexaProperty& property = window->Property();
    auto dialog = Open(*window, &TFormVexaProperty::TreeNode_Column);
    TFrameProperty_Column& page = *dialog->FrameProperty_Column();
    EXPECT_EQ(page.CBShowFolderInternal()->text(),
              QStringLiteral("フォルダをダブルクリックした時、フォルダの中身を表示する"));
    // Both checks start on; a click turns each one off, and the controller follows without OK.
    EXPECT_TRUE(page.CBShowFolderInternal()->isChecked());
    EXPECT_TRUE(page.CBMultiSelectLimit()->isChecked());
    page.CBShowFolderInternal()->click();
    EXPECT_FALSE(property.ShowFolderInternal);
    page.CBMultiSelectLimit()->click();
    EXPECT_FALSE(property.ListViewCountLimit());
    dialog.reset();
    Close(window);
}

} // namespace vexa::testing
