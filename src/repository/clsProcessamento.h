#pragma once

#include "repository/EntidadeSistema.h"

// Processings: an ordered list of processing packages. Row 1 holds the packages of one not saved yet.
class clsProcessamento : public EntidadeSistema<clsProcessamento> {
public:
    static clsProcessamento& instance();

    qint32 ID_Processamento = 0;
    QString Descricao;

    // Every row ordered by Descricao, updatable in place; none after a reported failure.
    std::shared_ptr<platform::ado::UpdatableRecordset> Listar();

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Processamento"); }
    static QString classe() { return QStringLiteral("clsProcessamento"); }

private:
    clsProcessamento() = default;
};
