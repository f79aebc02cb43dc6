#pragma once

#include "repository/EntidadeSistema.h"

// The packages of a processing, run in ascending Ordem.
class clsProcessamento_Detalhe : public EntidadeSistema<clsProcessamento_Detalhe> {
public:
    static clsProcessamento_Detalhe& instance();

    qint32 ID_Processamento_Detalhe = 0;
    qint32 ID_Processamento = 0;
    qint32 ID_Pacote = 0;
    qint32 Ordem = 0;

    // The rows of one ID_Processamento ordered by Ordem, updatable in place; none after a reported failure.
    std::shared_ptr<platform::ado::UpdatableRecordset> ListarPorID(qint32 idProcessamento);

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Processamento_Detalhe"); }
    static QString classe() { return QStringLiteral("clsProcessamento_Detalhe"); }

private:
    clsProcessamento_Detalhe() = default;
};
