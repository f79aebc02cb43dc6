/*
 * Stores the statements that belong to a variable load, either one record at a time through the
 * shared object's fields or as a whole set through the recordset of ListarPorID.
 */
#include "repository/clsCarga_Variaveis_Detalhe.h"

using platform::Variant;

clsCarga_Variaveis_Detalhe& clsCarga_Variaveis_Detalhe::instance()
{
    static clsCarga_Variaveis_Detalhe instancia;
    return instancia;
}

const QList<clsCarga_Variaveis_Detalhe::Coluna>& clsCarga_Variaveis_Detalhe::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Carga_Variavel_Detalhe"), &clsCarga_Variaveis_Detalhe::ID_Carga_Variavel_Detalhe},
        {QStringLiteral("ID_Carga_Variavel"), &clsCarga_Variaveis_Detalhe::ID_Carga_Variavel},
        {QStringLiteral("Instrucao_SQL"), &clsCarga_Variaveis_Detalhe::Instrucao_SQL},
    };
    return c;
}

// Uses gravar, not gravarLendoChave as clsCarga_Variaveis does, so don't count on
// ID_Carga_Variavel_Detalhe holding the new key afterwards.
bool clsCarga_Variaveis_Detalhe::Incluir() { return gravar("Incluir", sqlIncluir(), valores(false)); }
bool clsCarga_Variaveis_Detalhe::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }
bool clsCarga_Variaveis_Detalhe::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsCarga_Variaveis_Detalhe::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }
platform::ado::RecordsetPtr clsCarga_Variaveis_Detalhe::Listar() { return listar("Listar", sqlSelecionar()); }

std::shared_ptr<platform::ado::UpdatableRecordset> clsCarga_Variaveis_Detalhe::ListarPorID(qint32 pID_Carga_Variavel)
{
    return protegido<std::shared_ptr<platform::ado::UpdatableRecordset>>("ListarPorID", nullptr, [&] {
        // The filter is appended to the common SELECT, which must therefore end without a WHERE or
        // ORDER BY of its own. The load's key is bound to the placeholder, and sorting by the
        // row's key gives the order of adding.
        m_sql = sqlSelecionar() + QStringLiteral(" WHERE ID_Carga_Variavel = ? ORDER BY ID_Carga_Variavel_Detalhe");
        return modADO::ExecutaComandoRS(m_sql, {Variant(pID_Carga_Variavel)});
    });
}
