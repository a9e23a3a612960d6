#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the version check: answers from a table of paths, one request per
// connection, on the test's own event loop. A body can also be trickled a byte at a time or streamed, as large as
// asked, only as fast as the client takes it.

#include <map>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace vexa::testing
{

struct TestAnswer {
    int Status = 200;
    QByteArray Body;
    std::vector<std::pair<QByteArray, QByteArray>> Headers;
    bool Silent = false; // reads the request and never answers
    int TrickleMs = 0; // > 0: the body goes one byte every this many milliseconds
    qint64 Stream = 0; // > 0: the body is this many line ends, written as the client takes them (Body unused)
    bool NoLength = false; // no "Content-Length": the body ends with the connection
};

struct TestRequest {
    QByteArray Method;
    QByteArray Path;
    std::map<QByteArray, QByteArray> Headers; // names in lower case
};

class TestHttpServer final : public QObject
{
public:
    TestHttpServer();

    void Answer(const QByteArray& aPath, TestAnswer aAnswer) { fAnswers[aPath] = std::move(aAnswer); }
    void AnswerGet(const QByteArray& aPath, TestAnswer aAnswer) { fGetAnswers[aPath] = std::move(aAnswer); }
    void Redirect(const QByteArray& aPath, const QByteArray& aLocation, int aStatus = 302);
    QString Url(const QByteArray& aPath) const;
    quint16 Port() const { return fServer.serverPort(); }
    void Close() { fServer.close(); } // no one listens at the port any more
    const std::vector<TestRequest>& Requests() const { return fRequests; }
    qint64 Streamed() const { return fStreamed; } // body bytes handed to the connections of streamed answers

private:
    void On_NewConnection();
    void On_ReadyRead(QTcpSocket* aSocket);
    void Trickle(QTcpSocket* aSocket, const QByteArray& aBody, int aIntervalMs);
    void Stream(QTcpSocket* aSocket, qint64 aBytes);

    QTcpServer fServer;
    std::map<QByteArray, TestAnswer> fAnswers; // unknown paths get 404
    std::map<QByteArray, TestAnswer> fGetAnswers; // a GET's own answer, where it differs from a HEAD's
    std::vector<TestRequest> fRequests;
    std::map<QTcpSocket*, QByteArray> fPending; // what each connection sent so far
    std::map<QTcpSocket*, qint64> fStreamLeft; // body bytes still to stream on each connection
    qint64 fStreamed = 0;
};

} // namespace vexa::testing
