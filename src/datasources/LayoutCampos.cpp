/*
 * Turns the operations of the layout lists into calls on the shared clsFonte_Dados_Campos
 * instance. A write first fills the instance's properties and then calls Incluir, Alterar or
 * Excluir, so its outcome depends on what the instance holds at that moment. Reads go through
 * ListarPorID and walk the recordset to its end or to the first hit. A recordset that is null or
 * not open counts as a source without fields.
 */
#include "datasources/LayoutCampos.h"

#include "repository/clsFonte_Dados_Campos.h"
#include "core/modSistema.h"

namespace {

// What a drop writes besides the column, by the target list alone.
struct Padroes {
    qint32 aggregateFunc;
    QString numberFormat;
    qint32 dataType;
    QString groupFooterCaption;
};

// Colunas gives {-1, empty, 2, "Total"}, while Linhas, Filtros or an unknown code gives the same
// with data type 1.
Padroes padroesDa(const QString& posicao)
{
    if (posicao == LayoutCampos::Dados)
        return {0, QStringLiteral("#,##0"), 2, modSistema::ObterTexto(Texto::Total)};
    // Column fields are numbers, unlike the other two dimension lists.
    return {-1, QString(), posicao == LayoutCampos::Colunas ? 2 : 1, QStringLiteral("Total")};
}

// Collects all the keys before the caller acts on them, so that rows are not deleted while their
// recordset is still being walked.
QList<qint32> idsDa(qint32 idFonte)
{
    QList<qint32> ids;
    platform::ado::RecordsetPtr rs = clsFonte_Dados_Campos::instance().ListarPorID(idFonte);
    if (!rs || !rs->isOpen())
        return ids;
    for (; !rs->isEOF(); rs->MoveNext())
        ids << rs->value(QStringLiteral("ID_Fonte_Dados_Campo")).toInt();
    return ids;
}

// The list item of the field row at hand.
LayoutCampos::Item itemDa(const platform::ado::Recordset& rs)
{
    return {rs.value(QStringLiteral("ID_Fonte_Dados_Campo")).toInt(), rs.value(QStringLiteral("Posicao")).toString(),
            rs.value(QStringLiteral("Caption")).toString() + QStringLiteral(" (") + rs.value(QStringLiteral("Nome")).toString()
                + QLatin1Char(')')};
}

} // namespace

// Properties that are zero or empty are set as well, because the shared instance may still hold
// the values of the field handled before, and those could end up in the new row.
bool LayoutCampos::Incluir(qint32 idFonte, const QString& posicao, qint32 ordem, const QString& coluna, bool calculado)
{
    clsFonte_Dados_Campos& campo = clsFonte_Dados_Campos::instance();
    // For a calculated field coluna is not used; the one name chosen here fills Nome, Caption and
    // Name_Formula.
    const QString nome = calculado ? modSistema::ObterTexto(Texto::Calculado) : coluna;
    const Padroes padroes = padroesDa(posicao);
    campo.ID_Fonte_Dados = idFonte;
    campo.Posicao = posicao;
    campo.Ordem = ordem;
    campo.Nome = nome;
    campo.Caption = nome;
    campo.Name_Formula = nome;
    // The number is the next key at this moment, not the key the new row gets.
    campo.VarName = campo.NovoVarName(nome);
    campo.AggregateFunc = padroes.aggregateFunc;
    campo.NumberFormat = padroes.numberFormat;
    campo.DataType = padroes.dataType;
    campo.GroupFooterCaption = padroes.groupFooterCaption;
    campo.DisplayAs = 0;
    campo.RankStyle = 0;
    campo.RankOn = -1;
    campo.SortType = 0;
    campo.Calculado = calculado;
    campo.GroupFooterType = 0;
    campo.AgregarPor.clear();
    campo.GroupFooterExpression.clear();
    return campo.Incluir();
}

QList<LayoutCampos::Item> LayoutCampos::Listar(qint32 idFonte)
{
    QList<Item> itens;
    platform::ado::RecordsetPtr rs = clsFonte_Dados_Campos::instance().ListarPorID(idFonte);
    if (!rs || !rs->isOpen())
        return itens;
    for (; !rs->isEOF(); rs->MoveNext())
        itens << itemDa(*rs);
    return itens;
}

std::optional<LayoutCampos::Item> LayoutCampos::CampoSemColuna(qint32 idFonte,
                                                               const std::function<QStringList()>& colunas)
{
    std::optional<QStringList> lidas;
    platform::ado::RecordsetPtr rs = clsFonte_Dados_Campos::instance().ListarPorID(idFonte);
    // Without an open recordset the loop does not start, so the answer is none and colunas is not
    // asked.
    for (; rs && rs->isOpen() && !rs->isEOF(); rs->MoveNext()) {
        if (rs->value(QStringLiteral("Calculado")).toBool())
            continue;
        if (!lidas)
            lidas = colunas();
        // A field is lost only when both names miss: with the single column "Valor", a field with
        // Nome "Soma" and Name_Formula "valor" still finds its column.
        if (!lidas->contains(rs->value(QStringLiteral("Nome")).toString(), Qt::CaseInsensitive)
            && !lidas->contains(rs->value(QStringLiteral("Name_Formula")).toString(), Qt::CaseInsensitive))
            return itemDa(*rs);
    }
    return std::nullopt;
}

void LayoutCampos::GravarOrdem(const QList<qint32>& ids)
{
    clsFonte_Dados_Campos& campo = clsFonte_Dados_Campos::instance();
    for (qsizetype k = 0; k < ids.size(); ++k) {
        campo.ID_Fonte_Dados_Campo = ids.at(k);
        // Reads the row back before Alterar, so that its other properties are written as they were
        // and only Ordem changes. For ids {7, 3}, field 7 gets place 1 and field 3 place 2.
        campo.Consultar();
        // A row that is gone reads back with key 0, and the update then changes nothing.
        campo.Ordem = static_cast<qint32>(k + 1);
        campo.Alterar();
    }
}

void LayoutCampos::Excluir(qint32 id)
{
    clsFonte_Dados_Campos& campo = clsFonte_Dados_Campos::instance();
    campo.ID_Fonte_Dados_Campo = id;
    campo.Excluir();
}

void LayoutCampos::ExcluirTemporarios()
{
    for (const qint32 id : idsDa(FonteTemporaria))
        Excluir(id);
}
