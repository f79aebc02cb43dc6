// An ODBC data source name whose driver (odbc.ini, found as unixODBC finds it) is PostgreSQL's, MariaDB's or
// SQLite's is read through that database's own reader, with the server, database and login the data source
// holds: its statement is tested, its columns listed and its cube built. The data sources live in an odbc.ini of
// the test, which ODBCINI names.
#include "datasources/CuboFixture.h"

#include "common/RequiredServer.h"
#include "common/StoredLoginsAllowed.h"
#include "common/TestMain.h"
#include "common/TestServers.h"
#include "datasources/ConsultaOrigem.h"
#include "datasources/modCubo.h"
#include "pivot/PivotCube.h"
#include "sources/Connection.h"
#include "sources/ConnectionString.h"
#include "sources/OleDbError.h"
#include "sources/ProviderRegistry.h"

#include <QDir>
#include <QFile>

#include <optional>

using sources::ProviderPlan;
using testing_support::Server;

namespace {

// One test case. The server name also becomes the suffix of the test's name, and the provider is
// the reader that the data source must resolve to.
struct Fonte {
    const char* servidor;   // PG, MARIADB or SQLITE
    const char* dsn;
    const char* provider;
    const char* instrucao;  // Regiao and Valor, as the source writes them
};

// The two server statements select constants, so they need no table and give one row. PostgreSQL
// folds unquoted names to lower case, so its aliases are quoted to come back as Regiao and Valor;
// MariaDB keeps an alias as written.
const Fonte kFontes[] = {
    {"PG", "lumetra_pg", "postgresql", "SELECT 'Norte' AS \"Regiao\", 2.5 AS \"Valor\""},
    {"MARIADB", "lumetra_maria", "mariadb", "SELECT 'Norte' AS Regiao, 2.5 AS Valor"},
    {"SQLITE", "lumetra_sqlite", "sqlite", "SELECT Regiao, Valor FROM Vendas"},
};

} // namespace

class DataSourceName : public CuboTest, public ::testing::WithParamInterface<Fonte> {
protected:
    void SetUp() override
    {
        // Runs first because it sets origem, which is written below as the database of the SQLite
        // entry.
        CuboTest::SetUp();
        // Each data source names its driver the way odbc.ini files do: by its registered name or by its library.
        const Server pg = Server::named(QStringLiteral("PG"));
        const Server maria = Server::named(QStringLiteral("MARIADB"));
        // QString::arg fills the lowest marker left, so the calls must follow the numbering: host
        // %1, port %2, then %3 to %6 in one call, the MariaDB port %7, and %8 to %11 in the last.
        // The two server entries also spell their keys differently, Servername and Username
        // against SERVER and USER.
        const QString ini = QStringLiteral(
                                "[lumetra_pg]\nDriver = PostgreSQL Unicode\nServername = %1\nPort = %2\nDatabase = %3\n"
                                "Username = %4\nPassword = %5\n\n"
                                "[lumetra_maria]\nDriver = /usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so\nSERVER = %6\n"
                                "PORT = %7\nDATABASE = %8\nUSER = %9\nPASSWORD = %10\n\n"
                                "[lumetra_sqlite]\nDriver = SQLite3\nDatabase = %11\n")
                                .arg(pg.host).arg(pg.port).arg(pg.database, pg.user, pg.password, maria.host)
                                .arg(maria.port).arg(maria.database, maria.user, maria.password, origem);
        m_ini = QDir(testing_support::programFolder()).filePath(QStringLiteral("odbc.ini"));
        QFile f(m_ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
        // Closing writes out the buffered text before the variable points readers to the file.
        f.close();
        m_antes = qgetenv("ODBCINI");
        qputenv("ODBCINI", m_ini.toLocal8Bit());
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the earlier value is put back for the
        // tests that follow. qgetenv returns an empty array for an unset variable, so an empty
        // value leads to removal.
        if (m_antes.isEmpty())
            qunsetenv("ODBCINI");
        else
            qputenv("ODBCINI", m_antes);
        CuboTest::TearDown();
    }

    // Parses and resolves the text without a sources::Connection, so the choice of reader is
    // checked apart from reading any data.
    static ProviderPlan plano(const QString& texto)
    {
        return sources::ProviderRegistry::resolve(sources::ConnectionString::parse(texto));
    }

    QString m_ini;
    QByteArray m_antes;
};

TEST_P(DataSourceName, IsReadThroughItsDatabasesOwnReader)
{
    const Fonte& fonte = GetParam();
    // The SQLite case reads the file the fixture has just seeded; the other two need a server of
    // that name.
    if (QString::fromLatin1(fonte.servidor) != QLatin1String("SQLITE"))
        LUMETRA_NEED_SERVER(fonte.servidor);
    // The data source gives the server and the database; the text carries its own login.
    QString texto = QStringLiteral("Provider=MSDASQL;Data Source=%1").arg(QString::fromLatin1(fonte.dsn));
    // SQLite has no login, so its text stays with the data source name alone.
    if (QLatin1String(fonte.provider) != QLatin1String("sqlite")) {
        const Server servidor = Server::named(QString::fromLatin1(fonte.servidor));
        texto += QStringLiteral(";User ID=%1;Password=%2").arg(servidor.user, servidor.password);
    }
    EXPECT_EQ(plano(texto).provider, QLatin1String(fonte.provider));

    sources::Connection conexao;
    const QString instrucao = QString::fromLatin1(fonte.instrucao);
    EXPECT_NO_THROW(ConsultaOrigem::Testar(conexao, texto, instrucao));
    // Declared outside the macro so that the result can be checked afterwards. If the listing
    // throws, the lists stay empty and the next check fails too.
    ConsultaOrigem::Campos campos;
    EXPECT_NO_THROW(campos = ConsultaOrigem::ListarCampos(conexao, texto, instrucao));
    EXPECT_EQ(campos.dimensoes, QStringList{QStringLiteral("Regiao")});

    // Regiao is the row field and Valor the data field. The counter behind novoVarName starts at
    // 100, so they become ID101_Regiao and ID102_Valor; members left out keep the defaults of
    // CampoGuardado.
    const qint32 id = incluirFonte(QStringLiteral("Por nome"), instrucao, true,
                                   {{.posicao = QStringLiteral("1L"), .nome = QStringLiteral("Regiao"),
                                     .caption = QStringLiteral("Regiao"), .varName = novoVarName(QStringLiteral("Regiao"))},
                                    {.posicao = QStringLiteral("4D"), .nome = QStringLiteral("Valor"),
                                     .caption = QStringLiteral("Valor"), .varName = novoVarName(QStringLiteral("Valor")),
                                     .dataType = 2, .agregacao = 0}},
                                   texto);
    pivot::PivotCube cubo;
    ASSERT_TRUE(modCubo::GerarCubo(id, cubo));
    // Counts the rows in the stored cube file, not in the engine that built it: 1000 seeded sales
    // for SQLite, one constant row for the servers.
    EXPECT_EQ(carregarCubo(id)->factRowCount(), QLatin1String(fonte.provider) == QLatin1String("sqlite") ? 1000 : 1);
}

// The suffix must be made of letters, digits or underscores for GoogleTest to accept it, which the
// server names satisfy.
INSTANTIATE_TEST_SUITE_P(Drivers, DataSourceName, ::testing::ValuesIn(kFontes),
                         [](const ::testing::TestParamInfo<Fonte>& info) { return std::string(info.param.servidor); });

// A login stored with a data source goes only to the server the data source names.
TEST(DataSourceLogin, GoesOnlyToTheServerTheDataSourceNames)
{
    // The test ends at the resolved plan and opens no connection, so the servers named here need
    // not exist.
    const QString ini = QDir(testing_support::programFolder()).filePath(QStringLiteral("odbc-login.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[vendas]\nDriver = PostgreSQL Unicode\nServername = db.example\nPort = 5433\nDatabase = vendas\n"
            "Username = ana\nPassword = s3cret\n");
    f.close();
    const QByteArray antes = qgetenv("ODBCINI");
    qputenv("ODBCINI", ini.toLocal8Bit());
    // Without stored logins allowed, the data source's own login is never used: a text must carry its own.
    const struct {
        bool guardados;
        const char* texto;
        // Host and port come from the text where it gives them and from the data source otherwise.
        // "DSN=vendas;Port=6543" keeps db.example but changes the port; that is already another
        // server, so ana's login is not used and user and password stay empty.
        const char* host;
        int porta;
        // Null means that resolving must throw; an empty text means that it succeeds but yields no
        // login.
        const char* usuario;
        const char* senha;
    } casos[] = {
        {true, "DSN=vendas", "db.example", 5433, "ana", "s3cret"},
        {true, "Provider=MSDASQL;Data Source=vendas;User ID=bia;Password=outra", "db.example", 5433, "bia", "outra"},
        {true, "DSN=vendas;Server=elsewhere.example", "elsewhere.example", 5433, "", ""},
        {true, "DSN=vendas;Port=6543", "db.example", 6543, "", ""},
        {true, "DSN=vendas;Server=elsewhere.example;UID=bia;PWD=dela", "elsewhere.example", 5433, "bia", "dela"},
        {false, "DSN=vendas", "", 0, nullptr, nullptr},
        {false, "DSN=vendas;Port=6543", "", 0, nullptr, nullptr},
        {false, "Provider=MSDASQL;Data Source=vendas;User ID=bia;Password=outra", "db.example", 5433, "bia", "outra"},
        {false, "DSN=vendas;Server=elsewhere.example;UID=bia;PWD=dela", "elsewhere.example", 5433, "bia", "dela"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        SCOPED_TRACE(c.guardados ? "stored logins allowed" : "stored logins not allowed");
        // The permission lasts as long as this object. It is created only for the cases that allow
        // stored logins and ends with each pass of the loop, so no case inherits it from the one
        // before.
        std::optional<testing_support::StoredLoginsAllowed> guardados;
        if (c.guardados)
            guardados.emplace();
        const auto texto = sources::ConnectionString::parse(QString::fromLatin1(c.texto));
        // Checked before the plan is resolved, since these cases have no plan to compare.
        if (!c.usuario) {
            EXPECT_THROW(sources::ProviderRegistry::resolve(texto), sources::OleDbError);
            continue;
        }
        const ProviderPlan plano = sources::ProviderRegistry::resolve(texto);
        EXPECT_EQ(plano.provider, QStringLiteral("postgresql"));
        EXPECT_EQ(plano.host, QString::fromLatin1(c.host));
        EXPECT_EQ(plano.port, c.porta);
        EXPECT_EQ(plano.database, QStringLiteral("vendas"));
        // QString treats null and empty texts as equal, so a plan without a login matches "" in
        // either form.
        EXPECT_EQ(plano.user, QString::fromLatin1(c.usuario));
        EXPECT_EQ(plano.password, QString::fromLatin1(c.senha));
    }
    if (antes.isEmpty())
        qunsetenv("ODBCINI");
    else
        qputenv("ODBCINI", antes);
}
