// Catalogues named on the command line: opened at start instead of the last one, as the menu's "開く" opens them,
// and handed over to the running window by a second start; names that are no UTF-8 arrive as they are.
#include <fstream>

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QTest>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalogue/KyVexa.h"
#include "catalogue/KyVexaBase.h"
#include "channel/KyInstanceLock.h"
#include "channel/KyVexaResource.h"
#include "platform/KyFileUri.h"
#include "query/KyFileHistoryList.h"
#include "support/KyKeyValueList.h"
#include "support/KyUnicode.h"
#include "tests/TestHome.h"
#include "tests/window/MainWindowFixture.h"
#include "ui/window/KyVexaCommandLine.h"

extern char** environ;

namespace vexa::testing
{

namespace
{

std::string ProgramPath()
{
    const char* folder = std::getenv("VEXA_PROGRAM_DIR");
    return std::string(folder ? folder : ".") + "/Vexa";
}

std::string CurrentFolder()
{
    char folder[4096];
    return getcwd(folder, sizeof(folder)) ? std::string(folder) : std::string();
}

class MainWindowOpenFileTest : public MainWindowFixture
{
protected:
    // Two catalogues beside the tree: fWhole of the whole tree and fPart of its folder ドキュメント, which was
    // opened last and so is what a start without a file loads.
    void MakeCatalogues()
    {
        const std::string folder = MakeTestFolder();
        fWhole = folder + "/全体\xff.vexa";
        fPart = folder + "/一部.vexa";
        auto window = Start();
        Scan(*window);
        std::u16string error;
        ASSERT_TRUE(window->Vexa().SaveToFile(fWhole, error)) << TextToUtf8(error);

        TVexa& vexa = window->Vexa();
        vexa.Base().RootDirs().ClearItem();
        vexa.Base().RootDirs().AddKeyValue(u"部分", DecodeFileName(fRoot + "/ドキュメント"));
        QTest::keyClick(window.get(), Qt::Key_F5);
        ASSERT_TRUE(WaitFor([&vexa] {
            return !vexa.ReLoading();
        }));
        ASSERT_TRUE(vexa.SaveToFile(fPart, error)) << TextToUtf8(error);
        window->VexaFileHistoryList().AddPath(DecodeFileName(fPart));
        Close(window);
    }

    // The search folder of the window's catalogue: tells the two catalogues apart.
    static std::u16string RootOf(TVexaFormMain& aWindow)
    {
        const TKyKeyValueList& roots = aWindow.Vexa().Base().RootDirs();
        return roots.Count() == 1 ? roots.Values(0) : u"<" + Utf8ToText(std::to_string(roots.Count())) + u" roots>";
    }
    static std::u16string Recent(TVexaFormMain& aWindow, int aIndex)
    {
        const TKyFileHistoryList& recent = aWindow.VexaFileHistoryList();
        return aIndex < recent.Count() ? recent.Strings(aIndex) : std::u16string();
    }
    // The window shows the catalogue at aPath, of the search folder aRoot, and lists it first among the recent.
    static bool Shows(TVexaFormMain& aWindow, const std::string& aPath, const std::string& aRoot)
    {
        return !aWindow.Vexa().Loading() && Recent(aWindow, 0) == DecodeFileName(aPath)
            && RootOf(aWindow) == DecodeFileName(aRoot) && aWindow.Vexa().Base().Count() > 0;
    }
    bool Told(const std::string& aPath) const
    {
        for (const std::u16string& message : fMessages) {
            if (message.find(DecodeFileName(aPath)) != std::u16string::npos
                && message.find(u"読み込めません") != std::u16string::npos)
                return true;
        }
        return false;
    }

    std::string fWhole;
    std::string fPart;
};

// Runs the program with aArgument exactly as given (bytes) while the window keeps handling its messages; the
// program's exit status, or -1 when it did not end in time.
int RunProgram(const std::string& aArgument)
{
    const std::string program = ProgramPath();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(aArgument.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    const bool ended = WaitFor([&] {
        return waitpid(pid, &status, WNOHANG) == pid;
    });
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(MainWindowOpenFileTest, AFileGivenAtStartOpensInsteadOfTheLastOne)
{
    MakeCatalogues();
    auto window = Start({}, fWhole);
    EXPECT_TRUE(Shows(*window, fWhole, fRoot)) << TextToUtf8(RootOf(*window));
    EXPECT_EQ(Recent(*window, 1), DecodeFileName(fPart));
    EXPECT_TRUE(fMessages.empty());
    Close(window);

    // The file given is the last one now, as after the menu's "開く".
    window = Start();
    EXPECT_TRUE(Shows(*window, fWhole, fRoot));
    Close(window);
}

TEST_F(MainWindowOpenFileTest, AFileThatCannotBeReadIsToldAndTheLastOneOpens)
{
    MakeCatalogues();
    const std::string folder = MakeTestFolder();
    const std::string fifo = folder + "/管\xfe.vexa";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {folder + "/なし\xfe.vexa", folder, fifo}) {
        SCOPED_TRACE(path);
        fMessages.clear();
        auto window = Start({}, path);
        EXPECT_TRUE(WaitFor([&] {
            return Told(path);
        }));
        EXPECT_TRUE(Shows(*window, fPart, fRoot + "/ドキュメント"));
        EXPECT_EQ(window->VexaFileHistoryList().Count(), 1);
        Close(window);
    }
}

TEST_F(MainWindowOpenFileTest, ASecondStartHandsItsFileToTheRunningWindow)
{
    MakeCatalogues();
    TKyInstanceLock lock; // this process stands for the first start
    ASSERT_TRUE(lock.TryAcquire(Vexa_MutexName));
    auto window = Start(Vexa_EndpointName);
    ASSERT_TRUE(Shows(*window, fPart, fRoot + "/ドキュメント"));
    window->showMinimized();
    ASSERT_TRUE(WaitFor([&window] {
        return window->isMinimized();
    }));

    // The path as the file system names it: shown, opened, first among the recent.
    EXPECT_EQ(RunProgram(fWhole), 0);
    EXPECT_TRUE(WaitFor([&] {
        return Shows(*window, fWhole, fRoot);
    })) << TextToUtf8(RootOf(*window));
    EXPECT_TRUE(!window->isMinimized() && window->isVisible());
    EXPECT_EQ(Recent(*window, 1), DecodeFileName(fPart));

    // A launcher's file URI, escaped byte by byte.
    EXPECT_EQ(RunProgram(KyFileUri(fPart)), 0);
    EXPECT_TRUE(WaitFor([&] {
        return Shows(*window, fPart, fRoot + "/ドキュメント");
    }));

    // While a modal dialog is open the file waits, and opens once the dialog has closed.
    {
        QDialog dialog(window.get());
        dialog.setModal(true);
        dialog.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        EXPECT_EQ(RunProgram(fWhole), 0);
        QTest::qWait(0);
        EXPECT_EQ(Recent(*window, 0), DecodeFileName(fPart));
        dialog.close();
    }
    EXPECT_TRUE(WaitFor([&] {
        return Shows(*window, fWhole, fRoot);
    }));

    // A missing file: the running window tells it and keeps its catalogue.
    const std::string missing = fRoot + "/なし\xfe.vexa";
    EXPECT_EQ(RunProgram(missing), 0);
    EXPECT_TRUE(WaitFor([&] {
        return Told(missing);
    }));
    EXPECT_TRUE(Shows(*window, fWhole, fRoot));
    EXPECT_TRUE(fMessages.size() == 1) << fMessages.size();
    Close(window);
}

TEST(VexaCommandLineTest, ReadsOneFileAsAPathOrAFileUri)
{
    using TAction = TKyVexaCommandLine::TAction;
    const std::string here = CurrentFolder();
    struct TCase {
        std::vector<std::string> Args;
        TAction Action;
        std::string Path;
    };
    const TCase cases[] = {
        {{}, TAction::Run, ""},
        {{"a.vexa"}, TAction::Run, here + "/a.vexa"},
        {{"./x//y/../a.vexa"}, TAction::Run, here + "/x/y/../a.vexa"},
        {{"/t/a\xff.vexa"}, TAction::Run, "/t/a\xff.vexa"},
        {{"file:///t/a%20b%FF%2F.vexa"}, TAction::Run, "/t/a b\xff/.vexa"},
        {{"FILE://localhost/t/a.vexa"}, TAction::Run, "/t/a.vexa"},
        {{"--", "-a.vexa"}, TAction::Run, here + "/-a.vexa"},
        {{"--help"}, TAction::Help, ""},
        {{"a.vexa", "-h", "b"}, TAction::Help, ""},
        {{"--version"}, TAction::Version, ""},
        {{"-x"}, TAction::Usage, ""},
        {{"--file=a.vexa"}, TAction::Usage, ""},
        {{"a.vexa", "b.vexa"}, TAction::Usage, ""},
        {{""}, TAction::Usage, ""},
        {{"file://host/t/a.vexa"}, TAction::Usage, ""},
        {{"file:///t/%zz.vexa"}, TAction::Usage, ""},
        {{"file:///t/a%0"}, TAction::Usage, ""},
        {{"file:///t/a%00b"}, TAction::Usage, ""},
        {{"file:///t/a.vexa?x=1"}, TAction::Usage, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.empty() ? std::string("(none)") : c.Args.front());
        const TKyVexaCommandLine line = ParseVexaCommandLine(c.Args);
        EXPECT_EQ(line.Action, c.Action);
        EXPECT_EQ(line.Path, c.Path);
        EXPECT_EQ(line.Error.empty(), c.Action != TAction::Usage);
    }
}

TEST(VexaCommandLineTest, HelpVersionAndWrongUsageNeedNoDisplay)
{
    struct TCase {
        QStringList Args;
        int ExitCode;
        const char* Out; // on standard output
        const char* Err; // on standard error
    };
    const TCase cases[] = {
        {{QStringLiteral("--help")}, 0, "使い方：Vexa", ""},
        {{QStringLiteral("--version")}, 0, "Vexa " VEXA_VERSION_TEXT "\n", ""},
        {{QStringLiteral("--bogus")}, 2, "", "--bogus"},
        {{QStringLiteral("a.vexa"), QStringLiteral("b.vexa")}, 2, "", "b.vexa"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(ProgramPath()), c.Args);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), c.ExitCode);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(c.Out[0] == '\0' ? out.isEmpty() : out.startsWith(QString::fromUtf8(c.Out))) << out.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.Err))) << err.toStdString();
        EXPECT_EQ(err.isEmpty(), c.Err[0] == '\0') << err.toStdString();
    }
}

} // namespace vexa::testing
