/*
 * Exercises data sources, their fields, variable loads and variables against a real repository
 * file, checking stored values, keys, ordering and refusals. The entity classes are single shared
 * instances: a test fills their fields, calls an operation and reads the result from the same
 * fields, so values persist from one call to the next. For that reason the tests clear or change a
 * field before reading it back. Some rows are changed or read by direct SQL, to reach states and
 * results without going through the classes.
 */
#include "core/modSistema.h"
#include "repository/RepositoryFixture.h"
#include "repository/clsCarga_Variaveis.h"
#include "repository/clsCarga_Variaveis_Detalhe.h"
#include "repository/clsFonte_Dados.h"
#include "repository/clsFonte_Dados_Campos.h"
#include "repository/clsVariaveis.h"

using platform::Variant;

namespace {

// Yields the 256 characters U+0000 to U+00FF. The zero character comes first, so a text cut at a
// terminator would come back empty, and the quotes and control characters have to survive as well.
QString todosOsCodigos()
{
    QString s;
    for (int c = 0; c <= 255; ++c)
        s.append(QChar(c));
    return s;
}

// Day zero of OLE Automation dates, expected both for a time never set and for a Null column.
const QDateTime kDataZero(QDate(1899, 12, 30), QTime(0, 0));

// Fills the shared instance and inserts it. Atualizacao is left as it was, and after a successful
// insert the new key is in ID_Fonte_Dados, where the tests pick it up.
bool incluirFonte(const QString& nome, const QString& conexao = QString(), const QString& sql = QStringLiteral("SELECT 1"))
{
    auto& f = clsFonte_Dados::instance();
    f.Nome = nome;
    f.Descricao = "d";
    f.Fonte_Dados_Origem = 7;
    f.Texto_Conexao = conexao;
    f.Instrucao_SQL = sql;
    f.Importar_Dados = true;
    f.Ativo = true;
    return f.Incluir();
}

// NovoVarName has to run before the insert, because it numbers the field with the next free key. A
// failed ASSERT_TRUE returns from this helper only; the calling test goes on.
void incluirCampo(qint32 fonte, const QString& coluna, const QString& posicao, qint32 ordem, const QString& caption)
{
    auto& c = clsFonte_Dados_Campos::instance();
    c.ID_Fonte_Dados = fonte;
    c.Nome = coluna;
    c.Posicao = posicao;
    c.Ordem = ordem;
    c.Caption = caption;
    c.VarName = c.NovoVarName(coluna);
    c.Name_Formula = coluna;
    ASSERT_TRUE(c.Incluir());
}

} // namespace

TEST_F(RepositoryTest, DataSourcesReadTheirKeyBackAndKeepTheirTexts)
{
    auto& f = clsFonte_Dados::instance();
    // Listar leaves out source 1, which the template already holds. The list is therefore empty
    // here although the first insert below gets key 2.
    EXPECT_EQ(f.Listar()->RecordCount(), 0);
    // 1 << 20 is 1,048,576 letters; with "SELECT " in front the statement has 1,048,583
    // characters.
    const QString sqlGrande = QStringLiteral("SELECT ") + QString(1 << 20, QLatin1Char('x'));
    ASSERT_TRUE(incluirFonte("Vendas", todosOsCodigos(), sqlGrande));
    const qint32 vendas = f.ID_Fonte_Dados;
    EXPECT_EQ(vendas, 2);
    ASSERT_TRUE(incluirFonte("compras"));
    EXPECT_EQ(f.ID_Fonte_Dados, 3);
    ASSERT_TRUE(incluirFonte("Área"));

    // Cleared so that the values compared below can only have come from Consultar.
    f.Texto_Conexao.clear();
    f.Instrucao_SQL.clear();
    f.ID_Fonte_Dados = vendas;
    ASSERT_TRUE(f.Consultar());
    EXPECT_EQ(f.Texto_Conexao, todosOsCodigos());
    EXPECT_EQ(f.Instrucao_SQL, sqlGrande);
    EXPECT_EQ(f.Atualizacao, kDataZero); // never set: the zero date
    EXPECT_TRUE(f.Importar_Dados);

    auto lista = f.Listar();
    QStringList nomes;
    for (; !lista->isEOF(); lista->MoveNext())
        nomes << lista->value(QStringLiteral("Nome")).toString();
    // Plain code order would give the exact reverse: V is 86, c is 99 and Á is 193. The list must
    // sort without regard to case or accent.
    EXPECT_EQ(nomes, (QStringList{"Área", "compras", "Vendas"}));

    // A Null time reads as the zero date; a stamped one comes back.
    ASSERT_TRUE(modADO::ExecutaGravacao(QStringLiteral("UPDATE Fonte_Dados SET Atualizacao = NULL WHERE ID_Fonte_Dados = ?"),
                                        {Variant(vendas)}));
    // A time that is not zero, so that Consultar has to overwrite it when the column is Null.
    f.Atualizacao = QDateTime::currentDateTime();
    ASSERT_TRUE(f.Consultar());
    EXPECT_EQ(f.Atualizacao, kDataZero);
    const QDateTime quando(QDate(2025, 3, 4), QTime(5, 6, 7));
    f.Atualizacao = quando;
    ASSERT_TRUE(f.Alterar());
    ASSERT_TRUE(f.Consultar());
    EXPECT_EQ(f.Atualizacao, quando);
}

TEST_F(RepositoryTest, FieldIdentifiersNumberingAndLookups)
{
    auto& c = clsFonte_Dados_Campos::instance();
    // The next key is the highest one plus 1, and 1 for an empty table; the identifier is built
    // from it, as in ID1_Regiao.
    EXPECT_EQ(c.ProximoID(), 1);
    EXPECT_EQ(c.NovoVarName("Regiao"), QStringLiteral("ID1_Regiao"));
    ASSERT_TRUE(incluirFonte("Vendas"));
    const qint32 vendas = clsFonte_Dados::instance().ID_Fonte_Dados;
    incluirCampo(1, "Regiao", "1L", 1, "Região");       // ID1_Regiao, a field of a source being created
    incluirCampo(1, "Valor", "4D", 1, "Valor");         // ID2_Valor
    incluirCampo(vendas, "Ano", "2C", 1, "Ano");        // ID3_Ano
    incluirCampo(vendas, "Qtd", "4D", 2, "Quantidade");  // ID4_Qtd
    EXPECT_EQ(c.VarName, QStringLiteral("ID4_Qtd"));
    EXPECT_EQ(c.ID_Fonte_Dados_Campo, 0); // Incluir does not read the key back

    // Only the fields of the temporary source move.
    ASSERT_TRUE(incluirFonte("Nova"));
    const qint32 nova = clsFonte_Dados::instance().ID_Fonte_Dados;
    EXPECT_TRUE(c.AlterarTemporarios(nova));
    // Both fields stored under source 1 now belong to nova, while the two of vendas stay where
    // they were.
    EXPECT_EQ(c.ListarPorID(1)->RecordCount(), 0);
    EXPECT_EQ(c.ListarPorID(nova)->RecordCount(), 2);
    EXPECT_EQ(c.ListarPorID(vendas)->RecordCount(), 2);
    EXPECT_TRUE(c.AlterarTemporarios(nova)); // nothing left under 1

    EXPECT_EQ(c.ConsultarPorNome("ID3_Ano"), 3);
    EXPECT_EQ(c.ConsultarPorNome("ID2_Valor"), 2);
    // An unknown identifier gives 0, which is no field's key.
    EXPECT_EQ(c.ConsultarPorNome("ID9_Nada"), 0);

    // Measures only, by Caption then VarName as text: ID10 sorts before ID9.
    incluirCampo(vendas, "Qtd", "4D", 3, "Quantidade"); // ID5_Qtd
    // Both measures have the caption Quantidade, so VarName alone decides their order: "1" comes
    // before "9". Ano is absent because its Posicao is 2C, not 4D.
    ASSERT_TRUE(modADO::ExecutaGravacao(QStringLiteral("UPDATE Fonte_Dados_Campos SET VarName = 'ID10_Qtd' WHERE VarName = 'ID5_Qtd'"), {}));
    ASSERT_TRUE(modADO::ExecutaGravacao(QStringLiteral("UPDATE Fonte_Dados_Campos SET VarName = 'ID9_Qtd' WHERE VarName = 'ID4_Qtd'"), {}));
    auto medidas = c.ListarMedidasPorID(vendas);
    QStringList nomes;
    for (; !medidas->isEOF(); medidas->MoveNext())
        nomes << medidas->value(QStringLiteral("VarName")).toString();
    EXPECT_EQ(nomes, (QStringList{"ID10_Qtd", "ID9_Qtd"}));
    EXPECT_EQ(medidas->fieldCount(), 3);

    // A second field with an identifier already used is refused, not written.
    c.VarName = "ID3_Ano";
    EXPECT_FALSE(c.Incluir());
    // The refusal must come back as false without the program being told to exit.
    EXPECT_FALSE(services->exitCode.has_value());
}

TEST_F(RepositoryTest, VariableLoadsAndTheirStatements)
{
    auto& carga = clsCarga_Variaveis::instance();
    carga.Descricao = "Metas";
    carga.Texto_Conexao = todosOsCodigos();
    carga.Ativo = true;
    // Statements added to a load not yet saved are written with the load's key.
    auto novas = clsCarga_Variaveis_Detalhe::instance().ListarPorID(0);
    ASSERT_TRUE(novas);
    EXPECT_TRUE(novas->isEOF());
    ASSERT_TRUE(carga.Incluir());
    const qint32 chave = carga.ID_Carga_Variavel;
    EXPECT_GT(chave, 0);
    for (const char* sql : {"SELECT 1 AS Um", "SELECT 2 AS Dois"}) {
        novas->AddNew();
        novas->setValue(QStringLiteral("Instrucao_SQL"), Variant(sql));
        // The recordset was opened for load 0, so each new row needs the real key set by hand.
        novas->setValue(QStringLiteral("ID_Carga_Variavel"), Variant(chave));
        novas->Update();
    }
    auto gravadas = clsCarga_Variaveis_Detalhe::instance().ListarPorID(chave);
    ASSERT_EQ(gravadas->RecordCount(), 2);
    // Statements are listed by their own key, so the first one added comes first.
    EXPECT_EQ(gravadas->value(QStringLiteral("Instrucao_SQL")).toString(), QStringLiteral("SELECT 1 AS Um"));

    carga.Texto_Conexao.clear();
    ASSERT_TRUE(carga.Consultar());
    EXPECT_EQ(carga.Texto_Conexao, todosOsCodigos());

    // A refused insert keeps the key it had.
    modADO::Conexao->executeScript(QStringLiteral(
        "CREATE TEMP TRIGGER recusa BEFORE INSERT ON Carga_Variaveis BEGIN SELECT RAISE(ABORT, 'recusado'); END"));
    // The trigger is in the connection's temp schema, not in the repository file, and blocks
    // inserts only, so Excluir below still works.
    EXPECT_FALSE(carga.Incluir());
    EXPECT_EQ(carga.ID_Carga_Variavel, chave);

    // Deleting a load takes its statements with it.
    EXPECT_TRUE(carga.Excluir());
    EXPECT_EQ(clsCarga_Variaveis_Detalhe::instance().ListarPorID(chave)->RecordCount(), 0);
}

TEST_F(RepositoryTest, VariablesAreOnePerNameWithoutRegardToCase)
{
    auto& v = clsVariaveis::instance();
    v.Nome = "Ano";
    v.Valor = "2024";
    v.Ind_Gerado = true;
    v.Atualizacao = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    ASSERT_TRUE(v.Incluir());

    // The search ignores case and then replaces the name searched for with the stored spelling.
    v.Nome = "ANO";
    ASSERT_TRUE(v.ConsultarPorNome());
    EXPECT_EQ(v.ID_Variavel, 1);
    EXPECT_EQ(v.Nome, QStringLiteral("Ano"));
    EXPECT_EQ(v.Valor, QStringLiteral("2024"));
    // A name that is not found still returns true; only the zero key and the emptied name tell the
    // caller.
    v.Nome = "Mês";
    ASSERT_TRUE(v.ConsultarPorNome());
    EXPECT_EQ(v.ID_Variavel, 0);
    EXPECT_TRUE(v.Nome.isEmpty());

    v.Nome = "ano";
    v.Valor = "2025";
    EXPECT_FALSE(v.Incluir()); // refused through the integrity path, the program goes on
    EXPECT_FALSE(services->exitCode.has_value());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().title, modSistema::ObterTexto(Texto::Erro));

    v.Nome = "Cidade";
    v.Valor = "Recife";
    ASSERT_TRUE(v.Incluir());
    auto lista = v.Listar();
    ASSERT_TRUE(lista);
    ASSERT_EQ(lista->RecordCount(), 2);
    EXPECT_EQ(lista->value(QStringLiteral("Nome")).toString(), QStringLiteral("Ano"));
    lista->setValue(QStringLiteral("Valor"), Variant("2026"));
    // No Update precedes this move. Leaving the row has to write the pending 2026, as it does in
    // ADO, and the cursor then stands on Cidade, which is deleted.
    lista->MoveNext();
    lista->Delete();
    lista->AddNew();
    lista->setValue(QStringLiteral("Nome"), Variant("Estado"));
    lista->setValue(QStringLiteral("Valor"), Variant("PE"));
    lista->setValue(QStringLiteral("Ind_Gerado"), Variant(false));
    lista->Update();
    lista->Close();
    // Queries the table afresh, so the result shows what was stored rather than what the recordset
    // held.
    auto depois = modADO::Conexao->execute(QStringLiteral("SELECT Nome || '=' || Valor FROM Variaveis ORDER BY Nome"));
    QStringList linhas;
    for (; !depois->isEOF(); depois->MoveNext())
        linhas << depois->value(0).toString();
    EXPECT_EQ(linhas, (QStringList{"Ano=2026", "Estado=PE"}));
}
