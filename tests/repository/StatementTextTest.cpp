/*
 * Runs operations of eight entity classes one after another and compares the SQL text each class
 * reports as its last statement with the expected text. A table of cases pairs a call with the
 * function that reads the statement back. The calls really execute against the repository built by
 * the fixture, so the rows and keys prepared first matter as much as the texts. The cases share
 * the classes' single instances and one database, which makes their order part of the test.
 */
#include "repository/RepositoryFixture.h"
#include "repository/clsCarga_Variaveis.h"
#include "repository/clsCarga_Variaveis_Detalhe.h"
#include "repository/clsFonte_Dados.h"
#include "repository/clsFonte_Dados_Campos.h"
#include "repository/clsItens_Selecionados.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos_Config.h"
#include "repository/clsVariaveis.h"

namespace {

// Common start of the statements of Consultar, Listar and ListarPorID. It ends at the table name
// without a space, so each suffix has to begin with one, as in " ORDER BY Posicao, Ordem". The
// column order counts, because whole texts are compared: moving a column here changes what all
// three are expected to run.
const QString kCamposSelect = QStringLiteral(
    "SELECT ID_Fonte_Dados_Campo, ID_Fonte_Dados, Nome, Posicao, Ordem, Caption, VarName, Name_Formula, AggregateFunc, "
    "NumberFormat, DataType, GroupFooterCaption, DisplayAs, RankStyle, RankOn, SortType, Calculado, GroupFooterType, "
    "AgregarPor, GroupFooterExpression FROM Fonte_Dados_Campos");
// Listar is expected to run this as it stands; Consultar and AtualizarOrdenacao add a WHERE.
// ListarEx joins the fields table and has its own text in the table of cases.
const QString kConfigSelect = QStringLiteral(
    "SELECT ID_Painel_Objeto_Config, ID_Fonte_Dados_Campo, ID_Painel_Objeto, Posicao, Ordem, Visivel, Ordenacao FROM Paineis_Objetos_Config");
// Shared by Consultar, Listar and ListarEx. ConsultarItemFiltro fetches only the key, so its
// statement is written out in full.
const QString kItensSelect = QStringLiteral(
    "SELECT ID_Item_Selecionado, ID_Painel_Objeto, Caption, Texto_Item, Selecionado FROM Itens_Selecionados");
// Consultar adds a search by key, Listar a filter and an order. The filter "ID_Fonte_Dados <> 1"
// hides source 1, the one AlterarTemporarios moves fields away from.
const QString kFonteSelect = QStringLiteral(
    "SELECT ID_Fonte_Dados, Nome, Descricao, Fonte_Dados_Origem, Texto_Conexao, Instrucao_SQL, Importar_Dados, Atualizacao, Ativo FROM Fonte_Dados");

} // namespace

// Each operation runs the statement its table's description quotes, text for text.
TEST_F(RepositoryTest, StatementsOfDashboardsSourcesAndVariables)
{
    // These are references to shared instances, not copies. What one case puts in a field is still
    // there for the next, and values from tests run earlier in the same process can be there too.
    // Fields a case depends on are therefore set below or inside the case itself.
    auto& p = clsPaineis::instance();
    auto& cfg = clsPaineis_Objetos_Config::instance();
    auto& it = clsItens_Selecionados::instance();
    auto& f = clsFonte_Dados::instance();
    auto& c = clsFonte_Dados_Campos::instance();
    auto& cv = clsCarga_Variaveis::instance();
    auto& cd = clsCarga_Variaveis_Detalhe::instance();
    auto& v = clsVariaveis::instance();
    // The statements below insert rows that refer to a dashboard and to an object on it. Both
    // tables start without rows, so these two get key 1, the value given to ID_Painel_Objeto
    // further down. The category, marker and goal numbered 1 come with the template.
    ASSERT_TRUE(modADO::ExecutaGravacao(QStringLiteral("INSERT INTO Paineis (Nome, ID_Categoria) VALUES ('P0', 1)"), {}));
    ASSERT_TRUE(modADO::ExecutaGravacao(
        QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel, Nome, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base) VALUES (1, 'cubCubo', 1, 1, 0)"), {}));
    p.ID_Categoria = 1;
    p.Nome = "P";
    f.Nome = "F";
    cfg.ID_Painel_Objeto = 1;
    it.ID_Painel_Objeto = 1;
    c.ID_Fonte_Dados = 1;
    // last is a function and not a string because the statement exists only after run. A text
    // taken while the list is being built would be the one left by some earlier call.
    struct Case {
        std::function<void()> run;
        std::function<QString()> last;
        QString expected;
    };
    // Each of these reads the last statement of one class. A case has to name the reader of the
    // class it calls; with another one it would compare a statement left over from an earlier
    // case. They capture the references above, so they are valid only inside this test.
    auto P = [&] { return p.UltimaInstrucao(); };
    auto CFG = [&] { return cfg.UltimaInstrucao(); };
    auto IT = [&] { return it.UltimaInstrucao(); };
    auto F = [&] { return f.UltimaInstrucao(); };
    auto C = [&] { return c.UltimaInstrucao(); };
    auto CV = [&] { return cv.UltimaInstrucao(); };
    auto CD = [&] { return cd.UltimaInstrucao(); };
    auto V = [&] { return v.UltimaInstrucao(); };
    // Cases run from top to bottom. The deletes through p and f first set the key to 99, which no
    // row here has; f.Incluir leaves key 2 in the instance, and without the change source 2 would
    // go before AlterarTemporarios(2) names it. Most values appear as ?, but
    // AtualizarOrdenacao(12, 2, 1) and cd.ListarPorID(7) are expected with 12 and 7 written into
    // the text. p.Consultar reads Largura before Altura and p.Listar the other way round: both
    // orders are intended to match exactly, so the texts cannot be merged.
    const QList<Case> cases = {
        {[&] { p.Incluir(); }, P,
         "INSERT INTO Paineis (Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, Cor, Largura, Altura) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"},
        {[&] { p.Alterar(); }, P,
         "UPDATE Paineis SET Nome = ?, Descricao = ?, ID_Categoria = ?, Barra_Horizontal = ?, Barra_Vertical = ?, Exibir_Barras = ?, Cor = ?, Largura = ?, Altura = ? WHERE ID_Painel = ?"},
        {[&] { p.Consultar(); }, P,
         "SELECT ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, Cor, Largura, Altura FROM Paineis WHERE ID_Painel = ?"},
        {[&] { p.ID_Painel = 99; p.Excluir(); }, P, "DELETE FROM Paineis WHERE ID_Painel = ?"},
        {[&] { p.ProximoID(); }, P, "SELECT MAX(ID_Painel) AS ID_Painel FROM Paineis"},
        {[&] { p.Listar(); }, P,
         "SELECT ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, Cor, Altura, Largura FROM Paineis"},
        {[&] { p.ConsultarPorNome("x"); }, P, "SELECT Nome FROM Paineis WHERE UCASE(Nome) = ?"},
        {[&] { p.ObterNome(1); }, P, "SELECT Nome FROM Paineis WHERE ID_Painel = ?"},
        {[&] { p.ListarCategoriaPainel(); }, P,
         "SELECT Categorias.ID_Categoria AS ID_Categoria, Categorias.Nome AS Nome_Categoria, Paineis.ID_Painel AS ID_Painel, "
         "Paineis.Nome AS Nome_Painel, Paineis.Descricao AS Descricao_Painel FROM Categorias LEFT JOIN Paineis ON "
         "Categorias.ID_Categoria = Paineis.ID_Categoria ORDER BY Categorias.Nome, Paineis.Nome"},
        {[&] { cfg.Incluir(); }, CFG,
         "INSERT INTO Paineis_Objetos_Config (ID_Fonte_Dados_Campo, ID_Painel_Objeto, Posicao, Ordem, Visivel, Ordenacao) VALUES (?, ?, ?, ?, ?, ?)"},
        {[&] { cfg.Excluir(); }, CFG, "DELETE FROM Paineis_Objetos_Config WHERE ID_Painel_Objeto_Config = ?"},
        {[&] { cfg.ExcluirPorIDPainelObjeto(5); }, CFG, "DELETE FROM Paineis_Objetos_Config WHERE ID_Painel_Objeto = ?"},
        {[&] { cfg.Alterar(); }, CFG,
         "UPDATE Paineis_Objetos_Config SET ID_Fonte_Dados_Campo = ?, ID_Painel_Objeto = ?, Posicao = ?, Ordem = ?, Visivel = ?, Ordenacao = ? WHERE ID_Painel_Objeto_Config = ?"},
        {[&] { cfg.Consultar(); }, CFG, kConfigSelect + " WHERE ID_Painel_Objeto_Config = ?"},
        {[&] { cfg.Listar(); }, CFG, kConfigSelect},
        {[&] { cfg.AtualizarOrdenacao(12, 2, 1); }, CFG, kConfigSelect + " WHERE ID_Painel_Objeto = 12"},
        {[&] { cfg.ListarEx(12); }, CFG,
         "SELECT p.Posicao, p.Ordem, f.VarName, p.Visivel, p.Ordenacao FROM Paineis_Objetos_Config p INNER JOIN Fonte_Dados_Campos f "
         "ON p.ID_Fonte_Dados_Campo = f.ID_Fonte_Dados_Campo WHERE p.ID_Painel_Objeto = ? ORDER BY p.Posicao, p.Ordem"},
        {[&] { it.Incluir(); }, IT, "INSERT INTO Itens_Selecionados (ID_Painel_Objeto, Caption, Texto_Item, Selecionado) VALUES (?, ?, ?, ?)"},
        {[&] { it.Excluir(); }, IT, "DELETE FROM Itens_Selecionados WHERE ID_Item_Selecionado = ?"},
        {[&] { it.ExcluirTodos(3); }, IT, "DELETE FROM Itens_Selecionados WHERE ID_Painel_Objeto = ?"},
        {[&] { it.Alterar(); }, IT,
         "UPDATE Itens_Selecionados SET ID_Painel_Objeto = ?, Caption = ?, Texto_Item = ?, Selecionado = ? WHERE ID_Item_Selecionado = ?"},
        {[&] { it.Consultar(); }, IT, kItensSelect + " WHERE ID_Item_Selecionado = ?"},
        {[&] { it.ConsultarItemFiltro(1, "a", "b"); }, IT,
         "SELECT ID_Item_Selecionado FROM Itens_Selecionados WHERE ID_Painel_Objeto = ? AND Caption = ? AND Texto_Item = ?"},
        {[&] { it.Listar(); }, IT, kItensSelect},
        {[&] { it.ListarEx(1, "a"); }, IT, kItensSelect + " WHERE ID_Painel_Objeto = ? AND Caption = ?"},
        {[&] { f.Incluir(); }, F,
         "INSERT INTO Fonte_Dados (Nome, Descricao, Fonte_Dados_Origem, Texto_Conexao, Instrucao_SQL, Importar_Dados, Atualizacao, Ativo) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"},
        {[&] { f.Alterar(); }, F,
         "UPDATE Fonte_Dados SET Nome = ?, Descricao = ?, Fonte_Dados_Origem = ?, Texto_Conexao = ?, Instrucao_SQL = ?, Importar_Dados = ?, Atualizacao = ?, Ativo = ? WHERE ID_Fonte_Dados = ?"},
        {[&] { f.Consultar(); }, F, kFonteSelect + " WHERE ID_Fonte_Dados = ?"},
        {[&] { f.Listar(); }, F, kFonteSelect + " WHERE ID_Fonte_Dados <> 1 ORDER BY Nome"},
        {[&] { f.ID_Fonte_Dados = 99; f.Excluir(); }, F, "DELETE FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"},
        {[&] { c.ProximoID(); }, C, "SELECT MAX(ID_Fonte_Dados_Campo) AS ID_Fonte_Dados_Campo FROM Fonte_Dados_Campos"},
        {[&] { c.AlterarTemporarios(2); }, C, "UPDATE Fonte_Dados_Campos SET ID_Fonte_Dados = ? WHERE ID_Fonte_Dados = 1"},
        {[&] { c.Excluir(); }, C, "DELETE FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados_Campo = ?"},
        {[&] { c.Consultar(); }, C, kCamposSelect + " WHERE ID_Fonte_Dados_Campo = ?"},
        {[&] { c.ConsultarPorNome("x"); }, C, "SELECT ID_Fonte_Dados_Campo FROM Fonte_Dados_Campos WHERE VarName = ?"},
        {[&] { c.Listar(); }, C, kCamposSelect + " ORDER BY Posicao, Ordem"},
        {[&] { c.ListarPorID(1); }, C, kCamposSelect + " WHERE ID_Fonte_Dados = ? ORDER BY Posicao, Ordem, ID_Fonte_Dados_Campo"},
        {[&] { c.ListarMedidasPorID(1); }, C,
         "SELECT ID_Fonte_Dados_Campo, Caption, VarName FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados = ? AND Posicao = '4D' ORDER BY Caption, VarName"},
        {[&] { c.ID_Fonte_Dados = 1; c.VarName = "ID1_X"; c.Incluir(); }, C,
         "INSERT INTO Fonte_Dados_Campos (ID_Fonte_Dados, Nome, Posicao, Ordem, Caption, VarName, Name_Formula, AggregateFunc, "
         "NumberFormat, DataType, GroupFooterCaption, DisplayAs, RankStyle, RankOn, SortType, Calculado, GroupFooterType, AgregarPor, "
         "GroupFooterExpression) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"},
        {[&] { c.Alterar(); }, C,
         "UPDATE Fonte_Dados_Campos SET ID_Fonte_Dados = ?, Nome = ?, Posicao = ?, Ordem = ?, Caption = ?, VarName = ?, Name_Formula = ?, "
         "AggregateFunc = ?, NumberFormat = ?, DataType = ?, GroupFooterCaption = ?, DisplayAs = ?, RankStyle = ?, RankOn = ?, SortType = ?, "
         "Calculado = ?, GroupFooterType = ?, AgregarPor = ?, GroupFooterExpression = ? WHERE ID_Fonte_Dados_Campo = ?"},
        {[&] { cv.Alterar(); }, CV, "UPDATE Carga_Variaveis SET Descricao = ?, Texto_Conexao = ?, Ativo = ? WHERE ID_Carga_Variavel = ?"},
        {[&] { cv.Consultar(); }, CV, "SELECT ID_Carga_Variavel, Descricao, Texto_Conexao, Ativo FROM Carga_Variaveis WHERE ID_Carga_Variavel = ?"},
        {[&] { cv.Listar(); }, CV, "SELECT ID_Carga_Variavel, Descricao, Texto_Conexao, Ativo FROM Carga_Variaveis"},
        {[&] { cv.Excluir(); }, CV, "DELETE FROM Carga_Variaveis WHERE ID_Carga_Variavel = ?"},
        {[&] { cd.ListarPorID(7); }, CD,
         "SELECT ID_Carga_Variavel_Detalhe, ID_Carga_Variavel, Instrucao_SQL FROM Carga_Variaveis_Detalhe WHERE ID_Carga_Variavel = 7 ORDER BY ID_Carga_Variavel_Detalhe"},
        {[&] { cd.Incluir(); }, CD, "INSERT INTO Carga_Variaveis_Detalhe (ID_Carga_Variavel, Instrucao_SQL) VALUES (?, ?)"},
        {[&] { cd.Alterar(); }, CD, "UPDATE Carga_Variaveis_Detalhe SET ID_Carga_Variavel = ?, Instrucao_SQL = ? WHERE ID_Carga_Variavel_Detalhe = ?"},
        {[&] { v.Nome = "a"; v.Incluir(); }, V, "INSERT INTO Variaveis (Nome, Valor, Ind_Gerado, Atualizacao) VALUES (?, ?, ?, ?)"},
        {[&] { v.Alterar(); }, V, "UPDATE Variaveis SET Nome = ?, Valor = ?, Ind_Gerado = ?, Atualizacao = ? WHERE ID_Variavel = ?"},
        {[&] { v.ConsultarPorNome(); }, V, "SELECT ID_Variavel, Nome, Valor, Ind_Gerado, Atualizacao FROM Variaveis WHERE Nome = ?"},
        {[&] { v.Listar(); }, V, "SELECT ID_Variavel, Nome, Valor, Ind_Gerado, Atualizacao FROM Variaveis ORDER BY Nome"},
        {[&] { v.Excluir(); }, V, "DELETE FROM Variaveis WHERE ID_Variavel = ?"},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every text that differs. A case that
    // fails to do its work can still affect later ones, so the first failure is the one to look at
    // first.
    for (const Case& k : cases) {
        // The call must come before last is read. What the operation returns is dropped inside the
        // lambda, so a false result does not show here. Where an operation runs several
        // statements, only the final one is compared.
        k.run();
        // Compared as std::string so that GoogleTest prints both statements as readable text when
        // they differ.
        EXPECT_EQ(k.last().toStdString(), k.expected.toStdString());
    }
    // Makes up for the dropped results: an operation that reported an error in a message box fails
    // the test here, with the box's title and text. The check comes after the loop, so it covers
    // all cases at once and does not say which one raised the box.
    for (const auto& box : boxes())
        ADD_FAILURE() << box.title.toStdString() << ": " << box.text.toStdString();
}
