#pragma once

#include "ui/HostPointer.h"
#include "ui/clsAutoPositioner.h"

#include <QHash>
#include <QLocale>
#include <QPoint>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class IDashboardHost;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QSizeGrip;

namespace pivotcontrol {
class Quadrixtended;
}
namespace charts {
class ChartControl;
struct ChartMouseArgs;
} // namespace charts

// The chart of the cells selected in a view of a dashboard, in a floating window over the main
// window: one window at a time, frameless, out of the task bar, sized by its edges and moved by its
// background and title. Nothing is stored: the ticks of its menu are the only record of the
// options, and each opening starts from the same ticks. Every chart is drawn afresh from the
// selection of the dashboard window that opened it; a further request while the window is shown
// draws the new cells beside the chart before (a line over bars).
class frmGrafico : public QWidget {
    Q_OBJECT
public:
    // The open window, or null.
    static frmGrafico* Instancia() { return s_instancia; }
    // What the view command's timer does for a dashboard window: the open, visible window draws the
    // selection again beside its chart; otherwise the window opens for that dashboard, owned by the
    // main window, and takes the keyboard. A view without chosen cells gets a hint instead of a chart. A
    // failure is shown, never passed on.
    static void MostrarSelecao(IDashboardHost* painel);

    // Opens for the dashboard window painel (the source of every chart): lays itself out, takes half
    // the screen's width and two thirds of its height, centred, lists the goal lines, sets its texts
    // and draws the selection. It closes for good (deleted) when closed.
    explicit frmGrafico(IDashboardHost* painel, QWidget* dono = nullptr);
    ~frmGrafico() override;

    // Draws the selection. A window kept open draws with pManterGraficoAnterior True: the values
    // before go to series 0 as bars and the new ones over them as a line, when the selection is one
    // row or column. No array (no selection, no view, the dashboard gone) hides the chart.
    void RenderizarGrafico(bool pManterGraficoAnterior);
    // Rebuilds the goal-line items from the repository, none ticked.
    void CarregarLinhasMeta();
    // Maximised back to normal and centred, normal to maximised; minimised stays.
    void AlternarMaximizado();
    // Lets the window system move the window with the mouse held down on it, or follows the mouse
    // where the system will not.
    void MoverJanela();
    void AplicarIdioma();

    // ---- the window's state
    HostPointer PainelOrigem;
    // Whether the last chart drawn had several series (or was a scatter chart).
    bool SeriesMultiplas = false;
    // Whether the last number read had decimals: the value axis then shows two.
    bool FormatoMonetario = false;
    // Where the charts' arrays come from; by default the selection of PainelOrigem's Controle.
    std::function<QVariant()> Fonte;
    // Numbers in cells and goal lines are read under this locale (the user's by default).
    const QLocale& Locale() const { return m_locale; }
    void setLocale(const QLocale& locale) { m_locale = locale; }

    // ---- handlers
    void cmdFechar_Click();
    void crtGrafico_MouseUp(charts::ChartMouseArgs* args);
    // The menu at that point of the screen (the pointer for the right button, beside the chart for the
    // Menu key and Shift+F10); the goal lines only where the chart has axes.
    void AbrirMenu(const QPoint& onde);
    // The type codes 1-9 of the dashboard's charts.
    void mnuTipo_Click(int codigo);
    void mnuPaleta_Click(int codigo);
    // An on/off item arrives with the tick Qt has just reversed.
    void mnuOpcao_Click(const char* item, bool marcado);
    // After a goal-line item's tick was reversed: every ticked goal line drawn again, in item order.
    void mnuOpcaoLinhaMeta_Click();
    void mnuNenhumaLinhaMeta_Click();
    void mnuCopiar_Click();
    void ExportarGrafico();

    // ---- controls
    charts::ChartControl* crtGrafico() const { return m_crtGrafico; }
    QWidget* shpTitulo() const { return m_shpTitulo; }
    QLabel* picSubTitulo() const { return m_picSubTitulo; }
    QLabel* lblTitulo() const { return m_lblTitulo; }
    QWidget* shpRodape() const { return m_shpRodape; }
    QPushButton* cmdFechar() const { return m_cmdFechar; }
    QMenu* mnuMenu() const { return m_mnuMenu; }
    // A menu item by name; goal-line item i as "mnuOpcaoLinhaMeta(i)". Null when there is none.
    QAction* Menu(const QString& nome) const;
    // The goal-line items, the hidden template first.
    const QList<QAction*>& mnuOpcaoLinhaMeta() const { return m_opcoesLinhaMeta; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void CriarControles();
    void CriarMenu();
    QAction* NovoItem(QMenu* menu, const char* nome, bool marcavel = false, bool marcado = false);
    // The view of a dashboard whose cells are charted: null when there is no dashboard, no object, or
    // it is no view of that dashboard.
    static pivotcontrol::Quadrixtended* VisaoDe(IDashboardHost* painel);
    pivotcontrol::Quadrixtended* VisaoOrigem() const;
    // The array of the selection: nothing without such a view.
    QVariant Selecao() const;
    // The edges of the window within reach of a point of it.
    Qt::Edges Bordas(const QPoint& ponto) const;
    // Runs a handler at an event boundary: a failure is shown, never passed on.
    void Protegido(const QString& rotina, const std::function<void()>& acao);

    static inline QPointer<frmGrafico> s_instancia;

    QWidget* m_shpTitulo = nullptr;
    QLabel* m_picSubTitulo = nullptr;
    QLabel* m_lblTitulo = nullptr;
    charts::ChartControl* m_crtGrafico = nullptr;
    QWidget* m_shpRodape = nullptr;
    QPushButton* m_cmdFechar = nullptr;
    QSizeGrip* m_alca = nullptr;
    QMenu* m_mnuMenu = nullptr;
    QHash<QString, QAction*> m_itens;
    QActionGroup* m_tipos = nullptr;
    QActionGroup* m_paletas = nullptr;
    QList<QAction*> m_opcoesLinhaMeta;
    clsAutoPositioner m_posicionador;
    QLocale m_locale = QLocale();

    // The press a move may become a drag of.
    bool m_pressionado = false;
    bool m_seguindo = false;
    QPoint m_inicioMouse;
    QPoint m_inicioJanela;
    QPoint m_mouse;
};
