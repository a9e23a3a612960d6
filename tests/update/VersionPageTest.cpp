// The page "バージョン情報" over a local server: its controls, the check in the background, the update button, and
// the main window closing once the updater has started.
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include "platform/KyQtSettingsStore.h"
#include "tests/update/RelumenFixture.h"
#include "tests/update/TestHttpServer.h"
#include "tests/update/VersionCheckSupport.h"
#include "ui/settings/UnitFramePropertyVersion.h"
#include "update/KyBuildVersion.h"
#include "update/KyVersionCheck.h"

namespace vexa::testing
{

namespace
{

// Counts the closes that reach it, as the main window's closing path would run.
class ClosingWindow final : public QWidget
{
public:
    // Counts closeEvent calls, so a test can tell the page closed the main window exactly once.
    int Closes = 0;

protected:
    void closeEvent(QCloseEvent* aEvent) override
    {
        ++Closes;
        // Accepting lets the close go through and hide the window, which the tests then check with
        // isVisible.
        aEvent->accept();
    }
};

// Points the page's update address at the local server through the settings file, collects the
// page's messages in fMessages instead of showing them, and removes the settings file after each
// test.
class VersionPageTest : public RelumenFixture
{
protected:
    void SetUp() override
    {
        RelumenFixture::SetUp();
        QSettings settings(TKyQtSettingsStore::DefaultFileName(), QSettings::IniFormat);
        // The address is in the settings file before the page's SetValue runs.
        settings.setValue(QStringLiteral("5/UpdateURL"), fServer.Url("/vexa/version64.txt"));
        fPage.SetValue();
        fPage.OnMessage = [this](const QString& aText) {
            fMessages.push_back(aText);
        };
        fPage.SetRelumenLauncher(Launcher());
        fPage.show();
    }
    void TearDown() override { QFile::remove(TKyQtSettingsStore::DefaultFileName()); }

    // Answer sets the general table, so the same body serves both the HEAD and the GET.
    void Reply(const QByteArray& aBody)
    {
        TestAnswer answer;
        answer.Body = aBody;
        fServer.Answer("/vexa/version64.txt", answer);
    }
    // Clicks "更新確認": the button is off at once and on again when the check has ended.
    void Check()
    {
        // The click starts the check. The button being enabled again is the only sign used that
        // the check has ended.
        QTest::mouseClick(fPage.BtnCheckVersion(), Qt::LeftButton);
        EXPECT_FALSE(fPage.BtnCheckVersion()->isEnabled());
        EXPECT_TRUE(WaitUntil([this] {
            return fPage.BtnCheckVersion()->isEnabled();
        }));
    }

    // Declared before fPage, so the page is destroyed before the server.
    TestHttpServer fServer;
    TFrameProperty_Version fPage;
    std::vector<QString> fMessages;
};

} // namespace

// Before any check, the latest-version label shows question marks and the update controls are off,
// though elevation starts checked.
TEST_F(VersionPageTest, ShowsTheNameAndTheBuildsVersionBeforeAnyCheck)
{
    EXPECT_EQ(fPage.LAppName()->text(), QStringLiteral("Vexa5 β2 64bit"));
    EXPECT_EQ(fPage.LAppName()->font().pixelSize(), 21);
    EXPECT_EQ(fPage.LVersion()->text(), QString::fromStdU16String(std::u16string(KyBuildVersion())));
    EXPECT_EQ(fPage.LNewVersion()->text(), QStringLiteral("?.?.?.?"));
    EXPECT_EQ(fPage.BtnCheckVersion()->text(), QStringLiteral("更新確認"));
    EXPECT_EQ(fPage.BtnRelumen()->text(), QStringLiteral("自動更新"));
    EXPECT_FALSE(fPage.BtnRelumen()->isEnabled());
    EXPECT_EQ(fPage.CBElevation()->text(), QStringLiteral("管理者権限で実行する"));
    EXPECT_TRUE(fPage.CBElevation()->isChecked());
    EXPECT_FALSE(fPage.CBElevation()->isEnabled());
    EXPECT_TRUE(fPage.MemoReleaseNote()->isReadOnly());
    EXPECT_TRUE(fPage.MemoReleaseNote()->toPlainText().isEmpty());
}

TEST_F(VersionPageTest, APackageEnablesTheUpdateAndAReplyWithoutOneDisablesItAgain)
{
    // The spaces around the version are kept as they are in the label. The note lines are joined
    // with '\n', keeping the empty line and dropping the final line end.
    Reply("$version= 5.0.2.0 \r\n$url=https://example.org/v.zip\r\nline 1\r\n\r\nline 3\r\n");
    Check();
    EXPECT_EQ(fPage.LNewVersion()->text(), QStringLiteral(" 5.0.2.0 "));
    EXPECT_EQ(fPage.MemoReleaseNote()->toPlainText(), QStringLiteral("line 1\n\nline 3"));
    EXPECT_TRUE(fPage.BtnRelumen()->isEnabled());
    EXPECT_TRUE(fPage.CBElevation()->isEnabled());

    // A reply with no $ lines resets the version to question marks and turns the update controls
    // off again.
    Reply("only a note");
    Check();
    EXPECT_EQ(fPage.LNewVersion()->text(), QStringLiteral("?.?.?.?"));
    EXPECT_EQ(fPage.MemoReleaseNote()->toPlainText(), QStringLiteral("only a note"));
    EXPECT_FALSE(fPage.BtnRelumen()->isEnabled());
    EXPECT_FALSE(fPage.CBElevation()->isEnabled());

    // A plain http package keeps the update off, and none of these three checks produced a
    // message.
    Reply("$url=http://example.org/v.zip");
    Check();
    EXPECT_FALSE(fPage.BtnRelumen()->isEnabled()) << "a plain http package is not handed on";
    EXPECT_TRUE(fMessages.empty());
}

// Each case first runs a good check, then a failing one. The failure must give one message and
// leave the label, the note and the update button as the good check set them.
TEST_F(VersionPageTest, AFailedCheckIsToldAndKeepsWhatTheLastGoodOneShowed)
{
    struct Case {
        const char* Name;
        TestAnswer Head;
        TestAnswer Get;
        QString Message; // how the message starts
    };
    TestAnswer huge;
    huge.Stream = qint64(256) << 20;
    huge.NoLength = true;
    // 404, no body, no headers, not silent.
    const TestAnswer notFound{404, {}, {}, false};
    const Case cases[] = {
        {"not found", notFound, notFound, QStringLiteral("指定したページまたはファイルが見つかりませんでした．")},
        {"a reply past the limit", {}, huge, QString::fromStdU16String(std::u16string(kKyVersionReplyTooLarge))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both tables are set, since a GET answer left from the previous case would otherwise
        // override the general one.
        const TestAnswer good{200, "$version=5.1\r\n$url=https://example.org/v.zip\r\nnote", {}, false};
        fServer.Answer("/vexa/version64.txt", good);
        fServer.AnswerGet("/vexa/version64.txt", good);
        Check();
        // For the oversized case the HEAD gets a default empty 200, and only the GET streams
        // without a length.
        fServer.Answer("/vexa/version64.txt", c.Head);
        fServer.AnswerGet("/vexa/version64.txt", c.Get);
        fMessages.clear();
        Check();
        ASSERT_EQ(fMessages.size(), 1u);
        EXPECT_TRUE(fMessages[0].startsWith(c.Message)) << fMessages[0].toStdString();
        EXPECT_EQ(fPage.LNewVersion()->text(), QStringLiteral("5.1"));
        EXPECT_EQ(fPage.MemoReleaseNote()->toPlainText(), QStringLiteral("note"));
        EXPECT_TRUE(fPage.BtnRelumen()->isEnabled());
    }
}

// Three oversized notes must each end with '\n' and the cut mark. They must have at most
// kKyReleaseNoteMaxLines + 1 lines, and at most the character limit plus one '\n' per line plus
// the mark.
TEST_F(VersionPageTest, TheShownNoteIsCutWithAMark)
{
    struct Case {
        const char* Name;
        QByteArray Reply;
    };
    QByteArray lines;
    for (int i = 0; i < 5000; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    const Case cases[] = {
        {"many lines", lines},
        {"one long line", QByteArray(200000, 'x')},
        {"a million line ends", QByteArray(kKyVersionReplyLimit, '\n')},
    };
    const QString mark = QString::fromStdU16String(std::u16string(kKyReleaseNoteCut));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reply(c.Reply);
        Check();
        const QString shown = fPage.MemoReleaseNote()->toPlainText();
        EXPECT_TRUE(shown.endsWith(QLatin1Char('\n') + mark));
        EXPECT_LE(fPage.MemoReleaseNote()->blockCount(), static_cast<int>(kKyReleaseNoteMaxLines + 1));
        EXPECT_LE(shown.size(), static_cast<qsizetype>(kKyReleaseNoteMaxChars + kKyReleaseNoteMaxLines + mark.size()));
        EXPECT_TRUE(fMessages.empty());
    }
    // The last case was all line ends, so the shown note begins with empty lines.
    EXPECT_TRUE(fPage.MemoReleaseNote()->toPlainText().startsWith(QStringLiteral("\n\n\n")));
}

TEST_F(VersionPageTest, TheUpdateStartsRelumenAndClosesTheMainWindowAndTheDialog)
{
    ClosingWindow mainForm;
    mainForm.show();
    // The dialog is a child of the main window, like a settings dialog over it.
    QDialog dialog(&mainForm);
    auto* layout = new QVBoxLayout(&dialog);
    fPage.setParent(&dialog);
    layout->addWidget(&fPage);
    // Declared after the dialog, so it is destroyed first and takes the page out of the dialog
    // before the dialog could delete it as a child.
    struct GiveBack {
        QWidget& Page;
        ~GiveBack() { Page.setParent(nullptr); } // the fixture owns the page, not the dialog
    } giveBack{fPage};
    fPage.MainForm = &mainForm;
    dialog.show();

    Reply("$url=https://example.org/v.zip");
    Check();
    // Elevation starts checked, so one click turns it off, and then the update button's tooltip
    // must be empty.
    QTest::mouseClick(fPage.CBElevation(), Qt::LeftButton);
    EXPECT_FALSE(fPage.ElevationRequired());
    EXPECT_TRUE(fPage.BtnRelumen()->toolTip().isEmpty());
    QTest::mouseClick(fPage.BtnRelumen(), Qt::LeftButton);

    // The Relumen start's second argument must be the package address.
    EXPECT_EQ(StartedWith(QStringLiteral("Relumen")).value(1), QStringLiteral("https://example.org/v.zip"));
    // No pkexec.args file appears in the fixture folder when elevation is off.
    EXPECT_FALSE(QFile::exists(fFolder.filePath(QStringLiteral("pkexec.args")))) << "no elevation asked";
    EXPECT_EQ(mainForm.Closes, 1);
    EXPECT_FALSE(mainForm.isVisible());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(fMessages.empty());
}

// With elevation left on, the start goes through pkexec with the Relumen path as its first
// argument, and the main window gets one close.
TEST_F(VersionPageTest, ElevationGoesThroughPkexecAndAFailedStartKeepsTheWindow)
{
    ClosingWindow mainForm;
    mainForm.show();
    fPage.MainForm = &mainForm;
    Reply("$url=https://example.org/v.zip");
    Check();
    EXPECT_TRUE(fPage.ElevationRequired());
    EXPECT_FALSE(fPage.BtnRelumen()->toolTip().isEmpty()) << "the elevation is shown";
    QTest::mouseClick(fPage.BtnRelumen(), Qt::LeftButton);
    EXPECT_EQ(StartedWith(QStringLiteral("pkexec")).value(0), QString::fromStdString(Folder() + "/Relumen"));
    EXPECT_EQ(mainForm.Closes, 1);

    // The window is shown again so the next failures can be seen leaving it visible.
    mainForm.show();
    // With this launcher the start fails: the page gives the start-failure message, and Closes
    // stays at 1.
    fPage.SetRelumenLauncher(TKyRelumenLauncher(Program(), QString()));
    QTest::mouseClick(fPage.BtnRelumen(), Qt::LeftButton);
    EXPECT_EQ(fMessages, std::vector<QString>{QStringLiteral("自動更新プログラムの起動に失敗しました。")});
    EXPECT_EQ(mainForm.Closes, 1);
    EXPECT_TRUE(mainForm.isVisible());

    // Once the Relumen file is gone, the page gives the not-present message instead, and the
    // window stays open.
    ASSERT_TRUE(QFile::remove(fFolder.filePath(QStringLiteral("Relumen"))));
    QTest::mouseClick(fPage.BtnRelumen(), Qt::LeftButton);
    EXPECT_EQ(fMessages.back(), QStringLiteral("自動更新プログラムが存在しません。"));
    EXPECT_TRUE(mainForm.isVisible());
}

} // namespace vexa::testing
