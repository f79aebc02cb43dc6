// The FTP client against the vsftpd servers that scripts/ftpserver.sh starts on 127.0.0.1.
#include "common/FakeFtp.h"
#include "common/RequiredServer.h"
#include "platform/FtpClient.h"
#include "platform/FtpClientCurl.h"
#include "platform/TransferFeedback.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <thread>

using platform::FtpClient;
using platform::TransferFeedback;

namespace {

QString env(const char* key)
{
    return qEnvironmentVariable((QByteArray("LUMETRA_TEST_FTP_") + key).constData());
}

// The content the server script gives a file of this size.
QByteArray served(qint64 size)
{
    QByteArray data;
    while (data.size() < size)
        data += "lumetra\n";
    data.truncate(size);
    return data;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class FtpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LUMETRA_NEED_SERVER("FTP");
        ASSERT_TRUE(m_local.isValid());
    }

    static FtpClient::Options options(bool tls = true)
    {
        FtpClient::Options o;
        o.tls = tls;
        o.caFile = env("CAFILE");
        o.connectTimeoutSeconds = 10;
        o.responseTimeoutSeconds = 10;
        return o;
    }

    // A client set up for one of the script's servers; portKey names the port variable.
    static std::unique_ptr<FtpClient> client(const FtpClient::Options& o, const char* portKey = "PORT")
    {
        auto c = FtpClient::create(o);
        c->setHost(env("HOST") + QLatin1Char(':') + env(portKey));
        c->setUser(env("USER"));
        c->setPassword(env("PASSWORD"));
        return c;
    }

    // Signed in and inside the package folder, as the download list works.
    std::unique_ptr<FtpClient> inFolder(const FtpClient::Options& o, const char* portKey = "PORT")
    {
        auto c = client(o, portKey);
        EXPECT_TRUE(c->connect()) << c->lastError().toStdString();
        EXPECT_TRUE(c->changeRemoteFolder(QStringLiteral("/")));
        EXPECT_TRUE(c->changeRemoteFolder(env("FOLDER"))) << c->lastError().toStdString();
        return c;
    }

    QString local(const QString& name) const { return QDir(m_local.path()).filePath(name); }
    QStringList localFiles() const { return QDir(m_local.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir m_local;
};

std::map<QString, qint64> asMap(const QList<FtpClient::Entry>& entries)
{
    std::map<QString, qint64> m;
    for (const auto& e : entries)
        m[e.name] = e.size;
    return m;
}

TEST_F(FtpServerTest, ListsThePackageFilesOfTheFolderWithTheirSizes)
{
    auto c = inFolder(options());
    EXPECT_EQ(c->remoteFolder(), QStringLiteral("/pacotes"));
    QList<FtpClient::Entry> entries;
    ASSERT_TRUE(c->listFiles(QStringLiteral("*.lum"), &entries)) << c->lastError().toStdString();
    // Not listed: leia.txt (pattern), antigos.lum (a folder), the names with "\" and ":", links to
    // nothing or to a folder. A link to a file is listed with the file's size.
    const std::map<QString, qint64> expected{
        {QStringLiteral("vendas.lum"), 5000},       {QStringLiteral("compras.lum"), 1023},
        {QStringLiteral("relatorio 2024.lum"), 2048}, {QStringLiteral("vazio.lum"), 0},
        {QStringLiteral("grande.lum"), 4194304},    {QStringLiteral("secreto.lum"), 10},
        {QStringLiteral("atalho.lum"), 5000},
    };
    EXPECT_EQ(asMap(entries), expected);
    EXPECT_EQ(c->remoteFileSize(QStringLiteral("compras.lum")), 1023);
    EXPECT_EQ(c->remoteFileSize(QStringLiteral("nao-existe.lum")), -1);

    ASSERT_TRUE(c->listFiles(QStringLiteral("*.TXT"), &entries));
    EXPECT_EQ(asMap(entries), (std::map<QString, qint64>{{QStringLiteral("leia.txt"), 100}}));
    c->disconnect();
    EXPECT_FALSE(c->isConnected());
    EXPECT_FALSE(c->listFiles(QStringLiteral("*.lum"), &entries));
}

TEST_F(FtpServerTest, EntersFoldersFromTheRootOrTheCurrentFolder)
{
    struct Step {
        const char* folder;
        bool entered;
        const char* after;
        const char* firstFile; // a file listed there, or "" for an empty folder
    };
    // One client walks the steps in order; a refused folder keeps the one before.
    const Step steps[] = {
        {"/", true, "/", "raiz.lum"},
        {"pacotes", true, "/pacotes", "vendas.lum"},
        {"nao-existe", false, "/pacotes", "vendas.lum"},
        {"..\\vazia", true, "/vazia", ""},
        {"/pacotes/./../pacotes/", true, "/pacotes", "vendas.lum"},
        {"\\", true, "/", "raiz.lum"},
        {"../..", true, "/", "raiz.lum"},
        {"raiz.lum", false, "/", "raiz.lum"},
        {"linha\r\nDELE raiz.lum", false, "/", "raiz.lum"},
    };
    auto c = client(options());
    ASSERT_TRUE(c->connect()) << c->lastError().toStdString();
    EXPECT_EQ(c->remoteFolder(), QString());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.folder);
        EXPECT_EQ(c->changeRemoteFolder(QString::fromUtf8(s.folder)), s.entered);
        if (!s.entered) {
            EXPECT_FALSE(c->lastError().isEmpty());
        }
        EXPECT_EQ(c->remoteFolder(), QString::fromUtf8(s.after));
        QList<FtpClient::Entry> entries;
        ASSERT_TRUE(c->listFiles(QStringLiteral("*.lum"), &entries)) << c->lastError().toStdString();
        if (*s.firstFile)
            EXPECT_EQ(asMap(entries).count(QString::fromUtf8(s.firstFile)), 1u);
        else
            EXPECT_TRUE(entries.isEmpty());
    }
}

TEST_F(FtpServerTest, DownloadsWholeFilesAndReplacesTheLocalOne)
{
    auto c = inFolder(options());
    QFile old(local(QStringLiteral("vendas.lum")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older copy of the package, longer than nothing");
    old.close();

    for (const auto& [name, size] : std::map<QString, qint64>{{QStringLiteral("vendas.lum"), 5000},
                                                             {QStringLiteral("relatorio 2024.lum"), 2048},
                                                             {QStringLiteral("vazio.lum"), 0}}) {
        SCOPED_TRACE(name.toStdString());
        TransferFeedback feedback;
        ASSERT_TRUE(c->getFile(name, local(name), c->remoteFileSize(name), &feedback)) << c->lastError().toStdString();
        EXPECT_EQ(readFile(local(name)), served(size));
        EXPECT_EQ(feedback.progress(), 100.0);
    }
    EXPECT_EQ(localFiles(), (QStringList{QStringLiteral("relatorio 2024.lum"), QStringLiteral("vazio.lum"),
                                         QStringLiteral("vendas.lum")}));
}

TEST_F(FtpServerTest, AFailedDownloadLeavesTheLocalFolderAsItWas)
{
    auto c = inFolder(options());
    const QString target = local(QStringLiteral("secreto.lum"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();

    struct Case {
        const char* remote;
        QString localPath;
    };
    const Case cases[] = {
        {"secreto.lum", target},                     // the server refuses to read it
        {"nao-existe.lum", target},                  // no such file
        {"../raiz.lum", target},                     // not a bare name: refused before asking
        {"vendas.lum", local(QStringLiteral("falta/vendas.lum"))}, // no local folder
        {"vendas.lum", m_local.path()},              // the local path is a folder
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.remote);
        EXPECT_FALSE(c->getFile(QString::fromUtf8(k.remote), k.localPath));
        EXPECT_FALSE(c->lastError().isEmpty());
        EXPECT_EQ(readFile(target), QByteArray("kept"));
        EXPECT_EQ(localFiles(), QStringList{QStringLiteral("secreto.lum")});
    }
    // The connection is still usable after the failures.
    EXPECT_TRUE(c->getFile(QStringLiteral("compras.lum"), local(QStringLiteral("compras.lum"))));
    EXPECT_EQ(readFile(local(QStringLiteral("compras.lum"))), served(1023));
}

TEST_F(FtpServerTest, ProgressArrivesInTheCallersThreadAndCancelStopsTheTransfer)
{
    auto c = inFolder(options());
    const QString target = local(QStringLiteral("grande.lum"));
    TransferFeedback feedback;
    QList<double> seen;
    bool otherThread = false;
    bool reentered = false;
    QObject::connect(&feedback, &TransferFeedback::progressChanged, &feedback, [&](double p) {
        seen.append(p);
        otherThread = otherThread || QThread::currentThread() != feedback.thread();
        // The window's event loop runs during the transfer; a second call into the busy client is refused.
        if (seen.size() == 1)
            reentered = c->remoteFileSize(QStringLiteral("vendas.lum")) != -1;
        if (p >= 10)
            feedback.cancel();
    }, Qt::DirectConnection);

    EXPECT_FALSE(c->getFile(QStringLiteral("grande.lum"), target, 4194304, &feedback));
    EXPECT_TRUE(feedback.isCanceled());
    EXPECT_NE(c->lastError().indexOf(QStringLiteral("cancel")), -1) << c->lastError().toStdString();
    EXPECT_FALSE(otherThread);
    EXPECT_FALSE(reentered);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_LT(seen.last(), 100.0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(localFiles().isEmpty()) << localFiles().join(QLatin1Char(',')).toStdString();

    // Afterwards the whole file arrives, with the progress rising to 100.
    feedback.reset();
    seen.clear();
    QObject::disconnect(&feedback, nullptr, nullptr, nullptr);
    QObject::connect(&feedback, &TransferFeedback::progressChanged, &feedback, [&](double p) { seen.append(p); },
                     Qt::DirectConnection);
    ASSERT_TRUE(c->getFile(QStringLiteral("grande.lum"), target, 4194304, &feedback)) << c->lastError().toStdString();
    EXPECT_EQ(readFile(target), served(4194304));
    EXPECT_GT(seen.size(), 2);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.last(), 100.0);

    // A cancel in answer to the last report may be handled after the last byte came in: the file is
    // still dropped.
    feedback.reset();
    QObject::disconnect(&feedback, nullptr, nullptr, nullptr);
    QObject::connect(&feedback, &TransferFeedback::progressChanged, &feedback, [&](double p) {
        if (p >= 100)
            feedback.cancel();
    }, Qt::DirectConnection);
    EXPECT_FALSE(c->getFile(QStringLiteral("vendas.lum"), local(QStringLiteral("vendas.lum")), 5000, &feedback));
    EXPECT_NE(c->lastError().indexOf(QStringLiteral("cancel")), -1) << c->lastError().toStdString();
    EXPECT_EQ(localFiles(), QStringList{QStringLiteral("grande.lum")});
    EXPECT_EQ(readFile(target), served(4194304));
}

// A failure of the network work, out of memory included, comes back to the caller's thread as a failed call that
// names it; the local folder is left as it was and the client goes on working.
TEST_F(FtpServerTest, AFailureOfTheNetworkWorkFailsTheCallOnTheCallersThread)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* named;
    };
    const Case cases[] = {
        {"runtime_error", [] { throw std::runtime_error("the disk went away"); }, "the disk went away"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, "out of memory"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        platform::FtpClientCurl curl(options());
        FtpClient& c = curl;
        c.setHost(env("HOST") + QLatin1Char(':') + env("PORT"));
        c.setUser(env("USER"));
        c.setPassword(env("PASSWORD"));
        ASSERT_TRUE(c.connect()) << c.lastError().toStdString();
        ASSERT_TRUE(c.changeRemoteFolder(QLatin1Char('/') + env("FOLDER"))) << c.lastError().toStdString();
        std::atomic<bool> armed{true};
        std::atomic<bool> offThisThread{false};
        const std::thread::id caller = std::this_thread::get_id();
        curl.setReceiveHook([&](qint64) {
            offThisThread = std::this_thread::get_id() != caller;
            if (armed)
                k.fail();
        });

        QList<FtpClient::Entry> entries;
        EXPECT_FALSE(c.listFiles(QStringLiteral("*.lum"), &entries));
        EXPECT_TRUE(offThisThread.load());
        EXPECT_NE(c.lastError().indexOf(QString::fromLatin1(k.named)), -1) << c.lastError().toStdString();
        EXPECT_FALSE(c.getFile(QStringLiteral("vendas.lum"), local(QStringLiteral("vendas.lum"))));
        EXPECT_NE(c.lastError().indexOf(QString::fromLatin1(k.named)), -1) << c.lastError().toStdString();
        EXPECT_TRUE(localFiles().isEmpty()) << localFiles().join(QLatin1Char(',')).toStdString();

        armed = false;
        EXPECT_TRUE(c.listFiles(QStringLiteral("*.lum"), &entries)) << c.lastError().toStdString();
        EXPECT_FALSE(entries.isEmpty());
        EXPECT_TRUE(c.getFile(QStringLiteral("vendas.lum"), local(QStringLiteral("vendas.lum"))))
            << c.lastError().toStdString();
        EXPECT_EQ(readFile(local(QStringLiteral("vendas.lum"))), served(5000));
        QFile::remove(local(QStringLiteral("vendas.lum")));
    }
}

TEST_F(FtpServerTest, TakesTheServerAsUsersTypeIt)
{
    const QString port = env("PORT");
    for (const QString& host : {QStringLiteral("127.0.0.1:") + port, QStringLiteral(" ftp://127.0.0.1:") + port,
                                QStringLiteral("FTP://localhost:") + port + QLatin1Char('/')}) {
        SCOPED_TRACE(host.toStdString());
        auto c = FtpClient::create(options());
        c->setHost(host);
        c->setUser(env("USER"));
        c->setPassword(env("PASSWORD"));
        EXPECT_TRUE(c->connect()) << c->lastError().toStdString();
    }
}

TEST_F(FtpServerTest, RefusesSignInsThatAreWrongOrUnsafe)
{
    LUMETRA_NEED_SERVER("FTP_PLAIN");
    LUMETRA_NEED_SERVER("FTP_OTHERNAME");
    const QString password = env("PASSWORD");
    struct Case {
        const char* what;
        FtpClient::Options options;
        QString host;
        QString user;
        QString password;
    };
    FtpClient::Options noCa = options();
    noCa.caFile.clear();
    const QString host = env("HOST");
    const auto at = [&](const char* portKey) { return host + QLatin1Char(':') + env(portKey); };
    QList<Case> cases{
        {"wrong password", options(), at("PORT"), env("USER"), QStringLiteral("wrong")},
        {"unknown user", options(), at("PORT"), QStringLiteral("ninguem"), password},
        {"certificate of an unknown authority", noCa, at("PORT"), env("USER"), password},
        {"plain sign-in where the server requires TLS", options(false), at("PORT"), env("USER"), password},
        {"server name not valid", options(), QStringLiteral("usuario@") + at("PORT"), env("USER"), password},
        {"port not valid", options(), host + QStringLiteral(":70000"), env("USER"), password},
        {"empty server", options(), QString(), env("USER"), password},
    };
    cases.append({"server without TLS", options(), at("PLAIN_PORT"), env("USER"), password});
    cases.append({"certificate for another host name", options(), at("OTHERNAME_PORT"), env("USER"), password});
    {
        QTcpServer probe; // a port that nothing listens on once the probe is closed
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        cases.append({"nothing listening", options(), host + QLatin1Char(':') + QString::number(port), env("USER"), password});
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = FtpClient::create(k.options);
        c->setHost(k.host);
        c->setUser(k.user);
        c->setPassword(k.password);
        EXPECT_FALSE(c->connect());
        EXPECT_FALSE(c->isConnected());
        EXPECT_FALSE(c->lastError().isEmpty());
        EXPECT_EQ(c->lastError().indexOf(password), -1) << c->lastError().toStdString();
        QList<FtpClient::Entry> entries;
        EXPECT_FALSE(c->listFiles(QStringLiteral("*.lum"), &entries));
    }
}

TEST_F(FtpServerTest, ThePasswordNeverAppearsInAnErrorText)
{
    auto c = inFolder(options());
    // A folder named like the password: the refusal names the folder, but not the password.
    EXPECT_FALSE(c->changeRemoteFolder(env("PASSWORD")));
    EXPECT_EQ(c->lastError().indexOf(env("PASSWORD")), -1) << c->lastError().toStdString();
    EXPECT_NE(c->lastError().indexOf(QStringLiteral("***")), -1);
}

TEST_F(FtpServerTest, PlainFtpOnlyWhenAskedFor)
{
    LUMETRA_NEED_SERVER("FTP_PLAIN");
    auto c = inFolder(options(false), "PLAIN_PORT");
    ASSERT_TRUE(c->getFile(QStringLiteral("vendas.lum"), local(QStringLiteral("vendas.lum"))))
        << c->lastError().toStdString();
    EXPECT_EQ(readFile(local(QStringLiteral("vendas.lum"))), served(5000));
}

TEST(FtpClientTimeout, ASilentServerIsGivenUpOrCancelledWhileTheEventLoopRuns)
{
    QTcpServer silent; // takes connections and never greets
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    struct Case {
        const char* what;
        int responseTimeoutSeconds;
        int cancelAfterMs; // -1: no cancel
        const char* inError;
    };
    const Case cases[] = {
        {"the server's silence outlasts the timeout", 2, -1, "timeout"},
        {"the user cancels first", 60, 300, "cancelled"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FtpClient::Options o;
        o.connectTimeoutSeconds = k.responseTimeoutSeconds;
        o.responseTimeoutSeconds = k.responseTimeoutSeconds;
        auto c = FtpClient::create(o);
        c->setHost(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
        c->setUser(QStringLiteral("lumetra"));
        c->setPassword(QStringLiteral("segredo"));
        TransferFeedback feedback;
        if (k.cancelAfterMs >= 0)
            QTimer::singleShot(k.cancelAfterMs, &feedback, &TransferFeedback::cancel);
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(100);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(c->connect(&feedback));
        // The error text proves which give-up happened; the bound only catches a hang, loaded machine or not.
        EXPECT_LT(clock.elapsed(), 50000);
        EXPECT_GE(ticks, 2);
        EXPECT_NE(c->lastError().indexOf(QLatin1String(k.inError), 0, Qt::CaseInsensitive), -1)
            << c->lastError().toStdString();
    }
}

// A server that sends a file two bytes a second stays below the floor of a transfer's speed, and the download ends
// with an error that says so once the floor's time has passed; the same server at full speed is downloaded whole.
TEST(FtpClientSlowServer, ATransferBelowTheFloorForItsTimeEndsWithAnError)
{
    const QByteArray content = served(40); // twenty seconds at two bytes a second
    const struct {
        const char* what;
        testing_support::FakeFtp::Pace pace;
        bool arrives;
    } cases[] = {
        {"at full speed", testing_support::FakeFtp::Full, true},
        {"two bytes a second", testing_support::FakeFtp::Trickle, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        QTemporaryDir local;
        testing_support::FakeFtp server("vendas.lum", content, k.pace);
        FtpClient::Options o;
        o.tls = false;
        o.connectTimeoutSeconds = 10;
        o.responseTimeoutSeconds = 10;
        o.lowSpeedSeconds = 2;
        auto c = FtpClient::create(o);
        c->setHost(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        c->setUser(QStringLiteral("lumetra"));
        c->setPassword(QStringLiteral("segredo"));
        ASSERT_TRUE(c->connect()) << c->lastError().toStdString();
        const QString target = QDir(local.path()).filePath(QStringLiteral("vendas.lum"));
        EXPECT_EQ(c->getFile(QStringLiteral("vendas.lum"), target), k.arrives) << c->lastError().toStdString();
        if (k.arrives) {
            EXPECT_EQ(readFile(target), content);
        } else {
            EXPECT_FALSE(QFile::exists(target));
            EXPECT_NE(c->lastError().indexOf(QLatin1String("stayed below 1024 bytes a second for 2 s")), -1)
                << c->lastError().toStdString();
        }
    }
}

// However a server sends a file, just above the floor of a transfer's speed or in bursts that keep its average
// there, the download ends by a deadline made from the size the server gives (here twice the floor's 2 s and one
// more for each 4 KiB of 16 KiB: 8 s, where the file would take 11 s), with an error that says so; from a server
// that tells no size, by the most a download may bring. A server only somewhat slow is downloaded whole within it.
TEST(FtpClientSlowServer, ADownloadEndsByTheDeadlineItsSizeGivesHoweverItsBytesCome)
{
    const QByteArray content = served(16 * 1024);
    using testing_support::FakeFtp;
    const struct {
        const char* what;
        FakeFtp::Pace pace;
        bool sizeKnown;
        bool arrives;
    } cases[] = {
        {"just above the floor", FakeFtp::Steady(1536), true, false},
        {"a burst of 2.5 KiB every 1.9 s", FakeFtp::Bursts(5 * 512, 1900), true, false},
        {"just above the floor, no size told", FakeFtp::Steady(1536), false, false},
        {"at 16 KiB a second", FakeFtp::Steady(16 * 1024), true, true},
        {"at full speed", FakeFtp::Full, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        QTemporaryDir local;
        FakeFtp server("vendas.lum", content, k.pace, k.sizeKnown);
        FtpClient::Options o;
        o.tls = false;
        o.connectTimeoutSeconds = 10;
        o.responseTimeoutSeconds = 10;
        o.lowSpeedSeconds = 2;
        o.minimumBytesPerSecond = 4 * 1024;
        o.maximumBytes = content.size();
        auto c = FtpClient::create(o);
        c->setHost(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        c->setUser(QStringLiteral("lumetra"));
        c->setPassword(QStringLiteral("segredo"));
        ASSERT_TRUE(c->connect()) << c->lastError().toStdString();
        const qint64 size = c->remoteFileSize(QStringLiteral("vendas.lum"));
        ASSERT_EQ(size, k.sizeKnown ? content.size() : -1);
        const QString target = QDir(local.path()).filePath(QStringLiteral("vendas.lum"));
        EXPECT_EQ(c->getFile(QStringLiteral("vendas.lum"), target, size), k.arrives) << c->lastError().toStdString();
        if (k.arrives) {
            EXPECT_EQ(readFile(target), content);
        } else {
            EXPECT_FALSE(QFile::exists(target));
            EXPECT_NE(c->lastError().indexOf(QLatin1String("it took longer than the 8 s its size allows at 4096 bytes a second")), -1)
                << c->lastError().toStdString();
        }
    }
}

} // namespace
