/*
 * Reads and writes data sources through one shared object, whose members are paired with table
 * columns in colunas() and travel through the helpers of Entidade. Saving a new source is the
 * first of two steps, because its fields wait under source 1 until
 * clsFonte_Dados_Campos::AlterarTemporarios moves them.
 */
#include "repository/clsFonte_Dados.h"

using platform::Variant;

clsFonte_Dados& clsFonte_Dados::instance()
{
    static clsFonte_Dados instancia;
    return instancia;
}

const QList<clsFonte_Dados::Coluna>& clsFonte_Dados::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Fonte_Dados"), &clsFonte_Dados::ID_Fonte_Dados},
        {QStringLiteral("Nome"), &clsFonte_Dados::Nome},
        {QStringLiteral("Descricao"), &clsFonte_Dados::Descricao},
        {QStringLiteral("Fonte_Dados_Origem"), &clsFonte_Dados::Fonte_Dados_Origem},
        {QStringLiteral("Texto_Conexao"), &clsFonte_Dados::Texto_Conexao},
        {QStringLiteral("Instrucao_SQL"), &clsFonte_Dados::Instrucao_SQL},
        {QStringLiteral("Importar_Dados"), &clsFonte_Dados::Importar_Dados},
        {QStringLiteral("Atualizacao"), &clsFonte_Dados::Atualizacao},
        {QStringLiteral("Ativo"), &clsFonte_Dados::Ativo},
    };
    return c;
}

// Uses gravarLendoChave rather than gravar because the caller needs the new key afterwards, as the
// target for the waiting fields.
bool clsFonte_Dados::Incluir() { return gravarLendoChave("Incluir", sqlIncluir(), valores(false)); }
bool clsFonte_Dados::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }
bool clsFonte_Dados::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsFonte_Dados::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }
platform::ado::RecordsetPtr clsFonte_Dados::Listar() { return listar("Listar", sqlSelecionar() + QStringLiteral(" WHERE ID_Fonte_Dados <> 1 ORDER BY Nome")); }
