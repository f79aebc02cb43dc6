// The HTTP client against small real HTTP and HTTPS servers on 127.0.0.1 in this process.
#include "platform/HttpClient.h"
#include "platform/TransferFeedback.h"
#include "platform/net/HttpTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using platform::HttpClient;
using platform::TransferFeedback;
using testing_support::HttpTestServer;
using testing_support::TestCertificates;
using Error = HttpClient::Error;
using Response = HttpTestServer::Response;

namespace {

// The bytes repeat a to z, so index 26 is 'a' again. The same length gives the same content, which
// lets a test rebuild the expected body by calling this a second time.
QByteArray bytes(qint64 n)
{
    QByteArray data(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i)
        data[i] = char('a' + i % 26);
    return data;
}

// A file that cannot be opened gives a marker instead of an empty array, so a missing file and an
// empty one do not compare equal.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A client for the plain test servers.
std::unique_ptr<HttpClient> plainClient()
{
    auto c = std::make_unique<HttpClient>();
    c->setAllowPlainHttp(true);
    return c;
}

// A port on 127.0.0.1 that nothing listens on.
quint16 closedPort()
{
    QTcpServer probe;
    // No port is passed, so the system picks a free one. The number has to be read before close(),
    // because a server that is not listening reports port 0.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST(HttpClientGet, HandsBackTheStatusAndBodyOfEveryReply)
{
    struct Case {
        int status;
        QByteArray body;
    };
    // ok() speaks for the transfer, not for the HTTP status: a 404 or 500 that arrives whole is a
    // good reply, and so is an empty body.
    const Case cases[] = {{200, "2.1.0"}, {404, "<html>not here</html>"}, {500, "oops"}, {505, ""}, {506, "2.0.0"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status);
        HttpTestServer server([&](const HttpTestServer::Request&) {
            Response r;
            r.status = k.status;
            r.body = k.body;
            return r;
        });
        // The server lives in this same thread, so it can answer only while get() lets events run.
        const auto reply = plainClient()->get(server.url(QStringLiteral("/services/lumetra.php?metodo=versao_atual")), 5000);
        ASSERT_TRUE(reply.ok()) << reply.errorText.toStdString();
        EXPECT_EQ(reply.status, k.status);
        EXPECT_EQ(reply.body, k.body);
        // One request per call also shows that an error status is not tried again.
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests()[0].method, QByteArray("GET"));
        EXPECT_EQ(server.requests()[0].target, QByteArray("/services/lumetra.php?metodo=versao_atual"));
    }
}

TEST(HttpClientGet, AStalledServerCostsOnlyTheTimeoutAndTheEventLoopRuns)
{
    HttpTestServer server([](const HttpTestServer::Request&) {
        Response r;
        r.never = true;
        return r;
    });
    // Ticks count how often the event loop got to run during the wait. 600 ms at one tick per 50
    // ms gives about 12, and asking for 5 leaves room for a slow machine.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    QElapsedTimer clock;
    clock.start();
    const auto reply = plainClient()->get(server.url(QStringLiteral("/")), 600);
    EXPECT_EQ(reply.error, Error::Timeout);
    // The lower bound sits a little under the 600 ms timeout because timers may fire slightly
    // early; the upper one only rules out a much longer wait.
    EXPECT_GE(clock.elapsed(), 550);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(reply.body.isEmpty());
}

TEST(HttpClientGet, RefusesWhatItShouldNotFetch)
{
    HttpTestServer big([](const HttpTestServer::Request&) {
        Response r;
        r.body = bytes(5000);
        return r;
    });
    // This client stays as constructed, without the call that permits plain HTTP, so the first row
    // tests the default.
    HttpClient strict;
    struct Case {
        const char* what;
        HttpClient* client;
        QUrl url;
        qint64 maxBytes;
        Error error;
    };
    auto plain = plainClient();
    // The last column is the reason expected for each refusal. The limit row sets 4096 bytes
    // against a body of 5000, while the other rows have a limit of 1 MiB that plays no part in
    // their result.
    const Case cases[] = {
        {"plain http not allowed", &strict, big.url(QStringLiteral("/")), 1 << 20, Error::UrlRefused},
        {"another scheme", plain.get(), QUrl(QStringLiteral("ftp://127.0.0.1/x")), 1 << 20, Error::UrlRefused},
        {"a local file", plain.get(), QUrl(QStringLiteral("file:///etc/passwd")), 1 << 20, Error::UrlRefused},
        {"no address", plain.get(), QUrl(), 1 << 20, Error::UrlRefused},
        {"nothing listening", plain.get(), QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort())), 1 << 20,
         Error::ConnectionFailed},
        {"a reply above the limit", plain.get(), big.url(QStringLiteral("/")), 4096, Error::TooLarge},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto reply = k.client->get(k.url, 5000, k.maxBytes);
        EXPECT_EQ(reply.error, k.error);
        EXPECT_FALSE(reply.errorText.isEmpty());
        // Not even the part read before the limit was hit may be handed out.
        EXPECT_TRUE(reply.body.isEmpty());
    }
    EXPECT_EQ(big.connections(), 1); // only the one over the limit reached the server
}

// Gives each download test an empty temporary directory of its own, removed with the fixture, so
// the files found in it can only come from that test.
class HttpClientDownload : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a usable directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString target() const { return QDir(m_dir.path()).filePath(QStringLiteral("Lumetra_Setup.zip")); }
    // Hidden and system files are listed too, so a temporary file left behind by a download shows
    // up whatever its name.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir m_dir;
};

TEST_F(HttpClientDownload, StreamsTheWholeFileWithProgressAndAsksFromTheFirstByte)
{
    const QByteArray body = bytes(2048);
    HttpTestServer server([&](const HttpTestServer::Request&) {
        Response r;
        r.body = body;
        return r;
    });
    QFile old(target()); // an older, longer file leaves nothing behind
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(bytes(9000));
    // Closing writes out the buffered bytes, so the long file is really on disk before the
    // download replaces it.
    old.close();

    TransferFeedback feedback;
    QList<double> seen;
    // A direct connection runs the lambda inside the emit, so every value is recorded at the
    // moment it is reported.
    QObject::connect(&feedback, &TransferFeedback::progressChanged, &feedback, [&](double p) { seen.append(p); },
                     Qt::DirectConnection);
    const auto result = plainClient()->download(server.url(QStringLiteral("/downloads/Lumetra_Setup.zip")), target(), &feedback);
    ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
    EXPECT_EQ(result.announced, 2048);
    EXPECT_EQ(result.received, 2048);
    // 1024 of 2048 bytes is 50 percent, so exactly two values mean one report per 1024 bytes read.
    EXPECT_EQ(seen, (QList<double>{50.0, 100.0}));
    EXPECT_EQ(readFile(target()), body);
    EXPECT_EQ(files(), QStringList{QStringLiteral("Lumetra_Setup.zip")});
    ASSERT_EQ(server.requests().size(), 1);
    // The test server stores header names in lower case, hence these keys. "identity" asks for an
    // unencoded body, so that the announced length counts the bytes of the file itself.
    EXPECT_EQ(server.requests()[0].headers.value("range"), QByteArray("bytes=0-"));
    EXPECT_EQ(server.requests()[0].headers.value("accept-encoding"), QByteArray("identity"));
}

TEST_F(HttpClientDownload, AnIncompleteOrWrongReplyLeavesNoFile)
{
    struct Case {
        const char* what;
        Response response;
        Error error;
    };
    // Starts from a sound reply of 2048 bytes and applies one change, so each row below fails for
    // that change alone.
    const auto make = [](auto change) {
        Response r;
        r.body = bytes(2048);
        change(r);
        return r;
    };
    // The first row announces 2048 bytes and sends 2047. With a contentLength of -1 the header is
    // left out, and then the end of the connection cannot tell a whole file from a cut one. The
    // 206 rows are refused because the reply starts at byte 100 or does not say where it starts.
    const Case cases[] = {
        {"one byte short", make([](Response& r) { r.contentLength = 2048; r.sendBytes = 2047; }), Error::Incomplete},
        {"no announced length", make([](Response& r) { r.contentLength = -1; }), Error::Incomplete},
        {"an error page", make([](Response& r) { r.status = 404; }), Error::BadStatus},
        {"a part not from the start",
         make([](Response& r) { r.status = 206; r.headers.append(qMakePair(QByteArray("Content-Range"), QByteArray("bytes 100-2147/2148"))); }),
         Error::BadStatus},
        {"a part without its range", make([](Response& r) { r.status = 206; }), Error::BadStatus},
        {"headers, then silence", make([](Response& r) { r.stallAfterHeaders = true; }), Error::Timeout},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        HttpTestServer server([&](const HttpTestServer::Request&) { return k.response; });
        // 700 ms keeps the silent row short. No feedback object is passed, so a download has to
        // work without one.
        const auto result = plainClient()->download(server.url(QStringLiteral("/f.zip")), target(), nullptr, 700);
        EXPECT_EQ(result.error, k.error) << result.errorText.toStdString();
        EXPECT_FALSE(result.errorText.isEmpty());
        // The rows share one directory that starts empty, so a leftover from any of them fails
        // here.
        EXPECT_TRUE(files().isEmpty()) << files().join(',').toStdString();
    }
    // A part from the first byte is the whole file.
    HttpTestServer partial([&](const HttpTestServer::Request&) {
        return make([](Response& r) { r.status = 206; r.headers.append(qMakePair(QByteArray("Content-Range"), QByteArray("bytes 0-2047/2048"))); });
    });
    const auto result = plainClient()->download(partial.url(QStringLiteral("/f.zip")), target());
    EXPECT_TRUE(result.ok()) << result.errorText.toStdString();
    EXPECT_EQ(readFile(target()), bytes(2048));
}

TEST_F(HttpClientDownload, CancelBetweenChunksStopsAndKeepsTheOldFile)
{
    // 16384 bytes in pieces of 1024 make 16 pieces of 6.25 percent each, with 30 ms between them
    // so that the client sees them one by one.
    HttpTestServer slow([](const HttpTestServer::Request&) {
        Response r;
        r.body = bytes(16 * 1024);
        r.chunkBytes = 1024;
        r.chunkDelayMs = 30;
        return r;
    });
    QFile old(target());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the installed one");
    old.close();

    TransferFeedback feedback;
    QList<double> seen;
    QObject::connect(&feedback, &TransferFeedback::progressChanged, &feedback, [&](double p) {
        seen.append(p);
        // The cancel comes from inside the progress signal, while download() is still running. The
        // fourth piece brings 4096 of 16384 bytes, which is 25 percent, and no further progress
        // may follow it.
        if (p >= 25)
            feedback.cancel();
    }, Qt::DirectConnection);
    const auto result = plainClient()->download(slow.url(QStringLiteral("/f.zip")), target(), &feedback);
    EXPECT_EQ(result.error, Error::Canceled);
    EXPECT_EQ(result.received, 4096); // the chunk that reached 25 % was the last one read
    EXPECT_EQ(seen, (QList<double>{6.25, 12.5, 18.75, 25.0}));
    // The old content survives only if the target is left alone until the new file is complete.
    EXPECT_EQ(readFile(target()), QByteArray("the installed one"));
    EXPECT_EQ(files(), QStringList{QStringLiteral("Lumetra_Setup.zip")});
}

TEST_F(HttpClientDownload, CancelWhileTheServerIsSilentEndsTheWaitAtOnce)
{
    HttpTestServer silent([](const HttpTestServer::Request&) {
        Response r;
        r.never = true;
        return r;
    });
    TransferFeedback feedback;
    // This fires only if download() lets events run while it waits. With a timeout of 30000 ms, an
    // end within 5000 ms has to come from the cancel.
    QTimer::singleShot(200, &feedback, &TransferFeedback::cancel);
    QElapsedTimer clock;
    clock.start();
    const auto result = plainClient()->download(silent.url(QStringLiteral("/f.zip")), target(), &feedback, 30000);
    EXPECT_EQ(result.error, Error::Canceled);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(files().isEmpty());
}

TEST(HttpClientTls, ChecksTheCertificateAndTheHostName)
{
    const TestCertificates& certs = TestCertificates::instance();
    // Without certificates the rows below would fail for the wrong reason, so the openssl message
    // is shown and the test stops.
    ASSERT_TRUE(certs.error.isEmpty()) << certs.error.toStdString();
    const auto ok = [](const HttpTestServer::Request&) {
        Response r;
        r.body = "2.1.0";
        return r;
    };
    struct Case {
        const char* what;
        QSslCertificate certificate;
        QSslKey key;
        bool trustTestCa;
        Error error;
    };
    const Case cases[] = {
        {"trusted, for this host", certs.server, certs.serverKey, true, Error::None},
        {"an authority not trusted", certs.server, certs.serverKey, false, Error::TlsFailed},
        {"trusted, for another host", certs.othername, certs.othernameKey, true, Error::TlsFailed},
        {"signed by itself", certs.selfsigned, certs.selfsignedKey, true, Error::TlsFailed},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        HttpTestServer server(ok, k.certificate, k.key);
        // A new client for each row, so an authority added for one row cannot count in the next.
        HttpClient client;
        if (k.trustTestCa)
            client.addCaCertificates({certs.ca});
        const auto reply = client.get(server.url(QStringLiteral("/services/lumetra.php?metodo=versao_atual")), 5000);
        EXPECT_EQ(reply.error, k.error) << reply.errorText.toStdString();
        EXPECT_EQ(reply.body, k.error == Error::None ? QByteArray("2.1.0") : QByteArray());
        // The handshake has to fail before the path and query are sent, so the server must not
        // have seen a request.
        if (k.error != Error::None) {
            EXPECT_TRUE(server.requests().isEmpty());
        }
    }
}

TEST(HttpClientTls, NeverFollowsARedirectToPlainHttp)
{
    const TestCertificates& certs = TestCertificates::instance();
    ASSERT_TRUE(certs.error.isEmpty()) << certs.error.toStdString();
    // This server would deliver a good file, so a client that followed the redirect would succeed
    // and be noticed.
    HttpTestServer plain([](const HttpTestServer::Request&) {
        Response r;
        r.body = bytes(100);
        return r;
    });
    HttpTestServer secure([&](const HttpTestServer::Request&) {
        Response r;
        r.status = 302;
        r.headers.append(qMakePair(QByteArray("Location"), plain.url(QStringLiteral("/f.zip")).toEncoded()));
        return r;
    }, certs.server, certs.serverKey);
    QTemporaryDir dir;
    // Permission for plain HTTP covers addresses the caller gives; it must not let a secure
    // download be sent on to an insecure one.
    for (bool allowPlain : {false, true}) {
        SCOPED_TRACE(allowPlain);
        HttpClient client;
        client.setAllowPlainHttp(allowPlain);
        client.addCaCertificates({certs.ca});
        const auto result = client.download(secure.url(QStringLiteral("/f.zip")), dir.filePath(QStringLiteral("f.zip")));
        EXPECT_EQ(result.error, Error::Redirect) << result.errorText.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("f.zip"))));
    }
    // Counted over both passes: the redirect target is not even connected to.
    EXPECT_EQ(plain.connections(), 0);
}

} // namespace
