/*
 * Ties the rows of Categorias to one shared object: its members carry the values in and out, and
 * short methods pass SQL and parameters to the helpers inherited from Entidade. Because the object
 * is shared, values set by one caller are still there for the next.
 */
#include "repository/clsCategorias.h"

clsCategorias& clsCategorias::instance()
{
    static clsCategorias instancia;
    return instancia;
}

const QList<clsCategorias::Coluna>& clsCategorias::colunas()
{
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Categoria"), &clsCategorias::ID_Categoria},
        {QStringLiteral("Nome"), &clsCategorias::Nome},
    };
    return c;
}

qint32 clsCategorias::ProximoID() { return proximoID(); }
bool clsCategorias::Incluir() { return gravar("Incluir", sqlIncluir(), valores(false)); }
bool clsCategorias::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }
bool clsCategorias::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsCategorias::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }

bool clsCategorias::ConsultarPorNome(const QString& pNome)
{
    // Both sides are upper-cased, the column by UCASE and the argument by toUpper, so "Vendas"
    // finds a row named "VENDAS".
    return existe("ConsultarPorNome", QStringLiteral("SELECT Nome FROM Categorias WHERE UCASE(Nome) = ?"),
                  {platform::Variant(pNome.toUpper())});
}

platform::ado::RecordsetPtr clsCategorias::Listar()
{
    return listar("Listar", sqlSelecionar() + QStringLiteral(" ORDER BY Nome"));
}
