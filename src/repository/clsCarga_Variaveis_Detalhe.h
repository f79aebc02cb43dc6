#pragma once

#include "repository/Entidade.h"

// The SELECT statements of each variable load. They are edited through the updatable recordset
// of ListarPorID; the window sets each new row's ID_Carga_Variavel before the row is written.
class clsCarga_Variaveis_Detalhe : public Entidade<clsCarga_Variaveis_Detalhe> {
public:
    static clsCarga_Variaveis_Detalhe& instance();

    qint32 ID_Carga_Variavel_Detalhe = 0;
    qint32 ID_Carga_Variavel = 0;
    QString Instrucao_SQL;

    bool Incluir();
    bool Excluir();
    bool Alterar();
    bool Consultar();
    platform::ado::RecordsetPtr Listar();
    // The load's statements in the order they were added, as an updatable recordset; 0 gives an
    // empty one that takes new rows.
    std::shared_ptr<platform::ado::UpdatableRecordset> ListarPorID(qint32 pID_Carga_Variavel);

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Carga_Variaveis_Detalhe"); }
    static QString classe() { return QStringLiteral("clsCarga_Variaveis_Detalhe"); }

private:
    clsCarga_Variaveis_Detalhe() = default;
};
