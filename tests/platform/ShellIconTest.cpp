/*
 * Checks the shell icon lookups against a small icon theme written into the test home. That theme
 * has one solid colour per icon and size, so the pixel values in a result picture show which image
 * was chosen, how it was scaled and where it was placed. The fixture saves the process-wide QIcon
 * theme settings before each test and restores them afterwards, because UseSolidTheme and the last
 * test change them. UseSolidTheme must run before the lookups it serves. The last test instead
 * depends on the theme that KyEnsureIconTheme sets up when the desktop names none.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/KestrinShell.h"
#include "support/KyUnicode.h"
#include "tests/TestHome.h"

namespace vexa::testing
{
namespace
{

// Every picture is filled with this value before a lookup, so a pixel still equal to it was not
// drawn on.
constexpr std::uint32_t kBackground = 0xFF808080;
// One solid colour per icon and size, so that the pixels show which icon was drawn at which size.
constexpr std::uint32_t kText16 = 0xFFFF0000;
constexpr std::uint32_t kText32 = 0xFF0000FF;
constexpr std::uint32_t kFolder16 = 0xFF00FF00;
constexpr std::uint32_t kFolder32 = 0xFFFFFF00;

class ShellIconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fSearchPaths = QIcon::themeSearchPaths();
        fTheme = QIcon::themeName();
        fFallback = QIcon::fallbackThemeName();
    }

    // Restores the settings saved in SetUp. Without this, the solid theme chosen by one test would
    // stay active for every later test in the same process.
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(fSearchPaths);
        QIcon::setFallbackThemeName(fFallback);
        QIcon::setThemeName(fTheme);
    }

    // A theme in the user's icon folder with solid squares for the plain-text and folder icons.
    static void UseSolidTheme()
    {
        const QString root = QString::fromStdString(TestHome()) + QStringLiteral("/.local/share/icons/VexaSolid");
        const auto save = [&](const QString& aFolder, const char* aName, std::uint32_t aColour, int aSize) {
            QDir().mkpath(root + u'/' + aFolder);
            QImage image(aSize, aSize, QImage::Format_ARGB32);
            image.fill(aColour);
            // ASSERT_TRUE inside the lambda only returns from the lambda, so a failed save is
            // reported but the remaining images are still written.
            ASSERT_TRUE(image.save(root + u'/' + aFolder + u'/' + QLatin1String(aName) + QStringLiteral(".png")));
        };
        save(QStringLiteral("16x16/mimetypes"), "text-x-generic", kText16, 16);
        save(QStringLiteral("32x32/mimetypes"), "text-x-generic", kText32, 32);
        save(QStringLiteral("16x16/places"), "folder", kFolder16, 16);
        save(QStringLiteral("32x32/places"), "folder", kFolder32, 32);
        // Qt's theme lookup reads the folder list and each folder's size from index.theme; without
        // it the PNG files would not form the VexaSolid theme.
        std::ofstream((root + QStringLiteral("/index.theme")).toStdString())
            << "[Icon Theme]\nName=VexaSolid\nDirectories=16x16/mimetypes,32x32/mimetypes,16x16/places,32x32/places\n"
               "[16x16/mimetypes]\nSize=16\nType=Fixed\n[32x32/mimetypes]\nSize=32\nType=Fixed\n"
               "[16x16/places]\nSize=16\nType=Fixed\n[32x32/places]\nSize=32\nType=Fixed\n";
        // KyEnsureIconTheme runs first, so whatever theme it sets is replaced by the solid theme
        // selected on the next line.
        KyEnsureIconTheme();
        QIcon::setThemeName(QStringLiteral("VexaSolid"));
    }

    // Every pixel inside the square is aInside, every other one the background.
    static void ExpectSquare(const TKyPicture& aPicture, int aLeft, int aTop, int aSide, std::uint32_t aInside)
    {
        int wrong = 0;
        for (int y = 0; y < aPicture.Height(); ++y) {
            for (int x = 0; x < aPicture.Width(); ++x) {
                const bool inside = x >= aLeft && x < aLeft + aSide && y >= aTop && y < aTop + aSide;
                // The counter is incremented only on a mismatch and only the first three
                // mismatches are printed. A side of 0 puts no pixel inside, so then the whole
                // picture must still be background.
                if (aPicture.Pixel(x, y) != (inside ? aInside : kBackground) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << aPicture.Pixel(x, y);
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    static int DrawnPixels(const TKyPicture& aPicture)
    {
        return static_cast<int>(
            std::count_if(aPicture.Pixels().begin(), aPicture.Pixels().end(), [](std::uint32_t aPixel) {
                // Counts pixels whose top byte, the alpha in the ARGB32 layout, is non-zero.
                return (aPixel >> 24) != 0;
            }));
    }

private:
    QStringList fSearchPaths;
    QString fTheme;
    QString fFallback;
};

TEST_F(ShellIconTest, IconSizeAndPlacementFollowThePictureSize)
{
    UseSolidTheme();
    struct TCase {
        int Width, Height;
        int Left, Top, Side;
        std::uint32_t Colour; // which size of the icon was drawn
    };
    // The cases show the rule. The 16-pixel image serves a smaller side up to 16 and the 32-pixel
    // image serves anything above. An icon is never enlarged past its image and is centred. For
    // example, 150 x 100 gets the 32-pixel icon at ((150-32)/2, (100-32)/2) = (59, 34), and 10 x
    // 40 shrinks the 16-pixel icon to 10 at (0, 15).
    const TCase cases[] = {
        {16, 16, 0, 0, 16, kText16},
        {150, 100, 59, 34, 32, kText32},
        {20, 16, 2, 0, 16, kText16},
        {64, 64, 16, 16, 32, kText32},
        {17, 17, 0, 0, 17, kText32},
        {10, 40, 0, 15, 10, kText16},
        {0, 0, 0, 0, 0, kText16},
    };
    const std::string file = MakeTestFolder() + "/notes.txt";
    std::ofstream(file) << "plain text\n";
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Width << " x " << c.Height);
        TKyPicture byPath(c.Width, c.Height);
        byPath.Fill(kBackground);
        // The path lookup uses the real file and the extension lookup uses none, yet both must
        // draw the same square at every size.
        EXPECT_TRUE(GetShellIconFromPath(DecodeFileName(file), byPath));
        ExpectSquare(byPath, c.Left, c.Top, c.Side, c.Colour);
        TKyPicture byExt(c.Width, c.Height);
        byExt.Fill(kBackground);
        EXPECT_TRUE(GetShellIconFromExt(u".txt", byExt));
        ExpectSquare(byExt, c.Left, c.Top, c.Side, c.Colour);
    }
}

TEST_F(ShellIconTest, FoldersGetTheFolderIcon)
{
    UseSolidTheme();
    TKyPicture folder(150, 100);
    folder.Fill(kBackground);
    EXPECT_TRUE(GetShellIconDefaultFolder(folder));
    // The folder icon follows the same size rule: the 32-pixel image is centred in the 150 x 100
    // picture.
    ExpectSquare(folder, 59, 34, 32, kFolder32);
    TKyPicture byPath(16, 16);
    byPath.Fill(kBackground);
    // A path naming a directory gets the folder icon rather than a file-type icon.
    EXPECT_TRUE(GetShellIconFromPath(DecodeFileName(MakeTestFolder()), byPath));
    ExpectSquare(byPath, 0, 0, 16, kFolder16);
}

TEST_F(ShellIconTest, FilesAreKnownByContentAndByUndecodableNames)
{
    UseSolidTheme();
    const std::string folder = MakeTestFolder();
    // Plain text without an extension, and a name that is not UTF-8.
    const std::string cases[] = {folder + "/README", folder + "/caf\xe9.txt"};
    for (const std::string& file : cases) {
        SCOPED_TRACE(file);
        // Both files hold plain text, so README, having no extension, can only be recognised by
        // its content.
        std::ofstream(file) << "plain text\n";
        TKyPicture picture(16, 16);
        picture.Fill(kBackground);
        EXPECT_TRUE(GetShellIconFromPath(DecodeFileName(file), picture));
        ExpectSquare(picture, 0, 0, 16, kText16);
    }
}

TEST_F(ShellIconTest, NoIconLeavesThePictureAsItWas)
{
    UseSolidTheme();
    TKyPicture picture(32, 32);
    picture.Fill(kBackground);
    // The solid theme has no image icon, and hicolor has none either.
    EXPECT_TRUE(GetShellIconFromExt(u".jpg", picture));
    ExpectSquare(picture, 0, 0, 0, 0);
}

// Without a theme from the desktop, the installed default theme draws real icons.
TEST_F(ShellIconTest, DesktopWithoutThemeStillGetsIcons)
{
    // An empty theme name stands for a desktop that sets none, so KyEnsureIconTheme has to choose
    // one.
    QIcon::setThemeName(QString());
    KyEnsureIconTheme();
    EXPECT_FALSE(QIcon::themeName().isEmpty());
    const std::string folder = MakeTestFolder();
    const std::string program = folder + "/program";
    // A copy of the test program gives the path lookup an executable file to classify.
    std::filesystem::copy_file(QCoreApplication::applicationFilePath().toStdString(), program);

    TKyPicture text(32, 32), jpeg(32, 32), folderIcon(32, 32), executable(32, 32), smallText(16, 16);
    EXPECT_TRUE(GetShellIconFromExt(u".txt", text));
    EXPECT_TRUE(GetShellIconFromExt(u".jpg", jpeg));
    EXPECT_TRUE(GetShellIconDefaultFolder(folderIcon));
    EXPECT_TRUE(GetShellIconFromPath(DecodeFileName(program), executable));
    EXPECT_TRUE(GetShellIconFromExt(u".txt", smallText));
    for (const TKyPicture* picture : {&text, &jpeg, &folderIcon, &executable})
        EXPECT_GT(DrawnPixels(*picture), 32 * 32 / 4);
    EXPECT_GT(DrawnPixels(smallText), 16 * 16 / 4);
    // The text icon must differ from the image, folder and executable icons, showing that each
    // lookup found its own icon.
    EXPECT_NE(text, jpeg);
    EXPECT_NE(text, folderIcon);
    EXPECT_NE(text, executable);
}

} // namespace
} // namespace vexa::testing
