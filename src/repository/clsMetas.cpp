/*
 * Stores chart goal lines through one shared object, with the column list pairing table and
 * members and the helpers of Entidade running the SQL.
 */
#include "repository/clsMetas.h"

clsMetas& clsMetas::instance()
{
    static clsMetas instancia;
    return instancia;
}

const QList<clsMetas::Coluna>& clsMetas::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Meta"), &clsMetas::ID_Meta},
        {QStringLiteral("Nome"), &clsMetas::Nome},
        {QStringLiteral("Valor"), &clsMetas::Valor},
        {QStringLiteral("Cor"), &clsMetas::Cor},
        {QStringLiteral("Espessura"), &clsMetas::Espessura},
        {QStringLiteral("Estilo"), &clsMetas::Estilo},
        {QStringLiteral("Eixo"), &clsMetas::Eixo},
    };
    return c;
}

bool clsMetas::Incluir() { return gravar("Incluir", sqlIncluir(), valores(false)); }
bool clsMetas::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }
bool clsMetas::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsMetas::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }

bool clsMetas::ConsultarPorNome()
{
    // Nome is both input and output: it is bound as the search value, then replaced by the row
    // found or cleared when there is none. Unlike its namesake in clsMarcadores, this lookup goes
    // through the common consultar helper.
    return consultar("ConsultarPorNome", sqlSelecionar() + QStringLiteral(" WHERE Nome = ?"), {platform::Variant(Nome)});
}

platform::ado::RecordsetPtr clsMetas::Listar()
{
    return listar("Listar", sqlSelecionar() + QStringLiteral(" WHERE ID_Meta <> 1"));
}
