/*
 * Builds the dashboard's two menus from constant tables and keeps their named actions in one map.
 * The constructor reads the tables once; what later calls need stays on the actions as dynamic
 * properties: the text and suffix for AplicarIdioma, the kind of object served for MostrarItensDe.
 * Captions that come from a Texto are empty until AplicarIdioma runs. Visibility follows the kind
 * of object and enabling follows the edit mode, each set by its own method.
 */
#include "ui/MenusPainel.h"

#include "platform/RuntimeError.h"
#include "ui/ControlRegistry.h"
#include "ui/IDashboardMenus.h"
#include "ui/modSistema.h"

#include <QAction>
#include <QMenu>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <span>

namespace {

// The items of the two menus, in menu order.
enum class TipoItem { Item, Marcavel, Submenu, FimSubmenu, Separador, SeparadorLista, Modelo };
// One row of a menu table. A Submenu row takes the rows after it into its submenu until a
// FimSubmenu row, so the two must be paired within the same table.
struct ItemMenu {
    const char* nome; // nullptr for a separator without a name
    std::optional<Texto> texto; // none keeps the caption below
    TipoItem tipo;
    const char* legenda = nullptr; // a fixed caption, or what follows the text
};

using T = TipoItem;
// For example, mnuAdicionarFonteDados, mnu02 and mnuOpcaoBases land in the submenu of
// mnuInserirVisao, while mnuInserirTexto, after the FimSubmenu, is back in the menu itself.
const ItemMenu ItensPainel[] = {
    {"mnuModoEdicao", Texto::ModoEdicao, T::Marcavel},
    {"mnuExibirBarras", Texto::ExibirBarrasRolagem, T::Marcavel},
    {"mnuTelaCheia", Texto::TelaCheiaPainel, T::Marcavel},
    {nullptr, {}, T::Separador},
    {"mnuCopiarImagem", Texto::CopiarImagemPainel, T::Item},
    {"mnuExportarImagem", Texto::ExportarImagemPainel, T::Item},
    {nullptr, {}, T::Separador},
    {"mnuInserirVisao", Texto::InserirVisaoMultidimensional, T::Submenu},
    {"mnuAdicionarFonteDados", Texto::AdicionarNovaFonteDados, T::Item},
    {"mnu02", {}, T::SeparadorLista},
    {"mnuOpcaoBases", {}, T::Modelo},
    {nullptr, {}, T::FimSubmenu},
    {"mnuInserirTexto", Texto::InserirTexto, T::Item},
    {"mnuInserirTextoLigacao", Texto::InserirTextoLigacao, T::Item},
    {"mnuInserirImagem", Texto::InserirImagem, T::Item},
    {"mnuInserirForma", Texto::InserirForma, T::Item},
    {nullptr, {}, T::Separador},
    {"mnuPropriedadesPainel", Texto::Propriedades, T::Item},
};
// The object menu, in the parts a view and a chart show: the items of both, then those of a view, then those of a
// chart, then the last item of both.
const ItemMenu ItensObjetoInicio[] = {
    {"mnuTipoObjeto", {}, T::Item},
    {"mnu03", {}, T::Separador},
};
// Names must be unique across all the tables, since one map holds them and a second insert under a
// name replaces the first. The properties item of a view and that of a chart therefore have
// different names.
const ItemMenu ItensObjetoVisao[] = {
    {"mnuAplicarFiltros", Texto::AplicarFiltrosOutrasVisoes, T::Marcavel},
    {"mnuIgnorarFiltros", Texto::IgnorarFiltrosExternos, T::Marcavel},
    {"mnu04", {}, T::Separador},
    {"mnuRecolher", Texto::RecolherDimensoes, T::Item},
    {"mnuExpandir", Texto::ExpandirDimensoes, T::Item},
    {"mnu05", {}, T::Separador},
    {"mnuOcultarTotais", Texto::OcultarTotaisGerais, T::Marcavel},
    {"mnuInverter", Texto::InverterDimensoes, T::Item},
    {"mnu06", {}, T::Separador},
    {"mnuFiltro", Texto::FiltroAvancadoMenu, T::Item},
    {"mnuLimparFiltros", Texto::LimparFiltros, T::Item},
    {"mnuMarcador", Texto::AplicarMarcadorDesempenho, T::Submenu},
    {"mnuConfigurarMarcadores", Texto::ConfigurarMarcadoresDesempenho, T::Item},
    {"mnuNenhumMarcador", Texto::Nenhum, T::Item},
    {"mnu07", {}, T::SeparadorLista},
    {"mnuOpcaoMarcador", {}, T::Modelo},
    {nullptr, {}, T::FimSubmenu},
    {"mnu08", {}, T::Separador},
    {"mnuExportar", Texto::ExportarVisaoMenu, T::Item},
    {"mnuImprimir", Texto::ImprimirVisao, T::Item},
    {"mnuExibirGrafico", Texto::ExibirGraficoCelulasSelecionadas, T::Item},
    {"mnu09", {}, T::Separador},
    {"mnuConverterGrafico", Texto::ConverterGraficoInterativo, T::Item},
    {"mnu11", {}, T::Separador},
    {"mnuPropriedades", Texto::Propriedades, T::Item},
    {"mnu12", {}, T::Separador},
};
// The palette rows share one Texto and differ by their suffix: mnuPaleta3 reads as the text of
// Texto::Paleta followed by " 3".
const ItemMenu ItensObjetoGrafico[] = {
    {"mnuTipo", Texto::TipoGrafico, T::Submenu},
    {"mnuArea", Texto::Area, T::Marcavel},
    {"mnuBarras", Texto::Barras, T::Marcavel},
    {"mnuBarrasEmpilhadas", Texto::BarrasEmpilhadas, T::Marcavel},
    {"mnuBarrasHorizontais", Texto::BarrasHorizontais, T::Marcavel},
    {"mnuDispersao", Texto::Dispersao, T::Marcavel},
    {"mnuLinhas", Texto::Linhas, T::Marcavel},
    {"mnuPiramide", Texto::Piramide, T::Marcavel},
    {"mnuPizza", Texto::Pizza, T::Marcavel},
    {"mnuRosca", Texto::Rosca, T::Marcavel},
    {nullptr, {}, T::FimSubmenu},
    {"mnuPaleta", Texto::PaletaCores, T::Submenu},
    {"mnuPaleta1", Texto::Paleta, T::Marcavel, " 1"},
    {"mnuPaleta2", Texto::Paleta, T::Marcavel, " 2"},
    {"mnuPaleta3", Texto::Paleta, T::Marcavel, " 3"},
    {"mnuPaleta4", Texto::Paleta, T::Marcavel, " 4"},
    {"mnuPaleta5", Texto::Paleta, T::Marcavel, " 5"},
    {"mnuPaleta6", Texto::Paleta, T::Marcavel, " 6"},
    {"mnuPaleta7", Texto::Paleta, T::Marcavel, " 7"},
    {"mnuPaleta8", Texto::Paleta, T::Marcavel, " 8"},
    {"mnuPaleta9", Texto::Paleta, T::Marcavel, " 9"},
    {"mnuPaleta10", Texto::Paleta, T::Marcavel, " 10"},
    {nullptr, {}, T::FimSubmenu},
    {"mnu3D", {}, T::Marcavel, "3D"},
    {"mnuGradiente", Texto::Gradiente, T::Marcavel},
    {"mnuLegenda", Texto::Legenda, T::Marcavel},
    {"mnu13", {}, T::Separador},
    {"mnuInteracao", Texto::ComInteracao, T::Marcavel},
    {"mnuNumeroMaximo", Texto::NumeroMaximoItens, T::Item, "..."},
    {"mnu18", {}, T::Separador},
    {"mnuLinhaMeta", Texto::AplicarLinhaMeta, T::Submenu},
    {"mnuNenhumaLinhaMeta", Texto::Nenhuma, T::Item},
    {"mnu14", {}, T::SeparadorLista},
    {"mnuOpcaoLinhaMeta", {}, T::Modelo},
    {nullptr, {}, T::FimSubmenu},
    {"mnuExibirGrade", Texto::ExibirGrade, T::Marcavel},
    {"mnuExibirEtiquetas", Texto::ExibirValores, T::Marcavel},
    {"mnu15", {}, T::Separador},
    {"mnuEixoX", Texto::EixoX, T::Submenu},
    {"mnuExibirLinhasX", Texto::ExibirLinhas, T::Marcavel},
    {"mnuEtiquetaHorizontal", Texto::EtiquetaHorizontal, T::Marcavel},
    {nullptr, {}, T::FimSubmenu},
    {"mnuEixoY", Texto::EixoY, T::Submenu},
    {"mnuExibirLinhasY", Texto::ExibirLinhas, T::Marcavel},
    {nullptr, {}, T::FimSubmenu},
    {"mnu16", {}, T::Separador},
    {"mnuCopiar", Texto::CopiarGrafico, T::Item},
    {"mnuExportarGrafico", Texto::ExportarGraficoMenu, T::Item},
    {"mnu17", {}, T::Separador},
    {"mnuPropriedadesGrafico", Texto::Propriedades, T::Item},
    {"mnu20", {}, T::Separador},
};
const ItemMenu ItensObjetoFim[] = {
    {"mnuExcluir", Texto::Excluir, T::Item},
};

// The run-time error of a control asked for by a name the window does not have.
constexpr int ControleNaoEncontrado = 730;

// Which kind of object an item of the object menu serves, held by the item.
const char* const PropriedadeItensDe = "ItensDe";

} // namespace

// Both menus are children of pai, which deletes them and their actions with itself. The names
// looked up at the end must stand in the tables, or Item throws out of the constructor.
MenusPainel::MenusPainel(QWidget* pai, ControlRegistry& controles)
{
    // The items of one part of a menu, appended to raiz; an item of a list (its template, the separator before it)
    // is left to its list, every other item holds the kind of object it serves.
    auto montar = [this, &controles](QMenu* raiz, std::span<const ItemMenu> itens, std::optional<ItensObjeto> de) {
        // The menus open at this point, innermost last; new items go to the last one. In
        // ItensPainel it grows from mnuPainel to mnuPainel and mnuInserirVisao, then shrinks back
        // at FimSubmenu. A FimSubmenu too many would remove raiz and leave last() without an
        // element.
        QList<QMenu*> pilha{raiz};
        for (const ItemMenu& item : itens) {
            QMenu* atual = pilha.last();
            const QString nome = item.nome ? QString::fromLatin1(item.nome) : QString();
            QAction* acao = nullptr;
            switch (item.tipo) {
            case TipoItem::FimSubmenu:
                pilha.removeLast();
                continue;
            case TipoItem::Submenu: {
                QMenu* sub = atual->addMenu(QString());
                sub->setObjectName(nome);
                // The action that stands for the submenu in its parent carries its caption and
                // visibility, so below the switch a submenu is handled like an item.
                acao = sub->menuAction();
                pilha.append(sub);
                break;
            }
            case TipoItem::Separador:
            case TipoItem::SeparadorLista:
                acao = atual->addSeparator();
                // A separator before a list that may be empty stays hidden until the list is filled.
                acao->setVisible(item.tipo == TipoItem::Separador);
                break;
            case TipoItem::Modelo:
                // Element 0 of a list, hidden because it is a template and no choice of its own.
                acao = atual->addAction(QString());
                acao->setVisible(false);
                break;
            case TipoItem::Item:
            case TipoItem::Marcavel:
                // A legenda is the caption only when there is no Texto: mnu3D gets "3D" here and
                // keeps it, while mnuPaleta1 starts empty and its " 1" goes into the suffix
                // property below.
                acao = atual->addAction(item.legenda && !item.texto ? QString::fromUtf8(item.legenda) : QString());
                acao->setCheckable(item.tipo == TipoItem::Marcavel);
                break;
            }
            // Without the property MostrarItensDe leaves visibility alone; otherwise it would show
            // the template and the separator of an empty list. The items of mnuPainel get no
            // property either, as de is empty there.
            const bool daLista = item.tipo == TipoItem::Modelo || item.tipo == TipoItem::SeparadorLista;
            if (de && !daLista)
                acao->setProperty(PropriedadeItensDe, QVariant::fromValue(static_cast<int>(*de)));
            // A separator without a name is in the menu but cannot be looked up.
            if (nome.isEmpty())
                continue;
            acao->setObjectName(nome);
            if (item.texto)
                acao->setProperty("TextoIdioma", QVariant::fromValue(*item.texto));
            acao->setProperty("SufixoIdioma", item.legenda && item.texto ? QString::fromUtf8(item.legenda) : QString());
            const bool elemento = item.tipo == TipoItem::Modelo;
            // A template is listed as element 0 under its plain name, but its map key has the
            // index: mnuOpcaoBases is found as "mnuOpcaoBases(0)". Other items have index -1 and
            // the same name in both.
            controles.add(nome, elemento ? 0 : -1, acao, true);
            m_itens.insert(elemento ? nome + QStringLiteral("(0)") : nome, acao);
        }
    };
    auto raiz = [this, pai, &controles](const char* nome) {
        auto* menu = new QMenu(pai);
        menu->setObjectName(QString::fromLatin1(nome));
        controles.add(menu->objectName(), -1, menu->menuAction(), true);
        // The map holds actions, so a whole menu is entered by its menuAction.
        m_itens.insert(menu->objectName(), menu->menuAction());
        return menu;
    };
    m_painel = raiz("mnuPainel");
    montar(m_painel, ItensPainel, std::nullopt);
    m_objeto = raiz("mnuObjeto");
    // The order of these calls is the order of the items, since each call appends to the same
    // menu.
    montar(m_objeto, ItensObjetoInicio, ItensObjeto::Ambos);
    montar(m_objeto, ItensObjetoVisao, ItensObjeto::Visao);
    montar(m_objeto, ItensObjetoGrafico, ItensObjeto::Grafico);
    montar(m_objeto, ItensObjetoFim, ItensObjeto::Ambos);

    // Its row has neither Texto nor legenda, so AplicarIdioma does not touch its caption.
    // Disabled, it cannot be triggered and serves as a heading.
    QAction* tipoObjeto = Item(QStringLiteral("mnuTipoObjeto"));
    tipoObjeto->setEnabled(false);
    m_objeto->setDefaultAction(tipoObjeto);
    m_painel->setDefaultAction(Item(QStringLiteral("mnuModoEdicao")));
    // These start checked. Their rows must stay Marcavel, because setChecked does nothing on an
    // action that is not checkable.
    for (const char* marcado : {"mnuGradiente", "mnuExibirEtiquetas", "mnuEtiquetaHorizontal"})
        Item(QString::fromLatin1(marcado))->setChecked(true);
}

// Sets each marked item to shown or hidden, not just hidden, so one menu can switch between a view
// and a chart and back. For ItensObjeto::Grafico, mnuTipo shows, mnuFiltro hides and mnuExcluir,
// which serves both, shows.
void MenusPainel::MostrarItensDe(QMenu* objeto, ItensObjeto de)
{
    for (QAction* acao : objeto->actions()) {
        const QVariant serve = acao->property(PropriedadeItensDe);
        if (serve.isValid()) {
            const auto itensDe = static_cast<ItensObjeto>(serve.toInt());
            acao->setVisible(itensDe == ItensObjeto::Ambos || itensDe == de);
        }
        // The items of a submenu hold their own kind, so they are visited too, even when the
        // submenu itself has just been hidden.
        if (acao->menu())
            MostrarItensDe(acao->menu(), de);
    }
}

// Goes through menus.Menu, so a name missing there raises its error. Both properties items are set
// whatever the kind of object, as only visibility depends on that.
void MenusPainel::HabilitarItensEdicao(const IDashboardMenus& menus, bool edicao)
{
    for (const char* nome : {"mnuPropriedades", "mnuPropriedadesGrafico", "mnuExcluir"})
        menus.Menu(QString::fromLatin1(nome))->setEnabled(edicao);
}

// Does not return null: an unknown name throws, so callers use the result unchecked. A template is
// asked for with its "(0)".
QAction* MenusPainel::Item(const QString& nome) const
{
    QAction* acao = m_itens.value(nome, nullptr);
    if (!acao)
        throw platform::RuntimeError(ControleNaoEncontrado, QStringLiteral("Control '%1' not found").arg(nome));
    return acao;
}

// Builds each caption anew from the stored Texto and suffix, so it can run again after a change of
// language without piling up suffixes. mnuNumeroMaximo becomes its text followed by "...". Actions
// without a Texto keep the caption they have.
void MenusPainel::AplicarIdioma()
{
    // as_const keeps the loop from detaching, and so copying, a shared Qt container.
    for (QAction* acao : std::as_const(m_itens)) {
        const QVariant texto = acao->property("TextoIdioma");
        if (texto.isValid())
            acao->setText(modSistema::ObterTexto(texto.value<Texto>()) + acao->property("SufixoIdioma").toString());
    }
}
