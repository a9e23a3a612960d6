// The settings dialog: its page tree, pages made once and kept, stay-on-top only on "OK", its size remembered.
#include <filesystem>
#include <memory>

#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "controller/KyVexaProperty.h"
#include "platform/KyQtSettingsStore.h"
#include "tests/window/MainWindowFixture.h"
#include "ui/UnitFrameControlPanel.h"
#include "ui/settings/UnitFormVexaProperty.h"
#include "ui/settings/UnitFramePropertyButton.h"
#include "ui/settings/UnitFramePropertyColumn.h"
#include "ui/settings/UnitFramePropertyWindow.h"

namespace vexa::testing
{

namespace
{

// The pages the page area shows right now.
int ShownPages(const TFormVexaProperty& aDialog)
{
    // Counts only widget children visible relative to the page area, so a page that was made and
    // then hidden is not counted, and non-widget children are skipped.
    int shown = 0;
    for (const QObject* child : aDialog.PanelFrame()->children())
        if (const auto* page = qobject_cast<const QWidget*>(child); page && page->isVisibleTo(aDialog.PanelFrame()))
            ++shown;
    return shown;
}

void SetChecked(QListWidgetItem* aRow, bool aChecked)
{
    aRow->setCheckState(aChecked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// The dialog as the window opens it, over the window's controller, but shown without exec(). It is a child of
// the window: free it before the window.
class SettingsDialogTest : public MainWindowFixture
{
protected:
    static std::unique_ptr<TFormVexaProperty> Open(TVexaFormMain& aWindow)
    {
        // The second argument is left null here, where DisplayPagesTest passes an image list.
        auto dialog = std::make_unique<TFormVexaProperty>(&aWindow, nullptr);
        // Set before any node is clicked, since a page made on a click is filled from this
        // controller and writes back to it.
        dialog->VexaProperty = &aWindow.Property();
        dialog->show();
        return dialog;
    }
};

TEST_F(SettingsDialogTest, TheTreeListsEveryPageByTopicFullyExpandedAndNoneIsShownAtFirst)
{
    auto window = Start();
    auto dialog = Open(*window);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vexa 設定"));
    EXPECT_EQ(dialog->BtnOK()->text(), QStringLiteral("OK"));

    // Topics go in as they are and their pages indented by two spaces, so the joined string
    // records the tree's shape; isExpanded is only checked on topics that have pages.
    QStringList shape;
    for (int i = 0; i < dialog->TreeView()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* topic = dialog->TreeView()->topLevelItem(i);
        shape << topic->text(0);
        for (int k = 0; k < topic->childCount(); ++k) {
            EXPECT_TRUE(topic->isExpanded());
            shape << QStringLiteral("  ") + topic->child(k)->text(0);
        }
    }
    EXPECT_EQ(shape.join(QLatin1Char('|')),
              QStringLiteral("表示|  ウィンドウ|  ボタン|  リスト|検索|  対象フォルダ|  保存|  コマンド|"
                             "サムネイル|バージョン情報"));
    // Nothing is selected, nothing is shown and the window page object does not exist yet: pages
    // are made only when their node is clicked.
    EXPECT_TRUE(dialog->TreeView()->selectedItems().isEmpty());
    EXPECT_EQ(ShownPages(*dialog), 0);
    EXPECT_EQ(dialog->FrameProperty_Window(), nullptr);
    dialog->close();
    dialog.reset();
    Close(window);
}

TEST_F(SettingsDialogTest, APageIsMadeOnceAndShownAgainAsItWasLeft)
{
    auto window = Start();
    TVexaProperty& property = window->Property();
    auto dialog = Open(*window);

    dialog->ClickNode(dialog->TreeNode_Window());
    TFrameProperty_Window* page = dialog->FrameProperty_Window();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->Item_HideAuto()->checkState(), Qt::Unchecked);

    dialog->ClickNode(dialog->TreeNode_Button());
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(ShownPages(*dialog), 1);
    property.HideAuto = true; // behind the page's back: a page shown again is not filled again

    dialog->ClickNode(dialog->TreeNode_Window());
    // The same object comes back, so the page was kept rather than made again.
    EXPECT_EQ(dialog->FrameProperty_Window(), page);
    EXPECT_EQ(page->Item_HideAuto()->checkState(), Qt::Unchecked);
    EXPECT_EQ(ShownPages(*dialog), 1);
    dialog->close();
    dialog.reset();
    Close(window);
}

TEST_F(SettingsDialogTest, ATopicNodeOrNoNodeLeavesThePageAreaEmpty)
{
    auto window = Start();
    auto dialog = Open(*window);
    // The cast gives the braced list a single element type, so it deduces QTreeWidgetItem*.
    for (QTreeWidgetItem* empty : {dialog->TreeNode_Display(), dialog->TreeNode_Search(), (QTreeWidgetItem*)nullptr}) {
        SCOPED_TRACE(empty ? empty->text(0).toStdString() : "no node");
        // The column page is shown first each time so that the following click has a page to take
        // away.
        dialog->ClickNode(dialog->TreeNode_Column());
        EXPECT_EQ(ShownPages(*dialog), 1);
        dialog->ClickNode(empty);
        EXPECT_EQ(ShownPages(*dialog), 0);
        EXPECT_NE(dialog->FrameProperty_Column(), nullptr) << "kept while the dialog lives";
    }
    dialog->close();
    dialog.reset();
    Close(window);
}

TEST_F(SettingsDialogTest, StayOnTopWaitsForOkWhileEveryOtherChangeIsAppliedAtOnce)
{
    // Each case sets the controller's StayOnTop, optionally flips the window page's check against
    // it, closes with or without OK, and states what StayOnTop must be afterwards.
    struct Case {
        const char* Name;
        bool Before;
        bool OpenWindowPage; // and turn its check the other way
        bool PressOK;
        bool After;
    };
    // In the first case the check goes from off to on but the dialog is only closed, so StayOnTop
    // stays false; in the last two the window page is never made and OK keeps the starting value.
    for (const Case& c : {Case{"closed without OK", false, true, false, false},
                          Case{"OK", false, true, true, true},
                          Case{"OK without the window page, on", true, false, true, true},
                          Case{"OK without the window page, off", false, false, true, false}}) {
        SCOPED_TRACE(c.Name);
        // Each case starts from no settings file, so what an earlier case's window saved does not
        // carry over.
        std::filesystem::remove(SettingsFile());
        auto window = Start();
        TVexaProperty& property = window->Property();
        property.StayOnTop = c.Before;
        auto dialog = Open(*window);
        dialog->ClickNode(dialog->TreeNode_Button());
        // The Back row is unchecked in every case so that the check below shows page changes other
        // than stay-on-top do not wait for OK.
        SetChecked(dialog->FrameProperty_Button()->Item_Back(), false);
        if (c.OpenWindowPage) {
            dialog->ClickNode(dialog->TreeNode_Window());
            SetChecked(dialog->FrameProperty_Window()->Item_StayOnTop(), !c.Before);
        }
        if (c.PressOK)
            QTest::mouseClick(dialog->BtnOK(), Qt::LeftButton);
        else
            dialog->close();
        // close() on a shown QDialog rejects it, which is why the case without OK expects
        // Rejected.
        EXPECT_EQ(dialog->result(), c.PressOK ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(property.StayOnTop, c.After);
        EXPECT_TRUE(window->FrameControlPanel()->BtnBack()->isHidden()) << "applied whichever way it closed";
        dialog.reset();
        Close(window);
    }
}

TEST_F(SettingsDialogTest, TheDialogOpensCentredOnItsOwnerWithTheSizeItWasClosedWith)
{
    auto window = Start();
    window->move(150, 100); // room around it on the screen for the larger dialog
    const QSize designed(559, 445);
    {
        TFormVexaProperty dialog(window.get(), nullptr);
        EXPECT_EQ(dialog.size(), designed) << "no size remembered yet";
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QPoint offset = dialog.frameGeometry().center() - window->frameGeometry().center();
        // The two frame centres may differ by at most 2 pixels in x and y together.
        EXPECT_LE(offset.manhattanLength(), 2);
        dialog.resize(640, 480);
        dialog.close();
    }
    // Read straight from the INI file, after the dialog above was closed and destroyed at the end
    // of its scope.
    QSettings saved(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
    EXPECT_EQ(saved.value(QStringLiteral("5/Property_Width")).toInt(), 640);
    EXPECT_EQ(saved.value(QStringLiteral("5/Property_Height")).toInt(), 480);
    {
        TFormVexaProperty dialog(window.get(), nullptr);
        // This dialog is never shown, so the stored size is applied while it is being constructed.
        EXPECT_EQ(dialog.size(), QSize(640, 480));
    }
    Close(window);

    // The window's own save at its close keeps the dialog's values beside its own.
    auto again = Start();
    {
        TFormVexaProperty dialog(again.get(), nullptr);
        EXPECT_EQ(dialog.size(), QSize(640, 480));
    }
    Close(again);
}

} // namespace vexa::testing
