#include "tests/update/TestHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace vexa::testing
{

TestHttpServer::TestHttpServer()
{
    fServer.listen(QHostAddress::LocalHost, 0);
    connect(&fServer, &QTcpServer::newConnection, this, &TestHttpServer::On_NewConnection);
}

void TestHttpServer::Redirect(const QByteArray& aPath, const QByteArray& aLocation, int aStatus)
{
    TestAnswer answer;
    answer.Status = aStatus;
    answer.Headers.emplace_back("Location", aLocation);
    Answer(aPath, std::move(answer));
}

QString TestHttpServer::Url(const QByteArray& aPath) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(QString::fromLatin1(aPath));
}

void TestHttpServer::On_NewConnection()
{
    while (QTcpSocket* socket = fServer.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            On_ReadyRead(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            fPending.erase(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::On_ReadyRead(QTcpSocket* aSocket)
{
    QByteArray& pending = fPending[aSocket];
    pending += aSocket->readAll();
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = pending.left(end).split('\n');
    pending.clear();
    TestRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = first.value(0);
    request.Path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.Headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    fRequests.push_back(request);

    TestAnswer answer;
    if (const auto found = fGetAnswers.find(request.Path); request.Method == "GET" && found != fGetAnswers.end())
        answer = found->second;
    else if (const auto found = fAnswers.find(request.Path); found != fAnswers.end())
        answer = found->second;
    else
        answer.Status = 404;
    if (answer.Silent)
        return;
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.Status) + " X\r\n";
    response += "Content-Length: " + QByteArray::number(answer.Body.size()) + "\r\n";
    response += "Connection: close\r\n";
    for (const auto& [name, value] : answer.Headers)
        response += name + ": " + value + "\r\n";
    response += "\r\n";
    if (request.Method != "HEAD")
        response += answer.Body;
    aSocket->write(response);
    aSocket->disconnectFromHost();
}

} // namespace vexa::testing
