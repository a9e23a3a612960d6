// The updater's start: looked up beside the program, its options as separate arguments, pkexec for elevation.
#include <filesystem>

#include <QDir>
#include <QFile>
#include <QTest>

#include "tests/update/RelumenFixture.h"

namespace vexa::testing
{

namespace
{

// The space and the double quote would split or break the value if it went through a shell, so it
// must arrive as exactly one argument.
const QString kZip = QStringLiteral("https://example.org/a b\"c.zip");

} // namespace

TEST_F(RelumenFixture, StartsRelumenBesideTheProgramWithEachOptionAsOneArgument)
{
    // The updater is looked up beside the program path, not in the current folder.
    EXPECT_EQ(Launcher().RelumenPath(), Folder() + "/Relumen");
    ASSERT_EQ(Launcher().Start(kZip, false), TKyRelumenStart::rsStarted);
    const QString folder = QString::fromStdString(Folder());
    EXPECT_EQ(StartedWith(QStringLiteral("Relumen")),
              (QStringList{QStringLiteral("/zip"),
                           kZip,
                           QStringLiteral("/root"),
                           folder,
                           QStringLiteral("/exe"),
                           QString::fromStdString(Program())}));
    // Without elevation, pkexec is never started.
    EXPECT_FALSE(QFile::exists(fFolder.filePath(QStringLiteral("pkexec.args"))));
}

TEST_F(RelumenFixture, WithElevationPkexecStartsRelumenByItsAbsolutePath)
{
    ASSERT_EQ(Launcher().Start(kZip, true), TKyRelumenStart::rsStarted);
    const QStringList arguments = StartedWith(QStringLiteral("pkexec"));
    // Seven arguments are Relumen's absolute path followed by the same six option arguments as
    // without elevation.
    ASSERT_EQ(arguments.size(), 7);
    EXPECT_EQ(arguments[0], QString::fromStdString(Folder() + "/Relumen"));
    EXPECT_EQ(arguments[1], QStringLiteral("/zip"));
    EXPECT_EQ(arguments[2], kZip);
}

TEST_F(RelumenFixture, NotInTheCurrentFolderButBesideTheProgram)
{
    ASSERT_TRUE(QFile::remove(fFolder.filePath(QStringLiteral("Relumen"))));
    QTemporaryDir elsewhere;
    // An executable recorder now sits as Relumen in the current folder only.
    ASSERT_TRUE(QFile::copy(fFolder.filePath(QStringLiteral("pkexec")), elsewhere.filePath(QStringLiteral("Relumen"))));
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const TKyRelumenStart start = Launcher().Start(kZip, false);
    // The current folder is restored before any check, so a failure cannot leave later tests
    // running elsewhere.
    QDir::setCurrent(current);
    EXPECT_EQ(start, TKyRelumenStart::rsMissing);
}

TEST_F(RelumenFixture, FailuresToStartAreTold)
{
    struct Case {
        const char* Name;
        bool Executable;
        bool Elevation;
        QString Pkexec;
        TKyRelumenStart Start;
    };
    // The cases run in order, and each rewrites Relumen, so the second case gets an executable
    // script again after the first case's non-executable one.
    const Case cases[] = {
        {"Relumen cannot be run", false, false, Pkexec(), TKyRelumenStart::rsFailed},
        {"no pkexec", true, true, QString(), TKyRelumenStart::rsFailed},
        {"pkexec cannot be found where named",
         true,
         true,
         fFolder.filePath(QStringLiteral("none")),
         TKyRelumenStart::rsFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteRecorder(QStringLiteral("Relumen"), c.Executable);
        EXPECT_EQ(TKyRelumenLauncher(Program(), c.Pkexec).Start(kZip, c.Elevation), c.Start);
    }
    ASSERT_TRUE(QFile::remove(fFolder.filePath(QStringLiteral("Relumen"))));
    // With no Relumen at all the result is rsMissing, not rsFailed.
    EXPECT_EQ(Launcher().Start(kZip, false), TKyRelumenStart::rsMissing);
    ASSERT_TRUE(QDir(fFolder.path()).mkdir(QStringLiteral("Relumen")));
    EXPECT_EQ(Launcher().Start(kZip, false), TKyRelumenStart::rsMissing) << "a folder is no program";
}

TEST_F(RelumenFixture, AProgramFolderThatIsNoUtf8IsNotHandedOnChanged)
{
    // The byte 0xFF is not valid UTF-8, so the folder's name cannot be turned into a Qt string
    // unchanged.
    const std::filesystem::path folder = Folder() + "/bad\xFF";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::filesystem::copy_file(Folder() + "/Relumen", folder / "Relumen");
    // The result is kept before cleanup so the folder is removed whatever the check finds.
    const TKyRelumenStart start = TKyRelumenLauncher(folder.string() + "/Vexa", Pkexec()).Start(kZip, false);
    std::filesystem::remove_all(folder); // a name QDir would not see to remove
    EXPECT_EQ(start, TKyRelumenStart::rsFailed);
}

} // namespace vexa::testing
