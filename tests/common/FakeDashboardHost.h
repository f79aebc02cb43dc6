#pragma once

#include "ui/ControlRegistry.h"
#include "ui/IDashboardHost.h"
#include "ui/ObjectSlots.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class MenusPainel;
class QWidget;

// A dashboard host without the dashboard window, for the tests of its controllers and dialogs: a plain
// widget holds the controls a test places on it, the registry of controls and the object slots are the
// real ones, the two menus are the window's (MenusPainel: an item the window lacks is refused here as there), and
// every hand-over to another controller
// is written to Chamadas instead of being carried out. The item queries of the filter dialogs read and
// write Itens.
class FakeDashboardHost : public IDashboardHost {
public:
    FakeDashboardHost();
    ~FakeDashboardHost() override;

    // Lists a control the test made on Janela() as element indice of matriz, tagged with id (none for 0).
    void Colocar(const QString& matriz, int indice, QWidget* controle, qint32 id = 0);

    // Each hand-over and window command as it was asked, in order: "SincronizarCampos(2)", ...
    QStringList Chamadas;
    // A view's items by "tag/dimension": caption and check mark, in order.
    struct Item {
        QString caption;
        bool marcado = false;
    };
    QHash<QString, QList<Item>> Itens;
    // What AbrirOutroPainel does; by default it opens nothing and says so.
    std::function<bool(const QString&, qint32, const std::function<void(IDashboardHost&)>&)> aoAbrirOutro;
    QString caption;
    QString tag = QStringLiteral("P1");
    bool modoEdicao = false;

    // ---- the window
    QWidget* Janela() override;
    QString Caption() const override { return caption; }
    QString Tag() const override { return tag; }
    void setBackColor(qint32 cor) override;
    bool EmModoEdicao() const override { return modoEdicao; }
    void ShowHandles(bool bShowHandles) override;
    bool Carregado() const override { return m_carregado; }
    void setCarregado(bool carregado) override { m_carregado = carregado; }
    bool AbrirOutroPainel(const QString& nome, qint32 idPainel,
                          const std::function<void(IDashboardHost&)>& aoAbrir = {}) override;

    // ---- registry
    int IndicePosicaoInicial(qint32 pID_Painel_Objeto, bool Apagar) override;
    clsObjetos& PosicaoInicial(int indice) override;
    const clsObjetos& PosicaoInicial(int indice) const override;
    const ControlRegistry& Controles() const override { return m_controles; }
    void DefinirTag(QObject* controle, const QString& tag) override;
    QWidget* CarregarElemento(const QString& matriz) override;
    void Registrar(const QString& nome, int indice, QObject* controle, bool menu = false) override;
    void DescarregarItensMenu(const QString& matriz) override;
    void LigarEventosVisao(pivotcontrol::Quadrixtended* visao) override;
    void LigarEventosGrafico(charts::ChartControl* grafico) override;

    // ---- menus and scroll bars
    QAction* Menu(const QString& nome) const override;
    QMenu* mnuObjeto() const override;
    QScrollBar* HScroll1() const override { return m_hScroll; }
    QScrollBar* VScroll1() const override { return m_vScroll; }
    QWidget* picGrafico() const override { return m_picGrafico; }
    qint32 PontoCliqueX() const override { return 0; }
    qint32 PontoCliqueY() const override { return 0; }
    QWidget* Controle() const override { return m_controle; }
    void setControle(QWidget* controle) override { m_controle = controle; }

    // ---- hand-overs
    void CarregarFiltrosRapidos() override;
    bool ProcessandoFiltroRapido() const override { return m_processandoFiltroRapido; }
    void setProcessandoFiltroRapido(bool processando) override { m_processandoFiltroRapido = processando; }
    void setVisaoOrigemFiltro(qint32 pIndice) override;
    void SincronizarCampos(int pIndice) override;
    void GravarItensSelecionados(int pIndice, qint32 pID_Painel_Objeto) override;
    void AplicarFiltrosOutrasVisoes(int pIndice) override;
    void OcultarTotaisGerais(pivotcontrol::Quadrixtended* pVisao, bool pMostrar) override;
    void ExpandCollapseCube(int pIndice, bool pExpandir) override;
    void CarregarOpcoesMarcador(qint32 pID_Marcador) override;
    void PreencherGrafico(qint32 pID_Painel_Objeto_Base, qint32 pID_Painel_Objeto_Grafico) override;

    // ---- the filter dialogs' item queries, on Itens
    int PegarNumeroItens(int pControleTag, const QString& pDimensao) const override;
    QString PegarCaptionItem(int pControleTag, const QString& pDimensao, int pIndice) const override;
    bool PegarCheckItem(int pControleTag, const QString& pDimensao, int pIndice) const override;
    void PassarCheck(int pControleTag, const QString& pDimensao, int pIndice, bool pMarcado) override;

private:
    const Item& ItemDe(int tag, const QString& dimensao, int indice) const;

    std::unique_ptr<QWidget> m_janela;
    ControlRegistry m_controles;
    ObjectSlots m_slots;
    std::unique_ptr<MenusPainel> m_menus;
    QScrollBar* m_hScroll = nullptr;
    QScrollBar* m_vScroll = nullptr;
    QWidget* m_picGrafico = nullptr;
    QPointer<QWidget> m_controle;
    bool m_carregado = false;
    bool m_processandoFiltroRapido = false;
};
