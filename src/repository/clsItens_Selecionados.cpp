/*
 * Keeps the item rows of pivot views, one at a time through the helpers of Entidade or many at
 * once through IncluirVarios. The bulk path talks to the connection directly and stays silent on
 * refusal, so that its caller can fall back to Incluir row by row. The single-row methods use the
 * members of the shared object; the bulk and filter methods take arguments and leave those members
 * alone.
 */
#include "repository/clsItens_Selecionados.h"

#include "platform/RuntimeError.h"
#include "platform/ado/Connection.h"
#include "repository/modADO.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using platform::Variant;

clsItens_Selecionados& clsItens_Selecionados::instance()
{
    static clsItens_Selecionados instancia;
    return instancia;
}

const QList<clsItens_Selecionados::Coluna>& clsItens_Selecionados::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Item_Selecionado"), &clsItens_Selecionados::ID_Item_Selecionado},
        {QStringLiteral("ID_Painel_Objeto"), &clsItens_Selecionados::ID_Painel_Objeto},
        {QStringLiteral("Caption"), &clsItens_Selecionados::Caption},
        {QStringLiteral("Texto_Item"), &clsItens_Selecionados::Texto_Item},
        {QStringLiteral("Selecionado"), &clsItens_Selecionados::Selecionado},
    };
    return c;
}

bool clsItens_Selecionados::Incluir() { return gravar("Incluir", sqlIncluir(), valores(false)); }
bool clsItens_Selecionados::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }

bool clsItens_Selecionados::ExcluirTodos(qint32 pID_Painel_Objeto)
{
    return gravar("ExcluirTodos", QStringLiteral("DELETE FROM Itens_Selecionados WHERE ID_Painel_Objeto = ?"),
                  {Variant(pID_Painel_Objeto)});
}

bool clsItens_Selecionados::IncluirVarios(qint32 pID_Painel_Objeto, const QString& pCaption, const QStringList& pTextos)
{
    // An empty list counts as success and is answered before the connection is looked at, so it
    // succeeds even with none open.
    if (pTextos.isEmpty())
        return true;
    // A text holding a NUL character goes as a parameter of its own, which keeps it whole.
    if (!modADO::Conexao || std::any_of(pTextos.begin(), pTextos.end(), [](const QString& t) { return t.contains(QChar(0)); }))
        return false;
    // The texts travel as one JSON array: one short statement whatever their number, rows in array order.
    const QByteArray textos = QJsonDocument(QJsonArray::fromStringList(pTextos)).toJson(QJsonDocument::Compact);
    try {
        // json_each yields one row per array element: for object 5, caption "ID42_Valor" and texts
        // "A" and "B", the array ["A","B"] inserts two rows that differ in Texto_Item and both
        // have Selecionado 0. The parameters must follow the order of the question marks: object,
        // caption, array. The key column is left out, so the database assigns it.
        modADO::Conexao->execute(
            QStringLiteral("INSERT INTO Itens_Selecionados (ID_Painel_Objeto, Caption, Texto_Item, Selecionado) "
                           "SELECT ?, ?, value, 0 FROM json_each(?)"),
            {Variant(pID_Painel_Objeto), Variant(pCaption), Variant(QString::fromUtf8(textos))});
        return true;
    } catch (const platform::RuntimeError&) {
        // The failure is swallowed on purpose and does not reach clsErro from here, since the
        // retry with Incluir does the reporting.
        return false;
    }
}

bool clsItens_Selecionados::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsItens_Selecionados::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }

bool clsItens_Selecionados::ConsultarItemFiltro(qint32 pID_Painel_Objeto, const QString& pCaption, const QString& pTexto_Item)
{
    // Selecionado is not part of the test, so a row counts whichever value it holds there.
    return existe("ConsultarItemFiltro",
                  QStringLiteral("SELECT ID_Item_Selecionado FROM Itens_Selecionados WHERE ID_Painel_Objeto = ? AND "
                                 "Caption = ? AND Texto_Item = ?"),
                  {Variant(pID_Painel_Objeto), Variant(pCaption), Variant(pTexto_Item)});
}

platform::ado::RecordsetPtr clsItens_Selecionados::Listar() { return listar("Listar", sqlSelecionar()); }

platform::ado::RecordsetPtr clsItens_Selecionados::ListarEx(qint32 pID_Painel_Objeto, const QString& pCaption)
{
    // Rows come back in no promised order, as the query has no ORDER BY.
    return listar("ListarEx", sqlSelecionar() + QStringLiteral(" WHERE ID_Painel_Objeto = ? AND Caption = ?"),
                  {Variant(pID_Painel_Objeto), Variant(pCaption)});
}
