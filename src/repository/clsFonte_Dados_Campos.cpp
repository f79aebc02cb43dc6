/*
 * Stores the fields of the data sources and answers lookups on them by source, area and VarName. A
 * new field gets its name from NovoVarName and may be kept under source 1 while its source is
 * unsaved; once that source has a key, AlterarTemporarios hands the fields over. The row
 * operations work on the members of one shared object, while the special queries take their values
 * as arguments.
 */
#include "repository/clsFonte_Dados_Campos.h"

#include "repository/AreaCampo.h"

using platform::Variant;

clsFonte_Dados_Campos& clsFonte_Dados_Campos::instance()
{
    static clsFonte_Dados_Campos instancia;
    return instancia;
}

const QList<clsFonte_Dados_Campos::Coluna>& clsFonte_Dados_Campos::colunas()
{
    // Each entry ties a column name to the member that holds its value, so a new stored member
    // needs an entry here. The list is built on the first call and then reused.
    static const QList<Coluna> c = {
        {QStringLiteral("ID_Fonte_Dados_Campo"), &clsFonte_Dados_Campos::ID_Fonte_Dados_Campo},
        {QStringLiteral("ID_Fonte_Dados"), &clsFonte_Dados_Campos::ID_Fonte_Dados},
        {QStringLiteral("Nome"), &clsFonte_Dados_Campos::Nome},
        {QStringLiteral("Posicao"), &clsFonte_Dados_Campos::Posicao},
        {QStringLiteral("Ordem"), &clsFonte_Dados_Campos::Ordem},
        {QStringLiteral("Caption"), &clsFonte_Dados_Campos::Caption},
        {QStringLiteral("VarName"), &clsFonte_Dados_Campos::VarName},
        {QStringLiteral("Name_Formula"), &clsFonte_Dados_Campos::Name_Formula},
        {QStringLiteral("AggregateFunc"), &clsFonte_Dados_Campos::AggregateFunc},
        {QStringLiteral("NumberFormat"), &clsFonte_Dados_Campos::NumberFormat},
        {QStringLiteral("DataType"), &clsFonte_Dados_Campos::DataType},
        {QStringLiteral("GroupFooterCaption"), &clsFonte_Dados_Campos::GroupFooterCaption},
        {QStringLiteral("DisplayAs"), &clsFonte_Dados_Campos::DisplayAs},
        {QStringLiteral("RankStyle"), &clsFonte_Dados_Campos::RankStyle},
        {QStringLiteral("RankOn"), &clsFonte_Dados_Campos::RankOn},
        {QStringLiteral("SortType"), &clsFonte_Dados_Campos::SortType},
        {QStringLiteral("Calculado"), &clsFonte_Dados_Campos::Calculado},
        {QStringLiteral("GroupFooterType"), &clsFonte_Dados_Campos::GroupFooterType},
        {QStringLiteral("AgregarPor"), &clsFonte_Dados_Campos::AgregarPor},
        {QStringLiteral("GroupFooterExpression"), &clsFonte_Dados_Campos::GroupFooterExpression},
    };
    return c;
}

qint32 clsFonte_Dados_Campos::ProximoID() { return proximoID(); }
bool clsFonte_Dados_Campos::Incluir() { return gravar("Incluir", sqlIncluir(), valores(false)); }
bool clsFonte_Dados_Campos::Excluir() { return gravar("Excluir", sqlExcluir(), {valorChave()}); }
bool clsFonte_Dados_Campos::Alterar() { return gravar("Alterar", sqlAlterar(), valores(true)); }
bool clsFonte_Dados_Campos::Consultar() { return consultar("Consultar", sqlConsultar(), {valorChave()}); }
// Covers all sources at once, so fields of different sources are mixed within an area; ListarPorID
// keeps to one source.
platform::ado::RecordsetPtr clsFonte_Dados_Campos::Listar() { return listar("Listar", sqlSelecionar() + QStringLiteral(" ORDER BY Posicao, Ordem")); }

bool clsFonte_Dados_Campos::AlterarTemporarios(qint32 pID_Fonte_Dados)
{
    // With pID_Fonte_Dados 7, every row under source 1 goes to source 7 and keeps its key and
    // VarName. The statement takes whatever is there, so fields left from an abandoned definition
    // would move too.
    return gravar("AlterarTemporarios", QStringLiteral("UPDATE Fonte_Dados_Campos SET ID_Fonte_Dados = ? WHERE ID_Fonte_Dados = 1"),
                  {Variant(pID_Fonte_Dados)});
}

qint32 clsFonte_Dados_Campos::ConsultarPorNome(const QString& pVarName)
{
    // The final 0 is the result when no row matches. There is no filter by source and no ORDER BY:
    // the answer is unambiguous because VarName is unique across sources.
    return lerNumero("ConsultarPorNome", QStringLiteral("SELECT ID_Fonte_Dados_Campo FROM Fonte_Dados_Campos WHERE VarName = ?"),
                     {Variant(pVarName)}, 0);
}

platform::ado::RecordsetPtr clsFonte_Dados_Campos::ListarPorID(qint32 pID_Fonte_Dados)
{
    // Fields that share a place (a removal leaves a gap that a drop may fill twice) keep the
    // order in which they were made.
    return listar("ListarPorID",
                  sqlSelecionar() + QStringLiteral(" WHERE ID_Fonte_Dados = ? ORDER BY Posicao, Ordem, ID_Fonte_Dados_Campo"),
                  {Variant(pID_Fonte_Dados)});
}

platform::ado::RecordsetPtr clsFonte_Dados_Campos::ListarMedidasPorID(qint32 pID_Fonte_Dados)
{
    // Selects three columns instead of the full row, so the recordset cannot supply the other
    // members. VarName settles the order of measures with equal captions.
    return listar("ListarMedidasPorID",
                  QStringLiteral("SELECT ID_Fonte_Dados_Campo, Caption, VarName FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados = ? "
                                 "AND Posicao = ? ORDER BY Caption, VarName"),
                  {Variant(pID_Fonte_Dados), Variant(CodigoDaArea(AreaCampo::Dados))});
}

QString clsFonte_Dados_Campos::NovoVarName(const QString& pColuna)
{
    // With ProximoID() giving 42 and the column "Valor", the result is "ID42_Valor". The column
    // name is filled in last, so a "%1" inside it stays as plain text. Nothing is inserted here;
    // the caller still has to store the field.
    return QStringLiteral("ID%1_%2").arg(ProximoID()).arg(pColuna);
}
