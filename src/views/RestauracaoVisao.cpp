/*
 * Turns stored layout rows and stored item states back into settings on a view's fields.
 * RestaurarLayout takes the layout from a recordset the caller has opened and walks it twice,
 * while LerEstadoItens fetches the item states itself and returns them in a hash.
 * AplicarEstadoItens does not read that hash: it asks a function for each state, so the caller
 * decides where a state comes from and what a text without an entry means. A caller that looks
 * states up in the hash has to pass the text through ChaveItem first.
 */
#include "views/RestauracaoVisao.h"

#include "platform/ado/Recordset.h"
#include "repository/AreaCampo.h"
#include "repository/clsItens_Selecionados.h"
#include "repository/clsPaineis_Objetos_Config.h"

#include <vector>

namespace RestauracaoVisao {

int OrientacaoDaPosicao(const QString& posicao)
{
    // The cast works because the AreaCampo values are the pivot's own orientation numbers: "1L"
    // gives 2, which is the row area.
    return static_cast<int>(AreaDoCodigo(posicao));
}

namespace {

// The first field of the view whose VarName is the text (exact); a null field when none.
pivot::Field campoPorVarName(const pivot::FieldCollection& campos, const QString& varName)
{
    for (int i = 0; i < campos.Count(); ++i) {
        pivot::Field campo = campos.Item(i);
        if (campo.VarName() == varName)
            return campo;
    }
    return {};
}

} // namespace

void RestaurarLayout(const pivot::FieldCollection& campos, platform::ado::Recordset& linhas)
{
    // Leaves before the second pass, so that MoveFirst is not called on a recordset without rows.
    if (linhas.isEOF())
        return;
    for (; !linhas.isEOF(); linhas.MoveNext()) {
        const pivot::Field campo = campoPorVarName(campos, linhas.value(QStringLiteral("VarName")).toString());
        const QString posicao = linhas.value(QStringLiteral("Posicao")).toString();
        const int orientacao = OrientacaoDaPosicao(posicao);
        if (campo.isNull() || orientacao == 0)
            continue;
        campo.setOrientation(orientacao);
        // The place counts within an area, so it is set after the area.
        campo.setPosition(linhas.value(QStringLiteral("Ordem")).toInt());
        if (orientacao == pivot::DataArea)
            campo.setVisible(linhas.value(QStringLiteral("Visivel")).toBool());
    }
    // The first pass ends at EOF, so the second has to rewind; the caller gets the recordset back
    // at its end.
    for (linhas.MoveFirst(); !linhas.isEOF(); linhas.MoveNext()) {
        if (AreaDoCodigo(linhas.value(QStringLiteral("Posicao")).toString()) != AreaCampo::Linha)
            continue;
        const pivot::Field campo = campoPorVarName(campos, linhas.value(QStringLiteral("VarName")).toString());
        // An empty or unreadable ranking text leaves the ranking the cube file has.
        const auto ordenacao = clsPaineis_Objetos_Config::LerOrdenacao(linhas.value(QStringLiteral("Ordenacao")));
        if (campo.isNull() || !ordenacao)
            continue;
        campo.setRankOn(ordenacao->posicao);
        campo.setRankStyle(ordenacao->ordem);
    }
}

QString ChaveItem(const QString& texto)
{
    return texto.toCaseFolded();
}

QHash<QString, QString> LerEstadoItens(qint32 idPainelObjeto, const QString& varName)
{
    QHash<QString, QString> estados;
    auto linhas = clsItens_Selecionados::instance().ListarEx(idPainelObjeto, varName);
    if (!linhas)
        return estados;
    for (; !linhas->isEOF(); linhas->MoveNext()) {
        const QString chave = ChaveItem(linhas->value(QStringLiteral("Texto_Item")).toString());
        // With "Norte" shown and a later "NORTE" hidden, both have the key "norte" and the item
        // stays "S".
        if (estados.contains(chave))
            continue;
        const platform::Variant selecionado = linhas->value(QStringLiteral("Selecionado"));
        estados.insert(chave, !selecionado.isNull() && selecionado.toBool() ? QStringLiteral("S") : QStringLiteral("N"));
    }
    return estados;
}

void AplicarEstadoItens(const pivot::Field& campo, const std::function<QString(const QString&)>& estadoItem)
{
    // The field's new visibility goes to the engine in one write: one recompute, one filter event.
    const pivot::ItemCollection itens = campo.DataItems();
    const int n = itens.Count();
    // Starts with all shown, so "S" and "E" need no branch. States "N", "S" and "" on items of
    // which the third is hidden now give false, true, false.
    std::vector<bool> visiveis(std::size_t(n), true);
    for (int k = 0; k < n; ++k) {
        const pivot::DataItem item = itens.Item(k);
        const QString estado = estadoItem(item.Caption());
        if (estado == QLatin1String("N"))
            visiveis[std::size_t(k)] = false;
        else if (estado != QLatin1String("S") && estado != QLatin1String("E"))
            visiveis[std::size_t(k)] = item.Visible();
    }
    campo.setItemsVisible(visiveis);
}

} // namespace RestauracaoVisao
