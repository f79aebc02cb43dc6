/*
 * Lists the processings by description as an updatable recordset, so that callers can edit rows in
 * place; the shared instance supplies the column table from which the SELECT is built.
 */
#include "repository/clsProcessamento.h"

clsProcessamento& clsProcessamento::instance()
{
    static clsProcessamento instancia;
    return instancia;
}

const QList<clsProcessamento::Coluna>& clsProcessamento::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Processamento"), &clsProcessamento::ID_Processamento},
        {QStringLiteral("Descricao"), &clsProcessamento::Descricao},
    };
    return c;
}

std::shared_ptr<platform::ado::UpdatableRecordset> clsProcessamento::Listar()
{
    return listarAtualizavel("Listar", sqlSelecionar() + QStringLiteral(" ORDER BY Descricao"));
}
