/*
 * Lists the packages of one processing in the order in which they run, as rows that can be edited
 * in place.
 */
#include "repository/clsProcessamento_Detalhe.h"

clsProcessamento_Detalhe& clsProcessamento_Detalhe::instance()
{
    static clsProcessamento_Detalhe instancia;
    return instancia;
}

const QList<clsProcessamento_Detalhe::Coluna>& clsProcessamento_Detalhe::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Processamento_Detalhe"), &clsProcessamento_Detalhe::ID_Processamento_Detalhe},
        {QStringLiteral("ID_Processamento"), &clsProcessamento_Detalhe::ID_Processamento},
        {QStringLiteral("ID_Pacote"), &clsProcessamento_Detalhe::ID_Pacote},
        {QStringLiteral("Ordem"), &clsProcessamento_Detalhe::Ordem},
    };
    return c;
}

std::shared_ptr<platform::ado::UpdatableRecordset> clsProcessamento_Detalhe::ListarPorID(qint32 idProcessamento)
{
    // Ordem alone decides the sequence: two rows with an equal Ordem come in no set order. A
    // processing without packages gives an empty recordset, not a missing one.
    return listarAtualizavel("ListarPorID", sqlSelecionar() + QStringLiteral(" WHERE ID_Processamento = ? ORDER BY Ordem"),
                             {platform::Variant(idProcessamento)});
}
