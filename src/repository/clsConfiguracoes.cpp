/*
 * Maps the two columns of Configuracoes onto one shared object and runs its operations through the
 * helpers of Entidade. Set ID_Configuracao before Excluir or Consultar, since the key value is
 * what picks the row.
 */
#include "repository/clsConfiguracoes.h"

clsConfiguracoes& clsConfiguracoes::instance()
{
    static clsConfiguracoes instancia;
    return instancia;
}

const QList<clsConfiguracoes::Coluna>& clsConfiguracoes::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Configuracao"), &clsConfiguracoes::ID_Configuracao},
        {QStringLiteral("Versao_Arquivo"), &clsConfiguracoes::Versao_Arquivo},
    };
    return c;
}

bool clsConfiguracoes::Incluir() { return gravar("Incluir", sqlIncluir(), valores(false)); }
bool clsConfiguracoes::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }
bool clsConfiguracoes::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsConfiguracoes::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }
// No ORDER BY is added, so callers must not count on the order of the rows.
platform::ado::RecordsetPtr clsConfiguracoes::Listar() { return listar("Listar", sqlSelecionar()); }
