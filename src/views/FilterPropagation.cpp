#include "views/FilterPropagation.h"

#include "pivot/PivotCube.h"
#include "pivot/UpdateBatch.h"
#include "platform/RuntimeError.h"
#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/TransactionScope.h"
#include "repository/AreaCampo.h"
#include "repository/clsFonte_Dados_Campos.h"
#include "repository/clsItens_Selecionados.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/clsPaineis_Objetos_Config.h"
#include "repository/modADO.h"
#include "views/RestauracaoVisao.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A view's rows are rewritten whole in one savepoint: an insert the database refuses is skipped,
// but a failure thrown midway undoes the delete too, so the previous rows stay instead of half a set.
template <class F>
void reescrever(F&& corpo)
{
    if (!modADO::Conexao)
        throw platform::RuntimeError(platform::ado::ErrorNumbers::ConnectionClosed,
                                     QStringLiteral("The connection to the repository is closed."));
    platform::ado::TransactionScope escopo(*modADO::Conexao);
    corpo();
    escopo.commit();
}

// The first field whose Name is the text, case counting; a null field when none.
pivot::Field campoPorNome(const pivot::FieldCollection& campos, const QString& nome)
{
    for (int i = 0; i < campos.Count(); ++i) {
        const pivot::Field campo = campos.Item(i);
        if (campo.Name() == nome)
            return campo;
    }
    return {};
}

} // namespace

QString FilterPropagation::Posicao(int orientacao)
{
    return CodigoDaArea(static_cast<AreaCampo>(orientacao));
}

bool FilterPropagation::Dimensao(int orientacao)
{
    return orientacao == pivot::ColumnArea || orientacao == pivot::RowArea || orientacao == pivot::PageArea;
}

bool FilterPropagation::PassaGuarda(int indice, bool processandoFiltroRapido)
{
    if (m_visaoOrigemFiltro != 0 && m_visaoOrigemFiltro != indice)
        return false;
    if (processandoFiltroRapido)
        return false;
    if (m_visaoOrigemFiltro == 0)
        m_visaoOrigemFiltro = indice;
    return true;
}

QString FilterPropagation::EstadoItem(const QString& texto) const
{
    return m_estadoItens.value(RestauracaoVisao::ChaveItem(texto), QStringLiteral("E"));
}

void FilterPropagation::AplicarEstadoItens(const pivot::Field& campo) const
{
    // Folding the case of a text never makes it shorter: an item longer than every entry has none, and its text,
    // which may be tens of thousands of characters long, is not folded to find that out.
    qsizetype maisLonga = -1;
    for (auto it = m_estadoItens.keyBegin(); it != m_estadoItens.keyEnd(); ++it)
        maisLonga = std::max(maisLonga, it->size());
    RestauracaoVisao::AplicarEstadoItens(campo, [this, maisLonga](const QString& texto) {
        return texto.size() > maisLonga ? QStringLiteral("E") : EstadoItem(texto);
    });
}

void FilterPropagation::AplicarFiltrosOutrasVisoes(const Visao& origem, const QList<Visao>& visoes)
{
    if (!origem.cubo)
        return;
    // The states of each dimension field of the origin, read once: every view gets the same ones.
    std::vector<std::pair<QString, QHash<QString, QString>>> estados;
    try {
        const pivot::FieldCollection campos = origem.cubo->Fields();
        for (int i = 0; i < campos.Count(); ++i) {
            try {
                const pivot::Field campo = campos.Item(i);
                if (!Dimensao(campo.Orientation()))
                    continue;
                QHash<QString, QString> estado;
                const pivot::ItemCollection itens = campo.DataItems();
                for (int k = 0; k < itens.Count(); ++k) {
                    const pivot::DataItem item = itens.Item(k);
                    // Of two texts that differ only in case the first one counts.
                    const QString chave = RestauracaoVisao::ChaveItem(item.Caption());
                    if (!estado.contains(chave))
                        estado.insert(chave, item.Visible() ? QStringLiteral("S") : QStringLiteral("N"));
                }
                estados.emplace_back(campo.Name(), std::move(estado));
            } catch (const std::exception&) {
                // This field passes nothing on.
            }
        }
    } catch (const std::exception&) {
        return;
    }

    for (const Visao& alvo : visoes) {
        if (!alvo.cubo || alvo.indice == 0 || alvo.indice == origem.indice || alvo.ignorarFiltrosExternos)
            continue;
        pivot::PivotCube& cubo = *alvo.cubo;
        try {
            // One batch per view: one recompute and one filter event, which stores the view once.
            const pivot::UpdateBatch lote(&cubo);
            const pivot::FieldCollection campos = cubo.Fields();
            for (const auto& [nome, estado] : estados) {
                try {
                    const pivot::Field campo = campoPorNome(campos, nome);
                    if (campo.isNull())
                        continue;
                    m_estadoItens = estado;
                    AplicarEstadoItens(campo);
                } catch (const std::exception&) {
                    // The next field goes on.
                }
            }
        } catch (const std::exception&) {
            // The next view goes on.
        }
    }
}

void FilterPropagation::SincronizarCampos(qint32 pID_Painel_Objeto, const pivot::FieldCollection& campos)
{
    reescrever([&] {
        auto& config = clsPaineis_Objetos_Config::instance();
        config.ExcluirPorIDPainelObjeto(pID_Painel_Objeto);
        auto& objeto = clsPaineis_Objetos::instance();
        objeto.ID_Painel_Objeto = pID_Painel_Objeto;
        objeto.Consultar();
        auto& camposFonte = clsFonte_Dados_Campos::instance();
        for (int i = 0; i < campos.Count(); ++i) {
            const pivot::Field campo = campos.Item(i);
            const QString posicao = Posicao(campo.Orientation());
            // A field in no area has no place to store.
            if (posicao.isEmpty())
                continue;
            config.ID_Fonte_Dados_Campo = camposFonte.ConsultarPorNome(campo.VarName());
            config.ID_Painel_Objeto = pID_Painel_Objeto;
            config.Posicao = posicao;
            config.Ordenacao = campo.Orientation() == pivot::RowArea
                                   ? QStringLiteral("%1, %2").arg(campo.RankOn() + 1).arg(campo.RankStyle())
                                   : QString();
            config.Ordem = campo.Position() + 1;
            config.Visivel = campo.Visible();
            // A refused row is left out; the others are written.
            config.Incluir();
        }
    });
}

void FilterPropagation::GravarItensSelecionados(qint32 pID_Painel_Objeto, const pivot::FieldCollection& campos)
{
    reescrever([&] {
        auto& itens = clsItens_Selecionados::instance();
        itens.ExcluirTodos(pID_Painel_Objeto);
        for (int i = 0; i < campos.Count(); ++i) {
            const pivot::Field campo = campos.Item(i);
            if (!Dimensao(campo.Orientation()))
                continue;
            const QString varName = campo.VarName();
            const pivot::ItemCollection ocultos = campo.HiddenItems();
            QStringList textos;
            for (int k = 0; k < ocultos.Count(); ++k)
                textos << ocultos.Item(k).Caption();
            // One statement for the field; when the database refuses it, the rows go one by one, so that
            // only the refused rows are left out and each refusal is reported.
            if (itens.IncluirVarios(pID_Painel_Objeto, varName, textos))
                continue;
            for (const QString& texto : std::as_const(textos)) {
                itens.ID_Painel_Objeto = pID_Painel_Objeto;
                itens.Caption = varName;
                itens.Texto_Item = texto;
                itens.Selecionado = false;
                itens.Incluir();
            }
        }
    });
}

void FilterPropagation::LimparFiltros(pivot::PivotCube& cubo)
{
    const pivot::UpdateBatch lote(&cubo);
    const pivot::FieldCollection campos = cubo.Fields();
    for (int i = 0; i < campos.Count(); ++i) {
        const pivot::Field campo = campos.Item(i);
        if (!Dimensao(campo.Orientation()))
            continue;
        campo.setItemsVisible(std::vector<bool>(std::size_t(campo.DataItems().Count()), true));
    }
}
