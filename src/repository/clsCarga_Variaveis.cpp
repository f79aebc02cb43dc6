/*
 * Keeps variable loads in their table through the statements and helpers of Entidade, with the
 * fields of one shared object as the record in hand. Callers of instance() see the same fields, so
 * values left by one are what the next finds.
 */
#include "repository/clsCarga_Variaveis.h"

using platform::Variant;

clsCarga_Variaveis& clsCarga_Variaveis::instance()
{
    static clsCarga_Variaveis instancia;
    return instancia;
}

const QList<clsCarga_Variaveis::Coluna>& clsCarga_Variaveis::colunas()
{
    // Ties each column name to the field that holds it; a new column needs both.
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Carga_Variavel"), &clsCarga_Variaveis::ID_Carga_Variavel},
        {QStringLiteral("Descricao"), &clsCarga_Variaveis::Descricao},
        {QStringLiteral("Texto_Conexao"), &clsCarga_Variaveis::Texto_Conexao},
        {QStringLiteral("Ativo"), &clsCarga_Variaveis::Ativo},
    };
    return c;
}

bool clsCarga_Variaveis::Incluir() { return gravarLendoChave("Incluir", sqlIncluir(), valores(false)); }
bool clsCarga_Variaveis::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }
bool clsCarga_Variaveis::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsCarga_Variaveis::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }
platform::ado::RecordsetPtr clsCarga_Variaveis::Listar() { return listar("Listar", sqlSelecionar()); }
