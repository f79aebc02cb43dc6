#include "common/FakeDashboard.h"

#include "charts/ChartController.h"
#include "repository/clsPaineis_Objetos.h"
#include "ui/TiposObjeto.h"
#include "views/CarregamentoVisao.h"
#include "views/CubosRecusados.h"
#include "views/MemoriaPainel.h"
#include "views/ViewController.h"
#include "views/frmFiltrosRapidos.h"

#include <QApplication>
#include <QWidget>

FakeDashboard::FakeDashboard()
    : m_visoes(std::make_unique<ViewController>(*this)), m_graficos(std::make_unique<ChartController>(*this))
{
    m_visoes->Ligar();
    m_graficos->Ligar();
}

// The controllers go before the controls they work on.
FakeDashboard::~FakeDashboard() = default;

CubosRecusados FakeDashboard::Abrir(qint32 idPainel)
{
    CubosRecusados recusados;
    MemoriaPainel memoria(0);
    auto linhas = clsPaineis_Objetos::instance().ListarPorID(idPainel);
    for (; linhas && !linhas->isEOF(); linhas->MoveNext()) {
        const QString tipo = linhas->value(QStringLiteral("Nome")).toString();
        if (tipo == TiposObjeto::kVisao)
            CarregamentoVisao::Carregar(*this, m_visoes->Propagacao(), *linhas, recusados, memoria);
        else if (tipo == TiposObjeto::kGrafico)
            m_graficos->CarregarGrafico(*linhas);
    }
    Janela()->show();
    QApplication::processEvents();
    return recusados;
}

void FakeDashboard::LigarEventosVisao(pivotcontrol::Quadrixtended* visao)
{
    FakeDashboardHost::LigarEventosVisao(visao);
    m_visoes->LigarEventos(visao);
}

void FakeDashboard::CarregarFiltrosRapidos()
{
    FakeDashboardHost::CarregarFiltrosRapidos();
    frmFiltrosRapidos::Instancia()->CarregarFiltrosRapidos(this);
}

void FakeDashboard::setVisaoOrigemFiltro(qint32 pIndice)
{
    FakeDashboardHost::setVisaoOrigemFiltro(pIndice);
    m_visoes->Propagacao().setVisaoOrigemFiltro(pIndice);
}

void FakeDashboard::SincronizarCampos(int pIndice)
{
    FakeDashboardHost::SincronizarCampos(pIndice);
    m_visoes->SincronizarCampos(pIndice);
}

void FakeDashboard::GravarItensSelecionados(int pIndice, qint32 pID_Painel_Objeto)
{
    FakeDashboardHost::GravarItensSelecionados(pIndice, pID_Painel_Objeto);
    m_visoes->GravarItensSelecionados(pIndice, pID_Painel_Objeto);
}

void FakeDashboard::AplicarFiltrosOutrasVisoes(int pIndice)
{
    FakeDashboardHost::AplicarFiltrosOutrasVisoes(pIndice);
    m_visoes->AplicarFiltrosOutrasVisoes(pIndice);
}

void FakeDashboard::OcultarTotaisGerais(pivotcontrol::Quadrixtended* pVisao, bool pMostrar)
{
    FakeDashboardHost::OcultarTotaisGerais(pVisao, pMostrar);
    m_visoes->OcultarTotaisGerais(pVisao, pMostrar);
}

void FakeDashboard::ExpandCollapseCube(int pIndice, bool pExpandir)
{
    FakeDashboardHost::ExpandCollapseCube(pIndice, pExpandir);
    m_visoes->ExpandCollapseCube(pIndice, pExpandir);
}

void FakeDashboard::CarregarOpcoesMarcador(qint32 pID_Marcador)
{
    FakeDashboardHost::CarregarOpcoesMarcador(pID_Marcador);
    m_visoes->CarregarOpcoesMarcador(pID_Marcador);
}

void FakeDashboard::PreencherGrafico(qint32 pID_Painel_Objeto_Base, qint32 pID_Painel_Objeto_Grafico)
{
    FakeDashboardHost::PreencherGrafico(pID_Painel_Objeto_Base, pID_Painel_Objeto_Grafico);
    m_graficos->PreencherGrafico(pID_Painel_Objeto_Base, pID_Painel_Objeto_Grafico);
}

int FakeDashboard::PegarNumeroItens(int pControleTag, const QString& pDimensao) const
{
    return m_visoes->PegarNumeroItens(pControleTag, pDimensao);
}

QString FakeDashboard::PegarCaptionItem(int pControleTag, const QString& pDimensao, int pIndice) const
{
    return m_visoes->PegarCaptionItem(pControleTag, pDimensao, pIndice);
}

bool FakeDashboard::PegarCheckItem(int pControleTag, const QString& pDimensao, int pIndice) const
{
    return m_visoes->PegarCheckItem(pControleTag, pDimensao, pIndice);
}

void FakeDashboard::PassarCheck(int pControleTag, const QString& pDimensao, int pIndice, bool pMarcado)
{
    m_visoes->PassarCheck(pControleTag, pDimensao, pIndice, pMarcado);
}
