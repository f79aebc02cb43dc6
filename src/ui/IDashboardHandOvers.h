#pragma once

#include <QtGlobal>

namespace pivotcontrol {
class Quadrixtended;
}

// What one subsystem's controller hands over to another's through the window: the views' filters,
// layouts and totals, the quick-filter pane, the markers of the object menu and the charts built on views.
class IDashboardHandOvers {
public:
    virtual ~IDashboardHandOvers() = default;

    // Makes the quick-filter pane serve this window.
    virtual void CarregarFiltrosRapidos() = 0;
    // Several views are being filtered by code; their filter handling must not spread further.
    virtual bool ProcessandoFiltroRapido() const = 0;
    virtual void setProcessandoFiltroRapido(bool processando) = 0;
    virtual void setVisaoOrigemFiltro(qint32 pIndice) = 0;
    virtual void SincronizarCampos(int pIndice) = 0;
    virtual void GravarItensSelecionados(int pIndice, qint32 pID_Painel_Objeto) = 0;
    virtual void AplicarFiltrosOutrasVisoes(int pIndice) = 0;
    virtual void OcultarTotaisGerais(pivotcontrol::Quadrixtended* pVisao, bool pMostrar) = 0;
    virtual void ExpandCollapseCube(int pIndice, bool pExpandir) = 0;
    virtual void CarregarOpcoesMarcador(qint32 pID_Marcador) = 0;
    // Refills the chart built on a view from that view.
    virtual void PreencherGrafico(qint32 pID_Painel_Objeto_Base, qint32 pID_Painel_Objeto_Grafico) = 0;
};
