#include "common/ChildProcess.h"
#include "common/FakeMariaDb.h"
#include "common/FakePostgres.h"
#include "common/OdbcSetup.h"
#include "common/RequiredServer.h"
#include "common/StoredLoginsAllowed.h"
#include "common/TestServers.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "sources/Connection.h"
#include "sources/ConnectionString.h"
#include "sources/OleDbError.h"
#include "sources/ProviderRegistry.h"
#include "sources/Recordset.h"
#include "sources/StoredLogins.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>

using namespace platform;
using namespace sources;
using testing_support::FakeMariaDb;
using testing_support::Environment;
using testing_support::FakePostgres;
using testing_support::StoredLoginsAllowed;
using testing_support::Server;

namespace {

// The logins a user's machine may hold outside any connection text, all of them with `password`: a password file
// with a wildcard entry, a service file and an option file in the home folder, and the client libraries'
// variables.
class OutsideLogins {
public:
    explicit OutsideLogins(const QByteArray& password)
    {
        QFile pgpass(m_home.filePath(QStringLiteral(".pgpass")));
        EXPECT_TRUE(pgpass.open(QIODevice::WriteOnly));
        pgpass.write("*:*:*:*:" + password + "\n");
        pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        pgpass.close();
        QFile service(m_home.filePath(QStringLiteral(".pg_service.conf")));
        EXPECT_TRUE(service.open(QIODevice::WriteOnly));
        service.write("[lumetra]\npassword=" + password + "\n");
        service.close();
        // Every group the MariaDB client or the Qt driver might read.
        QFile options(m_home.filePath(QStringLiteral(".my.cnf")));
        EXPECT_TRUE(options.open(QIODevice::WriteOnly));
        for (const char* group : {"client", "client-mariadb", "mysql", "qt"})
            options.write(QByteArray("[") + group + "]\npassword=" + password + "\n");
        options.close();
        m_environment.set("HOME", m_home.path().toUtf8());
        m_environment.set("PGPASSWORD", password);
        m_environment.set("PGSERVICE", "lumetra");
        m_environment.set("MYSQL_PWD", password);
    }

private:
    QTemporaryDir m_home;
    Environment m_environment;
};

const QByteArray Borrowed = "borrowed-Secret-42";

// A fake server sees what a connection text sends (PostgreSQL's asks for the password in clear, MariaDB's records
// the answer to its native scramble): the text's own password, never one stored elsewhere; once the settings file
// allows stored logins, those go out too.
TEST(StoredLogins, AConnectionTextReachesItsServerWithItsOwnLoginOnly)
{
    const OutsideLogins outside(Borrowed);
    const auto open = [](const QString& text) {
        try {
            Connection c;
            c.setConnectionTimeout(5);
            c.open(text);
        } catch (const RuntimeError&) {  // PostgreSQL's client gives up for want of a password
        }
    };
    {
        FakePostgres pg(FakePostgres::Misbehaviour::CleartextPassword);
        FakeMariaDb my(FakeMariaDb::Misbehaviour::None);
        open(pg.connectionText());
        open(my.connectionText());
        EXPECT_EQ(pg.connections(), 1);
        EXPECT_TRUE(pg.passwords().isEmpty()) << pg.passwords().join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(my.passwords(), QStringList{QString()});
        EXPECT_EQ(my.users(), QStringList{QStringLiteral("lumetra")});
        open(pg.connectionText(QStringLiteral("User ID=lumetra;Password=own")));
        open(my.connectionText(QStringLiteral("User ID=lumetra;Password=own")));
        EXPECT_EQ(pg.passwords(), QStringList{QStringLiteral("own")});
        EXPECT_EQ(my.passwords().last(), FakeMariaDb::nativeAnswer(QStringLiteral("own")));
    }
    const StoredLoginsAllowed allowed;
    FakePostgres pg(FakePostgres::Misbehaviour::CleartextPassword);
    FakeMariaDb my(FakeMariaDb::Misbehaviour::None);
    open(pg.connectionText());
    open(my.connectionText());
    EXPECT_EQ(pg.passwords(), QStringList{QString::fromUtf8(Borrowed)});
    EXPECT_EQ(my.passwords(), QStringList{FakeMariaDb::nativeAnswer(QString::fromUtf8(Borrowed))});
}

// "localhost" is the MariaDB client's name for its local socket, where a server may take the user running the
// program for its login: a connection text goes to the network port it names instead.
TEST(StoredLogins, LocalhostOfMariaDbIsReachedOverTheNetwork)
{
    FakeMariaDb my(FakeMariaDb::Misbehaviour::None);
    Connection c;
    c.setConnectionTimeout(5);
    c.open(QStringLiteral("Provider=QMYSQL;Server=localhost;Port=%1;User ID=lumetra").arg(my.port()));
    EXPECT_EQ(my.connections(), 1);
}

// The real servers ask for a password: a text without one fails to log in, whatever the machine holds, until
// the settings file allows stored logins.
class StoredLoginsOnServers : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        m_server = Server::named(QString::fromLatin1(GetParam()));
        LUMETRA_NEED_SERVER(GetParam());
    }
    QString textWithoutPassword() const
    {
        return QStringLiteral("Provider=%1;Server=%2;Port=%3;Database=%4;User ID=%5")
            .arg(m_server.qtDriver, m_server.host)
            .arg(m_server.port)
            .arg(m_server.database, m_server.user);
    }
    Server m_server;
};

TEST_P(StoredLoginsOnServers, ATextWithoutItsPasswordDoesNotLogIn)
{
    const OutsideLogins outside(m_server.password.toUtf8());
    Connection refused;
    try {
        refused.open(textWithoutPassword());
        ADD_FAILURE() << "the connection opened with a password the text does not carry";
    } catch (const OleDbError& e) {
        EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
        EXPECT_FALSE(e.description().contains(m_server.password));
    }
    const StoredLoginsAllowed allowed;
    Connection c;
    c.open(textWithoutPassword());
    EXPECT_EQ(c.execute(QStringLiteral("SELECT 1 AS a"))->readAll().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Servers, StoredLoginsOnServers, ::testing::Values("PG", "MARIADB"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A text that names no server, a local socket or several servers, or no user, would have the client libraries log
// in as the user running the program: refused, naming the cause, unless the settings file allows stored logins.
// Names of a host or address pass.
TEST(StoredLogins, TextsThatWouldLogInAsTheUserRunningTheProgramAreRefused)
{
    struct Case {
        const char* text;
        const char* cause;  // null: accepted
    };
    const Case cases[] = {
        {"Provider=QPSQL;Database=d;User ID=u", "names no server"},
        {"Provider=QPSQL;Server=/var/run/postgresql;User ID=u", "not a host name or address"},
        {"Provider=QPSQL;Server=@lumetra;User ID=u", "not a host name or address"},
        {"Provider=QPSQL;Server=a b;User ID=u", "not a host name or address"},
        {"Provider=QPSQL;Server=db.example;Password=p", "names no user"},
        {"Provider=QMYSQL;Server=replication://db.example:3306;User ID=u", "not a host name or address"},
        {"Provider=QMYSQL;Database=d;User ID=u;Password=p", "names no server"},
        {"Provider=MSDASQL;Extended Properties='Driver={MySQL ODBC 3.51 Driver};Server=h;Database=d;Password=p'",
         "names no user"},
        {"Driver={PostgreSQL Unicode};Database=d;UID=u", "names no server"},
        {"Provider=QPSQL;Server=localhost;User ID=u", nullptr},
        {"Provider=QMYSQL;Server=::1;Port=3306;User ID=u", nullptr},
        {"Provider=QPSQL;Server=db-1.example.com:5433;User ID=u", nullptr},
    };
    const auto refusal = [](const char* text) {
        try {
            ProviderRegistry::resolve(ConnectionString::parse(QString::fromUtf8(text)));
        } catch (const OleDbError& e) {
            EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
            return e.description();
        }
        return QString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString why = refusal(c.text);
        if (c.cause)
            EXPECT_TRUE(why.contains(QLatin1String(c.cause))) << why.toStdString();
        else
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
    }
    // A server named as a client library's connection plugin would have it load that plugin: never a login.
    const StoredLoginsAllowed allowed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(refusal(c.text).isEmpty(), !QByteArray(c.text).contains("://"));
    }
}

// The user's odbc.ini, written by the test, and a driver this program does not know: a copy of PostgreSQL's ODBC
// driver under a name of no database.
class DataSources : public testing_support::OdbcSetup {
public:
    DataSources()
        : m_unknownDriver(copyOf(library(QStringLiteral("psqlodbcw.so")), QStringLiteral("libacme.so")))
    {
    }
    const QString& unknownDriver() const { return m_unknownDriver; }
    void write(const QString& entries) { writeDataSources(entries); }

private:
    QString m_unknownDriver;
};

QString dataSourceRefusal(const QString& text)
{
    try {
        ProviderRegistry::resolve(ConnectionString::parse(text));
    } catch (const OleDbError& e) {
        EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
        return e.description();
    }
    return QString();
}

// A login stored with a data source goes only to the server and database the data source names, whatever its
// driver: a text that adds a server, port or database of its own is refused before anything connects, and a data
// source of a driver the program does not know lends its login to no text until the settings file allows stored
// logins. A data source without a stored login takes whatever the text adds.
TEST(StoredLogins, ADataSourcesLoginGoesOnlyToItsOwnServer)
{
    DataSources sources;
    sources.write(QStringLiteral("[acme_login]\nDriver = %1\nServername = db.example\nPort = 5433\nDatabase = d\n"
                                 "Username = ana\nPassword = %2\n\n"
                                 "[acme_open]\nDriver = %1\nServername = db.example\nPort = 5433\nDatabase = d\n\n"
                                 "[tds_login]\nDriver = FreeTDS\nServer = db.example\nPort = 1433\nDatabase = d\n"
                                 "UID = ana\nPWD = %2\n")
                      .arg(sources.unknownDriver(), QString::fromUtf8(Borrowed)));
    struct Case {
        bool allowed;
        const char* text;
        const char* cause;  // null: accepted
    };
    const Case cases[] = {
        {false, "DSN=acme_login", "keeps a login (Username)"},
        {false, "DSN=acme_login;UID=bia;PWD=own", "keeps a login"},
        {false, "Provider=MSDASQL;Data Source=acme_login;User ID=bia;Password=own", "keeps a login"},
        {true, "DSN=acme_login", nullptr},
        {true, "DSN=acme_login;Database=d;Servername=db.example;UID=bia;PWD=own;APP=x", nullptr},
        {true, "DSN=acme_login;Server=elsewhere.example;Port=5432", "adds \"Server\""},
        {true, "DSN=acme_login;Servername=elsewhere.example", "adds \"Servername\""},
        {true, "DSN=acme_login;Database=other", "adds \"Database\""},
        {true, "DSN=acme_login;SSLMode=disable", "adds \"SSLMode\""},
        {false, "DSN=acme_open;Server=elsewhere.example;UID=bia;PWD=own", nullptr},
        {false, "DSN=tds_login;UID=bia;PWD=own", nullptr},
        {false, "DSN=tds_login;Port=1434", "adds \"Port\""},
        {false, "Provider=MSDASQL;Data Source=tds_login;Initial Catalog=other", "adds \"Database\""},
        {false, "Provider=MSDASQL;Data Source=tds_login;Initial Catalog=", nullptr},
        {true, "Driver={FreeTDS};DSN=tds_login;Server=elsewhere.example", "both a driver and a data source"},
        {true, "DSN=nowhere", "is not set up"},
        {true, "DSN=acme_open;Database=x.dsn", "\".dsn\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<StoredLoginsAllowed> allowed;
        if (c.allowed)
            allowed.emplace();
        const QString why = dataSourceRefusal(QString::fromUtf8(c.text));
        if (c.cause)
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.cause))) << why.toStdString();
        else
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        EXPECT_FALSE(why.contains(QString::fromUtf8(Borrowed)));
    }
}

// Through the driver manager, against a server that asks for the password in clear: the data source's stored login
// reaches its own server once allowed and never the server a text adds; a data source without one reaches its
// server with the text's login (the driver manager is given the text as written, not "DSN=DSN=...").
TEST(StoredLogins, ADataSourcesLoginNeverReachesAServerTheTextAdds)
{
    FakePostgres own(FakePostgres::Misbehaviour::CleartextPassword);
    FakePostgres other(FakePostgres::Misbehaviour::CleartextPassword);
    DataSources sources;
    sources.write(QStringLiteral("[fake_login]\nDriver = %1\nServername = 127.0.0.1\nPort = %2\nDatabase = d\n"
                                 "Username = ana\nPassword = %3\n\n"
                                 "[fake_open]\nDriver = %1\nServername = 127.0.0.1\nPort = %2\nDatabase = d\n")
                      .arg(sources.unknownDriver())
                      .arg(own.port())
                      .arg(QString::fromUtf8(Borrowed)));
    const auto open = [](const QString& text) {
        try {
            Connection c;
            c.setConnectionTimeout(5);
            c.open(text);
            c.execute(QStringLiteral("SELECT v FROM lumetra_fake"));
        } catch (const RuntimeError&) {  // a refused text, or the fake is not the server the driver expects
        }
    };
    const QString redirected = QStringLiteral("DSN=fake_login;Server=127.0.0.1;Port=%1").arg(other.port());
    open(redirected);
    open(QStringLiteral("DSN=fake_login"));
    EXPECT_EQ(own.connections() + other.connections(), 0);
    open(QStringLiteral("DSN=fake_open;UID=bia;PWD=own"));
    EXPECT_EQ(own.passwords(), QStringList{QStringLiteral("own")});
    const StoredLoginsAllowed allowed;
    open(redirected);
    EXPECT_EQ(other.connections(), 0);
    open(QStringLiteral("DSN=fake_login"));
    EXPECT_EQ(own.passwords(), (QStringList{QStringLiteral("own"), QString::fromUtf8(Borrowed)}));
}

// As the program does: its start forgets the logins of its environment (StoredLogins::forgetOutsideLogins), then each
// connection text given opens, or fails. Returns how many of the texts the driver manager serves. A process of its
// own, so that the driver manager reads the drivers and data sources the test registered afresh, rather than what
// it keeps of those it read before.
const testing_support::ChildRoutine openEachAsTheProgram("openEachAsTheProgram", [](const QStringList& texts) {
    StoredLogins::forgetOutsideLogins();
    int throughOdbc = 0;
    for (const QString& text : texts) {
        try {
            throughOdbc += ProviderRegistry::resolve(ConnectionString::parse(text)).provider == QLatin1String("odbc");
            Connection c;
            c.setConnectionTimeout(5);
            c.open(text);
        } catch (const RuntimeError& e) {  // the client gives up for want of a password
            std::cerr << e.description().toStdString() << std::endl;
        }
    }
    return throughOdbc;
});

// PostgreSQL's ODBC driver registered under a name of no database, and a copy of its library under a file name of
// none, while the user's ~/.pgpass holds a password for every server: no text and no data source naming either
// driver sends that password to the server it names, a fake that records what it is sent. The driver registered
// with PostgreSQL's library is read by the native reader, a Driver= text as well as a data source; the copy, which
// the program cannot recognise, runs a libpq that the program's start has pointed at no password file. Where the
// settings file allows stored logins, the password goes out.
TEST(StoredLogins, APasswordFileReachesNoServerThroughAnOdbcDriver)
{
    const OutsideLogins outside(Borrowed);
    FakePostgres pg(FakePostgres::Misbehaviour::CleartextPassword);
    DataSources sources;
    sources.registerDrivers({{QStringLiteral("Corporate SQL"), QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so")},
                             {QStringLiteral("Acme SQL"), sources.unknownDriver()}});
    const QString server = QStringLiteral("Servername=127.0.0.1;Port=%1;Database=x").arg(pg.port());
    sources.write(QStringLiteral("[corporate_open]\nDriver = Corporate SQL\n%1\n\n[acme_open]\nDriver = Acme SQL\n%1\n")
                      .arg(QString(server).replace(QLatin1Char(';'), QLatin1Char('\n'))));
    const QStringList texts = {QStringLiteral("Driver={Corporate SQL};%1;Username=alice").arg(server),
                               QStringLiteral("DSN=corporate_open;Username=alice"),
                               QStringLiteral("Provider=MSDASQL;Extended Properties='Driver={Corporate SQL};%1;UID=alice'").arg(server),
                               QStringLiteral("Driver={Acme SQL};%1;Username=alice").arg(server),
                               QStringLiteral("DSN=acme_open;Username=alice")};
    {
        const StoredLoginsAllowed allowed;
        testing_support::runChild(QStringLiteral("openEachAsTheProgram"), {texts.first()});
        EXPECT_EQ(pg.passwords(), QStringList{QString::fromUtf8(Borrowed)});
    }
    EXPECT_EQ(testing_support::runChild(QStringLiteral("openEachAsTheProgram"), texts), 2) << "read through ODBC";
    EXPECT_EQ(pg.connections(), 1 + texts.size()) << "a text did not reach the server";
    EXPECT_EQ(pg.passwords(), QStringList{QString::fromUtf8(Borrowed)}) << pg.passwords().join(QLatin1Char(',')).toStdString();
}

// On the real servers, through the data source of the database's own driver: with stored logins allowed, its login
// opens a session where it names the server and database, and a text that adds another database gets no password.
TEST_P(StoredLoginsOnServers, ADataSourcesLoginOpensOnlyItsOwnDatabase)
{
    DataSources sources;
    const bool pg = m_server.name == QLatin1String("PG");
    // The driver manager keeps what it read of odbc.ini for a while, by section: each server's has its own name.
    const QString name = QStringLiteral("own_driver_") + m_server.name;
    sources.write(QStringLiteral("[%7]\nDriver = %1\nServer = %2\nPort = %3\nDatabase = %4\nUID = %5\nPWD = %6\n")
                      .arg(pg ? QStringLiteral("PostgreSQL Unicode") : QStringLiteral("MariaDB Unicode"), m_server.host)
                      .arg(m_server.port)
                      .arg(m_server.database, m_server.user, m_server.password, name));
    const StoredLoginsAllowed allowed;
    Connection own;
    own.open(QStringLiteral("DSN=") + name);
    EXPECT_EQ(own.execute(QStringLiteral("SELECT 1 AS a"))->readAll().size(), 1);
    Connection other;
    const QString otherDatabase = pg ? QStringLiteral("postgres") : QStringLiteral("information_schema");
    try {
        other.open(QStringLiteral("DSN=%1;UID=%2;Database=%3").arg(name, m_server.user, otherDatabase));
        ADD_FAILURE() << "the data source's login opened another database";
    } catch (const OleDbError& e) {
        EXPECT_FALSE(e.description().contains(m_server.password));
    }
}

// At start-up the program drops the variables through which the client libraries would log in, points those that
// name a password or service file at no file, and leaves the Kerberos library no ticket of the user's; with stored
// logins allowed it leaves all of them alone.
TEST(StoredLogins, TheProgramForgetsTheLoginsOfItsEnvironment)
{
    Environment environment;
    const char* const names[] = {"PGPASSWORD", "PGSERVICE", "PGPASSFILE", "PGUSER", "PGHOST", "MYSQL_PWD", "MYSQL_HOST"};
    for (const char* name : names)
        environment.set(name, "outside");
    environment.set("KRB5CCNAME", "FILE:/tmp/krb5cc_outside");
    environment.set("KRB5_CLIENT_KTNAME", "FILE:/tmp/outside.keytab");
    environment.set("PGSERVICEFILE", "outside");
    environment.set("PGSYSCONFDIR", "outside");
    {
        const StoredLoginsAllowed allowed;
        StoredLogins::forgetOutsideLogins();
        for (const char* name : names)
            EXPECT_EQ(qgetenv(name), QByteArray("outside")) << name;
        EXPECT_EQ(qgetenv("KRB5CCNAME"), QByteArray("FILE:/tmp/krb5cc_outside"));
    }
    StoredLogins::forgetOutsideLogins();
    for (const char* name : names) {
        if (qstrcmp(name, "PGPASSFILE") != 0) {
            EXPECT_FALSE(qEnvironmentVariableIsSet(name)) << name;
        }
    }
    // The files of a login point at none, for the libraries that would read their own.
    for (const char* name : {"PGPASSFILE", "PGSERVICEFILE", "PGSYSCONFDIR"})
        EXPECT_EQ(qgetenv(name), QByteArray(StoredLogins::NoFile)) << name;
    EXPECT_TRUE(qgetenv("KRB5CCNAME").startsWith("MEMORY:"));
}

} // namespace
