// The check against a local server: HEAD, redirects, GET, the parsed reply, the failures and the time limit.
#include <chrono>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "tests/update/TestHttpServer.h"
#include "tests/update/VersionCheckSupport.h"

namespace vexa::testing
{

namespace
{

// Three CRLF lines: the version, an https package and one note line. The tests expect them in
// NewVersion, ZipURL and ReleaseNote.
const QByteArray kReply = "$version=5.0.2.0\r\n$url=https://example.org/vexa.zip\r\nFixed things.\r\n";

TestAnswer Body(const QByteArray& aBody)
{
    TestAnswer answer;
    answer.Body = aBody;
    return answer;
}

// Reduces the recorded requests to "METHOD path" strings so their order can be compared as one
// list.
std::vector<QByteArray> Sent(const TestHttpServer& aServer)
{
    std::vector<QByteArray> sent;
    for (const TestRequest& request : aServer.Requests())
        sent.push_back(request.Method + " " + request.Path);
    return sent;
}

} // namespace

// One answer serves both methods. The check is expected to send HEAD then GET for the same path,
// and both must carry the accept and user-agent values. Header names are looked up in lower case
// because the server stores them that way.
TEST(VersionCheck, HeadThenGetOfTheFileWithTheClientsHeaders)
{
    TestHttpServer server;
    server.Answer("/vexa/version64.txt", Body(kReply));
    const TKyVersionCheckResult result = RunCheck(server.Url("/vexa/version64.txt"));
    ASSERT_TRUE(result.Succeeded) << std::string(result.Message.begin(), result.Message.end());
    EXPECT_EQ(result.Reply.NewVersion, u"5.0.2.0");
    EXPECT_EQ(result.Reply.ZipURL, u"https://example.org/vexa.zip");
    EXPECT_EQ(result.Reply.ReleaseNote, std::vector<std::u16string>{u"Fixed things."});
    EXPECT_TRUE(result.UpdateEnabled);
    // The braced list is parenthesised because its commas would otherwise split the macro
    // arguments.
    EXPECT_EQ(Sent(server), (std::vector<QByteArray>{"HEAD /vexa/version64.txt", "GET /vexa/version64.txt"}));
    for (const TestRequest& request : server.Requests()) {
        EXPECT_EQ(request.Headers.at("accept"), "text/html, */*");
        EXPECT_EQ(request.Headers.at("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
    }
}

// The HEAD follows a 302 and then a 301. The GET goes straight to /new, where the HEAD ended,
// without going back through /old or /moved.
TEST(VersionCheck, RedirectsAreFollowedAndTheFileIsReadWhereTheHeadEnded)
{
    TestHttpServer server;
    server.Redirect("/old", "/moved");
    server.Redirect("/moved", "/new", 301);
    server.Answer("/new", Body(kReply));
    const TKyVersionCheckResult result = RunCheck(server.Url("/old"));
    ASSERT_TRUE(result.Succeeded);
    EXPECT_EQ(result.Reply.NewVersion, u"5.0.2.0");
    EXPECT_EQ(Sent(server), (std::vector<QByteArray>{"HEAD /old", "HEAD /moved", "HEAD /new", "GET /new"}));
}

// The HEAD of /file succeeds from the general table. Only the GET gets the 307, so the redirect is
// taken by the GET itself and /real is read.
TEST(VersionCheck, AGetThatIsRedirectedFollowsToo)
{
    TestHttpServer server;
    server.Answer("/file", Body("not this"));
    TestAnswer moved;
    moved.Status = 307;
    moved.Headers.emplace_back("Location", "/real");
    server.AnswerGet("/file", moved);
    server.Answer("/real", Body(kReply));
    const TKyVersionCheckResult result = RunCheck(server.Url("/file"));
    ASSERT_TRUE(result.Succeeded);
    EXPECT_EQ(result.Reply.NewVersion, u"5.0.2.0");
    EXPECT_EQ(Sent(server), (std::vector<QByteArray>{"HEAD /file", "GET /file", "GET /real"}));
}

TEST(VersionCheck, A302TheClientGaveUpOnIsAskedOnceMoreAtItsLocation)
{
    TestHttpServer server;
    server.Redirect("/loop", "/loop");
    // /loop redirects to itself, so each HEAD follows it until the client gives up. The check then
    // asks once more at the Location, which makes the request count twice that of one attempt.
    const TKyVersionCheckResult result = RunCheck(server.Url("/loop"));
    ASSERT_FALSE(result.Succeeded);
    // The second HEAD fails as well; its failure is told with the client's own text.
    EXPECT_NE(result.Message, kKyVersionFileNotFound);
    // The message names the path that looped.
    EXPECT_NE(result.Message.find(u"/loop"), std::u16string::npos);
    EXPECT_EQ(server.Requests().size(), 2u * 16u) << "15 redirects followed, twice";
}

// The HEAD succeeds and only the GET gets 404, so the message is the client's own error text, not
// the generic not-found text.
TEST(VersionCheck, AFailedGetIsToldWithTheClientsText)
{
    TestHttpServer server;
    server.Answer("/file", Body(kReply));
    TestAnswer gone;
    gone.Status = 404;
    server.AnswerGet("/file", gone);
    const TKyVersionCheckResult result = RunCheck(server.Url("/file"));
    ASSERT_FALSE(result.Succeeded);
    EXPECT_NE(result.Message, kKyVersionFileNotFound);
    EXPECT_FALSE(result.Message.empty());
}

// A 404, a 500, a redirect to a missing path and a port with no listener all end in the same
// not-found message.
TEST(VersionCheck, AnyFailureOfTheFirstHeadMeansNotFound)
{
    TestHttpServer server;
    const TKyVersionCheckResult missing = RunCheck(server.Url("/missing"));
    EXPECT_FALSE(missing.Succeeded);
    EXPECT_EQ(missing.Message, kKyVersionFileNotFound);

    TestAnswer error;
    error.Status = 500;
    server.Answer("/error", error);
    EXPECT_EQ(RunCheck(server.Url("/error")).Message, kKyVersionFileNotFound);

    // HEAD of a redirect target that is not there: not found, as the client followed it itself.
    server.Redirect("/to-missing", "/missing");
    EXPECT_EQ(RunCheck(server.Url("/to-missing")).Message, kKyVersionFileNotFound);

    // The address is taken while the port is known, then the listener is closed so connecting is
    // refused.
    TestHttpServer closed;
    const QString nobody = closed.Url("/x");
    closed.Close();
    EXPECT_EQ(RunCheck(nobody).Message, kKyVersionFileNotFound);
}

// With a 300 ms limit, each case stalls one of the requests or slows the body. The message must
// start with the timed-out text, include the limit written as 0.3, and end with the address.
TEST(VersionCheck, TheTimeLimitCoversTheWholeCheckAndIsToldAsSuch)
{
    struct Case {
        const char* Name;
        TestAnswer Head;
        TestAnswer Get;
    };
    TestAnswer silent;
    silent.Silent = true;
    // kReply is 68 bytes, so the body is 1068 bytes. At 20 ms a byte that takes about 21 s, far
    // past 300 ms.
    TestAnswer trickle = Body(kReply + QByteArray(1000, 'x'));
    trickle.TrickleMs = 20; // each byte well within the limit, the whole body far past it
    const Case cases[] = {
        {"no answer to the first request", silent, silent},
        {"no answer to the file's GET", Body(kReply), silent},
        {"a body trickled a byte at a time", Body(kReply), trickle},
    };
    // One server serves every case; the answers for /v are replaced on each pass.
    TestHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Answer covers the HEAD and AnswerGet the GET, so each case can stall either request.
        server.Answer("/v", c.Head);
        server.AnswerGet("/v", c.Get);
        const TKyVersionCheckResult result = RunCheck(server.Url("/v"), std::chrono::milliseconds(300));
        EXPECT_FALSE(result.Succeeded);
        EXPECT_TRUE(result.Message.starts_with(kKyVersionCheckTimedOut));
        EXPECT_NE(result.Message.find(u"（0.3 秒）："), std::u16string::npos);
        EXPECT_TRUE(result.Message.ends_with(server.Url("/v").toStdU16String()));
    }
}

TEST(VersionCheck, AReplyPastTheLimitIsRefusedWithoutBeingReadWhole)
{
    struct Case {
        const char* Name;
        TestAnswer Get;
        bool Refused;
    };
    // 256 MiB, far more than the reply limit.
    const qint64 huge = qint64(256) << 20;
    TestAnswer announced;
    announced.Stream = huge;
    TestAnswer unannounced = announced;
    unannounced.NoLength = true;
    // The limit plus one line end, first sent with a Content-Length and then ended only by the
    // connection closing.
    TestAnswer oneByteOver = Body(QByteArray(kKyVersionReplyLimit + 1, '\n'));
    TestAnswer oneByteOverUnannounced = oneByteOver;
    oneByteOverUnannounced.NoLength = true;
    // The version line is 11 bytes, padded with line ends to exactly the limit; this case must be
    // accepted.
    const QByteArray version = "$version=9\n";
    const Case cases[] = {
        {"a huge length announced", announced, true},
        {"a huge body ended by the connection", unannounced, true},
        {"one byte past the limit", oneByteOver, true},
        {"one byte past the limit, ended by the connection", oneByteOverUnannounced, true},
        {"just the limit", Body(version + QByteArray(kKyVersionReplyLimit - version.size(), '\n')), false},
    };
    TestHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        server.Answer("/v", Body(kReply));
        server.AnswerGet("/v", c.Get);
        // Only streamed answers add to Streamed(). Staying under 64 MiB of 256 MiB shows the
        // client stopped taking data soon after the limit.
        const qint64 before = server.Streamed();
        const TKyVersionCheckResult result = RunCheck(server.Url("/v"));
        EXPECT_LT(server.Streamed() - before, qint64(64) << 20) << "the transfer stops soon after the limit";
        if (!c.Refused) {
            ASSERT_TRUE(result.Succeeded);
            EXPECT_EQ(result.Reply.NewVersion, u"9");
            // A million blank lines are cut to what the page shows.
            ASSERT_EQ(result.Reply.ReleaseNote.size(), kKyReleaseNoteMaxLines + 1);
            EXPECT_EQ(result.Reply.ReleaseNote.back(), kKyReleaseNoteCut);
            // The joined text must match the cut list, so any display built from it shows the cut
            // mark too.
            EXPECT_EQ(result.ReleaseNoteText, JoinReleaseNote(result.Reply.ReleaseNote));
            continue;
        }
        EXPECT_FALSE(result.Succeeded);
        EXPECT_TRUE(result.Message.starts_with(kKyVersionReplyTooLarge));
        // The message includes the limit, then ends with the address.
        EXPECT_NE(result.Message.find(u"（上限 1 MiB）："), std::u16string::npos);
        EXPECT_TRUE(result.Message.ends_with(server.Url("/v").toStdU16String()));
    }
}

// A second Start while a silent request is in flight replaces the first check, which never
// reports. The third check is destroyed in flight and must not report either, so exactly one
// result is recorded.
TEST(VersionCheck, ALaterStartDropsTheRunningCheckAndDestroyingOneEndsItQuietly)
{
    TestHttpServer server;
    TestAnswer silent;
    silent.Silent = true;
    server.Answer("/slow", silent);
    server.Answer("/v", Body(kReply));
    std::vector<TKyVersionCheckResult> results;
    {
        TKyVersionCheck check;
        check.OnFinished = [&](const TKyVersionCheckResult& aResult) {
            results.push_back(aResult);
        };
        check.Start(server.Url("/slow"));
        // Waiting for the HEAD of /slow makes sure the replacing Start happens with a request in
        // flight.
        ASSERT_TRUE(WaitUntil([&] {
            return !server.Requests().empty();
        }));
        check.Start(server.Url("/v"));
        ASSERT_TRUE(WaitUntil([&] {
            return !check.Running();
        }));
        ASSERT_EQ(results.size(), 1u);
        EXPECT_TRUE(results[0].Succeeded);
        EXPECT_EQ(results[0].Reply.NewVersion, u"5.0.2.0");

        check.Start(server.Url("/slow"));
        ASSERT_TRUE(WaitUntil([&] {
            // Four requests are HEAD /slow, HEAD /v, GET /v and the new HEAD /slow.
            return server.Requests().size() == 4;
        }));
    } // destroyed with the request in flight: its thread has ended, and nothing it posted is left to run
    // Posted events are delivered now, so any result the destroyed check had posted would show up
    // in the count.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(results.size(), 1u);
}

// Refused addresses cause no request. Redirected cases cause exactly one, the HEAD at /away,
// before the redirect's target is refused. Each failure must give its own reason rather than the
// not-found text.
TEST(VersionCheck, OnlyHttpsOrALoopbackAddressIsAskedAndRedirectsNeverGetLessSafe)
{
    struct Case {
        const char* Name;
        QByteArray Location; // where the local server sends the check; empty: the address itself is refused
        QString Url;
    };
    TestHttpServer server;
    server.Answer("/file", Body(kReply));
    // The same server, reached by the name localhost instead of 127.0.0.1.
    const QByteArray here = "http://localhost:" + QByteArray::number(server.Port()) + "/file";
    const Case cases[] = {
        {"plain http off the machine", {}, QStringLiteral("http://example.org/vexa/version64.txt")},
        {"another scheme", {}, QStringLiteral("ftp://127.0.0.1/version64.txt")},
        {"no address", {}, QString()},
        {"loopback http redirected off the machine", "http://192.0.2.1/file", {}},
        {"loopback http redirected to another scheme", "file:///etc/passwd", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QString url = c.Url;
        if (!c.Location.isEmpty()) {
            // Each pass points /away at that case's target.
            server.Redirect("/away", c.Location);
            url = server.Url("/away");
        }
        const std::size_t before = server.Requests().size();
        const TKyVersionCheckResult result = RunCheck(url);
        EXPECT_FALSE(result.Succeeded);
        EXPECT_NE(result.Message, kKyVersionFileNotFound) << "says why";
        EXPECT_EQ(server.Requests().size(), before + (c.Location.isEmpty() ? 0 : 1));
    }
    // A loopback address by name is as good as by number.
    EXPECT_TRUE(RunCheck(QString::fromLatin1(here)).Succeeded);
}

// The check succeeds in every case; only UpdateEnabled changes. It is on only for an https package
// with a host, in either letter case. It is off for a leading blank, for http, for file and when
// there is no $url line.
TEST(VersionCheck, TheUpdateIsEnabledOnlyForAnHttpsPackage)
{
    struct Case {
        const char* Name;
        QByteArray Reply;
        bool Enabled;
    };
    const Case cases[] = {
        {"https", "$url=https://example.org/v.zip", true},
        {"HTTPS in capitals", "$url=HTTPS://example.org/v.zip", true},
        {"http", "$url=http://example.org/v.zip", false},
        {"file", "$url=file:///tmp/v.zip", false},
        {"a leading blank", "$url= https://example.org/v.zip", false},
        {"no host", "$url=https:///v.zip", false},
        {"no $url", "$version=5", false},
    };
    TestHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        server.Answer("/v", Body(c.Reply));
        const TKyVersionCheckResult result = RunCheck(server.Url("/v"));
        ASSERT_TRUE(result.Succeeded);
        EXPECT_EQ(result.UpdateEnabled, c.Enabled);
    }
}

TEST(VersionCheck, TheBodyIsDecodedByItsByteOrderMark)
{
    TestHttpServer server;
    const std::u16string_view text = u"$version=版\r\nメモ"; // little-endian on this machine
    // The byte-order mark is followed by the string's raw code units, 2 bytes each. The check must
    // decode this as UTF-16 and still split the lines at the CRLF.
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2)
        + QByteArray(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(2 * text.size()));
    server.Answer("/utf16", Body(utf16));
    const TKyVersionCheckResult result = RunCheck(server.Url("/utf16"));
    ASSERT_TRUE(result.Succeeded);
    EXPECT_EQ(result.Reply.NewVersion, u"版");
    EXPECT_EQ(result.Reply.ReleaseNote, std::vector<std::u16string>{u"メモ"});
}

} // namespace vexa::testing
