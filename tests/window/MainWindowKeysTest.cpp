// The keys the toolbar's hints name, from wherever the focus is; the list's and the search box's own keys stay
// theirs.
#include <filesystem>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QToolButton>

#include "catalogue/KyVexa.h"
#include "catalogue/KyVexaBase.h"
#include "controller/KyVexaProperty.h"
#include "query/KyVexaCommand.h"
#include "support/KyUnicode.h"
#include "tests/window/MainWindowFixture.h"
#include "ui/KyListView.h"
#include "ui/UnitFrameControlPanel.h"

namespace vexa::testing
{

TEST_F(MainWindowFixture, HintsNameTheKeysThatWork)
{
    auto window = Start();
    const TFrameControlPanel& panel = *window->FrameControlPanel();
    struct Case {
        QToolButton* Button;
        const char* Hint;
    };
    // Each hint names in parentheses the key the tests below press; the tooltips are compared with
    // the UTF-8 literals.
    for (const Case& c : {Case{panel.BtnBack(), "戻る(Ctrl+B)"},
                          Case{panel.BtnForward(), "進む(Alt+→)"},
                          Case{panel.BtnUpperFolder(), "上のフォルダへ移動(Ctrl+U)"},
                          Case{panel.BtnSearch(), "検索(Ctrl+F)"},
                          Case{panel.BtnReload(), "更新(Ctrl+R)"},
                          Case{panel.BtnProperty(), "プロパティ(Ctrl+P)"}}) {
        SCOPED_TRACE(c.Hint);
        EXPECT_EQ(c.Button->toolTip(), QString::fromUtf8(c.Hint));
    }

    // Keys of the list and the search box reach them.
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>()) {
        for (const QKeySequence& taken : {QKeySequence(Qt::CTRL | Qt::Key_C),
                                          QKeySequence(Qt::Key_F2),
                                          QKeySequence(Qt::Key_Delete),
                                          QKeySequence(Qt::CTRL | Qt::Key_A),
                                          QKeySequence(Qt::Key_Return),
                                          QKeySequence(Qt::Key_Down)})
            EXPECT_NE(shortcut->key(), taken) << taken.toString().toStdString();
    }
    Close(window);
}

TEST_F(MainWindowFixture, NavigationKeysWorkFromTheListAndFromTheSearchBox)
{
    auto window = Start();
    Scan(*window);
    TKyFile* root = window->Vexa().Base().GetFileFromPath(DecodeFileName(fRoot));
    TKyFile* documents = window->Vexa().Base().GetFileFromPath(DecodeFileName(fRoot + "/ドキュメント"));
    ASSERT_TRUE(root && documents);
    // The same navigation keys are pressed once with the focus in the list view and once in the
    // search box.
    QWidget* places[] = {window->ListView()->CurrentView(), window->FrameControlPanel()->ESearch()};
    for (QWidget* place : places) {
        SCOPED_TRACE(place->metaObject()->className());
        // Each pass starts in ドキュメント, so both passes expect the same folders.
        window->Property().SetFolder(documents);
        const auto press = [place](Qt::Key aKey, Qt::KeyboardModifiers aModifiers) {
            place->setFocus();
            QTest::keyClick(place, aKey, aModifiers);
        };
        // Ctrl+U goes up to the root and Ctrl+B back to ドキュメント. Alt+Right goes forward to the root
        // again and Alt+Left back, and Alt+Up goes up like Ctrl+U.
        press(Qt::Key_U, Qt::ControlModifier);
        EXPECT_EQ(window->VexaCommand().FocusFolder(), root);
        press(Qt::Key_B, Qt::ControlModifier);
        EXPECT_EQ(window->VexaCommand().FocusFolder(), documents);
        press(Qt::Key_Right, Qt::AltModifier);
        EXPECT_EQ(window->VexaCommand().FocusFolder(), root);
        press(Qt::Key_Left, Qt::AltModifier);
        EXPECT_EQ(window->VexaCommand().FocusFolder(), documents);
        press(Qt::Key_Up, Qt::AltModifier);
        EXPECT_EQ(window->VexaCommand().FocusFolder(), root);
    }

    // Ctrl+F and Ctrl+L both move the focus from the list to the search box and select the text
    // already there, "報告".
    for (const Qt::Key key : {Qt::Key_F, Qt::Key_L}) {
        SCOPED_TRACE(key);
        QComboBox* box = window->FrameControlPanel()->ESearch();
        box->setEditText(QStringLiteral("報告"));
        window->ListView()->CurrentView()->setFocus();
        QTest::keyClick(window->ListView()->CurrentView(), key, Qt::ControlModifier);
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("報告"));
    }
    Close(window);
}

TEST_F(MainWindowFixture, ReloadKeysScanAndCtrlQClosesThroughTheSavePath)
{
    for (const QKeySequence& key : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        SCOPED_TRACE(key.toString().toStdString());
        // Each key gets a fresh window with no catalogue on disk, so the first save has to ask for
        // a path.
        std::filesystem::remove(DefaultCatalogue());
        fDialogs.clear();
        auto window = Start();
        TVexa& vexa = window->Vexa();
        vexa.Base().RootDirs().ClearItem();
        vexa.Base().RootDirs().AddKeyValue(u"テスト", DecodeFileName(fRoot));
        QTest::keySequence(window.get(), key);
        EXPECT_TRUE(WaitFor([&vexa] {
            return !vexa.ReLoading() && vexa.Base().Count() > 0;
        }));
        // Ctrl+Q closes through saving. The window hides, exactly one dialog is asked, and since
        // it is confirmed with its proposed path, the catalogue appears at DefaultCatalogue.
        QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(fDialogs.size(), 1u) << "the first save's dialog";
        EXPECT_TRUE(std::filesystem::exists(DefaultCatalogue()));
        // The window is freed in each pass, before the next Start.
        window.reset();
    }
}

} // namespace vexa::testing
