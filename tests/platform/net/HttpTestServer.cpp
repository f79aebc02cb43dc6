#include "platform/net/HttpTestServer.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

namespace testing_support {

HttpTestServer::HttpTestServer(Handler handler)
    : m_handler(std::move(handler))
    , m_server(std::make_unique<QTcpServer>())
{
    listen();
}

HttpTestServer::HttpTestServer(Handler handler, const QSslCertificate& certificate, const QSslKey& key)
    : m_handler(std::move(handler))
    , m_tls(true)
{
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    // Clients are not asked for a certificate; only the server has to prove who it is.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(tls);
    m_server = std::move(server);
    listen();
}

HttpTestServer::~HttpTestServer() = default;

void HttpTestServer::listen()
{
    // Connected before listening starts, so no connection can be missed. No port is given, so the
    // system picks one and port() reports it.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &HttpTestServer::take);
    m_server->listen(QHostAddress::LocalHost);
}

quint16 HttpTestServer::port() const
{
    return m_server->serverPort();
}

QUrl HttpTestServer::url(const QString& path) const
{
    // The path is filled in last, so a percent sign in it is not taken for a place marker. The
    // host is the numeric address, which a certificate has to name for the TLS check to pass.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? "https" : "http").arg(port()).arg(path));
}

void HttpTestServer::take()
{
    // Several connections may be waiting by the time this runs, so the queue is emptied.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        ++m_connections;
        // A pending socket starts as a child of the listening server. From here it belongs to this
        // object, or goes earlier when the client disconnects.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that came in before readyRead was connected give no new signal, so they are picked
        // up here.
        if (socket->bytesAvailable() > 0)
            serve(socket);
    }
}

void HttpTestServer::serve(QTcpSocket* socket)
{
    // The state of a connection is kept in properties on its socket. Each connection gets one
    // answer, and whatever arrives later is read and dropped.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // A request may arrive in pieces, so they are joined until the blank line that ends the
    // headers. A request body is not waited for.
    const QByteArray data = socket->property("received").toByteArray() + socket->readAll();
    socket->setProperty("received", data);
    const int end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // Set before the handler runs, so that further data cannot lead to a second answer.
    socket->setProperty("answered", true);
    Request request;
    // Splitting at the line feed leaves a carriage return, which trimmed() removes. "GET /f.zip
    // HTTP/1.1" gives the method "GET" and the target "/f.zip"; value() yields an empty text where
    // a part is missing.
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Recorded before answering, so a request that gets no reply is still counted.
    m_requests.append(request);
    answer(socket, m_handler(request));
}

void HttpTestServer::answer(QTcpSocket* socket, const Response& response)
{
    // The socket stays open without a byte sent, so the client has to end the wait itself.
    if (response.never)
        return;
    // A status not listed here, such as 506, goes out with the word "Status".
    static const QMap<int, QByteArray> reasons{{200, "OK"}, {206, "Partial Content"}, {302, "Found"},
                                               {404, "Not Found"}, {500, "Internal Server Error"},
                                               {505, "HTTP Version Not Supported"}};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                    + reasons.value(response.status, "Status") + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // -2 stands for the real size of the body, any other negative value leaves the header out, and
    // the rest is announced as given, even when it does not match.
    const qint64 length = response.contentLength == -2 ? response.body.size() : response.contentLength;
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (response.stallAfterHeaders)
        return;
    // Shortens what is sent but not what was announced: 2048 announced with sendBytes at 2047
    // leaves the client one byte short.
    const QByteArray body = response.sendBytes >= 0 ? response.body.left(response.sendBytes) : response.body;
    if (response.chunkBytes <= 0) {
        socket->write(body);
        // The socket closes only after the written bytes have gone out.
        socket->disconnectFromHost();
        return;
    }
    // The timer is a child of the socket, so a client that leaves early ends the sending too. The
    // count of sent bytes is shared because it must outlive this function and change between
    // ticks.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent, step = response.chunkBytes] {
        socket->write(body.mid(*sent, step));
        *sent += step;
        // mid() stops at the end of the body: 2500 bytes in steps of 1024 go out as 1024, 1024 and
        // 452, and then the connection closes. The first piece also waits for one delay.
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(response.chunkDelayMs);
}

namespace {

// Runs the tool and waits up to 60 seconds. A program that cannot be started, a timeout, a crash
// and a non-zero exit code all count as failure and leave a message in error.
bool openssl(const QStringList& args, QString* error)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2").arg(args.join(' '), QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds an authority and three server certificates in a temporary directory and keeps only the
// parsed results. The first failing step returns early with error set, so callers check that
// before using the rest.
TestCertificates make()
{
    TestCertificates t;
    QTemporaryDir dir;
    const auto at = [&](const QString& name) { return dir.filePath(name); };
    // Each certificate gets a new P-256 key; -nodes leaves the key file unencrypted, so it can be
    // read back without a passphrase.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    if (!openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                     + QStringList{QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                   QStringLiteral("/CN=Lumetra test CA"), QStringLiteral("-keyout"), at("ca.key"),
                                   QStringLiteral("-out"), at("ca.pem"), QStringLiteral("-addext"),
                                   QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                                   QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                 &t.error))
        return t;
    struct Leaf {
        QString name, san;
        bool selfSigned;
    };
    for (const Leaf& leaf : {Leaf{QStringLiteral("server"), QStringLiteral("IP:127.0.0.1,DNS:localhost"), false},
                             Leaf{QStringLiteral("othername"), QStringLiteral("DNS:www.other.invalid"), false},
                             Leaf{QStringLiteral("selfsigned"), QStringLiteral("IP:127.0.0.1,DNS:localhost"), true}}) {
        const QString ext = QStringLiteral("subjectAltName=%1").arg(leaf.san);
        bool ok;
        // A self-signed certificate takes one command. The others need a request first, which the
        // authority then signs; the host names are added at signing, from the extension file.
        if (leaf.selfSigned) {
            ok = openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                             + QStringList{QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                           QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), at(leaf.name + ".key"),
                                           QStringLiteral("-out"), at(leaf.name + ".pem"), QStringLiteral("-addext"), ext},
                         &t.error);
        } else {
            QFile extFile(at(leaf.name + ".ext"));
            ok = extFile.open(QIODevice::WriteOnly) && extFile.write(ext.toUtf8() + "\n") > 0;
            // Closed before openssl reads it, because the text may still be in the buffer until
            // then.
            extFile.close();
            ok = ok
              && openssl(QStringList{QStringLiteral("req")} + ec
                             + QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=") + leaf.name,
                                           QStringLiteral("-keyout"), at(leaf.name + ".key"), QStringLiteral("-out"),
                                           at(leaf.name + ".csr")},
                         &t.error)
              && openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), at(leaf.name + ".csr"),
                          QStringLiteral("-CA"), at("ca.pem"), QStringLiteral("-CAkey"), at("ca.key"),
                          QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                          QStringLiteral("-extfile"), at(leaf.name + ".ext"), QStringLiteral("-out"), at(leaf.name + ".pem")},
                         &t.error);
        }
        if (!ok)
            return t;
    }
    // The files are read back here because the directory is deleted when this function returns.
    const auto cert = [&](const QString& name) { return QSslCertificate(readAll(at(name + ".pem")), QSsl::Pem); };
    const auto key = [&](const QString& name) { return QSslKey(readAll(at(name + ".key")), QSsl::Ec, QSsl::Pem); };
    t.ca = cert(QStringLiteral("ca"));
    t.server = cert(QStringLiteral("server"));
    t.othername = cert(QStringLiteral("othername"));
    t.selfsigned = cert(QStringLiteral("selfsigned"));
    t.serverKey = key(QStringLiteral("server"));
    t.othernameKey = key(QStringLiteral("othername"));
    t.selfsignedKey = key(QStringLiteral("selfsigned"));
    if (t.ca.isNull() || t.server.isNull() || t.serverKey.isNull() || t.othernameKey.isNull() || t.selfsignedKey.isNull())
        t.error = QStringLiteral("the certificates made by openssl could not be read");
    return t;
}

} // namespace

const TestCertificates& TestCertificates::instance()
{
    // Made on the first call and shared by all later ones. A failure is kept as well, so openssl
    // is not run again.
    static const TestCertificates certificates = make();
    return certificates;
}

} // namespace testing_support
