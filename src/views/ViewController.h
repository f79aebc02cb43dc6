#pragma once

#include "pivot/EventArgs.h"
#include "views/AvisoPorLote.h"
#include "views/FilterPropagation.h"

#include <QPoint>
#include <QString>

#include <functional>

class IDashboardHost;
class IDashboardRegistry;

namespace pivot {
class PivotCube;
}
namespace pivotcontrol {
class Quadrixtended;
}

// What the pivot views of a dashboard window do: the handlers of their events, their context menu
// and its commands. Attached to one window for its whole life; the window's members of the same
// names hand over to it. Views are addressed by their element number in the window's cubCubo array.
class ViewController {
public:
    explicit ViewController(IDashboardHost& janela);

    FilterPropagation& Propagacao() { return m_propagacao; }
    const FilterPropagation& Propagacao() const { return m_propagacao; }

    // Connects the view items of the object menu to their commands.
    void Ligar();
    // Connects the handlers of the view's events (the view is already an element of the window).
    void LigarEventos(pivotcontrol::Quadrixtended* visao);

    // ---- the view's events
    // Stores the ranking of the row fields.
    void DblClick(int indice);
    // Keeps the grid's own message away; a filter that leaves nothing gets the window's, once for
    // all the views one action empties.
    void Error(int indice, pivot::ErrorArgs* erro);
    // Stores the hidden items, refills the chart built on the view and, when the view starts or
    // leads the chain and applies its filters, carries them to the other views.
    void Filter(int indice);
    void InvalidFilter(int indice);
    // Delete hides the data field under the mouse.
    void KeyUp(int indice, pivot::KeyArgs* tecla);
    // Every press ends the filter chain.
    void MouseDown(int indice, pivot::MouseArgs* args);
    // Left: a view without rows and columns says why; right: the view's context menu (also opened by
    // the Menu key and Shift+F10 on the view).
    void MouseUp(int indice, pivot::MouseArgs* args);
    // Stores the layout after the user moved a field, and refills the chart built on the view.
    void Pivot(int indice);
    // Colours a cell being drawn by the view's performance marker.
    void FetchAttributes(int indice, pivot::CellAttributes* celula);

    // ---- routines of the window
    void SincronizarCampos(int indice);
    void GravarItensSelecionados(int indice, qint32 pID_Painel_Objeto);
    void AplicarFiltrosOutrasVisoes(int indice);
    // Totals of the view's non-data fields shown or hidden, the choice stored, the view collapsed.
    void OcultarTotaisGerais(pivotcontrol::Quadrixtended* visao, bool mostrar);
    void ExpandCollapseCube(int indice, bool expandir);
    // Rebuilds the marker entries of the marker submenu from the repository, the object's
    // marker checked; the separator before them shows only when there is one.
    void CarregarOpcoesMarcador(qint32 pID_Marcador);

    // ---- commands of the view menu, on the window's Controle. A flag item arrives with the check
    // mark Qt has just reversed: `marcado` is the reverse of the mark the menu showed.
    void mnuAplicarFiltros_Click(bool marcado);
    void mnuIgnorarFiltros_Click(bool marcado);
    void mnuLimparFiltros_Click();
    void mnuOcultarTotais_Click(bool marcado);
    void mnuRecolher_Click();
    void mnuExpandir_Click();
    void mnuInverter_Click();
    void mnuImprimir_Click();
    void mnuExportar_Click();
    // The marker submenu, on the window's Controle: marker entry i, or none.
    void mnuOpcaoMarcador_Click(int indice);
    void mnuNenhumMarcador_Click();
    void mnuConfigurarMarcadores_Click();
    void mnuFiltro_Click();

    // ---- the advanced filter's access to a view: the field captioned pDimensao of view element
    // pControleTag, found anew by each call; a view or field that does not exist fails the call.
    int PegarNumeroItens(int pControleTag, const QString& pDimensao) const;
    QString PegarCaptionItem(int pControleTag, const QString& pDimensao, int pIndice) const;
    bool PegarCheckItem(int pControleTag, const QString& pDimensao, int pIndice) const;
    // Writes the item's visibility, also when it does not change.
    void PassarCheck(int pControleTag, const QString& pDimensao, int pIndice, bool pMarcado) const;

    // The views of the window with their cubes (CuboVisao::Visoes).
    static QList<FilterPropagation::Visao> Visoes(IDashboardRegistry& janela);

    // The engine behind a view.
    static pivot::PivotCube* Cubo(pivotcontrol::Quadrixtended* visao);

private:
    pivotcontrol::Quadrixtended* Visao(int indice) const;
    pivotcontrol::Quadrixtended* VisaoDoMenu() const;
    // The field of a view by its caption, case counting; fails when there is none.
    pivot::Field CampoPorLegenda(int indice, const QString& legenda) const;
    int Indice(const pivotcontrol::Quadrixtended* visao) const;
    qint32 Id(const pivotcontrol::Quadrixtended* visao) const;
    // The view menu, popped up at that point of the screen.
    void AbrirMenu(pivotcontrol::Quadrixtended* visao, const QPoint& onde);
    // The chart built on the view, refilled; true when there is one.
    bool PreencherGraficoVinculado(qint32 idVisao);
    // Runs a handler at an event boundary: a failure is shown, never passed on.
    void Protegido(const QString& rotina, const std::function<void()>& acao);

    IDashboardHost& m_janela;
    FilterPropagation m_propagacao;
    // Filter handlers running, nested ones included.
    int m_filtrosEmCurso = 0;
    // Texto::SemResultadosFiltroSelecionado once for the views that one action leaves empty.
    AvisoPorLote m_semResultados;
};
