#pragma once

#include <QLocale>
#include <QPoint>
#include <QString>

#include <functional>

class QAction;
class CubosRecusados;
class IDashboardHost;
class MemoriaPainel;
class clsObjetos;

namespace charts {
class ChartControl;
struct ChartMouseArgs;
} // namespace charts
namespace platform::ado {
class Recordset;
}
namespace pivotcontrol {
class Quadrixtended;
}

// What the charts of a dashboard window do: loading them, filling them from their base view,
// converting a view into a chart, the chart's mouse (drill-down inside the base view, drill-through
// to a linked dashboard), its menu and its commands. Attached to one window for its whole life;
// the window's members of the same names hand over to it. Charts are elements of the window's
// crtGrafico array; each is drawn by the window-independent routines of PreenchimentoGrafico.
class ChartController {
public:
    explicit ChartController(IDashboardHost& janela);

    // Numbers in cells, answers and goal lines are read under this locale (the user's by default).
    const QLocale& Locale() const { return m_locale; }
    void setLocale(const QLocale& locale) { m_locale = locale; }

    // Connects the chart items of the object menu and gives the template element its look.
    void Ligar();

    // ---- routines of the window
    // The chart branch of loading a dashboard: one element from a chart row, filled from its base view when what its
    // series may take fits in the open's memory (memoria); one that does not draws nothing and is noted in recusados.
    void CarregarGrafico(const platform::ado::Recordset& linha, MemoriaPainel& memoria, CubosRecusados& recusados);
    // Rebuilds the chart idGrafico from the view idBase, then its legend and goal lines. A base view or
    // chart on no control of the window leaves the chart empty. The base view's totals step lets events
    // run: when window, chart or view is gone after it, nothing more is done. The view is asked only for
    // what the chart draws (PreenchimentoGrafico::TomadaDoGrafico).
    void PreencherGrafico(qint32 idBase, qint32 idGrafico);
    // Drills the view at position indice of the window's controls down to the item rotulo of its first
    // row field, or up one level.
    void DetalharVisaoBase(int indice, const QString& rotulo, bool abaixo);

    // ---- the chart's events
    void MouseUp(charts::ChartControl* grafico, charts::ChartMouseArgs* args);
    // The object menu arranged for the chart, popped up at that point of the screen (the pointer for
    // the right button; the Menu key and Shift+F10 open it beside the chart that has the focus).
    void AbrirMenu(charts::ChartControl* grafico, const QPoint& onde);

    // ---- commands, on the window's Controle. An on/off item arrives with the check mark Qt has just
    // reversed: `marcado` is the new value.
    void mnuConverterGrafico_Click();
    void mnuCopiar_Click();
    // Type codes 1-9 and palette codes 1-10.
    void mnuTipo_Click(qint32 tipo);
    void mnuPaleta_Click(qint32 paleta);
    void mnu3D_Click(bool marcado);
    void mnuGradiente_Click(bool marcado);
    void mnuLegenda_Click(bool marcado);
    void mnuInteracao_Click(bool marcado);
    void mnuExibirGrade_Click(bool marcado);
    void mnuExibirEtiquetas_Click(bool marcado);
    void mnuExibirLinhasX_Click(bool marcado);
    void mnuEtiquetaHorizontal_Click(bool marcado);
    void mnuExibirLinhasY_Click(bool marcado);
    void mnuNumeroMaximo_Click();
    void mnuNenhumaLinhaMeta_Click();
    void mnuOpcaoLinhaMeta_Click(int indice);
    void mnuExportarGrafico_Click();

    // The member filter of a drill-through on a newly opened dashboard: every view that takes external
    // filters keeps, in its fields captioned legenda, only the item rotulo. Views store what changed,
    // without passing it on.
    static void FiltrarMembro(IDashboardHost& janela, const QString& legenda, const QString& rotulo);

private:
    // The chart whose menu was opened last; null when Controle is no chart of this window.
    charts::ChartControl* GraficoDoMenu() const;
    qint32 Id(const QObject* controle) const;
    clsObjetos& Slot(qint32 id);
    // A new element of the chart array, with the template's look and the chart's mouse handlers.
    charts::ChartControl* NovoGrafico();
    // The stages of turning the window's view into a chart: the view hidden (or shown again) in its slot,
    // control and row; the new chart placed and set up; its row and slot written (false: the row was refused).
    void MostrarVisao(pivotcontrol::Quadrixtended* visao, qint32 idVisao, bool visivel);
    void PrepararGraficoConvertido(charts::ChartControl& grafico, const pivotcontrol::Quadrixtended& visao);
    bool GravarGraficoConvertido(charts::ChartControl& grafico, qint32 idVisao);
    // An on/off option of the menu: the new value into the chart's slot and row, then onto the chart.
    void MudarOpcao(const char* item, bool marcado);
    void DrillThrough(charts::ChartControl* grafico, const charts::ChartMouseArgs& args, const QString& ligacao);
    void Drill(charts::ChartControl* grafico, qint32 id, const charts::ChartMouseArgs& args);
    // Runs a handler at an event boundary: a failure is shown, never passed on.
    void Protegido(const QString& rotina, const std::function<void()>& acao);

    IDashboardHost& m_janela;
    QLocale m_locale = QLocale();
};
