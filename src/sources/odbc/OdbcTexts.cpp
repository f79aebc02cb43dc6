#include "sources/odbc/OdbcTexts.h"

#include "sources/ConnectionKinds.h"
#include "sources/OleDbError.h"
#include "sources/PackageFolder.h"
#include "sources/ProviderRegistry.h"
#include "sources/StoredLogins.h"
#include "sources/odbc/OdbcDrivers.h"
#include "sources/odbc/OdbcProvider.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace sources::odbc {

namespace {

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

// The driver registered on Linux for a name of SQL Server's drivers on Windows; the drivers of the databases with
// providers of their own are known by their names' words wherever they are registered.
QString linuxDriverName(const QString& driver)
{
    const QString d = driver.trimmed().toLower();
    if (d == QLatin1String("sql server") || d.startsWith(QLatin1String("sql native client"))
        || d.startsWith(QLatin1String("sql server native client"))
        || (d.startsWith(QLatin1String("odbc driver")) && d.endsWith(QLatin1String("for sql server"))))
        return QStringLiteral("FreeTDS");
    return driver.trimmed();
}

// What the program knows of an ODBC driver: the provider its texts are handed over to (a database with a provider
// of its own), or which of the drivers this provider serves itself it is, or nothing.
struct Driver {
    enum class Kind { Unknown, SqlServer, ReadOnlyFile };
    QString handOverTo;
    Kind kind = Kind::Unknown;

    bool known() const { return !handOverTo.isEmpty() || kind != Kind::Unknown; }
};

// This provider's own drivers, by words of their names and of their libraries' file names: FreeTDS's, of SQL
// Server, and mdbtools's, of Access files it cannot write.
Driver::Kind ownKindOfName(const QString& name)
{
    const QString d = name.toLower();
    if (d.contains(QLatin1String("freetds")) || d.contains(QLatin1String("sql server")))
        return Driver::Kind::SqlServer;
    if (d.contains(QLatin1String("mdbtools")))
        return Driver::Kind::ReadOnlyFile;
    return Driver::Kind::Unknown;
}

Driver::Kind ownKindOfLibrary(const QString& library)
{
    const QString file = QFileInfo(library.trimmed()).fileName().toLower();
    if (file.contains(QLatin1String("tdsodbc")))
        return Driver::Kind::SqlServer;
    if (file.contains(QLatin1String("mdbodbc")))
        return Driver::Kind::ReadOnlyFile;
    return Driver::Kind::Unknown;
}

Driver driverNamed(const QString& name) { return {ProviderRegistry::odbcDriverProvider(name), ownKindOfName(name)}; }

Driver driverOfLibrary(const QString& library)
{
    return {ProviderRegistry::odbcLibraryProvider(library), ownKindOfLibrary(library)};
}

// A driver named as registered, or by its library file: the library it registers decides (whatever the name says,
// that is the code the driver manager loads), and its name where the library is none the program knows.
Driver registeredDriver(const QString& driver)
{
    const QString library = OdbcDrivers::library(driver);
    const Driver byLibrary = driverOfLibrary(library.isEmpty() ? driver : library);
    return byLibrary.known() ? byLibrary : driverNamed(driver);
}

// The plan of a driver this provider serves.
ProviderPlan planOf(const Driver& driver)
{
    ProviderPlan plan;
    if (driver.kind == Driver::Kind::SqlServer)
        plan.dialect = &OdbcProvider::sqlServerDialect();
    plan.odbcKnownDriver = driver.known();
    plan.odbcReadOnly = driver.kind == Driver::Kind::ReadOnlyFile;
    return plan;
}

// An ODBC text naming the driver of a database with a provider of its own, handed over to that provider, which reads
// the keywords those drivers take.
ProviderPlan handedOver(const ConnectionString& odbc, const QString& provider)
{
    ProviderPlan plan;
    plan.handOverTo = provider;
    plan.handOverText = odbc.toString();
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

// A data source name whose driver (odbc.ini, as the driver manager finds it) is that of a database with a provider of
// its own is read through that database's own reader, with the server, database and login the data source holds;
// the connection text's own keys come over them, as the driver manager would take them. A login stored with the
// data source is the user's, not the text's: it goes out only where stored logins are allowed, and then only to the
// server the data source names (a text that adds a server, port or database of its own gets none of it).
ProviderPlan dataSourcePlan(const ConnectionString& odbc, ConnectionString entry, const QString& provider)
{
    // The keys that name one thing under several names: the text's value under one of them replaces the data
    // source's under any.
    static const QList<QStringList> synonyms = {
        {QStringLiteral("SERVER"), QStringLiteral("SERVERNAME"), QStringLiteral("HOST")},
        {QStringLiteral("DATABASE"), QStringLiteral("DB")},
        {QStringLiteral("UID"), QStringLiteral("USER"), QStringLiteral("USERNAME")},
        {QStringLiteral("PWD"), QStringLiteral("PASSWORD")}};
    if (!StoredLogins::allowed() || !redirectingKey(odbc, entry).isEmpty())
        for (const char* key : {"UID", "User", "Username", "PWD", "Password"})
            entry.remove(QString::fromLatin1(key));
    for (const auto& p : odbc.pairs()) {
        if (p.key.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0)
            continue;
        for (const QStringList& names : synonyms)
            if (names.contains(p.key.trimmed().toUpper()))
                for (const QString& name : names)
                    entry.remove(name);
        entry.set(p.key, p.value);
    }
    return handedOver(entry, provider);
}

// A data source that the driver manager serves keeps its stored login in a file the driver reads for itself:
// nothing can take the login out of the text, so a text that would send it where it does not belong is refused
// before anything connects. That is a text adding a server, port or database of its own, and any text naming the
// data source of a driver this program does not know, unless the settings file allows stored logins.
void refuseLentLogin(const ConnectionString& odbc, const ConnectionString& entry, const Driver& driver)
{
    const QString name = odbc.value(QStringLiteral("DSN"));
    const QString login = loginKey(entry);
    if (login.isEmpty())
        return;
    if (!driver.known() && !StoredLogins::allowed())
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
    const Driver driver = registeredDriver(entry.value(QStringLiteral("Driver")));
    if (!driver.handOverTo.isEmpty())
        return dataSourcePlan(odbc, entry, driver.handOverTo);
    refuseLentLogin(odbc, entry, driver);
    return planOf(driver);
}

// The file a driver of files reads, by its full path for a source of the package in packageFolder.
void readFilesIn(ProviderPlan& plan, ConnectionString& odbc, const QString& packageFolder)
{
    const QString file = odbc.value(QStringLiteral("DBQ"));
    if (!plan.odbcReadOnly || file.isEmpty())
        return;
    plan.path = PackageFolder::pathOf(file, packageFolder);
    odbc.set(QStringLiteral("DBQ"), plan.path);
}

// An ODBC text (Driver=... or DSN=...).
ProviderPlan planOfOdbcText(ConnectionString odbc, const QString& packageFolder)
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
    Driver driver;
    if (odbc.contains(QStringLiteral("Driver"))) {
        const QString named = odbc.value(QStringLiteral("Driver"));
        if (namesALibrary(named))
            throw OleDbError::refused(QStringLiteral("A driver must be named as registered, not by its file (\"%1\").").arg(named));
        const QString wanted = linuxDriverName(named);
        const QString registered = OdbcDrivers::find(wanted);
        driver = registered.isEmpty() ? driverNamed(wanted) : registeredDriver(registered);
        if (registered.isEmpty() && driver.handOverTo.isEmpty())
            throw OleDbError(OleDbError::ClassNotRegistered,
                             QStringLiteral("The ODBC driver \"%1\" is not registered on this computer.").arg(named));
        if (driver.handOverTo.isEmpty())
            odbc.set(QStringLiteral("Driver"), registered, QLatin1Char('{'));
        plan = planOf(driver);
    } else if (!odbc.contains(QStringLiteral("DSN"))) {
        throw OleDbError::refused(QStringLiteral("The connection text names no provider, driver or data source."));
    } else {
        plan = planOfDataSource(odbc);
        if (!plan.handOverTo.isEmpty())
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
    if (!driver.handOverTo.isEmpty())
        return handedOver(odbc, driver.handOverTo);
    readFilesIn(plan, odbc, packageFolder);
    plan.odbcText = odbc.toString();
    return plan;
}

// SQL Server's providers, read through FreeTDS with the TDS version of the provider named (lower case).
ProviderPlan ofSqlServer(const ConnectionString& cs, const QString& provider, const QString& packageFolder)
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
    return planOfOdbcText(odbc, packageFolder);
}

// The OLE DB provider for ODBC: the ODBC text of its extended properties, completed from its own keys.
ProviderPlan ofMsdasql(const ConnectionString& cs, const QString& packageFolder)
{
    ConnectionString odbc = ConnectionString::parse(cs.value(QStringLiteral("Extended Properties")));
    OdbcTexts::refuseDsnFiles(odbc);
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
    return planOfOdbcText(odbc, packageFolder);
}

// Oracle's providers, read through the registered Oracle driver.
ProviderPlan ofOracle(const ConnectionString& cs, const QString& provider, const QString& packageFolder)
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
    return planOfOdbcText(odbc, packageFolder);
}

// An Access database (a Jet or ACE text without a format, handed over by the files provider), read through the
// mdbtools ODBC driver when it is registered.
ProviderPlan ofAccess(const ConnectionString& cs, const QString& provider, const QString& packageFolder)
{
    const QString mdb = OdbcDrivers::find(QStringLiteral("MDBTools"));
    if (mdb.isEmpty())
        throw OleDbError::notInstalled(provider);
    ProviderPlan plan = planOf(Driver{QString(), Driver::Kind::ReadOnlyFile});
    ConnectionString odbc;
    odbc.set(QStringLiteral("Driver"), mdb, QLatin1Char('{'));
    odbc.set(QStringLiteral("DBQ"), cs.value(QStringLiteral("Data Source")));
    readFilesIn(plan, odbc, packageFolder);
    plan.odbcText = odbc.toString();
    return plan;
}

// The provider names, as a text's Provider= (trimmed, in lower case) gives them.
bool namesSqlServer(const QString& provider)
{
    return provider.startsWith(QLatin1String("sqloledb")) || provider.startsWith(QLatin1String("sqlncli"))
        || provider.startsWith(QLatin1String("msoledbsql"));
}

bool namesOracle(const QString& provider)
{
    return provider.startsWith(QLatin1String("oraoledb")) || provider.startsWith(QLatin1String("msdaora"));
}

bool namesMsdasql(const QString& provider) { return provider.startsWith(QLatin1String("msdasql")); }

bool namesJetOrAce(const QString& provider)
{
    return provider.startsWith(QLatin1String("microsoft.jet.oledb")) || provider.startsWith(QLatin1String("microsoft.ace.oledb"));
}

// The wizard's kinds.
const QLatin1String SqlServerKind("sqlserver");
const QLatin1String OracleKind("oracle");
const QLatin1String DataSourceKind("odbc-dsn");

const std::initializer_list<const char*> UserKeys = {"User ID", "UID", "User", "User Name", "Username"};
const std::initializer_list<const char*> PasswordKeys = {"Password", "PWD"};
const QString ExtendedProperties = QStringLiteral("Extended Properties");

// "host,port" of the SQL Server texts.
void splitAddress(const QString& address, QString& server, QString& port)
{
    const qsizetype comma = address.lastIndexOf(QLatin1Char(','));
    server = comma < 0 ? address : address.left(comma).trimmed();
    port = comma < 0 ? QString() : address.mid(comma + 1).trimmed();
}

// The data source, database and login of an MSDASQL text, from its own keys or its extended properties.
void readDataSourceForm(const ConnectionString& cs, ConnectionForm& form)
{
    const ConnectionString odbc = ConnectionString::parse(cs.value(ExtendedProperties));
    form.server = odbc.contains(QStringLiteral("DSN")) ? odbc.value(QStringLiteral("DSN")) : cs.firstOf({"DSN", "Data Source"});
    form.database = cs.contains(QStringLiteral("Initial Catalog")) ? cs.value(QStringLiteral("Initial Catalog"))
                                                                   : odbc.firstOf({"Database", "DB"});
    form.user = cs.containsAny({"User ID", "UID"}) ? cs.firstOf({"User ID", "UID"}) : odbc.firstOf({"UID", "User"});
    form.password = cs.containsAny({"Password", "PWD"}) ? cs.firstOf(PasswordKeys) : odbc.firstOf({"PWD", "Password"});
}

// An MSDASQL text naming a data source: each value where the text keeps it, outside the driver's part or inside it.
void writeDataSourceForm(const ConnectionForm& form, ConnectionString& cs, bool edited)
{
    if (!edited) {
        // The shape of the ODBC template whose user and password stand outside the driver's part.
        cs.set(QStringLiteral("Provider"), QStringLiteral("MSDASQL"));
        cs.set(QStringLiteral("Password"), QString());
        cs.set(QStringLiteral("Persist Security Info"), QStringLiteral("True"));
        cs.set(QStringLiteral("User ID"), QString());
        cs.set(ExtendedProperties, QString(), QLatin1Char('\''));
        cs.set(QStringLiteral("Initial Catalog"), QString());
    }
    ConnectionString odbc = ConnectionString::parse(cs.value(ExtendedProperties));
    if (!form.server.isEmpty() || odbc.contains(QStringLiteral("DSN")))
        odbc.set(QStringLiteral("DSN"), form.server);
    const auto place = [&](const QStringList& outside, const QStringList& inside, const QString& value) {
        for (const QString& key : outside) {
            if (cs.contains(key)) {
                cs.set(key, value);
                return;
            }
        }
        for (const QString& key : inside) {
            if (odbc.contains(key)) {
                odbc.set(key, value);
                return;
            }
        }
        if (!value.isEmpty())
            cs.set(outside.first(), value);
    };
    place({QStringLiteral("Initial Catalog")}, {QStringLiteral("Database"), QStringLiteral("DB")}, form.database);
    place({QStringLiteral("User ID"), QStringLiteral("UID")}, {QStringLiteral("UID"), QStringLiteral("User")}, form.user);
    place({QStringLiteral("Password"), QStringLiteral("PWD")}, {QStringLiteral("PWD"), QStringLiteral("Password")}, form.password);
    cs.set(ExtendedProperties, odbc.toString(), QLatin1Char('\''));
}

ConnectionString templateText(int code) { return ConnectionString::parse(ConnectionKinds::find(code)->templateText); }

} // namespace

bool OdbcTexts::reads(const QString& provider)
{
    return provider.isEmpty() || provider == QLatin1String("qodbc") || namesMsdasql(provider) || namesSqlServer(provider)
        || namesOracle(provider);
}

ProviderPlan OdbcTexts::plan(const ConnectionString& text, const QString& packageFolder)
{
    const QString raw = text.value(QStringLiteral("Provider")).trimmed();
    const QString provider = raw.toLower();
    if (provider.isEmpty()) {
        if (!text.containsAny({"Driver", "DSN"}))
            throw OleDbError::refused(QStringLiteral("The connection text names no provider, driver or data source."));
        return planOfOdbcText(text, packageFolder);
    }
    if (provider == QLatin1String("qodbc")) {
        ConnectionString odbc = text;
        odbc.remove(QStringLiteral("Provider"));
        return planOfOdbcText(odbc, packageFolder);
    }
    if (namesMsdasql(provider))
        return ofMsdasql(text, packageFolder);
    if (namesSqlServer(provider))
        return ofSqlServer(text, provider, packageFolder);
    if (namesOracle(provider))
        return ofOracle(text, raw, packageFolder);
    if (namesJetOrAce(provider))
        return ofAccess(text, raw, packageFolder);
    throw OleDbError::notInstalled(raw);
}

void OdbcTexts::refuseDsnFiles(const ConnectionString& cs)
{
    for (const auto& p : cs.pairs()) {
        const QString k = p.key.toUpper();
        if (k == QLatin1String("FILEDSN") || k == QLatin1String("SAVEFILE"))
            throw OleDbError::refused(QStringLiteral("The connection text option \"%1\" is not allowed.").arg(p.key));
    }
}

QList<ConnectionForm::Kind> OdbcTexts::formKinds()
{
    const int server = ConnectionForm::Server | ConnectionForm::Database | ConnectionForm::User | ConnectionForm::Password;
    ConnectionForm::Kind sqlServer;
    sqlServer.id = SqlServerKind;
    sqlServer.name = QStringLiteral("Microsoft SQL Server");
    sqlServer.fields = server | ConnectionForm::Port;
    sqlServer.viaDriverManager = true;
    ConnectionForm::Kind oracle;
    oracle.id = OracleKind;
    oracle.name = QStringLiteral("Oracle");
    oracle.fields = ConnectionForm::Database | ConnectionForm::User | ConnectionForm::Password;
    oracle.viaDriverManager = true;
    ConnectionForm::Kind dataSource;
    dataSource.id = DataSourceKind;
    dataSource.fields = server;
    dataSource.serverIsDataSource = true;
    dataSource.viaDriverManager = true;
    return {sqlServer, oracle, dataSource};
}

bool OdbcTexts::readForm(const ConnectionString& text, ConnectionForm& form)
{
    const QString provider = text.value(QStringLiteral("Provider")).trimmed().toLower();
    if (namesSqlServer(provider)) {
        form.kind = SqlServerKind;
        splitAddress(text.firstOf({"Data Source", "Server", "Address"}), form.server, form.port);
        form.database = text.firstOf({"Initial Catalog", "Database"});
    } else if (namesOracle(provider)) {
        form.kind = OracleKind;
        form.database = text.value(QStringLiteral("Data Source"));
    } else if (namesMsdasql(provider)) {
        form.kind = DataSourceKind;
        readDataSourceForm(text, form);
        return true;
    } else {
        return false;
    }
    form.user = text.firstOf(UserKeys);
    form.password = text.firstOf(PasswordKeys);
    return true;
}

QString OdbcTexts::writeForm(const ConnectionForm& form, ConnectionString text)
{
    const bool edited = !text.isEmpty();
    if (form.kind == DataSourceKind) {
        writeDataSourceForm(form, text, edited);
        return text.toString();
    }
    if (form.kind == SqlServerKind) {
        if (!edited)
            text = templateText(ConnectionKind::SqlServer2005);
        const QString port = form.port.trimmed();
        text.setFirst({"Data Source", "Server", "Address"}, port.isEmpty() ? form.server : form.server + QLatin1Char(',') + port);
        text.setFirst({"Initial Catalog", "Database"}, form.database);
        text.setFirst(UserKeys, form.user);
    } else {
        if (!edited)
            text = templateText(ConnectionKind::Oracle);
        text.set(QStringLiteral("Data Source"), form.database);
        text.setFirst({"User Id", "User ID", "UID"}, form.user);
    }
    text.setFirst(PasswordKeys, form.password);
    return text.toString();
}

} // namespace sources::odbc
