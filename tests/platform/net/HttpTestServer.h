#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace testing_support {

// A small HTTP/1.1 server on 127.0.0.1 inside the test process, plain or with TLS, that answers
// each request as its handler says: at once, slowly, cut short, or never. Every answer closes
// the connection.
class HttpTestServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 contentLength = -2; // -2: the body's size; -1: no Content-Length; else this value
        qint64 sendBytes = -1;     // send only this many bytes of the body, then close
        bool never = false;        // read the request and never answer
        bool stallAfterHeaders = false;
        int chunkBytes = 0;        // send the body in pieces of this size ...
        int chunkDelayMs = 0;      // ... with this pause between them
    };
    using Handler = std::function<Response(const Request&)>;

    explicit HttpTestServer(Handler handler);
    HttpTestServer(Handler handler, const QSslCertificate& certificate, const QSslKey& key);
    ~HttpTestServer() override;

    quint16 port() const;
    QUrl url(const QString& path) const;
    const QList<Request>& requests() const { return m_requests; }
    int connections() const { return m_connections; }

private:
    void listen();
    void take();
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Response& response);

    Handler m_handler;
    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QList<Request> m_requests;
    int m_connections = 0;
};

// A test CA and certificates made with openssl for this test process: "server" for 127.0.0.1
// signed by the CA, "othername" for another host name signed by the CA, "selfsigned" for
// 127.0.0.1 signed by itself.
struct TestCertificates {
    QSslCertificate ca;
    QSslCertificate server, othername, selfsigned;
    QSslKey serverKey, othernameKey, selfsignedKey;
    QString error; // empty when all were made

    static const TestCertificates& instance();
};

} // namespace testing_support
