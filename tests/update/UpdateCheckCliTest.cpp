// vexa-cli update-check against a local server: what it prints and its exit status.
#include <cstdlib>

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "tests/update/TestHttpServer.h"
#include "tests/update/VersionCheckSupport.h"
#include "update/KyBuildVersion.h"
#include "update/KyVersionCheck.h"

namespace vexa::testing
{

namespace
{

// A Status of -1 means the program did not start, or did not exit normally.
struct CliRun {
    int Status = -1;
    QString Out;
    QString Error;
};

// Runs vexa-cli with aArguments while the server keeps answering on this thread.
CliRun RunCli(const QStringList& aArguments)
{
    // The programs' folder comes from the environment. Without it the test fails, and the run
    // still returns Status -1.
    const char* folder = std::getenv("VEXA_PROGRAM_DIR");
    CliRun run;
    if (folder == nullptr) {
        ADD_FAILURE() << "VEXA_PROGRAM_DIR is not set";
        return run;
    }
    QProcess process;
#if defined(__SANITIZE_THREAD__)
    // Under ThreadSanitizer, the child process gets the suppression file from the test source
    // folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TSAN_OPTIONS"),
                       QStringLiteral("suppressions=" QT_TESTCASE_SOURCEDIR "/qt-threads.tsan-supp"));
    process.setProcessEnvironment(environment);
#endif
    process.start(QString::fromLocal8Bit(folder) + QStringLiteral("/vexa-cli"), aArguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "vexa-cli did not start";
        return run;
    }
    // Polling through WaitUntil keeps this thread's event loop running, so a TestHttpServer on the
    // same thread can answer the child. The limit is 60 s.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return process.state() == QProcess::NotRunning;
        },
        60000));
    // A crash counts as -1, so it cannot pass for exit code 0 or 1.
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    // Both streams are read after exit and decoded as UTF-8.
    run.Error = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

TEST(UpdateCheckCli, PrintsBothVersionsThePackageAndTheNote)
{
    TestHttpServer server;
    TestAnswer answer;
    // The CRLF lines come out as '\n' lines, and the empty line between "first" and "third" is
    // kept.
    answer.Body = "$version=5.0.2.0\r\n$url=https://example.org/v.zip\r\nfirst\r\n\r\nthird\r\n";
    server.Answer("/v", answer);
    const CliRun run = RunCli({QStringLiteral("update-check"), QStringLiteral("--url"), server.Url("/v")});
    EXPECT_EQ(run.Status, 0) << run.Error.toStdString();
    // KyBuildVersion yields UTF-16 text, which is converted to compare with the printed line.
    const QString version = QString::fromStdU16String(std::u16string(KyBuildVersion()));
    EXPECT_EQ(run.Out,
              QStringLiteral("バージョン：") + version
                  + QStringLiteral("\n最新版：5.0.2.0\n自動更新：https://example.org/v.zip\nリリースノート：\n"
                                   "first\n\nthird\n"));
    EXPECT_TRUE(run.Error.isEmpty());
}

TEST(UpdateCheckCli, AnHttpPackageIsNotOfferedAndNoVersionShowsQuestionMarks)
{
    TestHttpServer server;
    TestAnswer answer;
    // There is no $version line, so the question marks are printed. The package is plain http, so
    // no update line is printed.
    answer.Body = "$url=http://example.org/v.zip";
    server.Answer("/v", answer);
    const CliRun run = RunCli({QStringLiteral("update-check"), QStringLiteral("--url"), server.Url("/v")});
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(run.Out.contains(QStringLiteral("\n最新版：?.?.?.?\n")));
    EXPECT_FALSE(run.Out.contains(QStringLiteral("自動更新：")));
}

TEST(UpdateCheckCli, AnUnreachableOrRefusedAddressEndsWithStatus1AndTheMessage)
{
    TestHttpServer server;
    // /none has no answer, so the HEAD gets 404. The result is the not-found text on standard
    // error, exit 1 and nothing on standard output.
    const CliRun missing = RunCli({QStringLiteral("update-check"), QStringLiteral("--url"), server.Url("/none")});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Error, QStringLiteral("指定したページまたはファイルが見つかりませんでした．\n"));
    EXPECT_TRUE(missing.Out.isEmpty());

    // Plain http off the machine is refused without any request, and the message names the
    // address.
    const CliRun refused =
        RunCli({QStringLiteral("update-check"), QStringLiteral("--url"), QStringLiteral("http://example.org/v")});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(refused.Error.contains(QStringLiteral("http://example.org/v")));
}

// Both cases share one server. The HEAD always gets the default empty 200 answer, and only the GET
// answer changes per case.
TEST(UpdateCheckCli, AnOversizedReplyFailsAndALongNoteIsCutAsInTheWindow)
{
    struct Case {
        const char* Name;
        TestAnswer Get;
        int Status;
        QString Out; // how the standard output ends
        QString Error; // how the standard error starts
    };
    TestAnswer huge;
    // 256 << 20 is 268435456 bytes. With no length announced, only the client's own limit can end
    // the transfer early.
    huge.Stream = qint64(256) << 20;
    huge.NoLength = true;
    TestAnswer blank;
    // 100000 line ends make a note of blank lines. It is expected to print kKyReleaseNoteMaxLines
    // of them, then the cut mark.
    blank.Body = QByteArray(100000, '\n');
    const QString mark = QString::fromStdU16String(std::u16string(kKyReleaseNoteCut));
    const Case cases[] = {
        {"a reply past the limit", huge, 1, {}, QString::fromStdU16String(std::u16string(kKyVersionReplyTooLarge))},
        {"a long note",
         blank,
         0,
         QStringLiteral("リリースノート：\n") + QString(kKyReleaseNoteMaxLines, u'\n') + mark + u'\n',
         {}},
    };
    TestHttpServer server;
    // A default TestAnswer is a 200 answer with an empty body.
    server.Answer("/v", TestAnswer{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // AnswerGet replaces the previous case's GET answer; the HEAD answer set above stays.
        server.AnswerGet("/v", c.Get);
        const CliRun run = RunCli({QStringLiteral("update-check"), QStringLiteral("--url"), server.Url("/v")});
        EXPECT_EQ(run.Status, c.Status);
        // endsWith an empty string always holds, so the next line also checks that the output is
        // empty exactly when none is expected.
        EXPECT_TRUE(run.Out.endsWith(c.Out)) << run.Out.right(200).toStdString();
        EXPECT_TRUE(c.Out.isEmpty() == run.Out.isEmpty());
        EXPECT_TRUE(run.Error.startsWith(c.Error)) << run.Error.toStdString();
        EXPECT_TRUE(c.Error.isEmpty() == run.Error.isEmpty());
    }
}

} // namespace vexa::testing
