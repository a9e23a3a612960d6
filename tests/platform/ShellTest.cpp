/*
 * Exercises the platform shell helpers: special folders read from the XDG user-dirs file in the
 * test home, the folder picker dialog, volume labels, and version text read from a program file.
 * The dialog test arms a zero-delay timer before calling KySelectDirectory. The modal dialog runs
 * its own event loop, and the timer fires inside it, finding the dialog as the active modal
 * widget. Every file a test needs is built under TestHome or MakeTestFolder.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "platform/KestrinShell.h"
#include "support/KyUnicode.h"
#include "tests/TestHome.h"

namespace vexa::testing
{
namespace
{

TEST(ShellTest, SpecialFoldersFollowTheXdgUserFolders)
{
    const std::string home = TestHome();
    std::filesystem::create_directories(home + "/Desktop");
    std::filesystem::create_directories(home + "/Bilder");
    std::filesystem::create_directories(home + "/Dokumente");
    std::filesystem::create_directories(home + "/.config");
    // $HOME in the values stands for the home folder, as in the XDG format. The music entry points
    // to a folder that is never created.
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                                       "XDG_MUSIC_DIR=\"$HOME/NotThere\"\n";
    struct TCase {
        std::int32_t Index;
        std::string Path; // empty: no folder
    };
    // Indices the file does not configure fall back to a folder under home or to home itself. An
    // empty Path means GetSpecialFolderPath must return an empty text.
    const TCase cases[] = {
        {5, home + "/Dokumente"},
        {39, home + "/Bilder"},
        {0, home + "/Desktop"},
        {16, home + "/Desktop"},
        {40, home},
        {26, home + "/.config"},
        {13, ""}, // configured, but the folder does not exist
        {17, ""}, // the drives: a virtual folder
        {10, ""}, // the recycle bin
        {36, ""}, // the Windows folder
        {12, ""},
        {-1, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Index);
        EXPECT_EQ(GetSpecialFolderPath(c.Index), DecodeFileName(c.Path));
    }
    // Removed so that later tests sharing the test home do not read these folder names.
    std::filesystem::remove(home + "/.config/user-dirs.dirs");
}

// Runs aAnswer on the folder dialog once it is shown.
void AnswerFolderDialog(std::function<void(QFileDialog&)> aAnswer)
{
    // The zero delay defers the answer to the next event loop pass, which happens inside the modal
    // dialog's loop. ASSERT_NE there only leaves the lambda.
    QTimer::singleShot(0, [aAnswer = std::move(aAnswer)]() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        aAnswer(*dialog);
    });
}

TEST(ShellTest, SelectDirectoryShowsTheCaptionAndANewFolderButton)
{
    const std::string root = MakeTestFolder();
    std::filesystem::create_directories(root + "/chosen");
    QString caption;
    bool newFolderButton = false;
    AnswerFolderDialog([&](QFileDialog& aDialog) {
        caption = aDialog.windowTitle();
        auto* button = aDialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"));
        newFolderButton = button != nullptr && button->isEnabled();
        aDialog.selectFile(QString::fromStdString(root + "/chosen"));
        static_cast<QDialog&>(aDialog).accept();
    });
    // Starts non-empty to show that the chosen folder overwrites it, and later that a cancelled
    // dialog clears it.
    std::u16string directory = u"stale";
    EXPECT_TRUE(KySelectDirectory(DecodeFileName(root), directory));
    EXPECT_EQ(caption, QStringLiteral("フォルダの指定"));
    EXPECT_TRUE(newFolderButton);
    EXPECT_EQ(directory, DecodeFileName(root + "/chosen"));

    AnswerFolderDialog([](QFileDialog& aDialog) {
        static_cast<QDialog&>(aDialog).reject();
    });
    EXPECT_FALSE(KySelectDirectory(DecodeFileName(root), directory));
    EXPECT_TRUE(directory.empty());
}

TEST(ShellTest, VolumeNameIsEmptyWithoutALabelOrAFileSystem)
{
    // An empty path and a path that does not exist both give an empty label.
    EXPECT_EQ(GetVolumeName(u""), u"");
    EXPECT_EQ(GetVolumeName(DecodeFileName(TestHome() + "/no/such/folder")), u"");
    // The label of the root file system, whatever it is, is what a folder on it gives.
    EXPECT_EQ(GetVolumeName(u"/"), GetVolumeName(u"/."));
}

TEST(ShellTest, VersionTextComesFromTheProgramFileOnly)
{
    const std::u16string self = DecodeFileName(QCoreApplication::applicationFilePath().toStdString());
    // VEXA_VERSION_TEXT comes from the build. Only the two version keys return it; other keys and
    // the empty key give nothing.
    EXPECT_EQ(GetVerInfo(self, u"FileVersion"), Utf8ToText(VEXA_VERSION_TEXT));
    EXPECT_EQ(GetVerInfo(self, u"ProductVersion"), Utf8ToText(VEXA_VERSION_TEXT));
    EXPECT_EQ(GetVerInfo(self, u"Comments"), u"");
    EXPECT_EQ(GetVerInfo(self, u""), u"");

    const std::string folder = MakeTestFolder();
    std::ofstream(folder + "/text.txt") << "FileVersion\n";
    // The program's first 4 KiB: an ELF header whose section table lies past the end.
    std::ifstream program(QCoreApplication::applicationFilePath().toStdString(), std::ios::binary);
    // Only the first 4096 bytes are copied, so the header is kept but what it points to is cut
    // off.
    std::string head(4096, '\0');
    program.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(folder + "/cut", std::ios::binary) << head;
    for (const std::string& file :
         {std::string("/bin/sh"), folder + "/text.txt", folder + "/cut", folder + "/none", folder, std::string("")}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(GetVerInfo(DecodeFileName(file), u"FileVersion"), u"");
    }
}

} // namespace
} // namespace vexa::testing
