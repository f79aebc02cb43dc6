/*
 * Keeps dashboards in the Paineis table through one shared instance whose properties are the row
 * being written or read. The plain inserts, updates and lookups take their values from those
 * properties, so a caller fills them first. Copying goes another way: Duplicar opens a
 * transaction, duplicar copies the dashboard row inside the database, then sends each object
 * through the shared clsPaineis_Objetos instance. Only a complete copy is committed, so duplicar
 * may stop at any step and leave the cleaning up to its caller.
 */
#include "repository/clsPaineis.h"

#include "core/modSistema.h"
#include "platform/Services.h"
#include "platform/ShownLine.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ado/TransactionScope.h"
#include "repository/clsPaineis_Objetos.h"

using platform::Variant;

// Built on the first call and shared by all callers, so values left in its properties by one
// caller are seen, and overwritten, by the next.
clsPaineis& clsPaineis::instance()
{
    static clsPaineis instancia;
    return instancia;
}

const QList<clsPaineis::Coluna>& clsPaineis::colunas()
{
    // Ties each column name to the member that holds it. A member missing here is unknown to the
    // statements and value lists built from this table.
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Painel"), &clsPaineis::ID_Painel},
        {QStringLiteral("Nome"), &clsPaineis::Nome},
        {QStringLiteral("Descricao"), &clsPaineis::Descricao},
        {QStringLiteral("ID_Categoria"), &clsPaineis::ID_Categoria},
        {QStringLiteral("Barra_Horizontal"), &clsPaineis::Barra_Horizontal},
        {QStringLiteral("Barra_Vertical"), &clsPaineis::Barra_Vertical},
        {QStringLiteral("Exibir_Barras"), &clsPaineis::Exibir_Barras},
        {QStringLiteral("Cor"), &clsPaineis::Cor},
        {QStringLiteral("Largura"), &clsPaineis::Largura},
        {QStringLiteral("Altura"), &clsPaineis::Altura},
    };
    return c;
}

bool clsPaineis::ConsultarPorNome(const QString& pNome)
{
    // Both sides are folded to upper case, so "Vendas" is found when asked for as "VENDAS".
    return existe("ConsultarPorNome", QStringLiteral("SELECT Nome FROM Paineis WHERE UCASE(Nome) = ?"),
                  {Variant(pNome.toUpper())});
}

platform::ado::RecordsetPtr clsPaineis::ListarCategoriaPainel()
{
    // One character past what a line shows, so that a name cut for it still shows it goes on. The rows are ordered by
    // what is read of the names (an area's rows still together, by its id), which the sort compares no further.
    // SQLite reads each name whole to cut it, thousands of names of up to the row check's length: the read runs off
    // the window's thread.
    const Variant nome(qint32(platform::ShownLine::Maximo + 1));
    // Both placeholders take the same length, one for each name. Paineis.ID_Painel closes the sort
    // so that two dashboards of one area whose cut names are equal still come in a fixed order.
    return listar("ListarCategoriaPainel",
                  QStringLiteral("SELECT Categorias.ID_Categoria AS ID_Categoria, substr(Categorias.Nome, 1, ?) AS "
                                 "Nome_Categoria, Paineis.ID_Painel AS ID_Painel, substr(Paineis.Nome, 1, ?) AS "
                                 "Nome_Painel, Paineis.Descricao AS Descricao_Painel FROM Categorias LEFT JOIN Paineis "
                                 "ON Categorias.ID_Categoria = Paineis.ID_Categoria "
                                 "ORDER BY Nome_Categoria COLLATE NOCASE, Categorias.ID_Categoria, Nome_Painel COLLATE NOCASE, "
                                 "Paineis.ID_Painel"),
                  {nome, nome}, true);
}

qint32 clsPaineis::ProximoID() { return proximoID(); }
QString clsPaineis::NomeNovo()
{
    // With 8 as the next number this gives the dashboard word, a blank and "8". The number alone
    // makes the name; nomeDaCopia is the one that also looks for rows already using it.
    return modSistema::ObterTexto(Texto::Painel) + QLatin1Char(' ') + QString::number(ProximoID());
}

bool clsPaineis::IncluirNovo(const QString& pNome, qint32 pID_Categoria)
{
    const QSize tela = platform::Services::instance().screenSize();
    // Every property but the key is set, because Incluir writes what the shared instance holds:
    // one left out would carry over from the dashboard last handled.
    Nome = pNome;
    Descricao.clear();
    ID_Categoria = pID_Categoria;
    Barra_Horizontal = 0;
    Barra_Vertical = 0;
    Exibir_Barras = true;
    // White as a decimal colour number kept in text: 255 + 255 * 256 + 255 * 65536 = 16777215.
    Cor = QStringLiteral("16777215");
    // Sizes are stored in twips, not pixels. At 15 twips a pixel, a screen of 1920 by 1080 gives
    // Largura 28800 and Altura 16200.
    Altura = platform::TwipsPerPixel::toTwipsY(tela.height());
    Largura = platform::TwipsPerPixel::toTwipsX(tela.width());
    return Incluir();
}

bool clsPaineis::Incluir() { return gravar("Incluir", sqlIncluir(), valores(false)); }
// The row is found by the key in the instance, so ID_Painel must be set before Excluir, Alterar or
// Consultar.
bool clsPaineis::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }
// Writes the values of the whole instance, not just the changed ones, so load the row with
// Consultar before altering single properties.
bool clsPaineis::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsPaineis::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }

QString clsPaineis::ObterNome(qint32 pID_Painel)
{
    // The empty string is also the result when the read fails, so "" does not prove that the row
    // is missing. The instance's properties stay as they were.
    return protegido<QString>("ObterNome", QString(), [&] {
        auto rs = executar(QStringLiteral("SELECT Nome FROM Paineis WHERE ID_Painel = ?"), {Variant(pID_Painel)});
        const QString nome = rs->isEOF() ? QString() : modSistema::ValorCampo(rs->field(0)).toString();
        rs->Close();
        return nome;
    });
}

platform::ado::RecordsetPtr clsPaineis::Listar()
{
    // Altura comes before Largura here, the reverse of colunas(), so read these fields by name
    // rather than by that table's positions. No order of rows is asked for.
    return listar("Listar", QStringLiteral("SELECT ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, "
                                           "Barra_Vertical, Exibir_Barras, Cor, Altura, Largura FROM Paineis"));
}

// Texto::Painel, a blank and the first number from ProximoID on that no dashboard uses as its name.
QString clsPaineis::nomeDaCopia()
{
    // A number of 0 or less cannot start the search; throwing here ends Duplicar with False before
    // it has written a row.
    qint32 n = ProximoID();
    if (n <= 0)
        throw platform::RuntimeError(91, QStringLiteral("The next dashboard number could not be read."));
    const QString base = modSistema::ObterTexto(Texto::Painel) + QLatin1Char(' ');
    // Tries one number after another, ignoring case. If the next number is 8 and a dashboard was
    // already named by hand with 8, the copy gets 9.
    for (;; ++n) {
        auto rs = executar(QStringLiteral("SELECT Nome FROM Paineis WHERE UCASE(Nome) = ?"),
                           {Variant((base + QString::number(n)).toUpper())});
        if (rs->isEOF())
            return base + QString::number(n);
    }
}

bool clsPaineis::Duplicar(qint32 pID_Painel)
{
    return protegido<bool>("Duplicar", false, [&] {
        // The scope below dereferences the connection, so a missing one has to be caught first.
        if (!modADO::Conexao)
            throw platform::RuntimeError(3709, QStringLiteral("The connection is closed."));
        // Rolls back when it goes out of scope without commit, which covers both the early returns
        // and an exception thrown while copying.
        platform::ado::TransactionScope escopo(*modADO::Conexao);
        switch (duplicar(pID_Painel)) {
        case Copia::Feita:
            escopo.commit();
            return true;
        case Copia::SemOrigem:
            return true; // nothing to copy; the scope drops the empty insert's traces
        default:
            return false; // the scope undoes every row written so far
        }
    });
}

// Call only inside the transaction of Duplicar: on Falhou the rows written up to then are still in
// place and only the rollback removes them.
clsPaineis::Copia clsPaineis::duplicar(qint32 pID_Painel)
{
    // The name first: finding it runs a statement of its own.
    const QString nome = nomeDaCopia();
    m_sql = QStringLiteral("INSERT INTO Paineis (Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, "
                           "Exibir_Barras, Cor, Largura, Altura) SELECT ?, Descricao, ID_Categoria, Barra_Horizontal, "
                           "Barra_Vertical, Exibir_Barras, Cor, Largura, Altura FROM Paineis WHERE ID_Painel = ?");
    // The row is copied within the database, leaving this instance's properties alone. The count
    // of changes read next belongs to the latest write, so no other write may come between.
    if (!modADO::ExecutaGravacao(m_sql, {Variant(nome), Variant(pID_Painel)}))
        return Copia::Falhou;
    // No source row, no copy: there is nothing to attach objects to.
    if (modADO::Conexao->changes() == 0)
        return Copia::SemOrigem;
    // Must be taken before any object is inserted, since each of those inserts produces a newer
    // last id.
    const qint32 copia = modADO::ObterUltimoID();

    auto& objetos = clsPaineis_Objetos::instance();
    // Objects without a base go first, because a chart's copy needs the new id of its view. The
    // copies carry the new dashboard's id and so never match this list.
    auto proprios = objetos.ListarPorIDSemBase(pID_Painel);
    if (!proprios)
        return Copia::Falhou;
    for (; !proprios->isEOF(); proprios->MoveNext()) {
        // Kept apart because Incluir replaces the instance's key with the new one, while the old
        // id is still needed to find the layout, the hidden items and the charts.
        const qint32 antigo = proprios->value(QStringLiteral("ID_Painel_Objeto")).toInt();
        objetos.carregarLinha(*proprios);
        objetos.ID_Painel = copia;
        if (!objetos.Incluir())
            return Copia::Falhou;
        // Saved at once, as inserting the charts below overwrites the property again.
        const qint32 novo = objetos.ID_Painel_Objeto;

        if (objetos.Nome == QLatin1String("cubCubo")) {
            // The order matters: the first placeholder is the new owner in the SELECT list, the
            // second the old owner in the WHERE clause.
            const modADO::Valores ids{Variant(novo), Variant(antigo)};
            m_sql = QStringLiteral("INSERT INTO Paineis_Objetos_Config (ID_Fonte_Dados_Campo, ID_Painel_Objeto, Posicao, "
                                   "Ordem, Visivel, Ordenacao) SELECT ID_Fonte_Dados_Campo, ?, Posicao, Ordem, Visivel, "
                                   "Ordenacao FROM Paineis_Objetos_Config WHERE ID_Painel_Objeto = ?");
            if (!modADO::ExecutaGravacao(m_sql, ids))
                return Copia::Falhou;
            m_sql = QStringLiteral("INSERT INTO Itens_Selecionados (ID_Painel_Objeto, Caption, Texto_Item, Selecionado) "
                                   "SELECT ?, Caption, Texto_Item, Selecionado FROM Itens_Selecionados WHERE ID_Painel_Objeto = ?");
            if (!modADO::ExecutaGravacao(m_sql, ids))
                return Copia::Falhou;
        }

        // Charts are found by the old view's id and attached to the new one. If view 12 with chart
        // 13 is copied as 40, the chart becomes 41 with base 40.
        auto dependentes = objetos.ListarPorIDComBase(antigo);
        if (!dependentes)
            return Copia::Falhou;
        for (; !dependentes->isEOF(); dependentes->MoveNext()) {
            objetos.carregarLinha(*dependentes);
            // Loading a row brings back the source's ids, so both links must be set anew for each
            // chart.
            objetos.ID_Painel = copia;
            objetos.ID_Painel_Objeto_Base = novo;
            if (!objetos.Incluir())
                return Copia::Falhou;
        }
    }
    return Copia::Feita;
}
