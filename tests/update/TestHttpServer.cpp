/*
 * Runs a small HTTP responder on the loopback for tests. The constructor listens on a port the
 * system picks. Each accepted socket is parented to the server, and its bytes are gathered in
 * fPending until a blank line ends the headers. On_ReadyRead then parses the request, records it
 * in fRequests, picks an answer (the GET table for a GET, then the general table, else 404) and
 * writes it. The body goes out whole, one byte per tick through Trickle, or in chunks through
 * Stream, which keeps per-socket counts in fStreamLeft and a running total in fStreamed. When a
 * socket disconnects, its map entries are dropped before it is deleted.
 */
#include "tests/update/TestHttpServer.h"

#include <algorithm>

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace vexa::testing
{

TestHttpServer::TestHttpServer()
{
    // Port 0 lets the system choose a free port, which Port() and Url() read back from the server.
    fServer.listen(QHostAddress::LocalHost, 0);
    connect(&fServer, &QTcpServer::newConnection, this, &TestHttpServer::On_NewConnection);
}

void TestHttpServer::Redirect(const QByteArray& aPath, const QByteArray& aLocation, int aStatus)
{
    TestAnswer answer;
    answer.Status = aStatus;
    // The Location value is passed as given, so a relative path such as "/moved" is left to the
    // client to resolve.
    answer.Headers.emplace_back("Location", aLocation);
    Answer(aPath, std::move(answer));
}

QString TestHttpServer::Url(const QByteArray& aPath) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(QString::fromLatin1(aPath));
}

void TestHttpServer::On_NewConnection()
{
    // One newConnection signal can stand for several queued connections, so the loop drains them
    // all.
    while (QTcpSocket* socket = fServer.nextPendingConnection()) {
        // With the server as parent, sockets still open are deleted along with it.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            On_ReadyRead(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Both maps are keyed by the socket pointer, so the entries must go before deleteLater
            // frees the socket.
            fPending.erase(socket);
            fStreamLeft.erase(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::On_ReadyRead(QTcpSocket* aSocket)
{
    // operator[] creates an empty buffer on a socket's first read; the request may arrive over
    // several reads.
    QByteArray& pending = fPending[aSocket];
    pending += aSocket->readAll();
    // Nothing is answered until the blank line that ends the headers; a request body is never
    // read.
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // Splitting on '\n' leaves a '\r' on each line; the trimmed() calls below remove it.
    const QList<QByteArray> lines = pending.left(end).split('\n');
    pending.clear();
    TestRequest request;
    // "GET /v HTTP/1.1" gives Method "GET" and Path "/v"; value() yields an empty array for a
    // missing part.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = first.value(0);
    request.Path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // colon > 0 skips lines that have no colon or an empty name; a repeated header keeps its
        // last value.
        if (colon > 0)
            request.Headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    fRequests.push_back(request);

    TestAnswer answer;
    // The GET table applies only to GET, so HEAD can succeed while GET gets a different answer for
    // the same path.
    if (const auto found = fGetAnswers.find(request.Path); request.Method == "GET" && found != fGetAnswers.end())
        answer = found->second;
    else if (const auto found = fAnswers.find(request.Path); found != fAnswers.end())
        answer = found->second;
    else
        answer.Status = 404;
    // The request stays recorded, but the connection is left open with nothing written.
    if (answer.Silent)
        return;
    // A streamed answer announces its stream size, not Body's, so a HEAD sees the same length the
    // GET would send.
    const qint64 length = answer.Stream > 0 ? answer.Stream : answer.Body.size();
    // The reason phrase is a fixed placeholder; only the status code is meant to matter.
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.Status) + " X\r\n";
    if (!answer.NoLength)
        response += "Content-Length: " + QByteArray::number(length) + "\r\n";
    response += "Connection: close\r\n";
    for (const auto& [name, value] : answer.Headers)
        response += name + ": " + value + "\r\n";
    response += "\r\n";
    aSocket->write(response);
    // A HEAD gets the headers only, even when the answer would stream or trickle.
    if (request.Method == "HEAD") {
        aSocket->disconnectFromHost();
    } else if (answer.Stream > 0) {
        Stream(aSocket, answer.Stream);
    } else if (answer.TrickleMs > 0) {
        Trickle(aSocket, answer.Body, answer.TrickleMs);
    } else {
        aSocket->write(answer.Body);
        aSocket->disconnectFromHost();
    }
}

void TestHttpServer::Trickle(QTcpSocket* aSocket, const QByteArray& aBody, int aIntervalMs)
{
    // The timer is a child of the socket, so it is destroyed with the socket.
    auto* timer = new QTimer(aSocket);
    // The lambda keeps its own copy of the body and its own offset. For a 3-byte body at 20 ms,
    // bytes go out at 20, 40 and 60 ms, and the disconnect comes at 80 ms.
    connect(timer, &QTimer::timeout, aSocket, [aSocket, timer, aBody, sent = qsizetype(0)]() mutable {
        if (sent == aBody.size()) {
            timer->stop();
            aSocket->disconnectFromHost();
            return;
        }
        aSocket->write(aBody.mid(sent++, 1));
    });
    timer->start(aIntervalMs);
}

void TestHttpServer::Stream(QTcpSocket* aSocket, qint64 aBytes)
{
    static constexpr qint64 kChunk = 64 * 1024;
    // A streamed body is therefore made entirely of '\n' bytes.
    const QByteArray chunk(kChunk, '\n');
    fStreamLeft[aSocket] = aBytes;
    // Refills only what the connection has taken, so that the count tells how much the client read.
    auto refill = [this, aSocket, chunk] {
        // bytesWritten can still fire after the disconnect has begun; writing stops here.
        if (aSocket->state() != QAbstractSocket::ConnectedState)
            return;
        qint64& left = fStreamLeft[aSocket];
        // At most about one chunk is kept queued. For 100 KiB, the first call writes 64 KiB and
        // stops once bytesToWrite reaches 64 KiB. A later bytesWritten writes the last 36 KiB, and
        // left reaches 0.
        while (left > 0 && aSocket->bytesToWrite() < kChunk) {
            const qint64 size = std::min(left, kChunk);
            aSocket->write(chunk.constData(), size);
            left -= size;
            // fStreamed counts bytes handed to the socket, not bytes the client has received.
            fStreamed += size;
        }
        if (left == 0)
            aSocket->disconnectFromHost(); // once what is buffered has gone
    };
    // The socket is the context object, so the connection ends when the socket is destroyed.
    connect(aSocket, &QTcpSocket::bytesWritten, aSocket, refill);
    // This first call fills the buffer; without it, no bytesWritten would ever fire.
    refill();
}

} // namespace vexa::testing
