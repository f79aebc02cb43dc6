/*
 * Gives the cube tests a repeatable sales database and helpers to register data sources and
 * inspect the results. SetUp builds the source file, incluirFonte stores a source and its fields
 * in the repository, and the returned id leads to the cube file and the update time.
 * consultarOrigem reads the sales rows directly, so a test can compare a cube with figures that
 * did not pass through it.
 */
#include "datasources/CuboFixture.h"

#include "common/TestMain.h"
#include "datasources/modCubo.h"
#include "datasources/modTextoConexao.h"
#include "pivot/PivotCube.h"
#include "platform/ado/Connection.h"
#include "repository/modADO.h"
#include "shell/modSistema.h"

#include <QDir>
#include <QFile>

using platform::Variant;

void criarVendasSemeadas(const QString& caminho)
{
    // A file left by an earlier test already has the table, and CREATE TABLE would fail on it.
    QFile::remove(caminho);
    auto c = platform::ado::Connection::create();
    platform::ado::Connection::Options opcoes;
    opcoes.create = true;
    c->open(caminho, opcoes);
    c->execute(QStringLiteral("CREATE TABLE Vendas (Regiao TEXT, Loja TEXT, Canal TEXT, Valor REAL, Qtd INTEGER)"));
    const QStringList regioes = {QStringLiteral("Norte"), QStringLiteral("Sul"), QStringLiteral("Leste"), QStringLiteral("Oeste")};
    // The accents and the apostrophe in O'Brien are there as data; the insert binds its values, so
    // they need no escaping here.
    const QStringList lojas = {QStringLiteral("Centro"), QStringLiteral("Shopping"), QStringLiteral("S\u00e3o Jo\u00e3o"),
                               QStringLiteral("Aeroporto"), QStringLiteral("Porto"), QStringLiteral("Vila"),
                               QStringLiteral("O'Brien")};
    const QStringList canais = {QStringLiteral("Web"), QStringLiteral("Loja"), QStringLiteral("Telefone")};
    // A fixed linear congruential sequence: the same rows on every run.
    quint32 semente = 12345;
    // quint32 arithmetic wraps at 2^32, which keeps the sequence the same on every platform. The
    // low eight bits are dropped because they repeat quickly in such a generator. From 12345 the
    // first step gives 3554416254, shifted to 13884438, and modulo 4 that is 2, so the first row's
    // region is Leste. n must not be zero.
    const auto proximo = [&semente](quint32 n) {
        semente = semente * 1103515245u + 12345u;
        return (semente >> 8) % n;
    };
    c->execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < 1000; ++i) {
        // Rows 0, 37, 74 and so on up to 999 get a null quantity, 28 in all; the others get 1 to
        // 20. A null row draws no number for it, so changing this condition shifts all the values
        // after it. The draws in the braced list below run left to right, as the language
        // guarantees.
        const Variant qtd = i % 37 == 0 ? Variant::null() : Variant(int(proximo(20)) + 1);
        c->execute(QStringLiteral("INSERT INTO Vendas VALUES (?, ?, ?, ?, ?)"),
                   {Variant(regioes[int(proximo(4))]), Variant(lojas[int(proximo(7))]), Variant(canais[int(proximo(3))]),
                    Variant(double(proximo(100000)) / 100.0), qtd});
    }
    c->execute(QStringLiteral("COMMIT"));
    c->close();
}

void CuboTest::SetUp()
{
    // The base fixture is set up first, then the folder is made, since opening the database does
    // not follow from the path alone.
    DesignerTest::SetUp();
    const QDir home(testing_support::programFolder());
    QDir().mkpath(home.filePath(QStringLiteral("cubo")));
    origem = home.filePath(QStringLiteral("cubo/vendas.db"));
    criarVendasSemeadas(origem);
}

// A null conexao stands for the seeded database, whereas an empty but non-null string is stored as
// given. Either way the text is encrypted before it is written. The fixed update time lets a test
// see through atualizacao whether a later step changed it.
qint32 CuboTest::incluirFonte(const QString& nome, const QString& instrucao, bool importar,
                              const QList<CampoGuardado>& campos, const QString& conexao)
{
    run(QStringLiteral("INSERT INTO Fonte_Dados (Nome, Descricao, Fonte_Dados_Origem, Texto_Conexao, Instrucao_SQL, "
                       "Importar_Dados, Atualizacao, Ativo) VALUES (?, '', 7, ?, ?, ?, ?, 1)"),
        {Variant(nome), Variant(modTextoConexao::CifrarTextoConexao(conexao.isNull() ? conexaoOrigem() : conexao)),
         Variant(instrucao), Variant(importar), Variant(QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7)))});
    // The highest id is taken to be the row just inserted, which holds as long as ids grow and
    // nothing else inserts in between.
    const qint32 id = scalar(QStringLiteral("SELECT MAX(ID_Fonte_Dados) FROM Fonte_Dados")).toInt();
    // c.nome is bound twice, for Nome and for Name_Formula, and RankOn is the literal -1, so 18
    // values fill 19 columns.
    for (const CampoGuardado& c : campos)
        run(QStringLiteral("INSERT INTO Fonte_Dados_Campos (ID_Fonte_Dados, Nome, Posicao, Ordem, Caption, VarName, "
                           "Name_Formula, AggregateFunc, NumberFormat, DataType, GroupFooterCaption, DisplayAs, RankStyle, "
                           "RankOn, SortType, Calculado, GroupFooterType, AgregarPor, GroupFooterExpression) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1, ?, ?, ?, ?, ?)"),
            {Variant(id), Variant(c.nome), Variant(c.posicao), Variant(c.ordem), Variant(c.caption), Variant(c.varName),
             Variant(c.nome), Variant(c.agregacao), Variant(c.formato), Variant(c.dataType), Variant(c.tituloTotal),
             Variant(c.exibirComo), Variant(c.classificacao), Variant(c.ordenacao), Variant(c.calculado),
             Variant(c.tipoTotal), Variant(c.agregarPor), Variant(c.expressaoTotal)});
    return id;
}

std::unique_ptr<pivot::PivotCube> CuboTest::carregarCubo(qint32 id) const
{
    auto cubo = std::make_unique<pivot::PivotCube>();
    cubo->setPassword(modSistema::SenhaCubo);
    // The password has to be set before Load. A failed load is recorded without stopping, so the
    // caller still gets a non-null cube.
    EXPECT_TRUE(cubo->Load(arquivoCubo(id))) << "cube file of source " << id;
    return cubo;
}

QList<QList<Variant>> CuboTest::consultarOrigem(const QString& sql) const
{
    auto c = platform::ado::Connection::create();
    c->open(origem);
    QList<QList<Variant>> linhas;
    for (auto rs = c->execute(sql); !rs->isEOF(); rs->MoveNext()) {
        QList<Variant> linha;
        for (int i = 0; i < rs->fieldCount(); ++i)
            linha << rs->value(i);
        linhas << linha;
    }
    c->close();
    return linhas;
}

QDateTime CuboTest::atualizacao(qint32 id) const
{
    return scalar(QStringLiteral("SELECT Atualizacao FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"), {Variant(id)}).toDateTime();
}

QString CuboTest::arquivoCubo(qint32 id)
{
    return modCubo::CaminhoCubo(id);
}

QByteArray CuboTest::conteudo(const QString& caminho)
{
    QFile f(caminho);
    // A file that cannot be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void CuboTest::gravar(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    // WriteOnly replaces earlier content. A failed open ends this helper but not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
