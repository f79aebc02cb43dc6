/*
 * Stores the objects of dashboards, with one shared instance as the buffer for the row being read
 * or written. The column table feeds the generated statements, so reading, writing and copying
 * agree on the same set of columns. A dashboard is loaded in two steps: ListarPorID gives the rows
 * without their long texts, and LerTexto then fetches as much of one text as is wanted. For
 * copying, ListarPorIDSemBase and ListarPorIDComBase give complete rows, split by whether an
 * object is built on another.
 */
#include "repository/clsPaineis_Objetos.h"

#include "platform/RuntimeError.h"

#include <limits>

using platform::Variant;

// One instance for the whole program: carregarLinha, Consultar and Incluir all change the same
// properties, so take what you need from them before the next call.
clsPaineis_Objetos& clsPaineis_Objetos::instance()
{
    static clsPaineis_Objetos instancia;
    return instancia;
}

const QList<clsPaineis_Objetos::Coluna>& clsPaineis_Objetos::colunas()
{
    // Holds 48 entries, the key and the 47 columns that every write carries. Options such as
    // Tipo_Grafico are members inherited from OpcoesObjeto, named here through the derived class.
    // A new column needs both a member and an entry.
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Painel_Objeto"), &clsPaineis_Objetos::ID_Painel_Objeto},
        {QStringLiteral("ID_Painel"), &clsPaineis_Objetos::ID_Painel},
        {QStringLiteral("Nome"), &clsPaineis_Objetos::Nome},
        {QStringLiteral("Posicao_X"), &clsPaineis_Objetos::Posicao_X},
        {QStringLiteral("Posicao_Y"), &clsPaineis_Objetos::Posicao_Y},
        {QStringLiteral("Largura"), &clsPaineis_Objetos::Largura},
        {QStringLiteral("Altura"), &clsPaineis_Objetos::Altura},
        {QStringLiteral("ID_Fonte_Dados"), &clsPaineis_Objetos::ID_Fonte_Dados},
        {QStringLiteral("Texto"), &clsPaineis_Objetos::Texto},
        {QStringLiteral("ID_Painel_Ligacao"), &clsPaineis_Objetos::ID_Painel_Ligacao},
        {QStringLiteral("Nome_Imagem"), &clsPaineis_Objetos::Nome_Imagem},
        {QStringLiteral("Aplicar_Filtros"), &clsPaineis_Objetos::Aplicar_Filtros},
        {QStringLiteral("Ignorar_Filtros_Externos"), &clsPaineis_Objetos::Ignorar_Filtros_Externos},
        {QStringLiteral("Ocultar_Totais"), &clsPaineis_Objetos::Ocultar_Totais},
        {QStringLiteral("ID_Marcador"), &clsPaineis_Objetos::ID_Marcador},
        {QStringLiteral("ID_Meta"), &clsPaineis_Objetos::ID_Meta},
        {QStringLiteral("ID_Painel_Objeto_Base"), &clsPaineis_Objetos::ID_Painel_Objeto_Base},
        {QStringLiteral("Visivel"), &clsPaineis_Objetos::Visivel},
        {QStringLiteral("Fonte"), &clsPaineis_Objetos::Fonte},
        {QStringLiteral("Fonte_Tamanho"), &clsPaineis_Objetos::Fonte_Tamanho},
        {QStringLiteral("Fonte_Negrito"), &clsPaineis_Objetos::Fonte_Negrito},
        {QStringLiteral("Fonte_Italico"), &clsPaineis_Objetos::Fonte_Italico},
        {QStringLiteral("Fonte_Sublinhado"), &clsPaineis_Objetos::Fonte_Sublinhado},
        {QStringLiteral("Cor"), &clsPaineis_Objetos::Cor},
        {QStringLiteral("Tipo_Grafico"), &clsPaineis_Objetos::Tipo_Grafico},
        {QStringLiteral("Paleta_Grafico"), &clsPaineis_Objetos::Paleta_Grafico},
        {QStringLiteral("Gradiente"), &clsPaineis_Objetos::Gradiente},
        {QStringLiteral("Exibir_Grade"), &clsPaineis_Objetos::Exibir_Grade},
        {QStringLiteral("Exibir_Valores"), &clsPaineis_Objetos::Exibir_Valores},
        {QStringLiteral("Exibir_Linhas_X"), &clsPaineis_Objetos::Exibir_Linhas_X},
        {QStringLiteral("Etiqueta_Horizontal"), &clsPaineis_Objetos::Etiqueta_Horizontal},
        {QStringLiteral("Exibir_Linhas_Y"), &clsPaineis_Objetos::Exibir_Linhas_Y},
        {QStringLiteral("TopMaximo"), &clsPaineis_Objetos::TopMaximo},
        {QStringLiteral("Alinhamento"), &clsPaineis_Objetos::Alinhamento},
        {QStringLiteral("BackColor"), &clsPaineis_Objetos::BackColor},
        {QStringLiteral("CubeBackColor"), &clsPaineis_Objetos::CubeBackColor},
        {QStringLiteral("FieldsBackColor"), &clsPaineis_Objetos::FieldsBackColor},
        {QStringLiteral("HeadingsBackColor"), &clsPaineis_Objetos::HeadingsBackColor},
        {QStringLiteral("GridColor"), &clsPaineis_Objetos::GridColor},
        {QStringLiteral("TotalsBackColor"), &clsPaineis_Objetos::TotalsBackColor},
        {QStringLiteral("FilteredFieldBackColor"), &clsPaineis_Objetos::FilteredFieldBackColor},
        {QStringLiteral("FieldsForeColor"), &clsPaineis_Objetos::FieldsForeColor},
        {QStringLiteral("HeadingsForeColor"), &clsPaineis_Objetos::HeadingsForeColor},
        {QStringLiteral("FilteredFieldForeColor"), &clsPaineis_Objetos::FilteredFieldForeColor},
        {QStringLiteral("Interacao"), &clsPaineis_Objetos::Interacao},
        {QStringLiteral("Visao_3D"), &clsPaineis_Objetos::Visao_3D},
        {QStringLiteral("Borda"), &clsPaineis_Objetos::Borda},
        {QStringLiteral("Legenda"), &clsPaineis_Objetos::Legenda},
    };
    return c;
}

platform::ado::RecordsetPtr clsPaineis_Objetos::ListarPorID(qint32 pID_Painel)
{
    // The list is derived from colunas(), so a column added there is read here too; leaving out
    // Texto makes 47 of the 48. Rows from here are therefore not complete enough for
    // carregarLinha, which is meant to fill every property.
    QStringList nomes;
    for (const Coluna& c : colunas())
        if (c.nome != QLatin1String("Texto"))
            nomes << c.nome;
    return listar("ListarPorID",
                  QStringLiteral("SELECT %1 FROM Paineis_Objetos WHERE ID_Painel = ? ORDER BY ID_Painel_Objeto")
                      .arg(nomes.join(QStringLiteral(", "))),
                  {Variant(pID_Painel)});
}

QString clsPaineis_Objetos::LerTexto(qint32 pID_Painel_Objeto, qsizetype maximo)
{
    // The length is brought into the range of qint32 before it is narrowed: -5 becomes 0 and gives
    // no text, and 4294967296 becomes 2147483647, where a bare cast would make it 0. SQLite would
    // also take a negative length as characters before the start.
    const auto rs = listar("LerTexto", QStringLiteral("SELECT substr(Texto, 1, ?) FROM Paineis_Objetos WHERE ID_Painel_Objeto = ?"),
                           {Variant(qint32(qBound(qsizetype(0), maximo, qsizetype(std::numeric_limits<qint32>::max())))),
                            Variant(pID_Painel_Objeto)});
    // No recordset means that the read failed. Throwing keeps that apart from an object whose text
    // is empty, which returns "".
    if (!rs)
        throw platform::RuntimeError(91, QStringLiteral("The text could not be read."), QStringLiteral("clsPaineis_Objetos.LerTexto"));
    // A missing row is turned into an empty value, so it ends in the same "" as a Null or empty
    // text.
    const Variant valor = rs->isEOF() ? Variant() : rs->value(0);
    rs->Close();
    return valor.isNull() || valor.isEmpty() ? QString() : valor.toString();
}

platform::ado::RecordsetPtr clsPaineis_Objetos::ListarPorIDSemBase(qint32 pID_Painel)
{
    // The test is for 0, and Null does not equal 0 in SQL: an object without a base has to store 0
    // or it appears neither here nor among the charts of a view.
    return listar("ListarPorIDSemBase",
                  sqlSelecionar() + QStringLiteral(" WHERE ID_Painel = ? AND ID_Painel_Objeto_Base = 0 ORDER BY ID_Painel_Objeto"),
                  {Variant(pID_Painel)});
}

platform::ado::RecordsetPtr clsPaineis_Objetos::ListarPorIDComBase(qint32 pID_Painel_Objeto)
{
    // Takes the id of the view, not of the dashboard; the dashboard is not checked, as the base id
    // alone decides.
    return listar("ListarPorIDComBase",
                  sqlSelecionar() + QStringLiteral(" WHERE ID_Painel_Objeto_Base = ? ORDER BY ID_Painel_Objeto"),
                  {Variant(pID_Painel_Objeto)});
}

qint32 clsPaineis_Objetos::ProximoID() { return proximoID(); }

qint32 clsPaineis_Objetos::ObterCuboVinculado(qint32 pID_Painel_Objeto)
{
    // Looks from the chart to its view, ObterGraficoVinculado from the view to its chart. If chart
    // 13 is built on view 12, this gives 12 for 13 and the other gives 13 for 12. For view 12
    // itself this gives 0, and -1 is left for an id that has no row.
    return lerNumero("ObterCuboVinculado",
                     QStringLiteral("SELECT ID_Painel_Objeto_Base FROM Paineis_Objetos WHERE ID_Painel_Objeto = ?"),
                     {Variant(pID_Painel_Objeto)}, -1);
}

qint32 clsPaineis_Objetos::ObterGraficoVinculado(qint32 pID_Painel_Objeto)
{
    // Yields a single id even if several charts share the view; use ListarPorIDComBase to get them
    // all.
    return lerNumero("ObterGraficoVinculado",
                     QStringLiteral("SELECT ID_Painel_Objeto FROM Paineis_Objetos WHERE ID_Painel_Objeto_Base = ?"),
                     {Variant(pID_Painel_Objeto)}, -1);
}

// Unlike the other entities' Incluir, this one reads the new key back into ID_Painel_Objeto. The
// dashboard copy relies on it to link layouts and charts to the new view.
bool clsPaineis_Objetos::Incluir() { return gravarLendoChave("Incluir", sqlIncluir(), valores(false)); }
bool clsPaineis_Objetos::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }
// Texto is among the values written, so an instance filled without it would overwrite the stored
// text. Load with Consultar first.
bool clsPaineis_Objetos::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsPaineis_Objetos::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }
// Reads the whole table, long texts included, and asks for no order.
platform::ado::RecordsetPtr clsPaineis_Objetos::Listar() { return listar("Listar", sqlSelecionar()); }
