/*
 * Lists the processing packages by description as a recordset the caller can edit in place, which
 * is why this class has no insert, change or delete methods.
 */
#include "repository/clsPacotes.h"

clsPacotes& clsPacotes::instance()
{
    static clsPacotes instancia;
    return instancia;
}

const QList<clsPacotes::Coluna>& clsPacotes::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Pacote"), &clsPacotes::ID_Pacote},
        {QStringLiteral("Descricao"), &clsPacotes::Descricao},
    };
    return c;
}

std::shared_ptr<platform::ado::UpdatableRecordset> clsPacotes::Listar()
{
    return listarAtualizavel("Listar", sqlSelecionar() + QStringLiteral(" ORDER BY Descricao"));
}
