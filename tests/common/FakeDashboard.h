#pragma once

#include "common/FakeDashboardHost.h"

#include <memory>

class ChartController;
class CubosRecusados;
class ViewController;

// The fake host with the dashboard's real view and chart controllers, wired as the window wires them: views and
// charts load from the repository, their events, menu items and hand-overs reach the controllers, and the
// quick-filter pane serves this host. Every hand-over is still written to Chamadas before it is carried out.
// Texts, pictures and shapes are the window's and are not loaded.
class FakeDashboard : public FakeDashboardHost {
public:
    FakeDashboard();
    ~FakeDashboard() override;

    // Builds the stored views and charts of the dashboard, ascending id, and shows the host's widget.
    // The cube files the views could not load are returned.
    CubosRecusados Abrir(qint32 idPainel);

    ViewController& Visoes() { return *m_visoes; }
    ChartController& Graficos() { return *m_graficos; }

    void LigarEventosVisao(pivotcontrol::Quadrixtended* visao) override;
    void CarregarFiltrosRapidos() override;
    void setVisaoOrigemFiltro(qint32 pIndice) override;
    void SincronizarCampos(int pIndice) override;
    void GravarItensSelecionados(int pIndice, qint32 pID_Painel_Objeto) override;
    void AplicarFiltrosOutrasVisoes(int pIndice) override;
    void OcultarTotaisGerais(pivotcontrol::Quadrixtended* pVisao, bool pMostrar) override;
    void ExpandCollapseCube(int pIndice, bool pExpandir) override;
    void CarregarOpcoesMarcador(qint32 pID_Marcador) override;
    void PreencherGrafico(qint32 pID_Painel_Objeto_Base, qint32 pID_Painel_Objeto_Grafico) override;

    int PegarNumeroItens(int pControleTag, const QString& pDimensao) const override;
    QString PegarCaptionItem(int pControleTag, const QString& pDimensao, int pIndice) const override;
    bool PegarCheckItem(int pControleTag, const QString& pDimensao, int pIndice) const override;
    void PassarCheck(int pControleTag, const QString& pDimensao, int pIndice, bool pMarcado) override;

private:
    std::unique_ptr<ViewController> m_visoes;
    std::unique_ptr<ChartController> m_graficos;
};
