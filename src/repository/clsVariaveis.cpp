#include "repository/clsVariaveis.h"

using platform::Variant;

clsVariaveis& clsVariaveis::instance()
{
    static clsVariaveis instancia;
    return instancia;
}

const QList<clsVariaveis::Coluna>& clsVariaveis::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Variavel"), &clsVariaveis::ID_Variavel},
        {QStringLiteral("Nome"), &clsVariaveis::Nome},
        {QStringLiteral("Valor"), &clsVariaveis::Valor},
        {QStringLiteral("Ind_Gerado"), &clsVariaveis::Ind_Gerado},
        {QStringLiteral("Atualizacao"), &clsVariaveis::Atualizacao},
    };
    return c;
}

bool clsVariaveis::Incluir() { return gravar("Incluir", sqlIncluir(), valores(false)); }
bool clsVariaveis::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }
bool clsVariaveis::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsVariaveis::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }

bool clsVariaveis::ConsultarPorNome()
{
    return consultar("ConsultarPorNome", sqlSelecionar() + QStringLiteral(" WHERE Nome = ?"), {Variant(Nome)});
}

std::shared_ptr<platform::ado::UpdatableRecordset> clsVariaveis::Listar()
{
    return protegido<std::shared_ptr<platform::ado::UpdatableRecordset>>("Listar", nullptr, [&] {
        m_sql = sqlSelecionar() + QStringLiteral(" ORDER BY Nome");
        return modADO::ExecutaComandoRS(m_sql);
    });
}
