#pragma once

#include "repository/EntidadeSistema.h"

// Processing packages: a named list of file pairs, listed by description.
class clsPacotes : public EntidadeSistema<clsPacotes> {
public:
    static clsPacotes& instance();

    qint32 ID_Pacote = 0;
    QString Descricao;

    // Every row ordered by Descricao, updatable in place; none after a reported failure.
    std::shared_ptr<platform::ado::UpdatableRecordset> Listar();

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Pacotes"); }
    static QString classe() { return QStringLiteral("clsPacotes"); }

private:
    clsPacotes() = default;
};
