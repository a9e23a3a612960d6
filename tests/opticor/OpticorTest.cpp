/*
 * Drives the thumbnail server end to end from the test process. Each test points XDG_RUNTIME_DIR
 * at a fresh folder, starts the server binary through TRequester, and talks to it over the message
 * endpoints and the shared region. Requests go through TRequester::Request or Post, which write
 * the record into the region and post FM_THUMBNAIL. The requester's message handler collects the
 * answers, and the tests check their size, placement, colour and success. Other tests send
 * WM_CLOSE or WM_COPYDATA directly, wait out an idle limit, start a second server or kill one
 * mid-request, then check that the endpoint and its sockets are gone or that a new request is
 * still served.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <QRect>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "channel/KyRuntimeLock.h"
#include "channel/KyVexaResource.h"
#include "support/KyUnicode.h"
#include "tests/opticor/OpticorTestSupport.h"

namespace vexa::testing
{
namespace
{

// The one fill colour of every written test picture. kJpegTolerance lets each channel drift by up
// to 12, since JPEG compression and scaling do not keep exact values.
const QColor kRed(220, 20, 30);
constexpr int kJpegTolerance = 12;

// Every test has a runtime folder of its own, so that its server, region and endpoints are private to it.
class OpticorTest : public ::testing::Test
{
protected:
    // The previous XDG_RUNTIME_DIR is kept so TearDown can put it back. The new value must be set
    // before TRequester is built, because its constructor opens the endpoint whose socket
    // ForeignSockets later finds under that folder.
    void SetUp() override
    {
        fSavedRuntime = std::getenv("XDG_RUNTIME_DIR");
        fRuntime = MakeTestFolder();
        // A fatal failure in SetUp ends SetUp only, and gtest then does not run the test body.
        ASSERT_FALSE(fRuntime.empty());
        ::setenv("XDG_RUNTIME_DIR", fRuntime.c_str(), 1);
        fFiles = MakeTestFolder();
        fRequester = std::make_unique<TRequester>();
    }
    // The requester goes first. Its destructor kills and reaps any server it started that is still
    // running, and it still sees the test's runtime folder while doing so.
    void TearDown() override
    {
        fRequester.reset();
        ::setenv("XDG_RUNTIME_DIR", fSavedRuntime.c_str(), 1);
    }

    // Uses EXPECT rather than ASSERT so that it can still return the pid. WaitForServer returns
    // only once the server's endpoint can be found, so a request posted right after does not race
    // the server's start-up.
    int StartServer(const std::map<std::string, std::string>& aExtra = {})
    {
        const int pid = fRequester->StartOpticor(aExtra);
        EXPECT_GT(pid, 0);
        EXPECT_NE(fRequester->WaitForServer(), 0u);
        return pid;
    }

    // The endpoint sockets left in the runtime folder, the requester's own excepted.
    int ForeignSockets() const
    {
        // A socket whose file name begins with ep- and the requester's own handle belongs to the
        // requester. Every other socket counts, so a result of 0 after a server ends means it left
        // no endpoint socket behind.
        const std::string own = "ep-" + std::to_string(fRequester->Endpoint().Handle());
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(fRuntime + "/vexa"))
            if (entry.is_socket() && !entry.path().filename().string().starts_with(own))
                ++count;
        return count;
    }

    std::string fSavedRuntime;
    std::string fRuntime;
    std::string fFiles;
    std::unique_ptr<TRequester> fRequester;
};

// Checks that the picture is empty (transparent black) outside aContent, opaque inside it, and near aColour two
// pixels in from its edges, where scaling blends colours.
void ExpectContent(const TKyPicture& aPicture, const QRect& aContent, const QColor& aColour)
{
    // The first fatal failure returns from this function, so a wrong band reports one coordinate
    // rather than every pixel.
    for (int y = 0; y < aPicture.Height(); ++y) {
        for (int x = 0; x < aPicture.Width(); ++x) {
            if (!aContent.contains(x, y)) {
                ASSERT_TRUE(IsEmpty(aPicture.Pixel(x, y))) << "band at " << x << "," << y;
                continue;
            }
            ASSERT_EQ(Alpha(aPicture.Pixel(x, y)), 0xFFu) << "picture at " << x << "," << y;
            // The rect shrinks by two on each side. For QRect(0, 25, 150, 100) the colour is
            // checked on x 2..147 and y 27..122, and the edge rows and columns are only required
            // to be opaque.
            if (aContent.adjusted(2, 2, -2, -2).contains(x, y)) {
                ASSERT_TRUE(Near(aPicture.Pixel(x, y), aColour, kJpegTolerance)) << "picture at " << x << "," << y;
            }
        }
    }
}

TEST_F(OpticorTest, PhotosComeBackCentredOnTransparentBandsAtTheAskedSize)
{
    StartServer();
    // Each picture keeps its aspect ratio and is centred. 300x200 asked at 150x150 scales by 0.5
    // to 150x100, with (150-100)/2 = 25 empty rows above. 640x480 gives 150x112.5, kept as 112
    // rows, with 19 above. The last name holds a byte that is no UTF-8, so such a path must still
    // be served.
    const struct {
        const char* Name;
        const char* Format;
        int Width, Height, AskWidth, AskHeight;
        QRect Content;
    } cases[] = {
        {"wide.png", "PNG", 300, 200, 150, 150, QRect(0, 25, 150, 100)},
        {"wide.jpg", "JPEG", 300, 200, 150, 150, QRect(0, 25, 150, 100)},
        {"square.png", "PNG", 200, 200, 150, 100, QRect(25, 0, 100, 100)},
        {"square.jpg", "JPEG", 200, 200, 150, 100, QRect(25, 0, 100, 100)},
        {"photo \xFF.jpg", "JPEG", 640, 480, 150, 150, QRect(0, 19, 150, 112)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        const std::string path = fFiles + "/" + test.Name;
        ASSERT_TRUE(WriteImage(path, test.Width, test.Height, kRed, test.Format));
        const auto answer = fRequester->Request(DecodeFileName(path), test.AskWidth, test.AskHeight, 0);
        ASSERT_TRUE(answer.Arrived);
        EXPECT_TRUE(answer.Succeeded);
        // The answer's WParam is the sender's handle, so it must be the endpoint registered under
        // the server's name.
        EXPECT_EQ(answer.From, KyFindEndpoint(Opticor_EndpointName));
        ASSERT_TRUE(answer.PictureRead);
        ASSERT_EQ(answer.Picture.Width(), test.AskWidth);
        ASSERT_EQ(answer.Picture.Height(), test.AskHeight);
        ExpectContent(answer.Picture, test.Content, kRed);
        // The server never writes into the record: the requester reads back exactly what it wrote.
        TKyCDRequest back;
        ASSERT_TRUE(back.FromBytes(answer.Record));
        EXPECT_EQ(back.GetPath(), DecodeFileName(path));
        // Request sets Data to the base plus the number of answers before posting. After n
        // answers, the nth record therefore carries base + n - 1.
        EXPECT_EQ(back.Data, 0xDA7A'0000'0000'0001 + fRequester->Answers().size() - 1);
        EXPECT_EQ(back.ImageList, 0x1157u);
        EXPECT_EQ(answer.Record, answer.Written);
    }
}

// In a 150x100 picture the folder occupies the 100x100 square at x 25..124. The 25 columns on
// either side must stay empty.
TEST_F(OpticorTest, AFolderIsDrawnInASquareOfTheShorterSide)
{
    StartServer();
    const auto answer = fRequester->Request(DecodeFileName(fFiles), 150, 100, 0);
    ASSERT_TRUE(answer.Arrived && answer.PictureRead);
    EXPECT_TRUE(answer.Succeeded);
    ASSERT_EQ(answer.Picture.Width(), 150);
    ASSERT_EQ(answer.Picture.Height(), 100);
    // Only some coloured pixel inside the square is required. The folder picture itself is not
    // compared.
    bool drawn = false;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 150; ++x) {
            if (x < 25 || x >= 125)
                ASSERT_TRUE(IsEmpty(answer.Picture.Pixel(x, y))) << x << "," << y;
            else
                drawn = drawn || !IsBlack(answer.Picture.Pixel(x, y));
        }
    }
    EXPECT_TRUE(drawn);
}

// Style 1 asks for an icon. At 16 the icon fills the whole picture. At 150 it stays 32x32 and sits
// at (150-32)/2 = 59 on both axes.
TEST_F(OpticorTest, IconsAreDrawnSmallOrLargeAndCentred)
{
    StartServer();
    const std::string path = fFiles + "/notes.txt";
    ASSERT_TRUE(WriteText(path, "text\n"));
    const struct {
        int Side;
        QRect Icon;
    } cases[] = {{16, QRect(0, 0, 16, 16)}, {150, QRect(59, 59, 32, 32)}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Side);
        const auto answer = fRequester->Request(DecodeFileName(path), test.Side, test.Side, 1);
        ASSERT_TRUE(answer.Arrived && answer.PictureRead);
        EXPECT_TRUE(answer.Succeeded);
        ASSERT_EQ(answer.Picture.Width(), test.Side);
        int visible = 0;
        int opaque = 0;
        int clear = 0; // the icon's own transparent pixels, such as its corners
        for (int y = 0; y < test.Side; ++y) {
            for (int x = 0; x < test.Side; ++x) {
                const std::uint32_t pixel = answer.Picture.Pixel(x, y);
                if (!test.Icon.contains(x, y)) {
                    ASSERT_TRUE(IsEmpty(pixel)) << x << "," << y;
                    continue;
                }
                visible += IsBlack(pixel) ? 0 : 1;
                opaque += Alpha(pixel) == 0xFF ? 1 : 0;
                clear += Alpha(pixel) == 0 ? 1 : 0;
            }
        }
        // For the 32x32 icon, more than 32*32/4 = 256 of its pixels must have some colour.
        EXPECT_GT(visible, test.Icon.width() * test.Icon.height() / 4); // a visible icon, not a stray pixel
        EXPECT_GT(opaque, 0);
        // Finding both opaque and fully transparent pixels inside the icon shows that its alpha
        // channel reached the answer.
        EXPECT_GT(clear, 0);
    }
}

// Each case fails, yet still comes back with a 150x150 picture of transparent black, so a picture
// of the asked size is read back even on failure.
TEST_F(OpticorTest, RequestsWithoutAPictureAreAnsweredAsFailureWithAnEmptyPicture)
{
    StartServer();
    const std::string text = fFiles + "/plain.txt";
    ASSERT_TRUE(WriteText(text, "no picture in here\n"));
    const std::string photo = fFiles + "/photo.png";
    ASSERT_TRUE(WriteImage(photo, 50, 50, kRed, "PNG"));
    const struct {
        const char* Name;
        std::string Path;
        int Style;
    } cases[] = {
        {"style 2", photo, 2},
        {"style -1", photo, -1},
        {"no thumbnail for the type", text, 0},
        {"missing file", fFiles + "/missing.png", 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        const auto answer = fRequester->Request(DecodeFileName(test.Path), 150, 150, test.Style);
        ASSERT_TRUE(answer.Arrived && answer.PictureRead);
        EXPECT_FALSE(answer.Succeeded);
        ASSERT_EQ(answer.Picture.Width(), 150);
        ASSERT_EQ(answer.Picture.Height(), 150);
        for (const std::uint32_t pixel : answer.Picture.Pixels())
            ASSERT_TRUE(IsEmpty(pixel));
    }
}

// Too large, zero or negative sizes fail with a picture of width 0, not one of the asked size. The
// final request shows the server kept serving after all of them.
TEST_F(OpticorTest, SizesThatCannotBeAnsweredFailWithoutHarm)
{
    StartServer();
    const std::string photo = fFiles + "/photo.png";
    ASSERT_TRUE(WriteImage(photo, 50, 50, kRed, "PNG"));
    for (const auto& [width, height] : {std::pair{100000, 100000}, {3000, 3000}, {0, 150}, {150, -5}}) {
        SCOPED_TRACE(::testing::Message() << width << "x" << height);
        const auto answer = fRequester->Request(DecodeFileName(photo), width, height, 0);
        ASSERT_TRUE(answer.Arrived);
        EXPECT_FALSE(answer.Succeeded);
        EXPECT_TRUE(answer.PictureRead);
        EXPECT_EQ(answer.Picture.Width(), 0);
    }
    const auto answer = fRequester->Request(DecodeFileName(photo), 150, 150, 0);
    EXPECT_TRUE(answer.Succeeded); // still serving
}

// The second server exits with status 0 on its own, the endpoint name still resolves to the first,
// and the request that follows is answered by the first.
TEST_F(OpticorTest, ASecondServerEndsAtOnceAndTheFirstKeepsServing)
{
    StartServer();
    const TKyEndpointHandle first = KyFindEndpoint(Opticor_EndpointName);
    const int second = fRequester->StartOpticor();
    EXPECT_EQ(fRequester->WaitForExit(second), 0);
    EXPECT_EQ(KyFindEndpoint(Opticor_EndpointName), first);
    const std::string photo = fFiles + "/photo.png";
    ASSERT_TRUE(WriteImage(photo, 50, 50, kRed, "PNG"));
    const auto answer = fRequester->Request(DecodeFileName(photo), 150, 150, 0);
    EXPECT_TRUE(answer.Succeeded);
    EXPECT_EQ(answer.From, first);
}

TEST_F(OpticorTest, TheServerEndsWhenIdle)
{
    // The idle value, 1500, reaches the server through its environment. After the server exits,
    // its name no longer resolves and no socket but the requester's remains.
    const int pid = StartServer({{"VEXA_TEST_OPTICOR_IDLE_MS", "1500"}});
    EXPECT_EQ(fRequester->WaitForExit(pid), 0);
    EXPECT_EQ(KyFindEndpoint(Opticor_EndpointName), 0u);
    EXPECT_EQ(ForeignSockets(), 0);
}

TEST_F(OpticorTest, TheServerEndsOnClose)
{
    const int pid = StartServer();
    TKyMessage close;
    close.Msg = WM_CLOSE;
    EXPECT_TRUE(KySendMessage(KyFindEndpoint(Opticor_EndpointName), close));
    EXPECT_EQ(fRequester->WaitForExit(pid), 0);
    EXPECT_EQ(KyFindEndpoint(Opticor_EndpointName), 0u);
    EXPECT_EQ(ForeignSockets(), 0);
}

// Another client is simulated by taking the clients lock in this process. With LParam
// Opticor_CloseOverdue, the close ends the server even while that lock is held.
TEST_F(OpticorTest, ACloseEndsTheServerOnlyWhenNoOtherClientRemains)
{
    struct TCase {
        const char* Name;
        bool OtherClient; // another live client holds the clients lock
        std::int64_t LParam;
        bool Ends;
    };
    const TCase cases[] = {
        {"the last client closes", false, 0, true},
        {"another client still uses it", true, 0, false},
        {"its answer is overdue", true, Opticor_CloseOverdue, true},
    };
    const std::string photo = fFiles + "/photo.png";
    ASSERT_TRUE(WriteImage(photo, 50, 50, kRed, "PNG"));
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        TKyRuntimeLock other;
        std::string reason;
        ASSERT_TRUE(other.Open(Thumbnail_ClientsLockName, reason)) << reason;
        // The lock is held only in cases with another client. Otherwise it is opened but left
        // free.
        if (item.OtherClient) {
            ASSERT_TRUE(other.TryLock(false));
        }
        const int pid = StartServer();
        TKyMessage close;
        close.Msg = WM_CLOSE;
        close.LParam = item.LParam;
        EXPECT_TRUE(KySendMessage(KyFindEndpoint(Opticor_EndpointName), close));
        // The second close is skipped when the server has already gone.
        if (item.Ends) {
            EXPECT_EQ(fRequester->WaitForExit(pid), 0);
            EXPECT_EQ(KyFindEndpoint(Opticor_EndpointName), 0u);
            continue;
        }
        // A successful request shows that the plain close left the server running. Once the lock
        // is released, the same close ends it.
        EXPECT_TRUE(fRequester->Request(DecodeFileName(photo), 150, 150, 0).Succeeded);
        other.Unlock(); // the other client has gone too
        EXPECT_TRUE(KySendMessage(KyFindEndpoint(Opticor_EndpointName), close));
        EXPECT_EQ(fRequester->WaitForExit(pid), 0);
    }
}

// A full record sent with the request tag is accepted without any answer, and the 10-byte copy is
// dropped. The later request is served from the region, and its answer is the only one that
// arrives.
TEST_F(OpticorTest, CopyDataStoresARecordAndAnswersNothing)
{
    StartServer();
    TKyCDRequest stored;
    stored.SetPath(u"/nowhere");
    const auto bytes = stored.ToBytes();
    TKyMessage copy;
    copy.Msg = WM_COPYDATA;
    copy.WParam = fRequester->Endpoint().Handle();
    copy.DataTag = static_cast<std::uint64_t>(TKydwData::dwRequest);
    copy.Data.assign(bytes.begin(), bytes.end());
    EXPECT_TRUE(KySendMessage(KyFindEndpoint(Opticor_EndpointName), copy));
    copy.Data.resize(10); // too short: ignored
    EXPECT_TRUE(KySendMessage(KyFindEndpoint(Opticor_EndpointName), copy));

    const std::string photo = fFiles + "/photo.png";
    ASSERT_TRUE(WriteImage(photo, 50, 50, kRed, "PNG"));
    const auto answer = fRequester->Request(DecodeFileName(photo), 150, 150, 0);
    EXPECT_TRUE(answer.Succeeded); // the request in the region is served, not the stored one
    EXPECT_EQ(fRequester->Answers().size(), 1u);
}

TEST_F(OpticorTest, KillingTheServerMidRequestLeavesTheRequesterFree)
{
    // A thumbnailer that never finishes keeps the server inside the request.
    const std::string data = MakeTestFolder();
    std::filesystem::create_directories(data + "/thumbnailers");
    const std::string pidFile = fFiles + "/thumbnailer.pid";
    // The thumbnailer entry claims text/plain and runs a shell that writes its pid and then sleeps
    // 600 seconds, which keeps the server inside the request until it is killed.
    std::ofstream(data + "/thumbnailers/hangs.thumbnailer")
        << "[Thumbnailer Entry]\nExec=sh -c \"echo $$ > " << pidFile << "; exec sleep 600\"\nMimeType=text/plain;\n";
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // The test folder comes first in XDG_DATA_DIRS. When the variable is unset or empty, the XDG
    // default /usr/local/share:/usr/share follows, so system data stays reachable.
    const int pid = StartServer(
        {{"XDG_DATA_DIRS", data + ":" + (dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share")}});
    const std::string text = fFiles + "/slow.txt";
    ASSERT_TRUE(WriteText(text, "text\n"));
    TKyCDRequest request;
    request.SetPath(DecodeFileName(text));
    request.Width = 150;
    request.Height = 150;
    ASSERT_TRUE(fRequester->Post(request));
    ASSERT_TRUE(fRequester->RunUntil([&] {
        return std::filesystem::exists(pidFile);
    }));
    pid_t thumbnailer = 0;
    // The pid file can exist before its number is written, so the read is retried until a whole
    // pid parses.
    ASSERT_TRUE(fRequester->RunUntil([&] {
        return static_cast<bool>(std::ifstream(pidFile) >> thumbnailer);
    }));

    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // WaitForExit reports -1 for a process ended by a signal.
    EXPECT_EQ(fRequester->WaitForExit(pid), -1);
    EXPECT_EQ(KyFindEndpoint(Opticor_EndpointName), 0u); // what it left behind is not taken for a live server
    // The thumbnailer dies with its server.
    EXPECT_TRUE(fRequester->RunUntil([&] {
        std::ifstream stat("/proc/" + std::to_string(thumbnailer) + "/stat");
        std::string id, name, state;
        return !(stat >> id >> name >> state) || state == "Z";
    }));

    // A new server must start and answer. The killed server never answered the slow request, so
    // this answer is the only one.
    StartServer();
    const std::string photo = fFiles + "/photo.png";
    ASSERT_TRUE(WriteImage(photo, 50, 50, kRed, "PNG"));
    const auto answer = fRequester->Request(DecodeFileName(photo), 150, 150, 0);
    EXPECT_TRUE(answer.Succeeded);
    EXPECT_EQ(fRequester->Answers().size(), 1u);
}

} // namespace
} // namespace vexa::testing
