#pragma once

#include "canvas/CRect.h"
#include "canvas/ControladoresPainel.h"
#include "ui/IDashboardHost.h"
#include "ui/ObjectSlots.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QScrollBar;
class QTimer;
class DesignController;
class EscopoVariaveis;
class MenusPainel;
class ObjectCommands;
class PictureCache;
class PictureControl;

namespace charts {
class ChartControl;
}
namespace pivotcontrol {
class Quadrixtended;
}
namespace platform::ado {
class Recordset;
}

// A dashboard window: a maximized child of the main window's client area, one per open dashboard.
// Its caption is the dashboard's name (an open dashboard is found by it) and its tag "P" and the
// dashboard's id (the key by which the shell closes and retitles it). Nobody keeps a reference.
//
// Each dashboard object is one element of the control array of its kind; element 0 of every
// array is a hidden template the others are loaded from. Every control of the window (fixed
// ones, templates, run-time elements and menu items) is listed in load order in Controles().
//
// The window is the host of its subsystems' controllers (design, object commands, views, charts):
// it builds them and hands each the IDashboardHost it implements; the hand-overs between the view and
// chart controllers are ControladoresPainel's, the same for the test host of those controllers.
class frmPainel : public QWidget, public ControladoresPainel<IDashboardHost> {
    Q_OBJECT
public:
    frmPainel();
    ~frmPainel() override;

    // Opens the dashboard: an open window with that caption only gets the focus; otherwise a new
    // window takes caption, tag, colour and scroll bars from the dashboard's row, builds its
    // objects and is shown. False when it could not be opened: the failure is shown, and neither
    // the busy window nor a half-built dashboard window is left behind. A new window is handed to
    // aoAbrir once it is in its mode, before it shows (its scroll ranges are then set first).
    static bool AbrirPainel(const QString& nome, qint32 idPainel,
                            const std::function<void(IDashboardHost&)>& aoAbrir = {});
    bool AbrirOutroPainel(const QString& nome, qint32 idPainel,
                          const std::function<void(IDashboardHost&)>& aoAbrir = {}) override;

    // Builds every stored object of the dashboard on this (still hidden) window, ascending id:
    // one element of its kind's array and one registry slot each. Rows of an unknown kind are
    // skipped. Nothing is written to the repository. A dashboard of more objects than Lumetra.ini's
    // Dashboard Object Limit builds nothing and says how many it holds: false. The pictures share the
    // open's pixel budget and decoding time (PictureCache), every object its memory limit (MemoriaPainel: each
    // object's own controls before it is built, then what its data, result, series or pixels take), the texts its
    // text budget (EscopoVariaveis); cube files that would not load, objects left empty or out and texts cut for
    // the budget are said once, in one message at the end. The walk yields to
    // the event loop at least every 50 ms; false, touching nothing more of the window, when the window
    // was closed meanwhile.
    bool CarregarObjetos(qint32 pID_Painel);

    QWidget* Janela() override { return this; }
    QString Caption() const override { return windowTitle(); }
    void setCaption(const QString& legenda) { setWindowTitle(legenda); }
    QString Tag() const override;
    void setTag(const QString& tag);
    qint32 BackColor() const;
    void setBackColor(qint32 cor) override;

    // ---- design mode, moving and resizing, scrolling, full screen, the dashboard picture
    // (behaviour in DesignController and ImagemPainel)
    // Ends in the mode asked for, with every setting of that mode applied again.
    void ModoEdicao(bool pHabilitado);
    bool EmModoEdicao() const override;
    bool Carregado() const override { return m_carregado; }
    void setCarregado(bool carregado) override { m_carregado = carregado; }
    void mnuModoEdicao_Click();
    // Places the handles around the object dropped last (when asked to show them), then shows or hides them.
    void ShowHandles(bool bShowHandles) override;
    void LimparSelecao();
    void mnuExibirBarras_Click();
    void mnuTelaCheia_Click();
    void mnuCopiarImagem_Click();
    void mnuExportarImagem_Click();
    DesignController* Desenho() const { return m_desenho.get(); }

    bool ProcessandoFiltroRapido() const override { return m_processandoFiltroRapido; }
    void setProcessandoFiltroRapido(bool processando) override { m_processandoFiltroRapido = processando; }

    // ---- object registry: one slot per object, slot 0 never holds one
    // The slot of an object: found, or appended when there is none. With Apagar the slot found
    // is retired (its ID set to 0) and 0 is returned, found or not; nothing is appended then.
    int IndicePosicaoInicial(qint32 pID_Painel_Objeto, bool Apagar) override;
    // A slot by index; an index outside the registry is run-time error 9.
    clsObjetos& PosicaoInicial(int indice) override;
    const clsObjetos& PosicaoInicial(int indice) const override;
    int PosicaoInicialLimite() const { return m_slots.Limite(); }

    // ---- controls
    const ControlRegistry& Controles() const override { return m_controles; }
    // Picture element i; null when not loaded.
    PictureControl* picImagem(int indice) const;

    // Menu items by name (mnuModoEdicao, the template of mnuOpcaoBases as "mnuOpcaoBases(0)", ...); a name the
    // menus do not have is run-time error 730 (MenusPainel::Item).
    QAction* Menu(const QString& nome) const override;
    QMenu* mnuPainel() const;
    QMenu* mnuObjeto() const override;
    QScrollBar* HScroll1() const override { return m_hScroll; }
    QScrollBar* VScroll1() const override { return m_vScroll; }
    QWidget* picGrafico() const override { return m_picGrafico; }
    QTimer* tmrPopUpMenu() const { return m_tmrPopUpMenu; }

    // Where the canvas menu was last opened, in twips of the client area.
    qint32 PontoCliqueX() const override { return m_pontoCliqueX; }
    qint32 PontoCliqueY() const override { return m_pontoCliqueY; }
    QWidget* Controle() const override { return m_controle; }
    void setControle(QWidget* controle) override { m_controle = controle; }

    // ---- pivot views and charts (the hand-overs to their controllers are ControladoresPainel's)
    // The state of an item text in the view controller's item states: "S" shown, "N" hidden, "E" when
    // the text has no entry. Texts that differ only in case share one entry.
    QString EstadoItem(const QString& texto) const;
    // The chart window of the view's selected cells, drawn by the timer once the menu has closed.
    void mnuExibirGrafico_Click();
    void tmrPopUpMenu_Timer();

    // Menu captions and the captions of the two text templates in the current language.
    void AplicarIdioma();

    // Each activation of a filled window makes the quick-filter pane serve it again.
    void Form_Activate();

    // ---- loading of elements (asked by the controllers)
    QWidget* CarregarElemento(const QString& matriz) override;
    void Registrar(const QString& nome, int indice, QObject* controle, bool menu = false) override;
    void DescarregarItensMenu(const QString& matriz) override;
    void DefinirTag(QObject* controle, const QString& tag) override;
    // Connects the handlers of a view's own events (clicks, pivots, filters) to this window, and its drag.
    void LigarEventosVisao(pivotcontrol::Quadrixtended* visao) override;
    // A press on a chart moves it in design mode.
    void LigarEventosGrafico(charts::ChartControl* grafico) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void CriarModelos();
    void CriarMenus();
    void CriarAlcas();
    void LayoutBarras();
    void FocarCanvas();
    void AbrirMenuPainel(const QPoint& ponto);
    void RecarregarFontesDados();

    // The caption of a text or link text, within the open's text budget.
    static QString TextoMostrado(const platform::ado::Recordset& linha, EscopoVariaveis& textos);
    void CarregarTexto(const platform::ado::Recordset& linha, EscopoVariaveis& textos);
    void CarregarTextoLigacao(const platform::ado::Recordset& linha, EscopoVariaveis& textos);
    // The picture comes from the open's cache, within its budgets; it may yield while it decodes, after which
    // nothing of the window is touched when the window is gone. Its note counts against the text budget.
    void CarregarImagem(const platform::ado::Recordset& linha, PictureCache& imagens, EscopoVariaveis& textos);
    void CarregarForma(const platform::ado::Recordset& linha);
    static void DesfazerAbertura(QPointer<frmPainel>& janela, bool ocupado);

    ControlRegistry m_controles;
    std::unique_ptr<MenusPainel> m_menus;
    QScrollBar* m_hScroll = nullptr;
    QScrollBar* m_vScroll = nullptr;
    QWidget* m_picGrafico = nullptr;
    QTimer* m_tmrPopUpMenu = nullptr;

    // State shared by the view, chart and drag code living in this window.
    ObjectSlots m_slots;
    // Object menus, links, deleting and inserting.
    std::unique_ptr<ObjectCommands> m_objetos;
    qint32 m_pontoCliqueX = 0;
    qint32 m_pontoCliqueY = 0;
    QPointer<QWidget> m_controle;
    bool m_carregado = false;
    bool m_processandoFiltroRapido = false;
    // Design mode and the drag state. Last, so that it goes first: it filters the program's
    // mouse events while the rest of the window is still whole.
    std::unique_ptr<DesignController> m_desenho;
};
