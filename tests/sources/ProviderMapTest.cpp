/*
 * Turns connection texts into provider plans and compares what comes out: the provider, the
 * dialect, the login, the file path or the ODBC text. Texts that must be refused are checked by
 * the number or the description of the OleDbError they raise. Most tests walk a table of cases and
 * put the current one in a SCOPED_TRACE, so that a failure names its row. The tests stop at the
 * plan, except the last one, which opens a Connection to a port of this machine.
 */
#include "common/Dialects.h"
#include "sources/Connection.h"
#include "sources/ConnectionKinds.h"
#include "sources/ConnectionString.h"
#include "sources/OleDbError.h"
#include "sources/ProviderRegistry.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace sources;
using testing_support::Dialect;
using testing_support::sqlOf;

namespace {

// Parsing and resolving are one step here, so an OleDbError raised by either of them reaches the
// caller in the same way.
ProviderPlan resolve(const QString& text) { return ProviderRegistry::resolve(ConnectionString::parse(text)); }

// Gives 0 when the text resolves, so that a comparison with an expected error number also fails
// for a text that was accepted. Another type of exception is not caught and fails the test by
// itself.
int errorOf(const QString& text)
{
    try {
        resolve(text);
    } catch (const OleDbError& e) {
        return e.number();
    }
    return 0;
}

// Fills the placeholders of a kind's template: "Server=SET_SERVER;Uid=SET_USER" would become
// "Server=db.example;Uid=ana". A placeholder the template lacks changes nothing. No placeholder is
// part of another, and no value contains one, so the order of the replacements does not matter;
// keep that true when adding one. The text is taken by value because replace works in place.
QString withValues(QString text)
{
    return text.replace(QStringLiteral("SET_SERVER"), QStringLiteral("db.example"))
        .replace(QStringLiteral("SET_DATABASE"), QStringLiteral("vendas"))
        .replace(QStringLiteral("SET_USER"), QStringLiteral("ana"))
        .replace(QStringLiteral("SET_PASSWORD"), QStringLiteral("s3cret"))
        .replace(QStringLiteral("SET_DATA_SOURCE"), QStringLiteral("/data/book.xls"))
        .replace(QStringLiteral("SET_TXT_FILE_FOLDER"), QStringLiteral("/data/csv"));
}

TEST(ProviderMap, MapsEachKindToItsLinuxBackend)
{
    // One row for each kind. Kind 1 has no row, because its template is a hint and not a
    // connection text; that text stands among the refused ones further down.
    struct Case {
        int kind;
        const char* provider;
        // Filled in the rows whose provider is "files"; the other rows expect an empty string, not
        // merely any value.
        const char* fileFormat;
        Dialect dialect;
        // Expected value of plan.odbcReadOnly: true for kinds 3 and 4, false for the others, the
        // SQL Server kinds 7 and 8 included although they go through ODBC too.
        bool readOnlyDriver;
    };
    const Case cases[] = {
        {2, "files", "text", Dialect::SQLite, false},
        {3, "odbc", "", Dialect::Other, true},  // mdbtools, installed by scripts/deps.sh
        {4, "odbc", "", Dialect::Other, true},
        {5, "files", "xls", Dialect::SQLite, false},
        {6, "files", "xlsx", Dialect::SQLite, false},
        {7, "odbc", "", Dialect::SqlServer, false},
        {8, "odbc", "", Dialect::SqlServer, false},
        {9, "mariadb", "", Dialect::MariaDB, false},  // the MySQL ODBC drivers: read by MariaDB's own reader
        {10, "mariadb", "", Dialect::MariaDB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The result of find is used at once, so a row may name only a kind that ConnectionKinds
        // knows.
        const ProviderPlan plan = resolve(withValues(ConnectionKinds::find(c.kind)->templateText));
        EXPECT_EQ(plan.provider, QLatin1String(c.provider));
        EXPECT_EQ(plan.fileFormat, QLatin1String(c.fileFormat));
        // Compares addresses: the plan has to point at the shared object of that dialect, and an
        // equal copy would not pass.
        EXPECT_EQ(plan.dialect, &sqlOf(c.dialect));
        EXPECT_EQ(plan.odbcReadOnly, c.readOnlyDriver);
        // In this table a known driver and the "odbc" provider go together: true for kinds 3, 4, 7
        // and 8, false for the rest.
        EXPECT_EQ(plan.odbcKnownDriver, plan.provider == QLatin1String("odbc"));
    }
}

// Through ODBC none of the checks of a database's own reader would hold: the ODBC drivers of PostgreSQL,
// MariaDB/MySQL and SQLite are read by those readers, registered or not.
TEST(ProviderMap, TheOdbcDriversOfOurOwnDatabasesGoToTheirReaders)
{
    // The values that withValues put into the template must come back in separate fields of the
    // plan, whichever part of the text they stood in.
    const ProviderPlan mysql = resolve(withValues(ConnectionKinds::find(10)->templateText));
    EXPECT_EQ(mysql.provider, QStringLiteral("mariadb"));
    EXPECT_EQ(mysql.host, QStringLiteral("db.example"));
    EXPECT_EQ(mysql.password, QStringLiteral("s3cret"));  // from outside the extended properties
    EXPECT_EQ(mysql.user, QStringLiteral("ana"));
    EXPECT_EQ(mysql.database, QStringLiteral("vendas"));

    // Port 5433 is not PostgreSQL's default of 5432, so a port lost on the way would show. The
    // one-letter values all differ, so two swapped fields would show as well.
    const ProviderPlan pg = resolve(QStringLiteral("Provider=MSDASQL;Extended Properties='Driver={PostgreSQL Unicode(x64)};"
                                                   "Servername=h;Port=5433;Database=d;UID=u;PWD=p;SSLMode=Require'"));
    EXPECT_EQ(pg.provider, QStringLiteral("postgresql"));
    EXPECT_EQ(pg.host, QStringLiteral("h"));
    EXPECT_EQ(pg.port, 5433);
    EXPECT_EQ(pg.database, QStringLiteral("d"));
    EXPECT_EQ(pg.user, QStringLiteral("u"));
    EXPECT_EQ(pg.password, QStringLiteral("p"));
    // Written "Require" in the text and expected in lower case, the spelling libpq uses for its
    // modes.
    EXPECT_EQ(pg.sslMode, QStringLiteral("require"));
    // libpq separates the options of a connection string by spaces, so this value, passed on as it
    // stands, would bring a second host with it. The text has to be refused as a whole, not cut at
    // the space.
    EXPECT_THROW(resolve(QStringLiteral("Driver={PostgreSQL Unicode};Server=h;SSLMode=require host=evil")), OleDbError);

    const ProviderPlan sqlite = resolve(QStringLiteral("Driver={SQLite3 ODBC Driver};Database=/tmp/x.db"));
    EXPECT_EQ(sqlite.provider, QStringLiteral("sqlite"));
    EXPECT_EQ(sqlite.path, QStringLiteral("/tmp/x.db"));
    // The text has no Database key, so there is no file a plan could point at.
    EXPECT_THROW(resolve(QStringLiteral("Driver={SQLite3};NoCreat=1")), OleDbError);
}

// Texts stored on Windows name the drivers as they are registered there. Those of PostgreSQL, MySQL/MariaDB and
// SQLite go to those databases' readers, whether the name is registered here or not, written as a Driver= text or
// in MSDASQL's extended properties; those of SQL Server reach FreeTDS; any other is not registered.
TEST(ProviderMap, WindowsDriverNamesReachTheirDatabases)
{
    struct Case {
        // The bare name; the loop puts it between braces, which ODBC uses for values with special
        // characters.
        const char* driver;
        const char* provider;  // empty: not registered
        // Not compared in the rows with an empty provider, because the loop leaves them after
        // checking the error number.
        Dialect dialect;
    };
    const Case cases[] = {
        {"MySQL ODBC 3.51 Driver", "mariadb", Dialect::MariaDB},
        {"MySQL ODBC 5.1 Driver", "mariadb", Dialect::MariaDB},
        {"MySQL ODBC 8.0 Unicode Driver", "mariadb", Dialect::MariaDB},
        {"MySQL ODBC 8.0 ANSI Driver", "mariadb", Dialect::MariaDB},
        {"MariaDB ODBC 3.1 Driver", "mariadb", Dialect::MariaDB},
        {"MySQL", "mariadb", Dialect::MariaDB},
        {"PostgreSQL", "postgresql", Dialect::PostgreSQL},
        {"PostgreSQL Unicode", "postgresql", Dialect::PostgreSQL},
        {"PostgreSQL ANSI(x64)", "postgresql", Dialect::PostgreSQL},
        {"SQLite3 ODBC Driver", "sqlite", Dialect::SQLite},
        {"SQLite ODBC Driver", "sqlite", Dialect::SQLite},
        {"SQLite3 ODBC Driver (UTF-8)", "sqlite", Dialect::SQLite},
        {"SQL Server", "odbc", Dialect::SqlServer},
        {"SQL Native Client", "odbc", Dialect::SqlServer},
        {"SQL Server Native Client 11.0", "odbc", Dialect::SqlServer},
        {"ODBC Driver 17 for SQL Server", "odbc", Dialect::SqlServer},
        {"Oracle in OraClient11g_home1", "", Dialect::Other},
        {"Microsoft ODBC for Oracle", "", Dialect::Other},
    };
    for (const Case& c : cases) {
        // SQLite texts name a file, the others a server with a login. The same flag decides
        // further down whether the path or the login fields are compared.
        const bool file = c.dialect == Dialect::SQLite;
        const QString odbc = QStringLiteral("Driver={%1};").arg(QLatin1String(c.driver))
                             + (file ? QStringLiteral("Database=/tmp/x.db") : QStringLiteral("Server=h;Database=d;UID=u;PWD=p"));
        // Each of the 18 names is tried in two forms, which makes 36 texts. The single quotes of
        // the second form keep the semicolons of the inner text inside one value; without them
        // Server or Database would become keys of the outer text.
        for (const QString& text : {odbc, QStringLiteral("Provider=MSDASQL;Extended Properties='%1'").arg(odbc)}) {
            SCOPED_TRACE(text.toStdString());
            // Tests the first character: an empty C string starts with its terminating zero. No
            // plan exists for such a row, so the checks below must be skipped.
            if (!*c.provider) {
                EXPECT_EQ(errorOf(text), OleDbError::ClassNotRegistered);
                continue;
            }
            const ProviderPlan plan = resolve(text);
            EXPECT_EQ(plan.provider, QLatin1String(c.provider));
            EXPECT_EQ(plan.dialect, &sqlOf(c.dialect));
            if (plan.provider == QLatin1String("odbc"))
                EXPECT_EQ(ConnectionString::parse(plan.odbcText).value(QStringLiteral("Driver")), QStringLiteral("FreeTDS"));
            else if (file)
                EXPECT_EQ(plan.path, QStringLiteral("/tmp/x.db"));
            else
                EXPECT_EQ(std::tuple(plan.host, plan.database, plan.user, plan.password),
                          std::tuple(QStringLiteral("h"), QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("p")));
        }
    }
}

TEST(ProviderMap, BuildsTheOdbcTextForTheRegisteredDriver)
{
    const ProviderPlan sql2000 = resolve(withValues(ConnectionKinds::find(7)->templateText));
    // The ODBC text is parsed again instead of being compared as a string, so the order of its
    // keys and its quoting may change without breaking the test.
    const ConnectionString tds = ConnectionString::parse(sql2000.odbcText);
    EXPECT_EQ(tds.value(QStringLiteral("Driver")), QStringLiteral("FreeTDS"));
    // 7.1 is the protocol version of SQL Server 2000. The native client text below expects 7.2,
    // that of SQL Server 2005, so the version has to follow from the provider named in the text.
    EXPECT_EQ(tds.value(QStringLiteral("TDS_Version")), QStringLiteral("7.1"));
    EXPECT_EQ(tds.value(QStringLiteral("Database")), QStringLiteral("vendas"));
    // SQL Server texts write the port after a comma: "db,1433" must be split into Server "db" and
    // Port "1433".
    const ProviderPlan sql2005 = resolve(QStringLiteral("Provider=SQLNCLI10.1;Data Source=db,1433;User ID=a;Password=b"));
    const ConnectionString tds2 = ConnectionString::parse(sql2005.odbcText);
    EXPECT_EQ(tds2.value(QStringLiteral("TDS_Version")), QStringLiteral("7.2"));
    EXPECT_EQ(tds2.value(QStringLiteral("Server")), QStringLiteral("db"));
    EXPECT_EQ(tds2.value(QStringLiteral("Port")), QStringLiteral("1433"));

}

TEST(ProviderMap, ReadsQtDriverTexts)
{
    const ProviderPlan pg = resolve(QStringLiteral("Provider=QPSQL;Server=10.0.0.5:5433;Database=d;User ID=u;Password=p"));
    EXPECT_EQ(pg.provider, QStringLiteral("postgresql"));
    EXPECT_EQ(pg.host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(pg.port, 5433);
    EXPECT_EQ(pg.database, QStringLiteral("d"));
    EXPECT_EQ(pg.user, QStringLiteral("u"));
    EXPECT_EQ(pg.password, QStringLiteral("p"));
    // A text without SSLMode leaves the mode empty; the plan does not fill in a default.
    EXPECT_TRUE(pg.sslMode.isEmpty());
    // The SSL mode is the PostgreSQL provider's own key, read from its native texts as from its ODBC driver's.
    const QString login = QStringLiteral("Provider=QPSQL;Host=h;Database=d;User ID=u;Password=p;SSLMode=");
    // Upper and lower case do not matter in the value, but an unknown word is an error and is not
    // quietly dropped.
    EXPECT_EQ(resolve(login + QStringLiteral("Verify-Full")).sslMode, QStringLiteral("verify-full"));
    EXPECT_EQ(errorOf(login + QStringLiteral("sometimes")), OleDbError::ProviderFailure);
    // Uses other spellings on purpose: keys in lower case, "initial catalog" for the database, uid
    // and pwd for the login. Port 3307 differs from the default 3306.
    const ProviderPlan maria = resolve(QStringLiteral("provider=qmariadb;host=h;port=3307;initial catalog=c;uid=u;pwd=p"));
    EXPECT_EQ(maria.provider, QStringLiteral("mariadb"));
    EXPECT_EQ(maria.port, 3307);
    EXPECT_EQ(maria.database, QStringLiteral("c"));
    const ProviderPlan lite = resolve(QStringLiteral("Provider=QSQLITE;Data Source=/tmp/a.db"));
    EXPECT_EQ(lite.provider, QStringLiteral("sqlite"));
    EXPECT_EQ(lite.path, QStringLiteral("/tmp/a.db"));
    // HDR=No sits inside the quoted extended properties, so they have to be parsed as a text of
    // their own for header to become false.
    const ProviderPlan text = resolve(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d;Extended Properties=\"text;HDR=No\""));
    EXPECT_FALSE(text.header);
}

// Three outcomes are told apart: ProviderNotFound for a Provider without a backend here,
// ClassNotRegistered for an ODBC driver name that is not known, and ProviderFailure for a text
// that is refused because of what it contains or lacks.
TEST(ProviderMap, GivesEachMissingOrRefusedProviderItsErrorNumber)
{
    struct Case {
        const char* text;
        int number;
    };
    // A text may break more than one rule, so a new row should differ from an accepted text in a
    // single point. In the rows about quotes, "a;LoadExt=/tmp/evil.so" is one password to a parser
    // that honours the quotes, but two options to a driver that splits at the semicolon. Port
    // 99999 lies above 65535, the highest TCP port.
    const Case cases[] = {
        // kinds with no provider on this system
        {"Provider=MSOLAP;Data Source=s;Initial Catalog=d", OleDbError::ProviderNotFound},
        {"Provider=Microsoft.ACE.OLEDB.12.0;WSS;IMEX=1;RetrieveIds=Yes;DATABASE=http://x;LIST={G}", OleDbError::ProviderNotFound},
        {"Provider=OraOLEDB.Oracle;Data Source=db;User Id=u;Password=p", OleDbError::ProviderNotFound},
        {"Provider=Some.Unknown.Provider;Data Source=x", OleDbError::ProviderNotFound},
        // an ODBC driver that is not registered
        {"Driver={No Such Driver};Server=x", OleDbError::ClassNotRegistered},
        {"Provider=MSDASQL;Extended Properties='Driver={Nope 1.0};Server=x'", OleDbError::ClassNotRegistered},
        // drivers named by their file, DSN files, options that read files, load code or run statements
        {"Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;Database=/tmp/x", OleDbError::ProviderFailure},
        {"Driver={libsqlite3odbc.so};Database=/tmp/x", OleDbError::ProviderFailure},
        {"Provider=MSDASQL;Extended Properties='Driver=C:\\odbc\\evil.dll'", OleDbError::ProviderFailure},
        {"FILEDSN=/tmp/evil.dsn", OleDbError::ProviderFailure},
        {"Provider=MSDASQL;FILEDSN=/tmp/evil.dsn", OleDbError::ProviderFailure},
        {"Provider=MSDASQL;Extended Properties='FILEDSN=/tmp/a.dsn'", OleDbError::ProviderFailure},
        {"Driver={SQLite3};Database=/tmp/x;SAVEFILE=/tmp/out.dsn", OleDbError::ProviderFailure},
        {"Driver={SQLite3};Database=/tmp/x;LoadExt=/tmp/evil.so", OleDbError::ProviderFailure},
        {"Driver={SQLite3};Database=/tmp/x;TraceFile=/tmp/trace", OleDbError::ProviderFailure},
        {"Driver={SQLite3};Database=/tmp/x;NoTXN=1", OleDbError::ProviderFailure},
        {"Driver={PostgreSQL Unicode};Server=s;ConnSettings=DROP TABLE t", OleDbError::ProviderFailure},
        {"Driver={PostgreSQL Unicode};Server=s;pqopt={sslrootcert=/etc/shadow}", OleDbError::ProviderFailure},
        {"Driver={MariaDB Unicode};Server=s;INITSTMT=DELETE FROM t", OleDbError::ProviderFailure},
        {"Driver={MariaDB Unicode};Server=s;SSLKEY=/root/.ssh/id_rsa", OleDbError::ProviderFailure},
        {"Driver={MariaDB Unicode};Server=s;PLUGIN_DIR=/tmp", OleDbError::ProviderFailure},
        {"Driver={MariaDB Unicode};Server=s;Option=67108867", OleDbError::ProviderFailure},
        {"Driver={MariaDB Unicode};Server=s;Option=lots", OleDbError::ProviderFailure},
        // values that would carry an option of their own into a driver that reads quotes differently
        {"Driver={SQLite3};Database=/tmp/x;PWD=\"a;LoadExt=/tmp/evil.so\"", OleDbError::ProviderFailure},
        {"Provider=MSDASQL;Password='a;LoadExt=/tmp/e.so';Extended Properties='Driver={SQLite3};Database=/tmp/x'", OleDbError::ProviderFailure},
        {"Driver={SQLite3};Database={/tmp/x}}y}", OleDbError::ProviderFailure},
        // not a connection text at all: the kind-1 hint
        {"Para mais informações: https://www.connectionstrings.com/", OleDbError::ProviderFailure},
        {"Provider=QPSQL;Server=h;Port=99999", OleDbError::ProviderFailure},
        {"Provider=QSQLITE", OleDbError::ProviderFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The texts are read as UTF-8 because the Portuguese hint has letters outside ASCII. An
        // accepted text gives 0 here and so fails the comparison.
        EXPECT_EQ(errorOf(QString::fromUtf8(c.text)), c.number);
    }
}

} // namespace

namespace {

// The password stands in different places: as PWD beside the driver, as a Password outside the
// extended properties, or in a text whose provider is missing. The last text is refused because of
// another key, and the message about that key must not quote the rest of the text.
TEST(ProviderMap, MissingProvidersAndDriversNeverShowThePassword)
{
    const char* texts[] = {
        "Driver={No Such Driver};Server=x;UID=u;PWD=Hidden-Pw-91",
        "Provider=MSDASQL;Password=Hidden-Pw-91;Extended Properties='Driver={Gone};Server=x'",
        "Provider=MSOLAP;Data Source=s;Password=Hidden-Pw-91",
        "Provider=OraOLEDB.Oracle;Data Source=db;User Id=u;Password=Hidden-Pw-91",
        "Driver={MariaDB Unicode};PWD=Hidden-Pw-91;SSLKEY=/etc/key",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        try {
            resolve(QString::fromUtf8(t));
            // Reached only when the text resolves; without this line an accepted text would pass
            // the test with nothing checked.
            ADD_FAILURE() << "resolved";
        } catch (const OleDbError& e) {
            // An empty description would trivially hold no password, so it is ruled out first.
            EXPECT_FALSE(e.description().isEmpty());
            EXPECT_FALSE(e.description().contains(QStringLiteral("Hidden-Pw-91")));
        }
    }
}

} // namespace

namespace {

TEST(SqlServerKinds, ReachFreeTdsAndAServerThatIsNotThereGivesProviderFailure)
{
    // Port 1 on this machine: nothing listens, so the driver fails at once.
    const QString texts[] = {
        QStringLiteral("Provider=SQLOLEDB.1;Password=Tds-Pw-42;Persist Security Info=True;User ID=sa;Initial Catalog=vendas;Data Source=127.0.0.1,1"),
        QStringLiteral("Provider=SQLNCLI10.1;Password=Tds-Pw-42;Persist Security Info=True;User ID=sa;Initial Catalog=vendas;Data Source=127.0.0.1,1"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        try {
            Connection c;
            // Set before open, the call whose waiting it is meant to bound.
            c.setConnectionTimeout(5);
            c.open(text);
            ADD_FAILURE() << "connected";
        } catch (const OleDbError& e) {
            EXPECT_EQ(e.number(), OleDbError::ProviderFailure);
            // The error has to keep the password out even though the text that was opened contains
            // it.
            EXPECT_FALSE(e.description().contains(QStringLiteral("Tds-Pw-42")));
        }
    }
}

} // namespace
