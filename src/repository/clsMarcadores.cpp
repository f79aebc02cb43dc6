/*
 * Stores performance markers through one shared object and the helpers of Entidade. The lookup by
 * name is the exception: it runs its own command and handles failure itself, so a failed search
 * gives the caller False instead of a message from this class.
 */
#include "repository/clsMarcadores.h"

clsMarcadores& clsMarcadores::instance()
{
    static clsMarcadores instancia;
    return instancia;
}

const QList<clsMarcadores::Coluna>& clsMarcadores::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Marcador"), &clsMarcadores::ID_Marcador},
        {QStringLiteral("Nome"), &clsMarcadores::Nome},
        {QStringLiteral("Medida"), &clsMarcadores::Medida},
        {QStringLiteral("Valor_Vermelho"), &clsMarcadores::Valor_Vermelho},
        {QStringLiteral("Valor_Verde"), &clsMarcadores::Valor_Verde},
        {QStringLiteral("Cor_Ruim"), &clsMarcadores::Cor_Ruim},
        {QStringLiteral("Cor_Regular"), &clsMarcadores::Cor_Regular},
        {QStringLiteral("Cor_Bom"), &clsMarcadores::Cor_Bom},
    };
    return c;
}

bool clsMarcadores::Incluir() { return gravar("Incluir", sqlIncluir(), valores(false)); }
bool clsMarcadores::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }
bool clsMarcadores::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsMarcadores::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }

platform::ado::RecordsetPtr clsMarcadores::Listar()
{
    return listar("Listar", sqlSelecionar() + QStringLiteral(" WHERE ID_Marcador <> 1"));
}

bool clsMarcadores::ConsultarPorNome()
{
    const QString sql = sqlSelecionar() + QStringLiteral(" WHERE Nome = ?");
    // Set by hand because this query does not pass through consultar.
    m_sql = sql;
    try {
        auto rs = modADO::ExecutaComando(sql, {platform::Variant(Nome)});
        // Without a recordset there is nothing to load, so the members are left as they were.
        if (!rs)
            return false;
        // Finding no row clears the members and still returns True. That includes Nome, the search
        // value itself, so a caller that needs it afterwards must keep a copy.
        if (rs->isEOF())
            limpar();
        else
            carregar(*rs);
        rs->Close();
        return true;
    } catch (const platform::RuntimeError&) {
        return false;
    }
}
