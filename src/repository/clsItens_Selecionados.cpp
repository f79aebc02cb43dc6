#include "repository/clsItens_Selecionados.h"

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

bool clsItens_Selecionados::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsItens_Selecionados::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }

bool clsItens_Selecionados::ConsultarItemFiltro(qint32 pID_Painel_Objeto, const QString& pCaption, const QString& pTexto_Item)
{
    return existe("ConsultarItemFiltro",
                  QStringLiteral("SELECT ID_Item_Selecionado FROM Itens_Selecionados WHERE ID_Painel_Objeto = ? AND "
                                 "Caption = ? AND Texto_Item = ?"),
                  {Variant(pID_Painel_Objeto), Variant(pCaption), Variant(pTexto_Item)});
}

platform::ado::RecordsetPtr clsItens_Selecionados::Listar() { return listar("Listar", sqlSelecionar()); }

platform::ado::RecordsetPtr clsItens_Selecionados::ListarEx(qint32 pID_Painel_Objeto, const QString& pCaption)
{
    return listar("ListarEx", sqlSelecionar() + QStringLiteral(" WHERE ID_Painel_Objeto = ? AND Caption = ?"),
                  {Variant(pID_Painel_Objeto), Variant(pCaption)});
}
