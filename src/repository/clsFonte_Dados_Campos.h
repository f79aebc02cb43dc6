#pragma once

#include "repository/Entidade.h"

// The fields of each data source: area ("1L", "2C", "3F", "4D"), place, caption and the cube
// settings. VarName ("ID", a number, "_", the column name) names the field everywhere else and is
// unique across all sources. Fields of a source not yet saved live under ID_Fonte_Dados 1.
class clsFonte_Dados_Campos : public Entidade<clsFonte_Dados_Campos> {
public:
    static clsFonte_Dados_Campos& instance();

    qint32 ID_Fonte_Dados_Campo = 0;
    qint32 ID_Fonte_Dados = 0;
    QString Nome;
    QString Posicao;
    qint32 Ordem = 0;
    QString Caption;
    QString VarName;
    QString Name_Formula;
    qint32 AggregateFunc = 0;
    QString NumberFormat;
    qint32 DataType = 0;
    QString GroupFooterCaption;
    qint32 DisplayAs = 0;
    qint32 RankStyle = 0;
    qint32 RankOn = 0;
    qint32 SortType = 0;
    bool Calculado = false;
    qint32 GroupFooterType = 0;
    QString AgregarPor;
    QString GroupFooterExpression;

    qint32 ProximoID();
    bool Incluir();
    bool Excluir();
    bool Alterar();
    bool Consultar();
    platform::ado::RecordsetPtr Listar();
    // Moves every field of the temporary source 1 to the source just saved.
    bool AlterarTemporarios(qint32 pID_Fonte_Dados);
    // Lookup by field identifier, across all sources: the ID_Fonte_Dados_Campo of the field
    // whose VarName is pVarName, 0 when there is none. Reads no row into the properties (unlike
    // clsVariaveis::ConsultarPorNome).
    qint32 ConsultarPorNome(const QString& pVarName);
    // The fields of one source by area code, then place, then key.
    platform::ado::RecordsetPtr ListarPorID(qint32 pID_Fonte_Dados);
    // ID_Fonte_Dados_Campo, Caption, VarName of the source's data fields ("4D") by Caption, then VarName.
    platform::ado::RecordsetPtr ListarMedidasPorID(qint32 pID_Fonte_Dados);
    // The identifier of a field made now from a column: "ID", ProximoID, "_" and the column name.
    QString NovoVarName(const QString& pColuna);

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Fonte_Dados_Campos"); }
    static QString classe() { return QStringLiteral("clsFonte_Dados_Campos"); }

private:
    clsFonte_Dados_Campos() = default;
};
