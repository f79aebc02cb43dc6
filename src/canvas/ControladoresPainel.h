#pragma once

#include "charts/ChartController.h"
#include "platform/ado/Recordset.h"
#include "ui/IDashboardHost.h"
#include "ui/TiposObjeto.h"
#include "views/CarregamentoVisao.h"
#include "views/ViewController.h"
#include "views/frmFiltrosRapidos.h"

#include <memory>
#include <type_traits>

class CubosRecusados;
class MemoriaPainel;

// The view and chart controllers of a dashboard host and the hand-overs between them. The dashboard window derives
// from ControladoresPainel<IDashboardHost>, the test host of the views and charts from ControladoresPainel over its
// own host: each hand-over and item query reaches its controller through this one class, so that a test on the test
// host checks the window's wiring.
template <class Host>
class ControladoresPainel : public Host {
    static_assert(std::is_base_of_v<IDashboardHost, Host>);

public:
    ViewController& Visoes() const { return *m_visoes; }
    ChartController& Graficos() const { return *m_graficos; }

    void LigarEventosVisao(pivotcontrol::Quadrixtended* visao) override { m_visoes->LigarEventos(visao); }
    void CarregarFiltrosRapidos() override { frmFiltrosRapidos::Instancia()->CarregarFiltrosRapidos(this); }
    void setVisaoOrigemFiltro(qint32 pIndice) override { m_visoes->Propagacao().setVisaoOrigemFiltro(pIndice); }
    void SincronizarCampos(int pIndice) override { m_visoes->SincronizarCampos(pIndice); }
    void GravarItensSelecionados(int pIndice, qint32 pID_Painel_Objeto) override
    {
        m_visoes->GravarItensSelecionados(pIndice, pID_Painel_Objeto);
    }
    void AplicarFiltrosOutrasVisoes(int pIndice) override { m_visoes->AplicarFiltrosOutrasVisoes(pIndice); }
    void OcultarTotaisGerais(pivotcontrol::Quadrixtended* pVisao, bool pMostrar) override
    {
        m_visoes->OcultarTotaisGerais(pVisao, pMostrar);
    }
    void ExpandCollapseCube(int pIndice, bool pExpandir) override { m_visoes->ExpandCollapseCube(pIndice, pExpandir); }
    void CarregarOpcoesMarcador(qint32 pID_Marcador) override { m_visoes->CarregarOpcoesMarcador(pID_Marcador); }
    void PreencherGrafico(qint32 pID_Painel_Objeto_Base, qint32 pID_Painel_Objeto_Grafico) override
    {
        m_graficos->PreencherGrafico(pID_Painel_Objeto_Base, pID_Painel_Objeto_Grafico);
    }

    // The filter dialogs' item queries, on the views' item states.
    int PegarNumeroItens(int pControleTag, const QString& pDimensao) const override
    {
        return m_visoes->PegarNumeroItens(pControleTag, pDimensao);
    }
    QString PegarCaptionItem(int pControleTag, const QString& pDimensao, int pIndice) const override
    {
        return m_visoes->PegarCaptionItem(pControleTag, pDimensao, pIndice);
    }
    bool PegarCheckItem(int pControleTag, const QString& pDimensao, int pIndice) const override
    {
        return m_visoes->PegarCheckItem(pControleTag, pDimensao, pIndice);
    }
    void PassarCheck(int pControleTag, const QString& pDimensao, int pIndice, bool pMarcado) override
    {
        m_visoes->PassarCheck(pControleTag, pDimensao, pIndice, pMarcado);
    }

protected:
    ControladoresPainel() = default;

    // Made before the host's controls, connected once its menus and templates exist.
    void CriarControladores()
    {
        m_visoes = std::make_unique<ViewController>(*this);
        m_graficos = std::make_unique<ChartController>(*this);
    }
    void LigarControladores()
    {
        m_visoes->Ligar();
        m_graficos->Ligar();
    }

    // Builds the view or chart of one row of the dashboard's objects, within the open's memory; a row of any other
    // kind is skipped.
    void CarregarVisaoOuGrafico(const platform::ado::Recordset& linha, CubosRecusados& recusados,
                                MemoriaPainel& memoria)
    {
        const QString tipo = linha.value(QStringLiteral("Nome")).toString();
        if (tipo == TiposObjeto::kVisao)
            CarregamentoVisao::Carregar(*this, m_visoes->Propagacao(), linha, recusados, memoria);
        else if (tipo == TiposObjeto::kGrafico)
            m_graficos->CarregarGrafico(linha, memoria, recusados);
    }

private:
    std::unique_ptr<ViewController> m_visoes;
    std::unique_ptr<ChartController> m_graficos;
};
