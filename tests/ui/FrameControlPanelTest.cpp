/*
 * Tests the search bar panel by pointing it at a key-value option list and logging every search it
 * raises, each as the search box text and the current command option joined by " + ". The tests
 * drive the panel through the same paths a user or startup would take: registry load and save, the
 * command-option button's drop-down actions, modal dialogs answered from a queued timer, SetPanel
 * layout, a splitter drag and key presses. The fixture opens the registry key once, over an
 * in-memory store, so loads and saves in a test share one state.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/KyKeyValueList.h"
#include "support/KyMemorySettingsStore.h"
#include "support/KyRegistry.h"
#include "ui/KyComboButton.h"
#include "ui/UnitFrameControlPanel.h"

namespace vexa::testing
{
namespace
{

// Answers the next modal dialog once the event loop of its exec runs.
void AnswerNextDialog(std::function<void(QWidget*)> aAnswer)
{
    // A zero-delay timer fires only once events are processed, which first happens inside the
    // dialog's own exec loop, so this must be called before the action that opens the dialog.
    QTimer::singleShot(0, [answer = std::move(aAnswer)] {
        QWidget* dialog = QApplication::activeModalWidget();
        // ASSERT_NE returns from this lambda only, so a missing dialog is reported as a failure
        // and the answer is never called.
        ASSERT_NE(dialog, nullptr) << "no dialog was shown";
        answer(dialog);
    });
}

// Captions come back as UTF-8 std::string in menu order, so whole vectors can be compared and
// printed by gtest.
std::vector<std::string> Captions(const TKyComboButton& aButton)
{
    std::vector<std::string> captions;
    for (int item = 0; item < aButton.GetCount(); ++item)
        captions.push_back(aButton.ItemCaption(item).toStdString());
    return captions;
}

class TFrameControlPanelTest : public ::testing::Test
{
protected:
    // The panel and the tests share fOptions, so entries a test adds or the panel loads are
    // visible to both sides.
    TFrameControlPanelTest()
    {
        fFrame.CommandOptionList = &fOptions;
        // With search text "q" and option "/b" the log gets "q + /b"; with no option the entry
        // ends in " + ".
        fFrame.OnCommandOptionChanged = [this](QObject*) {
            // what the search would see
            fSearches.push_back(fFrame.ESearch()->currentText().toStdString() + " + "
                                + QString::fromStdU16String(fFrame.CommandOption()).toStdString());
        };
        // Without an open key, the later loads and saves would have nowhere to read or write in
        // fStore.
        EXPECT_TRUE(fRegistry.OpenKey(kKyRegistryKey, true));
    }

    void Load() { fFrame.RegistryLoad(fRegistry); }
    // Fires the menu action as a click would: index 0 is "すべて", the last index is "追加...", and the
    // visible options lie between.
    void Choose(int aIndex) { fFrame.BtnCommandOption()->DropDownMenu()->actions().at(aIndex)->trigger(); }

    // Declared before fRegistry, since members are built in declaration order and fRegistry is
    // built from it.
    TKyMemorySettingsStore fStore;
    TKyRegistry fRegistry{fStore};
    TKyKeyValueList fOptions;
    TFrameControlPanel fFrame;
    // One entry per OnCommandOptionChanged call, in order.
    std::vector<std::string> fSearches;
};

// An empty store stands for a first start.
TEST_F(TFrameControlPanelTest, FirstStartGivesDefaults)
{
    Load();
    // With nothing saved, every button of both panels is shown.
    for (QWidget* button : std::initializer_list<QWidget*>{fFrame.BtnBack(),
                                                           fFrame.BtnForward(),
                                                           fFrame.BtnUpperFolder(),
                                                           fFrame.BtnSearchMode(),
                                                           fFrame.BtnListViewStyle(),
                                                           fFrame.BtnCommandOption(),
                                                           fFrame.BtnSearch(),
                                                           fFrame.BtnReload(),
                                                           fFrame.BtnProperty()})
        EXPECT_FALSE(button->isHidden());
    // The default option button width is 100.
    EXPECT_EQ(fFrame.CommandOptionWidth(), 100);
    ASSERT_EQ(fOptions.Count(), 3);
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {{u"フォルダ", u"/k \\folder"},
                                                                             {u"ファイル", u"/k \\file"},
                                                                             {u"MS Office", u"/k .doc .ppt .xls"}};
    for (int item = 0; item < 3; ++item) {
        EXPECT_EQ(fOptions.Keys(item), expected[static_cast<std::size_t>(item)].first);
        EXPECT_EQ(fOptions.Values(item), expected[static_cast<std::size_t>(item)].second);
        EXPECT_TRUE(fOptions.KeyValueItem(item).Visible);
    }
    // Three options give five items: the fixed "すべて" first, each visible option, and the fixed
    // "追加..." last.
    EXPECT_EQ(Captions(*fFrame.BtnCommandOption()),
              (std::vector<std::string>{"すべて", "フォルダ", "ファイル", "MS Office", "追加..."}));
    EXPECT_EQ(fFrame.BtnCommandOption()->Index(), 0);
    // Index 0 is selected while filling, yet fSearches stays empty, so the rebuild raises no
    // search.
    EXPECT_TRUE(fSearches.empty()); // filling the menu runs no search
}

TEST_F(TFrameControlPanelTest, DamagedOptionListGivesDefaults)
{
    // A stream that cannot be read back as a valid list; loading falls back to the three defaults
    // instead of a partial list.
    fRegistry.WriteStream(u"CommandOptionList", std::vector<std::uint8_t>{0x05, 0x00, 0x00, 0x00, 0x02});
    Load();
    ASSERT_EQ(fOptions.Count(), 3);
    // The last default entry shows the defaults are complete, not cut short.
    EXPECT_EQ(fOptions.Keys(2), u"MS Office");
}

// Visibilities, width and the options (a hidden one included) come back as they were saved.
TEST_F(TFrameControlPanelTest, SettingsAreStoredAndReadBack)
{
    // Saved with Visible false, so it must come back hidden while still kept in the list.
    fOptions.AddKeyValue(u"画像", u"/k .png .jpg", false);
    fOptions.AddKeyValue(u"文書", u"/k .txt", true);
    fFrame.BtnBack()->hide();
    fFrame.BtnReload()->hide();
    fFrame.BtnCommandOption()->hide();
    // A width other than the default 100, so the read-back proves it was stored.
    fFrame.SetCommandOptionWidth(180);
    fFrame.RegistrySave(fRegistry);

    // A fresh list and panel, so only what went through fRegistry can reach them.
    TKyKeyValueList options;
    TFrameControlPanel frame;
    frame.CommandOptionList = &options;
    frame.RegistryLoad(fRegistry);
    EXPECT_TRUE(frame.BtnBack()->isHidden());
    EXPECT_TRUE(frame.BtnReload()->isHidden());
    EXPECT_TRUE(frame.BtnCommandOption()->isHidden());
    EXPECT_FALSE(frame.BtnForward()->isHidden());
    EXPECT_FALSE(frame.BtnSearch()->isHidden());
    EXPECT_EQ(frame.CommandOptionWidth(), 180);
    // Both entries return, the hidden one included, in their saved order.
    ASSERT_EQ(options.Count(), 2);
    EXPECT_EQ(options.Keys(0), u"画像");
    EXPECT_FALSE(options.KeyValueItem(0).Visible);
    EXPECT_EQ(options.Values(1), u"/k .txt");
    // "画像" is hidden and so is missing from the menu, leaving only "文書" between the fixed ends.
    EXPECT_EQ(Captions(*frame.BtnCommandOption()), (std::vector<std::string>{"すべて", "文書", "追加..."}));
}

// A hidden option is not offered, and the entries after it still run their own command.
TEST_F(TFrameControlPanelTest, ChosenOptionSkipsHiddenOnes)
{
    // The first option is hidden, so list positions and menu positions no longer match.
    fOptions.AddKeyValue(u"A", u"/a", false);
    fOptions.AddKeyValue(u"B", u"/b", true);
    fOptions.AddKeyValue(u"C", u"/c", true);
    // Rebuilds the menu straight from the list, without a registry load.
    fFrame.SetCommandOptionList();
    EXPECT_EQ(Captions(*fFrame.BtnCommandOption()), (std::vector<std::string>{"すべて", "B", "C", "追加..."}));
    fFrame.ESearch()->setEditText(QStringLiteral("q"));
    // Menu item 1 is "B" (list entry 1) because "A" is skipped; the log shows "/b", not "/a", so
    // the panel maps menu items to the right list entries.
    Choose(1);
    Choose(2);
    // Back to "すべて": the search runs with an empty option, logged as "q + ".
    Choose(0);
    EXPECT_EQ(fSearches, (std::vector<std::string>{"q + /b", "q + /c", "q + "}));
    Choose(1);
    fFrame.BtnCommandOption()->hide(); // the search then ignores the option
    // While the button is hidden, CommandOption is empty even though option "B" is still chosen.
    EXPECT_EQ(fFrame.CommandOption(), u"");
    // a rebuild returns to "すべて" quietly
    fFrame.BtnCommandOption()->show();
    fSearches.clear();
    // The rebuild resets the choice to index 0; fSearches stays empty, so no search is raised.
    fFrame.SetCommandOptionList();
    EXPECT_EQ(fFrame.BtnCommandOption()->Index(), 0);
    EXPECT_TRUE(fSearches.empty());
}

TEST_F(TFrameControlPanelTest, AddStoresTheSearchTextUnderTheGivenName)
{
    Load();
    // The search box text becomes the new option's command.
    fFrame.ESearch()->setEditText(QStringLiteral("/k .txt"));
    // Registered before Choose, because Choose blocks in the dialog's exec until the queued answer
    // runs.
    AnswerNextDialog([](QWidget* aDialog) {
        auto* input = qobject_cast<QInputDialog*>(aDialog);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowTitle(), QStringLiteral("表示名を入力して下さい。"));
        EXPECT_EQ(input->labelText(), QStringLiteral("表示名"));
        // The dialog opens with "名称未設定" as the suggested name.
        EXPECT_EQ(input->textValue(), QStringLiteral("名称未設定"));
        input->setTextValue(QStringLiteral("テキスト"));
        input->accept();
    });
    // With the three defaults, index 4 is "追加...".
    Choose(4); // "追加..."
    // The new option is appended as the fourth entry and is visible.
    ASSERT_EQ(fOptions.Count(), 4);
    EXPECT_EQ(fOptions.Keys(3), u"テキスト");
    EXPECT_EQ(fOptions.Values(3), u"/k .txt");
    EXPECT_TRUE(fOptions.KeyValueItem(3).Visible);
    // The new option takes menu index 4, which moves "追加..." to index 5.
    EXPECT_EQ(fFrame.BtnCommandOption()->Index(), 4);
    EXPECT_EQ(fFrame.BtnCommandOption()->ItemCaption(4), QStringLiteral("テキスト"));
    // The logged search saw "/k .txt" as both text and option, and the box is empty afterwards, so
    // it is cleared only after that one search.
    EXPECT_EQ(fSearches, (std::vector<std::string>{"/k .txt + /k .txt"})); // one search, with the new option
    EXPECT_TRUE(fFrame.ESearch()->currentText().isEmpty());

    // A save and a load into a fresh panel show the added option is stored like the others.
    fFrame.RegistrySave(fRegistry);
    TKyKeyValueList options;
    TFrameControlPanel frame;
    frame.CommandOptionList = &options;
    frame.RegistryLoad(fRegistry);
    ASSERT_EQ(options.Count(), 4);
    EXPECT_EQ(options.Keys(3), u"テキスト");
    EXPECT_EQ(options.Values(3), u"/k .txt");
}

TEST_F(TFrameControlPanelTest, AddCancelledOrWithEmptyBoxKeepsTheList)
{
    Load();
    // Picks "ファイル" first so the fall back to index 0 can be observed.
    Choose(2);
    fSearches.clear();
    // With an empty search box the panel shows a message box and no name dialog.
    AnswerNextDialog([](QWidget* aDialog) {
        auto* box = qobject_cast<QMessageBox*>(aDialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("コマンドが空白です。"));
        box->accept();
    });
    Choose(4);
    // After the empty-command warning the choice returns to "すべて" and not to the option chosen
    // before.
    EXPECT_EQ(fFrame.BtnCommandOption()->Index(), 0);

    // With text in the box the name dialog appears; this time it is rejected.
    fFrame.ESearch()->setEditText(QStringLiteral("abc"));
    AnswerNextDialog([](QWidget* aDialog) {
        ASSERT_NE(qobject_cast<QInputDialog*>(aDialog), nullptr);
        static_cast<QDialog*>(aDialog)->reject();
    });
    Choose(4);
    EXPECT_EQ(fFrame.BtnCommandOption()->Index(), 0);
    // A rejected name leaves the list at three entries and the menu at five items.
    EXPECT_EQ(fOptions.Count(), 3);
    EXPECT_EQ(fFrame.BtnCommandOption()->GetCount(), 5);
    // The search text is kept when adding is cancelled; only a successful add clears it.
    EXPECT_EQ(fFrame.ESearch()->currentText(), QStringLiteral("abc"));
    // each return to "すべて" runs the search without option
    EXPECT_EQ(fSearches, (std::vector<std::string>{" + ", "abc + "}));
}

// One layout expectation: which buttons to hide, and the widths and x positions both panels must
// end with.
struct TLayoutCase {
    const char* Name;
    // Pointers to the panel's button getters, so each case can list the buttons to hide.
    std::vector<QToolButton* (TFrameControlPanel::*)() const> Hidden;
    // Pixel width of the left button panel after SetPanel.
    int LeftWidth;
    std::vector<int> LeftX; // of the visible left buttons, in order
    int RightWidth;
    std::vector<int> RightX; // of the visible right buttons, BtnProperty last
};

// The table follows fixed steps: a plain button advances x by 22, a split button and BtnProperty
// by 42, and a panel's width is the last shown button's x plus its advance, e.g. list style at 108
// gives 150.
TEST_F(TFrameControlPanelTest, ButtonsCloseUpOverHiddenOnes)
{
    using F = TFrameControlPanel;
    // With every left button hidden the left panel stays 3 wide, not 0, and BtnProperty alone
    // makes the right panel 42.
    const std::vector<TLayoutCase> cases = {
        {"all shown", {}, 150, {0, 22, 44, 66, 108}, 86, {0, 22, 44}},
        {"back and upper folder hidden", {&F::BtnBack, &F::BtnUpperFolder}, 106, {0, 22, 64}, 86, {0, 22, 44}},
        {"split buttons hidden", {&F::BtnSearchMode, &F::BtnListViewStyle}, 66, {0, 22, 44}, 86, {0, 22, 44}},
        {"search hidden", {&F::BtnSearch}, 150, {0, 22, 44, 66, 108}, 64, {0, 22}},
        {"every left button and both right ones hidden",
         {&F::BtnBack,
          &F::BtnForward,
          &F::BtnUpperFolder,
          &F::BtnSearchMode,
          &F::BtnListViewStyle,
          &F::BtnSearch,
          &F::BtnReload},
         3,
         {},
         42,
         {0}},
    };
    for (const TLayoutCase& check : cases) {
        SCOPED_TRACE(check.Name);
        // A fresh panel for each case, so hidden buttons do not carry over to the next one.
        TFrameControlPanel frame;
        for (const auto button : check.Hidden)
            (frame.*button)()->hide();
        // SetPanel runs after the hides, so the layout is computed from the final visibilities.
        frame.SetPanel();
        std::vector<int> leftX;
        // isHidden and not isVisible, because the panel is never shown and isVisible would be
        // false for every button.
        for (QToolButton* button : {frame.BtnBack(),
                                    frame.BtnForward(),
                                    frame.BtnUpperFolder(),
                                    frame.BtnSearchMode(),
                                    frame.BtnListViewStyle()})
            if (!button->isHidden())
                leftX.push_back(button->x());
        std::vector<int> rightX;
        for (QToolButton* button : {frame.BtnSearch(), frame.BtnReload(), frame.BtnProperty()})
            if (!button->isHidden())
                rightX.push_back(button->x());
        EXPECT_EQ(frame.PanelLeftButtons()->width(), check.LeftWidth);
        EXPECT_EQ(leftX, check.LeftX);
        EXPECT_EQ(frame.PanelRightButtons()->width(), check.RightWidth);
        EXPECT_EQ(rightX, check.RightX);
    }
}

// In a shown window: the option button follows the left panel directly, keeps its width when the window
// grows, takes the splitter's drag, and hides together with the splitter's handle.
TEST_F(TFrameControlPanelTest, OptionButtonWidthAndSplitter)
{
    Load();
    // Hiding all five left buttons shrinks the left panel to its width of 3.
    for (QToolButton* button : {fFrame.BtnBack(),
                                fFrame.BtnForward(),
                                fFrame.BtnUpperFolder(),
                                fFrame.BtnSearchMode(),
                                fFrame.BtnListViewStyle()})
        button->hide();
    fFrame.SetPanel();
    fFrame.SetCommandOptionWidth(180);
    // A real window is needed: splitter sizes and handles only take effect once it is shown and
    // exposed.
    fFrame.resize(800, fFrame.height());
    fFrame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fFrame));
    QWidget* option = fFrame.BtnCommandOption();
    // The option button starts at x 3, right after the empty left panel.
    EXPECT_EQ(option->mapTo(&fFrame, QPoint(0, 0)).x(), 3);
    EXPECT_EQ(option->width(), 180);
    // When the window grows, the extra width does not go to the option button.
    fFrame.resize(900, fFrame.height());
    QApplication::processEvents();
    EXPECT_EQ(option->width(), 180);

    // Handle 1 lies between the option button and the search box; a QSplitter never shows handle
    // 0.
    QWidget* handle = fFrame.SplitterSearch()->handle(1);
    ASSERT_TRUE(handle->isVisible());
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    // Events are sent straight to the handle so the move can carry LeftButton as held while
    // reporting NoButton as its own button, the way Qt reports a drag.
    QMouseEvent press(QEvent::MouseButtonPress, grip, handle->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &press);
    const QPoint moved = grip + QPoint(40, 0);
    QMouseEvent move(QEvent::MouseMove, moved, handle->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, moved, handle->mapToGlobal(moved), Qt::LeftButton, {}, {});
    QApplication::sendEvent(handle, &release);
    // The 40-pixel drag widens the button from 180 to 220.
    EXPECT_EQ(option->width(), 220);
    // The dragged width is what RegistrySave stores under "BtnCommandOption.Width".
    fFrame.RegistrySave(fRegistry);
    EXPECT_EQ(fRegistry.ReadInteger(u"BtnCommandOption.Width", 0), 220);

    option->hide();
    // SetPanel must run after the hide for the splitter to react.
    fFrame.SetPanel();
    QApplication::processEvents();
    // With the option button hidden, the handle is hidden too and the search box moves up to x 3.
    EXPECT_FALSE(handle->isVisible());
    EXPECT_EQ(fFrame.ESearch()->mapTo(&fFrame, QPoint(0, 0)).x(), 3);
}

TEST_F(TFrameControlPanelTest, SearchBoxHandsKeysToTheMainWindow)
{
    std::vector<int> keys;
    // The handler is given each key by reference and logs it; it clears Down to 0.
    fFrame.OnSearchKeyDown = [&keys](QObject*, int& aKey, Qt::KeyboardModifiers) {
        keys.push_back(aKey);
        if (aKey == Qt::Key_Down)
            aKey = 0;
    };
    QComboBox* box = fFrame.ESearch();
    box->setEditText(QStringLiteral("abc"));
    QTest::keyClick(box, Qt::Key_D);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_D, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down}));
    // The handler saw all four keys, and "abcd" shows D still reached the editor after it.
    EXPECT_EQ(box->currentText(), QStringLiteral("abcd"));
    EXPECT_EQ(box->count(), 0); // Enter never adds the text to the drop-down list
}

} // namespace
} // namespace vexa::testing
