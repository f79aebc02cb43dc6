#pragma once

#include "repository/Entidade.h"

#include <optional>

// The field layout of each pivot view: per field its area ("1L" row, "2C" column, "3F" page,
// "4D" data), its place, its visibility and, for row fields, the sort text "position+1,order"
// (readers accept "2, 1" and "2,1").
class clsPaineis_Objetos_Config : public Entidade<clsPaineis_Objetos_Config> {
public:
    static clsPaineis_Objetos_Config& instance();

    qint32 ID_Painel_Objeto_Config = 0;
    qint32 ID_Fonte_Dados_Campo = 0;
    qint32 ID_Painel_Objeto = 0;
    QString Posicao;
    qint32 Ordem = 0;
    bool Visivel = false;
    QString Ordenacao;

    bool Incluir();
    bool Excluir();
    bool ExcluirPorIDPainelObjeto(qint32 pID_Painel_Objeto);
    bool Alterar();
    bool Consultar();
    platform::ado::RecordsetPtr Listar();
    // Gives every row field ("1L") of the view the sort text "pPosicao,pOrdenacao" and every
    // other row of the view Null, row by row through an updatable recordset.
    bool AtualizarOrdenacao(qint32 pID_Painel_Objeto, qint32 pPosicao, qint32 pOrdenacao);
    // Posicao, Ordem, VarName, Visivel, Ordenacao of the view's rows whose field still exists,
    // by area code, then place.
    platform::ado::RecordsetPtr ListarEx(qint32 pID_Painel_Objeto);

    // The sort setting in a stored sort text: the sort-by data-field position (already less 1)
    // and the sort order; nothing for Null, empty or unreadable text.
    struct Ordenacao_t {
        qint32 posicao = 0;
        qint32 ordem = 0;
    };
    static std::optional<Ordenacao_t> LerOrdenacao(const platform::Variant& texto);

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Paineis_Objetos_Config"); }
    static QString classe() { return QStringLiteral("clsPaineis_Objetos_Config"); }

private:
    clsPaineis_Objetos_Config() = default;
};
