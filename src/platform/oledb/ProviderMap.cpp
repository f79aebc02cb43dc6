/*
 * Turns a connection text into a ProviderPlan: the reader to use, the SQL dialect of the source,
 * and the address, login or file it needs. ProviderMap::resolve() chooses by the Provider key.
 * Texts that name an ODBC driver or data source, and those for SQL Server, Oracle and MSDASQL, all
 * meet in odbcPlan(), which admits listed keywords only. PostgreSQL, MariaDB and SQLite named
 * through ODBC go on to nativePlan() and are read without an ODBC driver. A text that cannot be
 * mapped ends in an OleDbError; no connection is opened here.
 */
#include "platform/oledb/ProviderMap.h"

#include "platform/oledb/OdbcDrivers.h"
#include "platform/oledb/OleDbError.h"
#include "platform/oledb/StoredLogins.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace platform::oledb {

namespace {

using Backend = ProviderPlan::Backend;
using Dialect = ProviderPlan::Dialect;

// The bit of the MySQL/MariaDB ODBC "Option" flags that lets one command text run several statements.
constexpr qulonglong kMultiStatementsOption = 1ULL << 26;

[[noreturn]] void refuse(const QString& why) { throw OleDbError(OleDbError::ProviderFailure, why); }

// Being noreturn, it can stand as the last statement of resolve() in place of a return value.
[[noreturn]] void notInstalled(const QString& what)
{
    throw OleDbError(OleDbError::ProviderNotFound,
                     QStringLiteral("The provider \"%1\" is not installed on this computer.").arg(what));
}

// The order of the keys is their precedence. The first one present wins whatever its value is, so
// an empty "Server" hides a filled "Host" when Server is listed first.
QString firstOf(const ConnectionString& cs, std::initializer_list<const char*> keys)
{
    for (const char* k : keys) {
        const QString key = QString::fromLatin1(k);
        if (cs.contains(key))
            return cs.value(key);
    }
    return QString();
}

bool hasAny(const ConnectionString& cs, std::initializer_list<const char*> keys)
{
    for (const char* k : keys) {
        if (cs.contains(QString::fromLatin1(k)))
            return true;
    }
    return false;
}

// "host", "host:port" or "host,port".
void splitHostPort(const QString& address, QString& host, int& port)
{
    QString h = address.trimmed();
    // A comma wins over a colon, and a colon counts only when it is the only one, so that the IPv6
    // address "::1" stays whole. "db1,1433" gives host "db1" and port 1433, "db1:5432" gives port
    // 5432. A plain "db1" leaves port as the caller set it.
    qsizetype cut = h.lastIndexOf(QLatin1Char(','));
    if (cut < 0 && h.count(QLatin1Char(':')) == 1)
        cut = h.indexOf(QLatin1Char(':'));
    if (cut >= 0) {
        bool ok = false;
        const int p = h.mid(cut + 1).trimmed().toInt(&ok);
        // A separator with nothing behind it, as in "db1:", is refused here too, since an empty
        // text is no number.
        if (!ok || p <= 0 || p > 65535)
            refuse(QStringLiteral("The server address \"%1\" has no valid port.").arg(address));
        port = p;
        h = h.left(cut).trimmed();
    }
    host = h;
}

// A server of PostgreSQL or MariaDB is reached over the network, as the user the text names: without a server the
// client libraries would use a local socket, where the server may know the user running the program, and without
// a user they take that user's name. A host name or address only: a path or several servers are no server.
void requireOwnLogin(const ProviderPlan& plan)
{
    // The MariaDB client loads the connection plugin that a server of the form "name://" names.
    if (plan.host.contains(QLatin1String("://")))
        refuse(QStringLiteral("The server \"%1\" is not a host name or address.").arg(plan.host));
    // Where stored logins are allowed, the client libraries' own defaults for a missing server or
    // user are accepted, so the checks below do not apply.
    if (StoredLogins::allowed())
        return;
    // Colons are let through for IPv6 addresses. A slash or a comma is not, which shuts out socket
    // paths and libpq's lists of several hosts.
    static const QRegularExpression address(QStringLiteral("^[A-Za-z0-9._:-]+$"));
    if (plan.host.isEmpty())
        refuse(QStringLiteral("The connection text names no server; a data source reaches its server over the network."));
    if (!address.match(plan.host).hasMatch())
        refuse(QStringLiteral("The server \"%1\" is not a host name or address; a data source reaches its server over "
                              "the network.")
                   .arg(plan.host));
    // Trimmed first, so that a user name made of blanks counts as none.
    if (plan.user.trimmed().isEmpty())
        refuse(QStringLiteral("The connection text names no user; a data source logs in only with the user and password "
                              "its connection text carries."));
}

// Runs on the outer connection text and again on the text inside Extended Properties, since either
// can carry these keys. With FILEDSN the driver manager would read the connection from a file,
// with SAVEFILE it would write it to one.
void refuseDsnFiles(const ConnectionString& cs)
{
    for (const auto& p : cs.pairs()) {
        const QString k = p.key.toUpper();
        if (k == QLatin1String("FILEDSN") || k == QLatin1String("SAVEFILE"))
            refuse(QStringLiteral("The connection text option \"%1\" is not allowed.").arg(p.key));
    }
}

// The ODBC keywords a connection text may use. Everything else is refused: driver options that
// load code, run statements at connect, read or write local files or allow several statements.
const QSet<QString>& allowedOdbcKeys()
{
    // All in upper case, because odbcPlan() looks a key up in upper case; an entry in mixed case
    // would never match.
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
    // The ending must close the text or be followed by a dot: "libodbc.so" and "libodbc.so.2"
    // match, while "My.Software" does not, as an "f" follows its ".so".
    static const QRegularExpression library(QStringLiteral("\\.(so|dll|dylib)(\\.|$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return driver.contains(QLatin1Char('/')) || driver.contains(QLatin1Char('\\')) || library.match(driver).hasMatch();
}

// The driver registered on Linux for a driver name used on Windows.
QString linuxDriverName(const QString& driver)
{
    // Versions play no part: "MySQL ODBC 8.0 Unicode Driver" becomes "MariaDB Unicode", and "ODBC
    // Driver 17 for SQL Server" becomes "FreeTDS". A name that fits no rule is returned trimmed
    // and looked up as it stands.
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

// Matches parts of the name, so that variants such as "PostgreSQL ANSI" and "PostgreSQL Unicode"
// give the same dialect. Other means the name alone does not tell, and the driver then stays with
// ODBC unless its library file says more.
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
    // Only the file's own name counts, not its folders: "/usr/lib/odbc/psqlodbcw.so" is judged by
    // "psqlodbcw.so" and gives PostgreSQL.
    const QString file = QFileInfo(library.trimmed()).fileName().toLower();
    if (file.startsWith(QLatin1String("psqlodbc")) || file.contains(QLatin1String("postgres")))
        return Dialect::PostgreSQL;
    if (file.contains(QLatin1String("maodbc")) || file.contains(QLatin1String("myodbc")) || file.contains(QLatin1String("mariadb")))
        return Dialect::MariaDB;
    if (file.contains(QLatin1String("sqlite")))
        return Dialect::SQLite;
    return Dialect::Other;
}

// The database behind a data source's driver, named as registered or by its library file.
Dialect dialectOfDataSourceDriver(const QString& driver)
{
    const Dialect byName = dialectOfDriver(driver);
    if (byName != Dialect::Other)
        return byName;
    // Reached when the name does not tell, as with a driver registered under a name of the
    // administrator's choice. When no library is found for it, the text itself is taken for the
    // library's path.
    const QString library = OdbcDrivers::library(driver);
    return dialectOfLibrary(library.isEmpty() ? driver : library);
}

// The plan of the database's own reader for an ODBC text naming the driver of PostgreSQL, MariaDB or
// SQLite, from the keywords those drivers take.
ProviderPlan nativePlan(const ConnectionString& odbc, Dialect dialect)
{
    ProviderPlan plan;
    plan.dialect = dialect;
    // A file has neither server nor login, so this branch returns before requireOwnLogin().
    if (dialect == Dialect::SQLite) {
        plan.backend = Backend::Sqlite;
        plan.path = firstOf(odbc, {"Database", "DBQ"});
        if (plan.path.trimmed().isEmpty())
            refuse(QStringLiteral("The connection text names no database file (Database)."));
        return plan;
    }
    plan.backend = dialect == Dialect::PostgreSQL ? Backend::Postgres : Backend::MariaDb;
    splitHostPort(firstOf(odbc, {"Server", "Servername", "Host"}), plan.host, plan.port);
    // A Port key wins over a port written into the address: "Server=db1:5433;Port=5434" gives
    // 5434. The port in the address must be valid all the same, as splitHostPort() has already
    // refused it otherwise.
    if (odbc.contains(QStringLiteral("Port"))) {
        bool ok = false;
        plan.port = odbc.value(QStringLiteral("Port")).trimmed().toInt(&ok);
        if (!ok || plan.port <= 0 || plan.port > 65535)
            refuse(QStringLiteral("The port \"%1\" is not valid.").arg(odbc.value(QStringLiteral("Port"))));
    }
    plan.database = firstOf(odbc, {"Database", "DB"});
    plan.user = firstOf(odbc, {"UID", "User", "Username"});
    plan.password = firstOf(odbc, {"PWD", "Password"});
    if (dialect == Dialect::PostgreSQL && odbc.contains(QStringLiteral("SSLMode"))) {
        // The modes libpq knows, in lower case like the value compared with them. Without the key,
        // plan.sslMode keeps its default.
        static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                          QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
        plan.sslMode = odbc.value(QStringLiteral("SSLMode")).trimmed().toLower();
        if (!modes.contains(plan.sslMode))
            refuse(QStringLiteral("The SSL mode \"%1\" is not known.").arg(odbc.value(QStringLiteral("SSLMode"))));
    }
    // Must follow splitHostPort(), because it judges the host without its port.
    requireOwnLogin(plan);
    return plan;
}

// A data source name whose driver (odbc.ini, as the driver manager finds it) is that of PostgreSQL, MariaDB or
// SQLite is read through that database's own reader, with the server, database and login the data source holds;
// the connection text's own keys come over them, as the driver manager would take them. A login stored with the
// data source is the user's, not the text's: it goes out only where stored logins are allowed, and then only to the
// server the data source names (a text that names another server or port gets none of it).
std::optional<ProviderPlan> dataSourcePlan(const ConnectionString& odbc)
{
    const QList<QPair<QString, QString>> entries = OdbcDrivers::dataSource(odbc.value(QStringLiteral("DSN")));
    ConnectionString merged;
    for (const auto& [key, value] : entries)
        merged.set(key, value);
    // Taken from the data source alone, before the text's keys are merged in. odbcPlan() comes
    // here only when the text itself names no driver.
    const Dialect dialect = dialectOfDataSourceDriver(merged.value(QStringLiteral("Driver")));
    // Returning nothing sends odbcPlan() on with the DSN, so that the driver manager resolves the
    // data source.
    if (entries.isEmpty() || !(dialect == Dialect::PostgreSQL || dialect == Dialect::MariaDB || dialect == Dialect::SQLite))
        return std::nullopt;
    // Must run before the text's keys are laid over, so that a login given in the text survives.
    // "DSN=sales;Server=db2" loses the stored user and password, while
    // "DSN=sales;Server=db2;UID=reader" goes out with the user "reader" and no stored password.
    if (!StoredLogins::allowed() || hasAny(odbc, {"Server", "Servername", "Host", "Port"}))
        for (const char* key : {"UID", "User", "Username", "PWD", "Password"})
            merged.remove(QString::fromLatin1(key));
    // The DSN key is left out because it is resolved already.
    for (const auto& p : odbc.pairs())
        if (p.key.compare(QLatin1String("DSN"), Qt::CaseInsensitive) != 0)
            merged.set(p.key, p.value);
    // nativePlan() reads only the keys it names, so other entries of the data source have no
    // effect.
    return nativePlan(merged, dialect);
}

ProviderPlan odbcPlan(ConnectionString odbc)
{
    // Takes its text by value, because the driver's name is replaced in it further down. The keys
    // are checked first, so that nothing below works with one that is not listed.
    for (const auto& p : odbc.pairs()) {
        const QString k = p.key.toUpper();
        // A bare word without a value is refused just like a key that is not listed.
        if (!p.hasValue || !allowedOdbcKeys().contains(k))
            refuse(QStringLiteral("The connection text option \"%1\" is not allowed.").arg(p.key));
        // ODBC drivers do not agree on quoting: a value holding ";" or braces could smuggle in an
        // option of its own for one of them.
        if (p.value.contains(QLatin1Char(';')) || p.value.contains(QLatin1Char('{')) || p.value.contains(QLatin1Char('}')))
            refuse(QStringLiteral("The value of \"%1\" holds \";\" or braces, which ODBC drivers do not read alike.")
                       .arg(p.key));
    }
    ProviderPlan plan;
    plan.backend = Backend::Odbc;
    if (odbc.contains(QStringLiteral("Driver"))) {
        const QString named = odbc.value(QStringLiteral("Driver"));
        // The driver manager would load a library given by its path even though it is not
        // registered.
        if (namesALibrary(named))
            refuse(QStringLiteral("A driver must be named as registered, not by its file (\"%1\").").arg(named));
        // The Windows name is translated before the dialect is read and the driver looked up: "SQL
        // Server" becomes "FreeTDS", and it is FreeTDS that must be registered.
        const QString wanted = linuxDriverName(named);
        plan.dialect = dialectOfDriver(wanted);
        const QString registered = OdbcDrivers::find(wanted);
        // These three have readers of their own, so a missing ODBC driver does not stop them.
        const bool native = plan.dialect == Dialect::PostgreSQL || plan.dialect == Dialect::MariaDB || plan.dialect == Dialect::SQLite;
        if (registered.isEmpty() && !native)
            throw OleDbError(OleDbError::ClassNotRegistered,
                             QStringLiteral("The ODBC driver \"%1\" is not registered on this computer.").arg(named));
        // Puts the registered spelling in place of the text's, as the driver manager would not
        // know the Windows name.
        if (!native)
            odbc.set(QStringLiteral("Driver"), registered, QLatin1Char('{'));
    } else if (!odbc.contains(QStringLiteral("DSN"))) {
        refuse(QStringLiteral("The connection text names no provider, driver or data source."));
    } else if (std::optional<ProviderPlan> native = dataSourcePlan(odbc)) {
        // Returns ahead of the Option test below; nativePlan() does not read that key.
        return *native;
    }
    if (odbc.contains(QStringLiteral("Option"))) {
        bool ok = false;
        // Read as a decimal number, so "0x4000000" is refused as no number.
        const qulonglong flags = odbc.value(QStringLiteral("Option")).trimmed().toULongLong(&ok);
        if (!ok)
            refuse(QStringLiteral("The driver option \"%1\" is not a number.").arg(odbc.value(QStringLiteral("Option"))));
        // The bit is worth 67108864: Option=67108867 (67108864 + 3) is refused, Option=3 passes.
        if (flags & kMultiStatementsOption)
            refuse(QStringLiteral("The driver option enables several statements in one command, which is not allowed."));
    }
    // Placed after the Option test, so that a text naming one of these drivers is held to it as
    // well, although its reader uses no ODBC.
    if (plan.dialect == Dialect::PostgreSQL || plan.dialect == Dialect::MariaDB || plan.dialect == Dialect::SQLite)
        return nativePlan(odbc, plan.dialect);
    plan.odbcText = odbc.toString();
    return plan;
}

ProviderPlan serverPlan(Backend backend, const ConnectionString& cs)
{
    // Serves the providers that name the reader directly. The keyword list of odbcPlan() does not
    // apply; keys other than those read here have no effect.
    ProviderPlan plan;
    plan.backend = backend;
    plan.dialect = backend == Backend::Postgres ? Dialect::PostgreSQL : Dialect::MariaDB;
    splitHostPort(firstOf(cs, {"Server", "Host", "Data Source"}), plan.host, plan.port);
    // As in nativePlan(), a Port key replaces a port given with the address.
    if (cs.contains(QStringLiteral("Port"))) {
        bool ok = false;
        plan.port = cs.value(QStringLiteral("Port")).toInt(&ok);
        if (!ok || plan.port <= 0 || plan.port > 65535)
            refuse(QStringLiteral("The port \"%1\" is not valid.").arg(cs.value(QStringLiteral("Port"))));
    }
    plan.database = firstOf(cs, {"Database", "Initial Catalog"});
    plan.user = firstOf(cs, {"User ID", "UID", "User", "User Name", "Username"});
    plan.password = firstOf(cs, {"Password", "PWD"});
    requireOwnLogin(plan);
    return plan;
}

ProviderPlan sqlServerPlan(const ConnectionString& cs, const QString& provider)
{
    // Tested here so that the error names the provider the text asked for; odbcPlan() would report
    // a missing ODBC driver, under another number.
    if (OdbcDrivers::find(QStringLiteral("FreeTDS")).isEmpty())
        notInstalled(provider);
    // The protocol version follows the provider: "sqloledb.1" gets 7.1, "sqlncli10.1" and a bare
    // "sqlncli" get 7.2, "sqlncli11" and "msoledbsql" get 7.3. The comparisons expect the name in
    // lower case, as resolve() passes it.
    QString tds = QStringLiteral("7.3");
    if (provider.startsWith(QLatin1String("sqloledb")))
        tds = QStringLiteral("7.1");
    else if (provider.startsWith(QLatin1String("sqlncli10")) || provider == QLatin1String("sqlncli"))
        tds = QStringLiteral("7.2");
    QString host;
    int port = 0;
    splitHostPort(firstOf(cs, {"Data Source", "Server", "Address"}), host, port);
    ConnectionString odbc;
    odbc.set(QStringLiteral("Driver"), QStringLiteral("FreeTDS"), QLatin1Char('{'));
    odbc.set(QStringLiteral("Server"), host);
    // Without a port the key is left out, because 0 would be sent as if it were a port.
    if (port > 0)
        odbc.set(QStringLiteral("Port"), QString::number(port));
    if (hasAny(cs, {"Initial Catalog", "Database"}))
        odbc.set(QStringLiteral("Database"), firstOf(cs, {"Initial Catalog", "Database"}));
    odbc.set(QStringLiteral("UID"), firstOf(cs, {"User ID", "UID"}));
    odbc.set(QStringLiteral("PWD"), firstOf(cs, {"Password", "PWD"}));
    odbc.set(QStringLiteral("TDS_Version"), tds);
    // Sent through odbcPlan() so that values taken from the outer text, such as the password, are
    // also tested for ";" and braces.
    return odbcPlan(odbc);
}

ProviderPlan msdasqlPlan(const ConnectionString& cs)
{
    // The inner ODBC text has the say; the outer keys only fill what it leaves open. With UID=a
    // inside and User ID=b outside, the login is a.
    ConnectionString odbc = ConnectionString::parse(cs.value(QStringLiteral("Extended Properties")));
    // resolve() has checked only the outer text, in which the inner one is a single value.
    refuseDsnFiles(odbc);
    if (!hasAny(odbc, {"Driver", "DSN"})) {
        if (cs.contains(QStringLiteral("Driver")))
            odbc.set(QStringLiteral("Driver"), cs.value(QStringLiteral("Driver")), QLatin1Char('{'));
        else if (hasAny(cs, {"DSN", "Data Source"}))
            odbc.set(QStringLiteral("DSN"), firstOf(cs, {"DSN", "Data Source"}));
    }
    // All spellings of a key are tested together. If the inner text says "User" and an outer UID
    // were added beside it, nativePlan() would prefer the UID and the wrong login would go out.
    if (!hasAny(odbc, {"UID", "User", "Username"}) && hasAny(cs, {"User ID", "UID"}))
        odbc.set(QStringLiteral("UID"), firstOf(cs, {"User ID", "UID"}));
    if (!hasAny(odbc, {"PWD", "Password"}) && hasAny(cs, {"Password", "PWD"}))
        odbc.set(QStringLiteral("PWD"), firstOf(cs, {"Password", "PWD"}));
    // The same holds here: an added Database would win over an inner DB.
    if (!hasAny(odbc, {"Database", "DB"}) && cs.contains(QStringLiteral("Initial Catalog")))
        odbc.set(QStringLiteral("Database"), cs.value(QStringLiteral("Initial Catalog")));
    return odbcPlan(odbc);
}

ProviderPlan officePlan(const ConnectionString& cs, const QString& provider)
{
    if (cs.contains(QStringLiteral("WSS")))
        notInstalled(QStringLiteral("SharePoint lists"));
    const QString path = cs.value(QStringLiteral("Data Source"));
    if (path.trimmed().isEmpty())
        refuse(QStringLiteral("The connection text names no file or folder (Data Source)."));
    // The extended properties are a list of words and key=value pairs, the first word naming the format.
    const ConnectionString ext = ConnectionString::parse(cs.value(QStringLiteral("Extended Properties")));
    // "Excel 12.0 Xml;HDR=No" gives "excel 12.0 xml". Without extended properties the format is
    // empty, which leads to the Access branch at the end.
    const QString format = ext.pairs().isEmpty() ? QString() : ext.pairs().first().key.toLower();
    ProviderPlan plan;
    // Holds for text folders and workbooks; the Access branch sets a dialect of its own.
    plan.dialect = Dialect::SQLite;
    plan.path = path;
    // The first row counts as a header unless HDR is "No" in any case; a missing key or another
    // value leaves it so.
    plan.header = ext.value(QStringLiteral("HDR")).trimmed().compare(QLatin1String("No"), Qt::CaseInsensitive) != 0;
    const QString lowerPath = path.trimmed().toLower();
    if (format == QLatin1String("text")) {
        plan.backend = Backend::TextFolder;
        plan.textFormat = ext.value(QStringLiteral("FMT"));
        plan.characterSet = ext.value(QStringLiteral("CharacterSet"));
    } else if (format.startsWith(QLatin1String("excel"))) {
        // The version in the extended properties decides; without one, the file's ending.
        const bool old = format.startsWith(QLatin1String("excel 8")) || format.startsWith(QLatin1String("excel 5"))
            || format.startsWith(QLatin1String("excel 97"));
        // "Excel 8.0" with "book.xlsx" takes the xls reader, and "Excel 12.0" with "book.xls" the
        // xlsx reader. A version not listed here counts as none, so "book.xls" takes the xls
        // reader and other endings the xlsx reader. An ".xlsb" file is refused whatever the
        // version.
        const bool current = format.startsWith(QLatin1String("excel 12"));
        if (lowerPath.endsWith(QLatin1String(".xlsb")))
            notInstalled(QStringLiteral("Excel binary workbooks"));
        else if (old || (!current && lowerPath.endsWith(QLatin1String(".xls"))))
            plan.backend = Backend::ExcelXls;
        else
            plan.backend = Backend::ExcelXlsx;
    } else if (!format.isEmpty()) {
        // Catches formats that are neither text nor Excel, such as "dBASE IV", before the path
        // could be taken for an Access database.
        refuse(QStringLiteral("The file format \"%1\" is not known.").arg(format));
    } else {
        // An Access database: read through the mdbtools ODBC driver when it is registered.
        const QString mdb = OdbcDrivers::find(QStringLiteral("MDBTools"));
        if (mdb.isEmpty())
            notInstalled(provider);
        plan.backend = Backend::Odbc;
        plan.dialect = Dialect::ReadOnlyFile;
        ConnectionString odbc;
        odbc.set(QStringLiteral("Driver"), mdb, QLatin1Char('{'));
        odbc.set(QStringLiteral("DBQ"), path);
        plan.odbcText = odbc.toString();
    }
    return plan;
}

} // namespace

ProviderPlan ProviderMap::resolve(const ConnectionString& cs)
{
    // Done before the provider is chosen, so that it holds on each path, including those that
    // simply ignore keys they do not know.
    refuseDsnFiles(cs);
    // The spelling of the text is kept for messages; the choices below compare the lower-case
    // form.
    const QString rawProvider = cs.value(QStringLiteral("Provider")).trimmed();
    const QString provider = rawProvider.toLower();

    if (provider.isEmpty()) {
        // Without a provider, only a text that names a driver or a data source can be read, and
        // then as plain ODBC.
        if (hasAny(cs, {"Driver", "DSN"}))
            return odbcPlan(cs);
        refuse(QStringLiteral("The connection text names no provider, driver or data source."));
    }
    if (provider == QLatin1String("qsqlite")) {
        ProviderPlan plan;
        plan.backend = Backend::Sqlite;
        plan.dialect = Dialect::SQLite;
        plan.path = firstOf(cs, {"Data Source", "Database"});
        // Only a missing path is refused; whether the file exists is not tested here.
        if (plan.path.trimmed().isEmpty())
            refuse(QStringLiteral("The connection text names no database file (Data Source)."));
        return plan;
    }
    if (provider == QLatin1String("qpsql"))
        return serverPlan(Backend::Postgres, cs);
    if (provider == QLatin1String("qmysql") || provider == QLatin1String("qmariadb"))
        return serverPlan(Backend::MariaDb, cs);
    if (provider == QLatin1String("qodbc")) {
        ConnectionString odbc = cs;
        // Provider is not among the keywords odbcPlan() admits, so the text would be refused if
        // the key stayed in.
        odbc.remove(QStringLiteral("Provider"));
        return odbcPlan(odbc);
    }
    // Providers are matched by their beginning from here on, so that a version at the end, as in
    // "MSDASQL.1", does not matter.
    if (provider.startsWith(QLatin1String("msdasql")))
        return msdasqlPlan(cs);
    // Gets the name as written, since officePlan() uses it only in a message; sqlServerPlan() gets
    // the lower-case form, which it compares.
    if (provider.startsWith(QLatin1String("microsoft.jet.oledb")) || provider.startsWith(QLatin1String("microsoft.ace.oledb")))
        return officePlan(cs, rawProvider);
    if (provider.startsWith(QLatin1String("sqloledb")) || provider.startsWith(QLatin1String("sqlncli"))
        || provider.startsWith(QLatin1String("msoledbsql")))
        return sqlServerPlan(cs, provider);
    if (provider.startsWith(QLatin1String("oraoledb")) || provider.startsWith(QLatin1String("msdaora"))) {
        QString oracle;
        // The loop does not stop at a match, so of several Oracle drivers the last one listed is
        // taken.
        for (const QString& d : OdbcDrivers::registered()) {
            if (d.contains(QLatin1String("oracle"), Qt::CaseInsensitive))
                oracle = d;
        }
        if (oracle.isEmpty())
            notInstalled(rawProvider);
        ConnectionString odbc;
        odbc.set(QStringLiteral("Driver"), oracle, QLatin1Char('{'));
        // The data source of an Oracle provider is a service name, which Oracle's ODBC driver
        // takes under DBQ.
        odbc.set(QStringLiteral("DBQ"), cs.value(QStringLiteral("Data Source")));
        odbc.set(QStringLiteral("UID"), firstOf(cs, {"User ID", "UID"}));
        odbc.set(QStringLiteral("PWD"), firstOf(cs, {"Password", "PWD"}));
        // The driver's name comes from the registered list, so the lookup in odbcPlan() finds it
        // again; the values still pass its checks.
        return odbcPlan(odbc);
    }
    // A provider that matched none of the names above is reported as not installed.
    notInstalled(rawProvider);
}

} // namespace platform::oledb
