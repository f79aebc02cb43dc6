#pragma once

#include "repository/Entidade.h"
#include "repository/OpcoesObjeto.h"

// The objects placed on dashboards (views, texts, link texts, pictures, shapes, charts), one
// wide row each. Every write carries all 47 non-key columns from the instance; Incluir reads the
// new key back. A chart names its base view in ID_Painel_Objeto_Base; every other row holds 0.
// The options the dashboard window keeps as well are the columns of OpcoesObjeto.
class clsPaineis_Objetos : public Entidade<clsPaineis_Objetos>, public OpcoesObjeto {
public:
    static clsPaineis_Objetos& instance();

    qint32 ID_Painel_Objeto = 0;
    qint32 ID_Painel = 0;
    QString Nome;
    qint32 Posicao_X = 0;
    qint32 Posicao_Y = 0;
    qint32 Largura = 0;
    qint32 Altura = 0;
    qint32 ID_Fonte_Dados = 0;
    QString Texto;
    QString Nome_Imagem;
    QString Fonte;
    qint32 Fonte_Tamanho = 0;
    bool Fonte_Negrito = false;
    bool Fonte_Italico = false;
    bool Fonte_Sublinhado = false;
    QString Cor;
    bool Borda = false;

    // Every object of a dashboard, ascending id, without its Texto: a text may hold a million characters, and
    // the dashboard's load reads each through LerTexto only as far as it may show.
    platform::ado::RecordsetPtr ListarPorID(qint32 pID_Painel);
    // The first maximo characters of an object's Texto ("" for none, Null or no such row). A failed read was
    // reported and throws run-time error 91.
    QString LerTexto(qint32 pID_Painel_Objeto, qsizetype maximo);
    // The objects of a dashboard built on no other object (everything but charts), ascending id.
    platform::ado::RecordsetPtr ListarPorIDSemBase(qint32 pID_Painel);
    // The objects built on a view (its charts), ascending id.
    platform::ado::RecordsetPtr ListarPorIDComBase(qint32 pID_Painel_Objeto);
    qint32 ProximoID();
    // The base view of an object: its id, 0 for an object without base, -1 when no such row.
    qint32 ObterCuboVinculado(qint32 pID_Painel_Objeto);
    // The chart built on a view, or -1 when there is none.
    qint32 ObterGraficoVinculado(qint32 pID_Painel_Objeto);
    bool Incluir();
    bool Excluir();
    bool Alterar();
    bool Consultar();
    platform::ado::RecordsetPtr Listar();
    // Every property from the current row of a list of this table (the dashboard copy uses it).
    void carregarLinha(const platform::ado::Recordset& rs) { carregar(rs); }
    // Every property to its empty value (0, "", No), so that a new row takes nothing of the row last read.
    void Limpar() { limpar(); }

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Paineis_Objetos"); }
    static QString classe() { return QStringLiteral("clsPaineis_Objetos"); }

private:
    clsPaineis_Objetos() = default;
};
