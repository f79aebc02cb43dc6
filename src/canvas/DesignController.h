#pragma once

#include "canvas/CRect.h"

#include <QCursor>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>

class DragFrameOverlay;
class IDashboardHost;
class QMouseEvent;

namespace charts {
class ChartControl;
struct ChartMouseArgs;
}
namespace pivot {
struct MouseArgs;
}
namespace pivotcontrol {
class Quadrixtended;
}

// Design mode of one dashboard window: the mode switch, the eight sizing handles, moving and
// resizing objects on the screen's 8-pixel grid with the save at the drop, the scroll bars and
// full screen. The window hands its menu items, bars and mouse events over to it.
//
// While a move or resize is under way the window holds the mouse and the controller, which filters
// the events of the whole program, takes every move and release (and every press on this window),
// whichever object the press began on. Positions come from the events' own global positions,
// never from the cursor, so a test drives a drag with the events it sends.
class DesignController : public QObject {
    Q_OBJECT
public:
    enum Estado { Parado = 0, Movendo = 1, Redimensionando = 2 };
    // The grid step of a drag, in screen pixels; also the smallest side a drop leaves.
    static constexpr int Passo = 8;

    explicit DesignController(IDashboardHost* painel);
    ~DesignController() override;

    // snap(v): the grid line at or toward zero from v.
    static int Encaixar(int v) { return v / Passo * Passo; }
    // Where the eight handles of a rectangle (twips) go: corners and edge middles clockwise from
    // the top-left corner, each centred half a pixel inside the edge.
    static std::array<QPointF, 8> LugaresAlcas(const CRect& r, int larguraAlca, int alturaAlca);

    // ---- design mode
    bool ModoEdicaoAtivo() const { return m_modoEdicaoAtivo; }
    // Ends in the mode asked for, with every setting of that mode applied again.
    void ModoEdicao(bool pHabilitado);
    // Toggles the mode and applies it to every control of the window, in load order, letting the event loop run at
    // least every FatiaMs while views refresh; it stops, touching nothing more, when the window closes meanwhile.
    void mnuModoEdicao_Click();
    static constexpr qint64 FatiaMs = 20;

    // ---- handles and drags
    void CriarAlcas();
    void ShowHandles(bool bShowHandles);
    void LimparSelecao();
    // Starts moving the control from the press being handled.
    void IniciarArraste(QWidget* controle);
    void picHandle_MouseDown(int indice, Qt::MouseButton botao);
    // The window's own mouse: a press on the canvas (twips of the client area), the pointer
    // (screen pixels) and the release.
    void Form_MouseDown(Qt::MouseButton botao, double x, double y);
    void Form_MouseMove(const QPoint& cursorGlobal);
    void Form_MouseUp(Qt::MouseButton botao);
    // The press handlers of the objects that can start a move.
    void Objeto_MouseDown(QWidget* controle, Qt::MouseButton botao);
    void cubCubo_MouseDown(pivotcontrol::Quadrixtended* visao, const pivot::MouseArgs* args);
    void crtGrafico_MouseDown(charts::ChartControl* grafico, const charts::ChartMouseArgs* args);
    // Connects a view's or a chart's mouse-down to the move.
    void LigarVisao(pivotcontrol::Quadrixtended* visao);
    void LigarGrafico(charts::ChartControl* grafico);

    QWidget* ControleSelecionado() const { return m_controleSelecionado; }
    int EstadoArraste() const { return m_estadoArraste; }
    int AlcaAtiva() const { return m_alcaAtiva; }
    const CRect& RetanguloArraste() const { return m_retanguloArraste; }
    // The frame shown, in screen pixels and normalised; null when none is shown.
    QRect Moldura() const;

    // ---- scrolling and full screen
    // What the two scroll bars need for a dashboard whose objects end at fim (twips, unscrolled) in a
    // client area of visivel twips, the bars being espessura thick (width: the vertical bar's, height:
    // the horizontal one's): a bar shows when it is always wanted (sempre) or when the objects reach
    // past the room the other bar leaves; its maximum is how far the objects reach past that room, so
    // the range is the dashboard's own extent, whatever the window's size was before. Its page is that
    // room: the thumb is the share of the dashboard in view, and a click beside it moves a window's length.
    struct Barra {
        int maximo;
        bool exibir;
        int pagina;
        bool operator==(const Barra&) const = default;
    };
    struct Barras {
        Barra horizontal, vertical;
        bool operator==(const Barras&) const = default;
    };
    static Barras MedirBarras(const QPoint& fim, const QSize& visivel, const QSize& espessura, bool sempre);
    // Both bars measured for the window's objects and its size, and applied (a value past the new
    // maximum comes back to it, and the objects with it); run when the window changes size or shows,
    // when its bars' range is set, after a drop and when the bars are switched. Until the opener has
    // restored the stored values only their visibility is set; the range stays open.
    void AjustarBarras();
    void HScroll1_Change();
    void VScroll1_Change();
    void mnuExibirBarras_Click(bool exibir);
    void mnuTelaCheia_Click();

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void AplicarModo();
    void DesenharRetanguloArraste();
    // The registered object of this window that a press on the widget lands on, or null.
    QWidget* ObjetoSob(QWidget* widget) const;
    // The window's client area in screen pixels.
    QRect AreaGlobal() const;
    void Capturar(bool capturar);
    void Soltar();
    void Rolar(bool horizontal);
    // The farthest right and bottom edges of the window's objects, unscrolled, in twips.
    QPoint FimDosObjetos() const;
    template <typename F>
    void Protegido(const char* rotina, F&& f);

    IDashboardHost* m_painel;
    // The window itself: it holds the mouse during a drag and its events are filtered here.
    QWidget* m_janela;
    QPointer<DragFrameOverlay> m_moldura;
    // True from the window's load: a window starts in design mode until its opener sets one.
    bool m_modoEdicaoAtivo = true;
    QPointer<QWidget> m_controleSelecionado;
    int m_estadoArraste = Parado;
    int m_alcaAtiva = 0;
    CRect m_retanguloArraste;
    // While moving: the press position less the object's top-left corner, screen pixels.
    QPoint m_deslocamentoArraste;
    // Where the press being handled happened, screen pixels.
    QPoint m_cliqueGlobal;
    // The pointer of link texts and linked pictures outside design mode.
    QCursor m_cursorLigacao;
    // AjustarBarras at work: the range it sets comes back as a change of range.
    bool m_ajustandoBarras = false;
};
