// The program itself: one instance per user, and a clear end where there is no display.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "channel/KyInstanceLock.h"
#include "channel/KyVexaResource.h"
#include "tests/window/MainWindowFixture.h"

namespace vexa::testing
{

namespace
{

struct TRun {
    int ExitCode = -1;
    QString Errors;
};

// Runs the built program with the test run's home, no display, and aPlatform (none: unset) as Qt's platform.
TRun RunVexa(const char* aPlatform)
{
    const char* folder = std::getenv("VEXA_PROGRAM_DIR");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (aPlatform)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(aPlatform));
    process.setProcessEnvironment(environment);
    process.start(QString::fromLocal8Bit(folder ? folder : ".") + QStringLiteral("/Vexa"), {});
    TRun run;
    if (!process.waitForFinished(30000)) {
        run.Errors = process.errorString();
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Errors = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit)
        run.Errors += process.program() + QStringLiteral(": ") + process.errorString();
    return run;
}

} // namespace

TEST_F(MainWindowFixture, WithoutADisplayTheProgramSaysSoAndEndsWithStatus2)
{
    // No way to a display at all, and a platform that cannot start (X without a server), which would abort.
    for (const char* platform : {static_cast<const char*>(nullptr), "xcb"}) {
        SCOPED_TRACE(platform ? platform : "none");
        const TRun run = RunVexa(platform);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Errors.contains(QStringLiteral("画面がありません"))) << run.Errors.toStdString();
        EXPECT_TRUE(run.Errors.contains(QStringLiteral("xvfb-run"))) << run.Errors.toStdString();
    }
}

TEST_F(MainWindowFixture, ASecondStartBringsTheRunningWindowForwardAndEnds)
{
    TKyInstanceLock lock; // this process stands for the first start
    ASSERT_TRUE(lock.TryAcquire(Vexa_MutexName));

    // The first start's window is still being made: no endpoint answers, the second start ends quietly.
    TRun run = RunVexa("offscreen");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Errors.isEmpty()) << run.Errors.toStdString();

    auto window = Start(Vexa_EndpointName);
    window->showMinimized();
    ASSERT_TRUE(WaitFor([&window] {
        return window->isMinimized();
    }));
    run = RunVexa("offscreen");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(WaitFor([&window] {
        return !window->isMinimized() && window->isVisible();
    }));
    Close(window);
}

} // namespace vexa::testing
