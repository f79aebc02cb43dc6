/*
 * Lists the file pairs of processing packages as an updatable recordset, so edits are made on the
 * rows returned and not through methods here.
 */
#include "repository/clsPacotes_Arquivos.h"

clsPacotes_Arquivos& clsPacotes_Arquivos::instance()
{
    static clsPacotes_Arquivos instancia;
    return instancia;
}

const QList<clsPacotes_Arquivos::Coluna>& clsPacotes_Arquivos::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Arquivo"), &clsPacotes_Arquivos::ID_Arquivo},
        {QStringLiteral("ID_Pacote"), &clsPacotes_Arquivos::ID_Pacote},
        {QStringLiteral("Ordem"), &clsPacotes_Arquivos::Ordem},
        {QStringLiteral("Arquivo_Origem"), &clsPacotes_Arquivos::Arquivo_Origem},
        {QStringLiteral("Arquivo_Destino"), &clsPacotes_Arquivos::Arquivo_Destino},
    };
    return c;
}

std::shared_ptr<platform::ado::UpdatableRecordset> clsPacotes_Arquivos::ListarPorID(qint32 idPacote)
{
    // The package key limits the list to one package, and Ordem puts its pairs in sequence; pairs
    // with equal Ordem have no fixed order between them.
    return listarAtualizavel("ListarPorID", sqlSelecionar() + QStringLiteral(" WHERE ID_Pacote = ? ORDER BY Ordem"),
                             {platform::Variant(idPacote)});
}
