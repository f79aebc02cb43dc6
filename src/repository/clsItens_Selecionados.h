#pragma once

#include "repository/Entidade.h"

// The items hidden in the fields of each pivot view; Caption holds the field's VarName. An item
// without a row is shown.
class clsItens_Selecionados : public Entidade<clsItens_Selecionados> {
public:
    static clsItens_Selecionados& instance();

    qint32 ID_Item_Selecionado = 0;
    qint32 ID_Painel_Objeto = 0;
    QString Caption;
    QString Texto_Item;
    bool Selecionado = false;

    bool Incluir();
    bool Excluir();
    bool ExcluirTodos(qint32 pID_Painel_Objeto);
    // Inserts one row per text (not selected), in order, in one statement. False, with nothing inserted and
    // nothing reported, when the database refuses the statement (a text it cannot hold as given, a row a rule refuses): the caller then writes the rows one by one
    // with Incluir, which reports each refusal.
    bool IncluirVarios(qint32 pID_Painel_Objeto, const QString& pCaption, const QStringList& pTextos);
    bool Alterar();
    bool Consultar();
    // True when a row with exactly these three values exists; properties untouched.
    bool ConsultarItemFiltro(qint32 pID_Painel_Objeto, const QString& pCaption, const QString& pTexto_Item);
    platform::ado::RecordsetPtr Listar();
    platform::ado::RecordsetPtr ListarEx(qint32 pID_Painel_Objeto, const QString& pCaption);

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Itens_Selecionados"); }
    static QString classe() { return QStringLiteral("clsItens_Selecionados"); }

private:
    clsItens_Selecionados() = default;
};
