#include "common/FakeMariaDb.h"
#include "common/FakePostgres.h"
#include "datasources/ConsultaOrigem.h"
#include "pivot/CubeFetcher.h"
#include "platform/RuntimeError.h"
#include "refresh/Variaveis.h"
#include "sources/Connection.h"
#include "sources/Recordset.h"
#include "ui/modGeral.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <variant>

using testing_support::FakeMariaDb;
using testing_support::FakePostgres;

namespace {

// The seconds the reads here give the connection and the statement; a server's answer is awaited a few seconds
// longer than the statement's limit.
constexpr int Seconds = 2;

// The ways the program reads a source statement, as the windows and the batch run call them.
enum Path { StatementTest = 1, ColumnListing = 2, TableListing = 4, VariableLoad = 8, CubeBuild = 16 };
constexpr int EveryPath = StatementTest | ColumnListing | TableListing | VariableLoad | CubeBuild;
// The reads of the source statement's rows that ask for one row.
constexpr int OneRowPaths = StatementTest | ColumnListing | VariableLoad;

void read(Path path, const QString& text, const QString& sql)
{
    sources::Connection c;
    c.setConnectionTimeout(Seconds);
    c.setCommandTimeout(Seconds);
    switch (path) {
    case StatementTest:
        ConsultaOrigem::Testar(c, text, sql);
        break;
    case ColumnListing:
        ConsultaOrigem::ListarCampos(c, text, sql);
        break;
    case TableListing:
        c.open(text);
        c.tables();
        break;
    case VariableLoad: {
        c.open(text);
        auto rs = c.execute(modGeral::RemoverPontoVirgula(sql, c), 1);
        modSistema::PrimeiraLinha(*rs);
        break;
    }
    case CubeBuild: {
        pivot::CubeFetcher::Request request;
        request.connectText = text;
        request.recordSource = sql;
        request.fields = {pivot::CubeFetcher::Source{QStringLiteral("v"), true, false}};
        request.timeoutSeconds = Seconds;
        pivot::CubeFetcher::run(request, {});
        break;
    }
    }
}

const char* nameOf(Path path)
{
    switch (path) {
    case StatementTest: return "statement test";
    case ColumnListing: return "column listing";
    case TableListing: return "table listing";
    case VariableLoad: return "variable load";
    case CubeBuild: return "cube build";
    }
    return "";
}

// One way a server misbehaves, the paths that meet it, and what their failure says.
struct Case {
    const char* name;
    std::variant<FakePostgres::Misbehaviour, FakeMariaDb::Misbehaviour> misbehaviour;
    int paths;
    const char* failure;  // a part of the failure's description; null: the read succeeds
    // A flood is cut off by the byte budget, or by the wait's end where the machine is too slow to reach the
    // budget in time: either says why the read stopped.
    const char* slowFailure = nullptr;
};

// A case by its name, in the test's name and its messages.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

using Pg = FakePostgres::Misbehaviour;
using My = FakeMariaDb::Misbehaviour;

const Case kCases[] = {
    {"PgWellBehaved", Pg::None, EveryPath, nullptr},
    {"PgSilentAtLogin", Pg::SilentAtLogin, EveryPath, "did not complete the connection within"},
    {"PgTrickleAtLogin", Pg::TrickleAtLogin, EveryPath, "did not complete the connection within"},
    {"PgSilentAfterLogin", Pg::SilentAfterLogin, EveryPath, "did not answer within"},
    {"PgSilentOnRows", Pg::SilentOnRows, OneRowPaths | CubeBuild, "did not answer within"},
    {"PgEndlessNotices", Pg::EndlessNotices, OneRowPaths | CubeBuild, "more than 64 MB", "did not answer within"},
    // A fetch of every row may bring rows without end: a build's budget ends that (a copy counts no rows).
    {"PgEndlessRows", Pg::EndlessRows, OneRowPaths, "more rows than were asked for"},
    // A reply that comes a byte at a time takes no longer than one that does not come.
    {"PgTrickleRows", Pg::TrickleRows, OneRowPaths | CubeBuild, "did not answer within"},
    {"PgShortFloat8", Pg::ShortFloat8, OneRowPaths, "do not fit the columns"},
    {"PgShortFloat8InACopy", Pg::ShortFloat8, CubeBuild, "does not fit its described type"},
    {"MariaDbWellBehaved", My::None, EveryPath, nullptr},
    {"MariaDbSilentAtLogin", My::SilentAtLogin, EveryPath, "did not complete the connection within"},
    {"MariaDbTrickleAtLogin", My::TrickleAtLogin, EveryPath, "did not complete the connection within"},
    // The Qt driver's own settings after the login belong to the connection, which takes their time.
    {"MariaDbSilentAfterLogin", My::SilentAfterLogin, EveryPath, "did not complete the connection within"},
    {"MariaDbSilentOnRows", My::SilentOnRows, OneRowPaths | CubeBuild, "did not answer within"},
    {"MariaDbEndlessNotes", My::EndlessNotes, OneRowPaths | CubeBuild, "more than 64 MB", "did not answer within"},
    // A read of one row drops the rest of the statement's rows, as far as a reply's budget goes.
    {"MariaDbEndlessRows", My::EndlessRows, OneRowPaths, "more than 64 MB", "did not answer within"},
    {"MariaDbTrickleRows", My::TrickleRows, OneRowPaths | CubeBuild, "did not answer within"},
    // The client library measures each binary value against the row it came in.
    {"MariaDbShortDouble", My::ShortDouble, OneRowPaths | CubeBuild, "Malformed packet"},
    // Without the server's reading of the statement nothing of it is run.
    {"MariaDbNoTrace", My::NoTrace, OneRowPaths | CubeBuild, "did not give its reading"},
    {"MariaDbUnreadableTrace", My::UnreadableTrace, OneRowPaths | CubeBuild, "could not be understood"},
};

class UntrustedServer : public ::testing::TestWithParam<Case> {};

// Every wait for a server that does not answer ends, every reply that does not end is cut off, and a value that
// does not have its type's form is refused rather than read past its bytes: on each path that meets it, the read
// fails with a message that says so, well within the time the test allows (it tells how long it waited).
TEST_P(UntrustedServer, EveryPathEndsWithAClearFailure)
{
    const Case& c = GetParam();
    std::unique_ptr<FakePostgres> pg;
    std::unique_ptr<FakeMariaDb> my;
    QString text;
    if (const auto* m = std::get_if<Pg>(&c.misbehaviour)) {
        pg = std::make_unique<FakePostgres>(*m);
        text = pg->connectionText();
    } else {
        my = std::make_unique<FakeMariaDb>(std::get<My>(c.misbehaviour));
        text = my->connectionText();
    }
    const QString sql = QStringLiteral("SELECT v FROM lumetra_fake");
    for (const Path path : {StatementTest, ColumnListing, TableListing, VariableLoad, CubeBuild}) {
        if (!(c.paths & path))
            continue;
        SCOPED_TRACE(nameOf(path));
        QElapsedTimer clock;
        clock.start();
        QString failure;
        try {
            read(path, text, sql);
        } catch (const platform::RuntimeError& e) {  // a PivotError too
            failure = e.description();
        }
        std::cout << c.name << ", " << nameOf(path) << ": waited " << clock.elapsed() << " ms"
                  << (failure.isEmpty() ? std::string() : ", " + failure.toStdString()) << std::endl;
        EXPECT_LT(clock.elapsed(), 60000);
        // A build's fetch has a time limit of its own, which a server that stalls or floods may reach before the
        // connection's bounds do: either is a bounded wait that says why the read stopped.
        const bool fetchLimit = path == CubeBuild && failure.contains(QLatin1String("were not read within the time limit"));
        const bool slowBound = c.slowFailure && failure.contains(QLatin1String(c.slowFailure));
        if (c.failure)
            EXPECT_TRUE(failure.contains(QLatin1String(c.failure)) || fetchLimit || slowBound) << failure.toStdString();
        else
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, UntrustedServer, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The check of a MariaDB statement asks the catalog for the bodies of the views the statement names, by the names it
// holds, never for every view of a database.
TEST(UntrustedServerViews, TheCheckAsksForTheViewsTheStatementNamesAlone)
{
    FakeMariaDb server(My::None);
    read(StatementTest, server.connectionText(), QStringLiteral("SELECT v FROM lumetra_fake"));
    QSet<QString> asked;
    static const QRegularExpression names(QStringLiteral("TABLE_NAME IN \\(([^)]*)\\)"));
    static const QRegularExpression name(QStringLiteral("X'([0-9a-f]*)'"));
    for (const QString& query : server.queries()) {
        if (!query.contains(QLatin1String("information_schema.VIEWS"), Qt::CaseInsensitive))
            continue;
        ASSERT_TRUE(names.match(query).hasMatch()) << query.toStdString();
        for (const QRegularExpressionMatch& list : names.globalMatch(query))
            for (const QRegularExpressionMatch& n : name.globalMatch(list.captured(1)))
                asked.insert(QString::fromUtf8(QByteArray::fromHex(n.captured(1).toLatin1())));
    }
    // Each a word of the statement or of the server's forms of it ("select 1.5 AS `v`").
    EXPECT_TRUE(asked.contains(QStringLiteral("lumetra_fake")));
    for (const QString& word : std::as_const(asked))
        EXPECT_TRUE(QStringList({"select", "v", "from", "lumetra_fake", "as"}).contains(word.toLower())) << word.toStdString();
}

} // namespace
