/*
 * Checks TKyThumbnailProvider end to end on real files in the test home: decoded images scaled to
 * fit a box, the desktop's large thumbnail cache, external thumbnailer programs found through
 * XDG_DATA_HOME, a time limit that kills them, and folders and special files. Each GetThumbnail
 * call fills a TKyPicture whose size on entry is the box. On failure that picture must still
 * compare equal to a fresh one of the same size. RunFolders counts the provider's scratch folders
 * before and after a run to show none are left behind. KyFileUri, KySplitExec and KyDrawCentred
 * are also checked on their own, the last for placement and for alpha blending.
 */
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QCryptographicHash>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "opticor/UnitOpticor.h"
#include "platform/KyFileUri.h"
#include "platform/KyThumbnailProvider.h"
#include "support/KyUnicode.h"
#include "tests/opticor/OpticorTestSupport.h"

namespace vexa::testing
{
namespace
{

const QColor kRed(220, 20, 30);
const QColor kGreen(20, 200, 40);
const QColor kBlue(30, 40, 210);
// Distance allowed by Near for JPEG cases, whose lossy coding shifts the colour a little; the
// cases that read only PNG use 2.
constexpr int kJpegTolerance = 12;

// Points the thumbnailer search at a folder of the test's own, for the life of the object.
class TThumbnailerFolder final
{
public:
    // Makes the thumbnailers subfolder first, so Add can write into it, then points XDG_DATA_HOME
    // at the test folder for the whole process until the destructor runs.
    TThumbnailerFolder()
        : fData(MakeTestFolder())
        , fSavedHome(std::getenv("XDG_DATA_HOME"))
    {
        std::filesystem::create_directories(fData + "/thumbnailers");
        ::setenv("XDG_DATA_HOME", fData.c_str(), 1);
    }
    // Puts back the value read at construction, so the changed search folder does not reach later
    // tests.
    ~TThumbnailerFolder() { ::setenv("XDG_DATA_HOME", fSavedHome.c_str(), 1); }
    void Add(const std::string& aName, const std::string& aBody) const
    {
        // Each call writes or overwrites aName.thumbnailer with the group header the entry format
        // starts with; aBody follows as given, so it must carry its own key lines and newlines.
        std::ofstream(fData + "/thumbnailers/" + aName + ".thumbnailer") << "[Thumbnailer Entry]\n" << aBody;
    }
    const std::string& Folder() const { return fData; }

private:
    std::string fData;
    std::string fSavedHome;
};

// The thumbnailers' private folders in TMPDIR (a server killed by another test may have left its own).
int RunFolders()
{
    int count = 0;
    // The tests compare this count before and after their calls rather than against zero, so older
    // folders do not matter.
    for (const auto& entry : std::filesystem::directory_iterator(TestHome()))
        if (entry.path().filename().string().starts_with("vexa-opticor-"))
            ++count;
    return count;
}

TEST(ThumbnailProviderTest, ImagesAreReadScaledToFitWithTheirShape)
{
    const std::string folder = MakeTestFolder();
    const struct {
        const char* Name;
        const char* Format;
        // Width and Height give the written image, and BoxWidth and BoxHeight the picture's size
        // on entry. The expected size keeps the image's shape: 300x200 into 150x150 scales by one
        // half to 150x100. 100x400 into 150x150 scales by 150/400 to 37.5, kept as 37. 40x30 stays
        // as it is and is never enlarged.
        int Width, Height, BoxWidth, BoxHeight, ExpectedWidth, ExpectedHeight;
    } cases[] = {
        {"wide.png", "PNG", 300, 200, 150, 150, 150, 100},
        {"square.jpg", "JPEG", 200, 200, 150, 100, 100, 100},
        {"tall.jpg", "JPEG", 100, 400, 150, 150, 37, 150},
        {"small.png", "PNG", 40, 30, 150, 150, 40, 30},
        {"\xFF\xFE name;$x.png", "PNG", 300, 300, 16, 16, 16, 16},
    };
    TKyThumbnailProvider provider;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        const std::string path = folder + "/" + test.Name;
        ASSERT_TRUE(WriteImage(path, test.Width, test.Height, kRed, test.Format));
        // The picture's size on entry is the box; GetThumbnail replaces it with the scaled size,
        // as the checks below show.
        TKyPicture picture(test.BoxWidth, test.BoxHeight);
        ASSERT_TRUE(provider.GetThumbnail(DecodeFileName(path), picture));
        EXPECT_EQ(picture.Width(), test.ExpectedWidth);
        EXPECT_EQ(picture.Height(), test.ExpectedHeight);
        EXPECT_TRUE(Near(picture.Pixel(picture.Width() / 2, picture.Height() / 2), kRed, kJpegTolerance));
    }
}

TEST(ThumbnailProviderTest, TheDesktopCacheIsUsedOnlyWhenUpToDate)
{
    const std::string folder = MakeTestFolder();
    // The desktop's cache for large thumbnails below the test home, where the provider looks for a
    // PNG named by the MD5 of the file's URI.
    const std::string cacheFolder = TestHome() + "/.cache/thumbnails/large";
    std::filesystem::create_directories(cacheFolder);
    const struct {
        const char* Name;
        // Seconds added to the file's real modification time before that time is stored in the
        // cached image.
        long MTimeShift;
        const char* Uri; // nullptr: the file's own
        // Blue means the cached image was used, red that the file itself was read. A stored time
        // 60 seconds off, or a stored URI of another file, must each make the provider ignore the
        // cache entry.
        QColor Expected;
    } cases[] = {
        {"fresh.png", 0, nullptr, kBlue},
        {"stale.png", -60, nullptr, kRed},
        {"other.png", 0, "file:///elsewhere.png", kRed},
    };
    TKyThumbnailProvider provider;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        const std::string path = folder + "/" + test.Name;
        ASSERT_TRUE(WriteImage(path, 300, 200, kRed, "PNG"));
        struct stat status {
        };
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        const std::string uri = KyFileUri(path);
        // 256x171 keeps the 300x200 shape and fits 150x150 as 150x100, the same size as the file
        // would give, so only the colour tells which source was read.
        QImage cached(256, 171, QImage::Format_RGB32);
        cached.fill(kBlue);
        cached.setText(QStringLiteral("Thumb::URI"), QString::fromStdString(test.Uri ? test.Uri : uri));
        cached.setText(QStringLiteral("Thumb::MTime"), QString::number(status.st_mtime + test.MTimeShift));
        // The cache file name is always hashed from the real URI, so the third case's entry is
        // found by name yet carries another file's URI in its text.
        const QByteArray md5 = QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5);
        ASSERT_TRUE(QImageWriter(QString::fromStdString(cacheFolder + "/" + md5.toHex().toStdString() + ".png"), "PNG")
                        .write(cached));
        TKyPicture picture(150, 150);
        ASSERT_TRUE(provider.GetThumbnail(DecodeFileName(path), picture));
        EXPECT_EQ(picture.Width(), 150);
        EXPECT_EQ(picture.Height(), 100);
        // Tolerance 2 is enough here because both possible sources are lossless PNG.
        EXPECT_TRUE(Near(picture.Pixel(75, 50), test.Expected, 2));
    }
}

TEST(ThumbnailProviderTest, FileUrisAreEscapedAsTheDesktopWritesThem)
{
    // A space becomes %20, each byte above 0x7F is escaped on its own in upper-case hex, and ; # %
    // ? are escaped. The second line keeps every character it lists as it is, and the third shows
    // a byte that is not valid UTF-8 is still escaped rather than refused.
    EXPECT_EQ(KyFileUri("/a b/\xC3\xBC;#%?.png"), "file:///a%20b/%C3%BC%3B%23%25%3F.png");
    EXPECT_EQ(KyFileUri("/x/-_.!~*'()&=:@+$,"), "file:///x/-_.!~*'()&=:@+$,");
    EXPECT_EQ(KyFileUri("/\xFF"), "file:///%FF");
}

TEST(ThumbnailProviderTest, ExecLinesSplitIntoWords)
{
    const struct {
        const char* Exec;
        bool Valid;
        // Words are split at runs of blanks, with leading and trailing blanks dropped. Double
        // quotes join a word, and backslash-escaped quotes inside them become plain quotes. An
        // empty pair gives an empty word, field codes such as %s and %o are kept unexpanded, and a
        // quote left open makes the whole line invalid.
        std::vector<std::string> Words;
    } cases[] = {
        {"/usr/bin/thumb -s %s %u %o", true, {"/usr/bin/thumb", "-s", "%s", "%u", "%o"}},
        {"  sh  -c \"echo \\\"a b\\\" > %o\" ", true, {"sh", "-c", "echo \"a b\" > %o"}},
        {"a \"\" b", true, {"a", "", "b"}},
        {"a \"open", false, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Exec);
        std::vector<std::string> words;
        // Words is compared only for valid lines, so what a failing call leaves in it is not fixed
        // by this test.
        EXPECT_EQ(KySplitExec(test.Exec, words), test.Valid);
        if (test.Valid) {
            EXPECT_EQ(words, test.Words);
        }
    }
}

TEST(ThumbnailProviderTest, ThumbnailersRunWithoutAShellForWhatQtCannotRead)
{
    // Lives for the whole test, so the three entries below stay findable and XDG_DATA_HOME is
    // restored at the end.
    const TThumbnailerFolder thumbnailers;
    const std::string folder = MakeTestFolder();
    const std::string green = folder + "/green.png";
    ASSERT_TRUE(WriteImage(green, 300, 300, kGreen, "PNG"));
    // The input reaches the thumbnailer as one argument, bytes unchanged.
    thumbnailers.Add("copy",
                     "TryExec=sh\nExec=sh -c \"test -f \\\"$1\\\" && exec cp " + green
                         + " \\\"$2\\\"\" sh %i %o\nMimeType=text/plain;\n");
    // /bin/false exits with failure and writes nothing to %o, so the CSV file must fail and leave
    // its picture untouched.
    thumbnailers.Add("fails", "Exec=/bin/false %o\nMimeType=text/csv;\n");
    // TryExec names a program that is not there, so this entry must be skipped even though its
    // Exec would succeed.
    thumbnailers.Add("absent", "TryExec=/nonexistent/thumbnailer\nExec=/bin/true\nMimeType=text/x-log;\n");
    const struct {
        const char* Name;
        // Expected is GetThumbnail's result; true means the green image copied to the output file
        // was read back.
        bool Expected;
    } cases[] = {
        {"notes \xFF.txt", true},
        {"table.csv", false},
        {"events.log", true}, // the entry without its program is skipped; the parent type's serves
    };
    // Counted before the provider exists, so any scratch folder it makes and fails to remove
    // during the three calls raises the count checked at the end.
    const int runFolders = RunFolders();
    TKyThumbnailProvider provider;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        const std::string path = folder + "/" + test.Name;
        ASSERT_TRUE(WriteText(path, "some text\n"));
        TKyPicture picture(150, 100);
        EXPECT_EQ(provider.GetThumbnail(DecodeFileName(path), picture), test.Expected);
        if (test.Expected) {
            // The green image is 300x300 and the box 150x100, so it fits as 100x100 with its
            // centre at (50, 50).
            EXPECT_EQ(picture.Width(), 100);
            EXPECT_EQ(picture.Height(), 100);
            EXPECT_TRUE(Near(picture.Pixel(50, 50), kGreen, 2));
        } else {
            EXPECT_EQ(picture, TKyPicture(150, 100));
        }
    }
    EXPECT_EQ(RunFolders(), runFolders);
}

TEST(ThumbnailProviderTest, AThumbnailerOutOfTimeIsKilledWithItsChildren)
{
    const TThumbnailerFolder thumbnailers;
    const std::string folder = MakeTestFolder();
    const std::string pidFile = folder + "/pid";
    // The shell starts a child and waits for it: both must go.
    thumbnailers.Add("hangs", "Exec=sh -c \"sleep 600 & echo $! > " + pidFile + "; wait\"\nMimeType=text/plain;\n");
    const std::string path = folder + "/slow.txt";
    ASSERT_TRUE(WriteText(path, "text\n"));
    const int runFolders = RunFolders();
    TKyThumbnailProvider provider;
    // 300 ms is far below the child's 600 seconds, so only the limit can end the call.
    provider.SetTimeLimit(std::chrono::milliseconds(300));
    TKyPicture picture(64, 64);
    EXPECT_FALSE(provider.GetThumbnail(DecodeFileName(path), picture));
    EXPECT_EQ(picture, TKyPicture(64, 64));
    // The pid file exists only if the shell got far enough to start its child; the test fails if
    // it cannot be read.
    std::ifstream file(pidFile);
    pid_t sleeper = 0;
    ASSERT_TRUE(file >> sleeper);
    // Killed at once; only the reaping of the orphan by the system may take a moment.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    bool gone = false;
    while (!gone && std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
        std::string pid, name, state;
        // The third field of /proc/<pid>/stat is the process state. An unreadable file means the
        // process is gone, and Z means it has died and only awaits reaping. Reading with >> works
        // because the name field, (sleep), holds no blank.
        gone = !(stat >> pid >> name >> state) || state == "Z";
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
    // Even a run that was killed must leave no scratch folder behind.
    EXPECT_EQ(RunFolders(), runFolders);
}

TEST(ThumbnailProviderTest, FoldersGetTheFolderPictureAndOtherItemsNone)
{
    const std::string folder = MakeTestFolder();
    TKyThumbnailProvider provider;
    TKyPicture picture(100, 100);
    ASSERT_TRUE(provider.GetThumbnail(DecodeFileName(folder), picture));
    EXPECT_EQ(picture.Width(), 100);
    EXPECT_EQ(picture.Height(), 100);
    // Only a non-zero alpha is required, not a particular icon; the top byte holds alpha, as in
    // the 0xAARRGGBB values of the blending test.
    EXPECT_NE(picture.Pixel(50, 50) >> 24, 0u); // something opaque in the middle

    const std::string fifo = folder + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO, a missing file and the empty path must each return false and leave the 30x20 picture
    // equal to a fresh one.
    for (const std::string& path : {fifo, folder + "/missing.png", std::string()}) {
        SCOPED_TRACE(path);
        TKyPicture untouched(30, 20);
        EXPECT_FALSE(provider.GetThumbnail(DecodeFileName(path), untouched)); // a pipe must not block it
        EXPECT_EQ(untouched, TKyPicture(30, 20));
    }
}

TEST(DrawCentredTest, CentresAndCropsWithTruncatingDivision)
{
    const struct {
        int SourceWidth, SourceHeight, TargetWidth, TargetHeight;
        int Left, Top; // where the source's top-left lands, possibly outside the target
    } cases[] = {
        {150, 113, 150, 150, 0, 18},
        {100, 100, 150, 100, 25, 0},
        {152, 150, 150, 150, -1, 0},
        {155, 157, 150, 150, -2, -3},
        {32, 32, 150, 150, 59, 59},
    };
    // Left and Top are (target - source) / 2 truncated toward zero: (150 - 113) / 2 = 18, (150 -
    // 155) / 2 = -2 and (150 - 157) / 2 = -3. So when the difference is odd, the spare pixel goes
    // to the bottom or right, whether as margin or as crop.
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.SourceWidth << "x" << test.SourceHeight);
        TKyPicture source(test.SourceWidth, test.SourceHeight);
        for (int y = 0; y < test.SourceHeight; ++y)
            for (int x = 0; x < test.SourceWidth; ++x)
                source.SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(y << 8 | x));
        TKyPicture target(test.TargetWidth, test.TargetHeight);
        // Opaque black marks target pixels the source does not cover; every source pixel is
        // opaque, so blending copies it exactly.
        target.Fill(0xFF000000);
        KyDrawCentred(source, target);
        for (int y = 0; y < test.TargetHeight; ++y) {
            for (int x = 0; x < test.TargetWidth; ++x) {
                const int sx = x - test.Left;
                const int sy = y - test.Top;
                const bool inside = sx >= 0 && sy >= 0 && sx < test.SourceWidth && sy < test.SourceHeight;
                // ASSERT rather than EXPECT ends the case at the first wrong pixel instead of
                // reporting thousands.
                ASSERT_EQ(target.Pixel(x, y), inside ? source.Pixel(sx, sy) : 0xFF000000u) << x << "," << y;
            }
        }
    }
}

TEST(DrawCentredTest, StraightAlphaIsBlendedOverWhatTheTargetShows)
{
    const struct {
        // Pixels are 0xAARRGGBB with colour not premultiplied. The result alpha is Over + Under ×
        // (255 − Over) / 255, and each colour is weighted by its share of that alpha. In the fifth
        // case, 128 + 128 × 127 / 255 ≈ 192 = 0xC0, blue is 255 × 128 / 192 ≈ 170 = 0xAA, and red
        // is 255 × 64 / 192 ≈ 85 = 0x55.
        std::uint32_t Over, Under, Expected;
    } cases[] = {
        {0x80FF0000, 0xFF000000, 0xFF800000}, // half-transparent red over black
        {0x80FF0000, 0x00000000, 0x80FF0000}, // over nothing: kept as it is, not darkened
        {0x00123456, 0x00000000, 0x00000000}, // nothing over nothing stays empty, colour bytes too
        {0x00123456, 0xFF00FF00, 0xFF00FF00},
        {0x800000FF, 0x80FF0000, 0xC05500AA}, // two halves: three quarters covered, a third of it red
        {0xFF102030, 0x40FFFFFF, 0xFF102030},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << test.Over << " over " << test.Under);
        TKyPicture source(1, 1);
        source.SetPixel(0, 0, test.Over);
        // A 1x1 source on a 1x1 target lands at (0, 0), so only the blend is under test.
        TKyPicture target(1, 1);
        target.SetPixel(0, 0, test.Under);
        KyDrawCentred(source, target);
        EXPECT_EQ(target.Pixel(0, 0), test.Expected);
    }
}

} // namespace
} // namespace vexa::testing
