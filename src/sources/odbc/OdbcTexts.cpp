#include "sources/odbc/OdbcTexts.h"

#include "sources/OleDbError.h"
#include "sources/PackageFolder.h"
#include "sources/StoredLogins.h"
#include "sources/odbc/OdbcDrivers.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace sources::odbc {

namespace {

using Backend = ProviderPlan::Backend;
using Dialect = ProviderPlan::Dialect;

// The bits of the MySQL/MariaDB ODBC "Option" flags that let one command text run several statements, and that have
// the driver read the user's option files (~/.my.cnf), logins included.
constexpr qulonglong kMultiStatementsOption = 1ULL << 26;
constexpr qulonglong kOptionFilesOption = 1ULL << 16;

// The ODBC keywords a connection text may use. Everything else is refused: driver options that
// load code, run statements at connect, read or write local files or allow several statements.
const QSet<QString>& allowedOdbcKeys()
{
    static const QSet<QString> keys = {
        QStringLiteral("DRIVER"), QStringLiteral("DSN"), QStringLiteral("SERVER"), QStringLiteral("SERVERNAME"),
        QStringLiteral("HOST"), QStringLiteral("PORT"), QStringLiteral("DATABASE"), QStringLiteral("DB"),
        QStringLiteral("DBQ"), QStringLiteral("UID"), QStringLiteral("USER"), QStringLiteral("USERNAME"),
        QStringLiteral("PWD"), QStringLiteral("PASSWORD"), QStringLiteral("OPTION"), QStringLiteral("CHARSET"),
        QStringLiteral("TDS_VERSION"), QStringLiteral("CLIENTCHARSET"), QStringLiteral("APP"),
        QStringLiteral("WSID"), QStringLiteral("LANGUAGE"), QStringLiteral("TIMEOUT"), QStringLiteral("NOCREAT"),
        QStringLiteral("STEPAPI"), QStringLiteral("NOWCHAR"), QStringLiteral("LONGNAMES"),
        QStringLiteral("SHORTNAMES"), QStringLiteral("BIGINT"), QStringLiteral("JDCONV"),
        QStringLiteral("SSLMODE"), QStringLiteral("DESCRIPTION"),
    };
    return keys;
}

bool namesALibrary(const QString& driver)
{
    static const QRegularExpression library(QStringLiteral("\\.(so|dll|dylib)(\\.|$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return driver.contains(QLatin1Char('/')) || driver.contains(QLatin1Char('\\')) || library.match(driver).hasMatch();
}

// The driver registered on Linux for a driver name used on Windows.
QString linuxDriverName(const QString& driver)
{
    const QString d = driver.trimmed().toLower();
    if (d.startsWith(QLatin1String("mysql odbc")) || d.startsWith(QLatin1String("mariadb odbc"))
        || d == QLatin1String("mysql") || d == QLatin1String("mariadb"))
        return QStringLiteral("MariaDB Unicode");
    if (d == QLatin1String("sql server") || d.startsWith(QLatin1String("sql native client"))
        || d.startsWith(QLatin1String("sql server native client"))
        || (d.startsWith(QLatin1String("odbc driver")) && d.endsWith(QLatin1String("for sql server"))))
        return QStringLiteral("FreeTDS");
    if (d.startsWith(QLatin1String("sqlite3 odbc")))
        return QStringLiteral("SQLite3");
    if (d == QLatin1String("postgresql"))
        return QStringLiteral("PostgreSQL Unicode");
    return driver.trimmed();
}

Dialect dialectOfDriver(const QString& driver)
{
    const QString d = driver.toLower();
    if (d.contains(QLatin1String("postgres")))
        return Dialect::PostgreSQL;
    if (d.contains(QLatin1String("mariadb")) || d.contains(QLatin1String("mysql")))
        return Dialect::MariaDB;
    if (d.contains(QLatin1String("sqlite")))
        return Dialect::SQLite;
    if (d.contains(QLatin1String("freetds")) || d.contains(QLatin1String("sql server")))
        return Dialect::SqlServer;
    if (d.contains(QLatin1String("mdbtools")))
        return Dialect::ReadOnlyFile;
    return Dialect::Other;
}

// The database a driver's library serves, by the file names of the drivers Debian ships, or Other.
Dialect dialectOfLibrary(const QString& library)
{
    const QString file = QFileInfo(library.trimmed()).fileName().toLower();
    if (file.startsWith(QLatin1String("psqlodbc")) || file.contains(QLatin1String("postgres")))
        return Dialect::PostgreSQL;
    if (file.contains(QLatin1String("maodbc")) || file.contains(QLatin1String("myodbc")) || file.contains(QLatin1String("mariadb")))
        return Dialect::MariaDB;
    if (file.contains(QLatin1String("sqlite")))
        return Dialect::SQLite;
    if (file.contains(QLatin1String("tdsodbc")))
        return Dialect::SqlServer;
    if (file.contains(QLatin1String("mdbodbc")))
        return Dialect::ReadOnlyFile;
    return Dialect::Other;
}

// The database behind a driver, named as registered or by its library file: the library it registers decides
// (whatever the name says, that is the code the driver manager loads), and its name where the library is none the
// program knows.
Dialect dialectOfRegisteredDriver(const QString& driver)
{
    const QString library = OdbcDrivers::library(driver);
    const Dialect byLibrary = dialectOfLibrary(library.isEmpty() ? driver : library);
    return byLibrary != Dialect::Other ? byLibrary : dialectOfDriver(driver);
}

// The plan of the database's own reader for an ODBC text naming the driver of PostgreSQL, MariaDB or
// SQLite, from the keywords those drivers take.
ProviderPlan nativePlan(const ConnectionString& odbc, Dialect dialect)
{
    ProviderPlan plan;
    plan.dialect = dialect;
    if (dialect == Dialect::SQLite) {
        plan.backend = Backend::Sqlite;
        plan.path = odbc.firstOf({"Database", "DBQ"});
        if (plan.path.trimmed().isEmpty())
            throw OleDbError::refused(QStringLiteral("The connection text names no database file (Database)."));
        return plan;
    }
    plan.backend = dialect == Dialect::PostgreSQL ? Backend::Postgres : Backend::MariaDb;
    ConnectionString::splitHostPort(odbc.firstOf({"Server", "Servername", "Host"}), plan.host, plan.port);
    if (odbc.contains(QStringLiteral("Port"))) {
        bool ok = false;
        plan.port = odbc.value(QStringLiteral("Port")).trimmed().toInt(&ok);
        if (!ok || plan.port <= 0 || plan.port > 65535)
            throw OleDbError::refused(QStringLiteral("The port \"%1\" is not valid.").arg(odbc.value(QStringLiteral("Port"))));
    }
    plan.database = odbc.firstOf({"Database", "DB"});
    plan.user = odbc.firstOf({"UID", "User", "Username"});
    plan.password = odbc.firstOf({"PWD", "Password"});
    if (dialect == Dialect::PostgreSQL && odbc.contains(QStringLiteral("SSLMode"))) {
        static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                          QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
        plan.sslMode = odbc.value(QStringLiteral("SSLMode")).trimmed().toLower();
        if (!modes.contains(plan.sslMode))
            throw OleDbError::refused(QStringLiteral("The SSL mode \"%1\" is not known.").arg(odbc.value(QStringLiteral("SSLMode"))));
    }
    StoredLogins::requireOwnLogin(plan);
    return plan;
}

// Keys of a data source's entry known to hold no login: an entry with any other key may hold one (UID, PWD,
// Password, a key file, a token...), whatever its driver calls it.
const QSet<QString>& keysHoldingNoLogin()
{
    static const QSet<QString> keys = {
        QStringLiteral("DRIVER"), QStringLiteral("DESCRIPTION"), QStringLiteral("SERVER"), QStringLiteral("SERVERNAME"),
        QStringLiteral("HOST"), QStringLiteral("HOSTNAME"), QStringLiteral("PORT"), QStringLiteral("DATABASE"),
        QStringLiteral("DB"), QStringLiteral("DBNAME"), QStringLiteral("DBQ"), QStringLiteral("ADDRESS"),
        QStringLiteral("ADDR"), QStringLiteral("NETWORK ADDRESS"), QStringLiteral("TDS_VERSION"),
        QStringLiteral("CHARSET"), QStringLiteral("CLIENTCHARSET"), QStringLiteral("LANGUAGE"), QStringLiteral("APP"),
        QStringLiteral("WSID"), QStringLiteral("TIMEOUT"), QStringLiteral("READONLY"), QStringLiteral("SSLMODE"),
    };
    return keys;
}

// Keys a connection text may add to a data source whose stored login goes out: none of them names another
// server, port or database, or changes how the login travels.
const QSet<QString>& keysKeepingTheServer()
{
    static const QSet<QString> keys = {
        QStringLiteral("DSN"), QStringLiteral("UID"), QStringLiteral("USER"), QStringLiteral("USERNAME"),
        QStringLiteral("PWD"), QStringLiteral("PASSWORD"), QStringLiteral("DESCRIPTION"), QStringLiteral("APP"),
        QStringLiteral("WSID"), QStringLiteral("LANGUAGE"), QStringLiteral("CHARSET"), QStringLiteral("CLIENTCHARSET"),
        QStringLiteral("TIMEOUT"),
    };
    return keys;
}

// A data source's entry in odbc.ini, as the driver manager finds it.
ConnectionString dataSourceEntry(const QString& name)
{
    ConnectionString entry;
    for (const auto& [key, value] : OdbcDrivers::dataSource(name))
        entry.set(key, value);
    return entry;
}

// The key of the entry that may hold a login, or an empty text.
QString loginKey(const ConnectionString& entry)
{
    for (const auto& p : entry.pairs())
        if (!p.value.isEmpty() && !keysHoldingNoLogin().contains(p.key.toUpper()))
            return p.key;
    return QString();
}

// The first key the text adds to the data source that could take its login elsewhere: one off the list of keys
// that keep the server, unless it repeats the data source's own value.
QString redirectingKey(const ConnectionString& odbc, const ConnectionString& entry)
{
    for (const auto& p : odbc.pairs()) {
        if (keysKeepingTheServer().contains(p.key.toUpper()))
            continue;
        if (!entry.contains(p.key) || entry.value(p.key).trimmed() != p.value.trimmed())
            return p.key;
    }
    return QString();
}

// A data source name whose driver (odbc.ini, as the driver manager finds it) is that of PostgreSQL, MariaDB or
// SQLite is read through that database's own reader, with the server, database and login the data source holds;
// the connection text's own keys come over them, as the driver manager would take them. A login stored with the
// data source is the user's, not the text's: it goes out only where stored logins are allowed, and then only to the
// server the data source names (a text that adds a server, port or database of its own gets none of it).
ProviderPlan dataSourcePlan(const ConnectionString& odbc, ConnectionString entry, Dialect dialect)
{
    if (!StoredLogins::allowed() || !redirectingKey(odbc, entry).isEmpty())
        for (const char* key : {"UID", "User", "Username", "PWD", "Password"})
            entry.remove(QString::fromLatin1(key));
    for (const auto& p : odbc.pairs())
        if (p.key.compare(QLatin1String("DSN"), Qt::CaseInsensitive) != 0)
            entry.set(p.key, p.value);
    return nativePlan(entry, dialect);
}

// A data source that the driver manager serves keeps its stored login in a file the driver reads for itself:
// nothing can take the login out of the text, so a text that would send it where it does not belong is refused
// before anything connects. That is a text adding a server, port or database of its own, and any text naming the
// data source of a driver this program does not know, unless the settings file allows stored logins.
void refuseLentLogin(const ConnectionString& odbc, const ConnectionString& entry, Dialect dialect)
{
    const QString name = odbc.value(QStringLiteral("DSN"));
    const QString login = loginKey(entry);
    if (login.isEmpty())
        return;
    if (dialect == Dialect::Other && !StoredLogins::allowed())
        throw OleDbError::refused(
            QStringLiteral("The data source \"%1\" keeps a login (%2) and its driver is not one this program knows; its "
                           "stored login is used only where the program's settings file sets \"%3=1\".")
                .arg(name, login, QString::fromLatin1(StoredLogins::Key)));
    const QString added = redirectingKey(odbc, entry);
    if (!added.isEmpty())
        throw OleDbError::refused(QStringLiteral("The connection text adds \"%1\" to the data source \"%2\", whose "
                                                 "stored login goes only to the server and database it names.")
                                      .arg(added, name));
}

// The text with its data source name first, where the driver manager and Qt's ODBC driver look for it.
ConnectionString dataSourceFirst(const ConnectionString& odbc)
{
    ConnectionString ordered;
    ordered.set(QStringLiteral("DSN"), odbc.value(QStringLiteral("DSN")));
    for (const auto& p : odbc.pairs())
        ordered.set(p.key, p.value, p.quote);
    return ordered;
}

// The plan of a text naming a data source, decided from its entry before anything connects.
ProviderPlan planOfDataSource(const ConnectionString& odbc)
{
    const QString name = odbc.value(QStringLiteral("DSN"));
    const ConnectionString entry = dataSourceEntry(name);
    // The driver manager would read a data source it cannot find from the entry named "Default".
    if (entry.isEmpty())
        throw OleDbError::refused(QStringLiteral("The data source \"%1\" is not set up on this computer.").arg(name));
    const Dialect dialect = dialectOfRegisteredDriver(entry.value(QStringLiteral("Driver")));
    if (dialect == Dialect::PostgreSQL || dialect == Dialect::MariaDB || dialect == Dialect::SQLite)
        return dataSourcePlan(odbc, entry, dialect);
    refuseLentLogin(odbc, entry, dialect);
    ProviderPlan plan;
    plan.backend = Backend::Odbc;
    plan.dialect = dialect;
    return plan;
}

} // namespace

ProviderPlan OdbcTexts::plan(ConnectionString odbc)
{
    for (const auto& p : odbc.pairs()) {
        const QString k = p.key.toUpper();
        if (!p.hasValue || !allowedOdbcKeys().contains(k))
            throw OleDbError::refused(QStringLiteral("The connection text option \"%1\" is not allowed.").arg(p.key));
        // ODBC drivers do not agree on quoting: a value holding ";" or braces could smuggle in an
        // option of its own for one of them.
        if (p.value.contains(QLatin1Char(';')) || p.value.contains(QLatin1Char('{')) || p.value.contains(QLatin1Char('}')))
            throw OleDbError::refused(QStringLiteral("The value of \"%1\" holds \";\" or braces, which ODBC drivers do not read alike.")
                       .arg(p.key));
        // Qt's ODBC driver reads a text holding ".dsn" anywhere as the name of a data source file.
        if (p.value.contains(QLatin1String(".dsn"), Qt::CaseInsensitive))
            throw OleDbError::refused(QStringLiteral("The value of \"%1\" holds \".dsn\", which would name a data source file.")
                                          .arg(p.key));
    }
    // A driver reads the data source a text names beside it from odbc.ini, login included, whatever server the
    // text adds.
    if (odbc.contains(QStringLiteral("Driver")) && odbc.contains(QStringLiteral("DSN")))
        throw OleDbError::refused(QStringLiteral("The connection text names both a driver and a data source."));
    ProviderPlan plan;
    plan.backend = Backend::Odbc;
    if (odbc.contains(QStringLiteral("Driver"))) {
        const QString named = odbc.value(QStringLiteral("Driver"));
        if (namesALibrary(named))
            throw OleDbError::refused(QStringLiteral("A driver must be named as registered, not by its file (\"%1\").").arg(named));
        const QString wanted = linuxDriverName(named);
        const QString registered = OdbcDrivers::find(wanted);
        plan.dialect = registered.isEmpty() ? dialectOfDriver(wanted) : dialectOfRegisteredDriver(registered);
        const bool native = plan.dialect == Dialect::PostgreSQL || plan.dialect == Dialect::MariaDB || plan.dialect == Dialect::SQLite;
        if (registered.isEmpty() && !native)
            throw OleDbError(OleDbError::ClassNotRegistered,
                             QStringLiteral("The ODBC driver \"%1\" is not registered on this computer.").arg(named));
        if (!native)
            odbc.set(QStringLiteral("Driver"), registered, QLatin1Char('{'));
    } else if (!odbc.contains(QStringLiteral("DSN"))) {
        throw OleDbError::refused(QStringLiteral("The connection text names no provider, driver or data source."));
    } else {
        plan = planOfDataSource(odbc);
        if (plan.backend != Backend::Odbc)
            return plan;
        odbc = dataSourceFirst(odbc);
    }
    if (odbc.contains(QStringLiteral("Option"))) {
        bool ok = false;
        const qulonglong flags = odbc.value(QStringLiteral("Option")).trimmed().toULongLong(&ok);
        if (!ok)
            throw OleDbError::refused(QStringLiteral("The driver option \"%1\" is not a number.").arg(odbc.value(QStringLiteral("Option"))));
        if (flags & kMultiStatementsOption)
            throw OleDbError::refused(QStringLiteral("The driver option enables several statements in one command, which is not allowed."));
        if (flags & kOptionFilesOption)
            throw OleDbError::refused(QStringLiteral("The driver option reads the user's option files, whose logins a data source does not use."));
    }
    if (plan.dialect == Dialect::PostgreSQL || plan.dialect == Dialect::MariaDB || plan.dialect == Dialect::SQLite)
        return nativePlan(odbc, plan.dialect);
    // The file a driver of files reads, as the text names it.
    if (plan.dialect == Dialect::ReadOnlyFile)
        plan.path = odbc.value(QStringLiteral("DBQ"));
    plan.odbcText = odbc.toString();
    return plan;
}

void OdbcTexts::readFilesIn(ProviderPlan& plan, const QString& packageFolder)
{
    if (plan.path.isEmpty())
        return;
    plan.path = PackageFolder::pathOf(plan.path, packageFolder);
    ConnectionString odbc = ConnectionString::parse(plan.odbcText);
    odbc.set(QStringLiteral("DBQ"), plan.path);
    plan.odbcText = odbc.toString();
}

void OdbcTexts::refuseDsnFiles(const ConnectionString& cs)
{
    for (const auto& p : cs.pairs()) {
        const QString k = p.key.toUpper();
        if (k == QLatin1String("FILEDSN") || k == QLatin1String("SAVEFILE"))
            throw OleDbError::refused(QStringLiteral("The connection text option \"%1\" is not allowed.").arg(p.key));
    }
}

ProviderPlan OdbcTexts::ofSqlServer(const ConnectionString& cs, const QString& provider)
{
    if (OdbcDrivers::find(QStringLiteral("FreeTDS")).isEmpty())
        throw OleDbError::notInstalled(provider);
    QString tds = QStringLiteral("7.3");
    if (provider.startsWith(QLatin1String("sqloledb")))
        tds = QStringLiteral("7.1");
    else if (provider.startsWith(QLatin1String("sqlncli10")) || provider == QLatin1String("sqlncli"))
        tds = QStringLiteral("7.2");
    QString host;
    int port = 0;
    ConnectionString::splitHostPort(cs.firstOf({"Data Source", "Server", "Address"}), host, port);
    ConnectionString odbc;
    odbc.set(QStringLiteral("Driver"), QStringLiteral("FreeTDS"), QLatin1Char('{'));
    odbc.set(QStringLiteral("Server"), host);
    if (port > 0)
        odbc.set(QStringLiteral("Port"), QString::number(port));
    if (cs.containsAny({"Initial Catalog", "Database"}))
        odbc.set(QStringLiteral("Database"), cs.firstOf({"Initial Catalog", "Database"}));
    odbc.set(QStringLiteral("UID"), cs.firstOf({"User ID", "UID"}));
    odbc.set(QStringLiteral("PWD"), cs.firstOf({"Password", "PWD"}));
    odbc.set(QStringLiteral("TDS_Version"), tds);
    return plan(odbc);
}

ProviderPlan OdbcTexts::ofMsdasql(const ConnectionString& cs)
{
    ConnectionString odbc = ConnectionString::parse(cs.value(QStringLiteral("Extended Properties")));
    refuseDsnFiles(odbc);
    if (!odbc.containsAny({"Driver", "DSN"})) {
        if (cs.contains(QStringLiteral("Driver")))
            odbc.set(QStringLiteral("Driver"), cs.value(QStringLiteral("Driver")), QLatin1Char('{'));
        else if (cs.containsAny({"DSN", "Data Source"}))
            odbc.set(QStringLiteral("DSN"), cs.firstOf({"DSN", "Data Source"}));
    }
    if (!odbc.containsAny({"UID", "User", "Username"}) && cs.containsAny({"User ID", "UID"}))
        odbc.set(QStringLiteral("UID"), cs.firstOf({"User ID", "UID"}));
    if (!odbc.containsAny({"PWD", "Password"}) && cs.containsAny({"Password", "PWD"}))
        odbc.set(QStringLiteral("PWD"), cs.firstOf({"Password", "PWD"}));
    // An empty catalog, as the templates leave it, names none: the data source's own database stays.
    if (!odbc.containsAny({"Database", "DB"}) && !cs.value(QStringLiteral("Initial Catalog")).trimmed().isEmpty())
        odbc.set(QStringLiteral("Database"), cs.value(QStringLiteral("Initial Catalog")));
    return plan(odbc);
}

ProviderPlan OdbcTexts::ofOracle(const ConnectionString& cs, const QString& provider)
{
    QString oracle;
    for (const QString& d : OdbcDrivers::registered()) {
        if (d.contains(QLatin1String("oracle"), Qt::CaseInsensitive))
            oracle = d;
    }
    if (oracle.isEmpty())
        throw OleDbError::notInstalled(provider);
    ConnectionString odbc;
    odbc.set(QStringLiteral("Driver"), oracle, QLatin1Char('{'));
    odbc.set(QStringLiteral("DBQ"), cs.value(QStringLiteral("Data Source")));
    odbc.set(QStringLiteral("UID"), cs.firstOf({"User ID", "UID"}));
    odbc.set(QStringLiteral("PWD"), cs.firstOf({"Password", "PWD"}));
    return plan(odbc);
}

ProviderPlan OdbcTexts::ofAccess(const QString& path, const QString& provider)
{
    // An Access database: read through the mdbtools ODBC driver when it is registered.
    const QString mdb = OdbcDrivers::find(QStringLiteral("MDBTools"));
    if (mdb.isEmpty())
        throw OleDbError::notInstalled(provider);
    ProviderPlan plan;
    plan.backend = ProviderPlan::Backend::Odbc;
    plan.dialect = ProviderPlan::Dialect::ReadOnlyFile;
    plan.path = path;
    ConnectionString odbc;
    odbc.set(QStringLiteral("Driver"), mdb, QLatin1Char('{'));
    odbc.set(QStringLiteral("DBQ"), path);
    plan.odbcText = odbc.toString();
    return plan;
}

} // namespace sources::odbc
