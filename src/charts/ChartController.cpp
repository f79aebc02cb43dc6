/*
 * Creates, loads, fills and operates the charts of a dashboard window, each of which draws its
 * data from a view on the same dashboard. A chart's settings live twice, in the window's slot for
 * the element and in its stored row, and the ID in the control's tag ties the chart to both.
 * Loading runs from the row to the slot to the chart and then to PreencherGrafico, while
 * conversion builds a new row from the view's row and then fills in the same way. Opening the menu
 * makes the chart the window's current control, and the menu commands take it back through
 * GraficoDoMenu. Ligar has to run before the first chart is made, because new charts copy the look
 * it gives to element 0. Several calls let events run, so windows, charts and views are held by
 * guarded pointers and tested again afterwards.
 */
#include "charts/ChartController.h"

#include "ui/TiposObjeto.h"
#include "ui/IDashboardHost.h"
#include "ui/MenusPainel.h"
#include "charts/DetalheVisao.h"
#include "charts/PreenchimentoGrafico.h"
#include "charts/chartcontrol/ChartControl.h"
#include "platform/Color.h"
#include "platform/RuntimeError.h"
#include "platform/ShownLine.h"
#include "platform/TwipsPerPixel.h"
#include "platform/Variant.h"
#include "platform/VbCompat.h"
#include "platform/ado/Recordset.h"
#include "pivotcontrol/Quadrixtended.h"
#include "repository/CodigosGrafico.h"
#include "repository/clsMetas.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "ui/mdlPublic.h"
#include "ui/modSistema.h"
#include "views/CubosRecusados.h"
#include "views/MemoriaPainel.h"
#include "views/TeclaMenu.h"
#include "views/ViewController.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

using charts::ChartControl;
using charts::ChartMouseArgs;
using platform::TwipsPerPixel;
using pivotcontrol::Quadrixtended;

namespace {

using TiposObjeto::kVisao;
using TiposObjeto::kGrafico;
// The goal line items share this name: AbrirMenu registers them under it with an index from 1, and
// mnuOpcaoLinhaMeta_Click finds the chosen one by the same pair.
const QString kOpcaoLinhaMeta = QStringLiteral("mnuOpcaoLinhaMeta");
// White, the colour a converted chart is stored with.
const QString kBranco = QStringLiteral("16777215");

// The type items by their Tipo_Grafico code (index + 1).
const char* const ItensTipo[] = {
    "mnuArea", "mnuBarras", "mnuBarrasEmpilhadas", "mnuBarrasHorizontais", "mnuLinhas",
    "mnuPizza", "mnuPiramide", "mnuRosca", "mnuDispersao",
};

// The on/off options of the chart menu: the item, the setting (the same in slot and row), and what
// it sets on the chart.
struct Opcao {
    // Doubles as the search key of MudarOpcao, which also builds the routine name from it, so the
    // text must equal the menu item's name.
    const char* item;
    // A pointer to member, so that one entry serves both for reading the slot in AbrirMenu and for
    // writing through GravarOpcao.
    bool OpcoesObjeto::*campo;
    // Changes the chart's look alone; MudarOpcao stores the setting before calling it.
    void (*aplicar)(ChartControl&, bool);
};
// A new on/off item needs an entry here, a line in Ligar and a click method; AbrirMenu takes its
// check mark from the table by itself. CarregarGrafico sets the same chart values by hand, so a
// change here, such as to the depth of 20 or the label angle of 90, has to be made there too.
const Opcao Opcoes[] = {
    {"mnu3D", &OpcoesObjeto::Visao_3D,
     [](ChartControl& g, bool v) {
         g.setView3D(v);
         g.setView3DDepth(v ? 20 : 0);
     }},
    {"mnuGradiente", &OpcoesObjeto::Gradiente,
     [](ChartControl& g, bool v) { g.setScheme(v ? 3 : 0); }},
    {"mnuLegenda", &OpcoesObjeto::Legenda,
     [](ChartControl& g, bool v) { PreenchimentoGrafico::AplicarLegenda(g, v); }},
    {"mnuInteracao", &OpcoesObjeto::Interacao,
     [](ChartControl& g, bool v) { g.Highlight().setEnabled(v); }},
    {"mnuExibirGrade", &OpcoesObjeto::Exibir_Grade,
     [](ChartControl& g, bool v) { g.setDataEditor(v); }},
    {"mnuExibirEtiquetas", &OpcoesObjeto::Exibir_Valores,
     [](ChartControl& g, bool v) { g.setPointLabels(v); }},
    {"mnuExibirLinhasX", &OpcoesObjeto::Exibir_Linhas_X,
     [](ChartControl& g, bool v) {
         g.AxisX().setGridlines(v);
         // Interlacing stays off whether the lines are being turned on or off.
         g.AxisX().setInterlaced(false);
     }},
    {"mnuEtiquetaHorizontal", &OpcoesObjeto::Etiqueta_Horizontal,
     [](ChartControl& g, bool v) { g.AxisX().setLabelAngle(v ? 0 : 90); }},
    {"mnuExibirLinhasY", &OpcoesObjeto::Exibir_Linhas_Y,
     [](ChartControl& g, bool v) {
         g.AxisY().setGridlines(v);
         g.AxisY().setInterlaced(false);
     }},
};

// The look the stored defaults of a new chart give: bars, the first palette, gradient, values on the
// points, horizontal labels, no grid, white, flat.
void aparenciaPadrao(ChartControl& g)
{
    // These are the stored codes, not indexes: code 2 is the second entry of ItensTipo, mnuBarras.
    PreenchimentoGrafico::AplicarTipo(g, 2);
    PreenchimentoGrafico::AplicarPaleta(g, 1);
    g.setScheme(3);
    g.setDataEditor(false);
    g.setPointLabels(true);
    g.AxisX().setGridlines(false);
    g.AxisX().setInterlaced(false);
    g.AxisX().setLabelAngle(0);
    g.AxisY().setGridlines(false);
    g.AxisY().setInterlaced(false);
    // The same white as kBranco, since 0xFFFFFF is 16777215 in decimal.
    g.setBackColor(0xFFFFFF);
    g.setInsideColor(0xFFFFFF);
    g.setView3D(false);
    g.setView3DDepth(0);
}

// A new element starts with the look of the template element.
void copiarAparencia(const ChartControl& de, ChartControl& para)
{
    // Highlighting, tips and the legend are not part of the copy; the code that asks for the new
    // chart sets them afterwards.
    para.setGallery(de.Gallery());
    para.setStacked(de.Stacked());
    para.GalleryObj().setLabelsInside(de.model().GalleryObj().LabelsInside());
    para.setChart3D(de.Chart3D());
    para.setView3D(de.View3D());
    para.setView3DDepth(de.View3DDepth());
    para.setPalette(de.Palette());
    para.setScheme(de.Scheme());
    para.setDataEditor(de.DataEditor());
    para.setPointLabels(de.PointLabels());
    para.setBackColor(de.BackColor());
    para.setInsideColor(de.InsideColor());
    // Each pair holds a source axis and its target, so X and Y get the same three settings.
    for (auto [origem, destino] : {std::pair{&de.model().AxisX(), &para.AxisX()}, std::pair{&de.model().AxisY(), &para.AxisY()}}) {
        destino->setGridlines(origem->Gridlines());
        destino->setInterlaced(origem->Interlaced());
        destino->setLabelAngle(origem->LabelAngle());
    }
}

// A new chart's options, written alike into its row and its slot: the filter options of the
// view it is built on, no marker or goal, and the chart's defaults. Colours and link stay.
void OpcoesGraficoNovo(OpcoesObjeto& grafico, const OpcoesObjeto& visao, qint32 idVisao)
{
    // GravarGraficoConvertido calls this twice: first with the view's slot as the source and the
    // row as the target, then with that row as the source and the chart's slot as the target. The
    // three filter options thus travel from view slot to row to chart slot.
    grafico.Aplicar_Filtros = visao.Aplicar_Filtros;
    grafico.Ignorar_Filtros_Externos = visao.Ignorar_Filtros_Externos;
    grafico.Ocultar_Totais = visao.Ocultar_Totais;
    // An ID of 1 means none here; mnuNenhumaLinhaMeta_Click stores the same value when a goal line
    // is taken away.
    grafico.ID_Marcador = 1;
    grafico.ID_Meta = 1;
    // The chart holds no data of its own in the row: this ID is how a later load or refill finds
    // the view to read from.
    grafico.ID_Painel_Objeto_Base = idVisao;
    grafico.Visivel = true;
    grafico.Tipo_Grafico = TiposGrafico::Barras;
    grafico.Paleta_Grafico = PaletasGrafico::Windows;
    grafico.Gradiente = true;
    grafico.Exibir_Grade = false;
    grafico.Exibir_Valores = true;
    grafico.Exibir_Linhas_X = false;
    grafico.Etiqueta_Horizontal = true;
    grafico.Exibir_Linhas_Y = false;
    grafico.TopMaximo = 0;
    grafico.Interacao = true;
    grafico.Visao_3D = false;
    grafico.Legenda = true;
}

} // namespace

// Connects nothing yet. The menu items and element 0 are first touched in Ligar, so the window
// must have them by then.
ChartController::ChartController(IDashboardHost& janela) : m_janela(janela) {}

// The handlers pass lambdas that capture their locals by reference, so the action has to run
// before this call returns.
void ChartController::Protegido(const QString& rotina, const std::function<void()>& acao)
{
    mdlPublic::Protegido(m_janela.Janela(), rotina, acao);
}

// Meant to be called once: a second call would connect the items again, and one click would then
// run its handler twice.
void ChartController::Ligar()
{
    aparenciaPadrao(*m_janela.crtGrafico(0));

    // The handler's type is left open because Qt passes the checked state to a lambda that takes a
    // bool and drops it for one that takes nothing. The window is the context object, so the
    // connections end with it.
    const auto ligar = [this](const char* nome, auto acao) {
        QObject::connect(m_janela.Menu(QString::fromLatin1(nome)), &QAction::triggered, m_janela.Janela(), acao);
    };
    ligar("mnuConverterGrafico", [this] { mnuConverterGrafico_Click(); });
    ligar("mnuCopiar", [this] { mnuCopiar_Click(); });
    // A chart has one type and one palette: their items are a choice of one, marked as the chart
    // window marks its own.
    auto* tipos = new QActionGroup(m_janela.Janela());
    // The loop runs over stored codes, and the first code is taken off to get the index into
    // ItensTipo. Each lambda keeps its own copy of the code.
    for (int i = TiposGrafico::Primeiro; i <= TiposGrafico::Ultimo; ++i) {
        ligar(ItensTipo[i - TiposGrafico::Primeiro], [this, i] { mnuTipo_Click(i); });
        tipos->addAction(m_janela.Menu(QString::fromLatin1(ItensTipo[i - TiposGrafico::Primeiro])));
    }
    auto* paletas = new QActionGroup(m_janela.Janela());
    for (int i = PaletasGrafico::Primeira; i <= PaletasGrafico::Ultima; ++i) {
        // Palette items carry their code in the name, so code 1 gives mnuPaleta1; AbrirMenu builds
        // the same names to mark the current one.
        const QByteArray nome = "mnuPaleta" + QByteArray::number(i);
        ligar(nome.constData(), [this, i] { mnuPaleta_Click(i); });
        paletas->addAction(m_janela.Menu(QString::fromLatin1(nome)));
    }
    ligar("mnu3D", [this](bool v) { mnu3D_Click(v); });
    ligar("mnuGradiente", [this](bool v) { mnuGradiente_Click(v); });
    ligar("mnuLegenda", [this](bool v) { mnuLegenda_Click(v); });
    ligar("mnuInteracao", [this](bool v) { mnuInteracao_Click(v); });
    ligar("mnuExibirGrade", [this](bool v) { mnuExibirGrade_Click(v); });
    ligar("mnuExibirEtiquetas", [this](bool v) { mnuExibirEtiquetas_Click(v); });
    ligar("mnuExibirLinhasX", [this](bool v) { mnuExibirLinhasX_Click(v); });
    ligar("mnuEtiquetaHorizontal", [this](bool v) { mnuEtiquetaHorizontal_Click(v); });
    ligar("mnuExibirLinhasY", [this](bool v) { mnuExibirLinhasY_Click(v); });
    ligar("mnuNumeroMaximo", [this] { mnuNumeroMaximo_Click(); });
    ligar("mnuNenhumaLinhaMeta", [this] { mnuNenhumaLinhaMeta_Click(); });
    ligar("mnuExportarGrafico", [this] { mnuExportarGrafico_Click(); });
}

// The tag holds the ID as text; one that is empty or not a number gives 0.
qint32 ChartController::Id(const QObject* controle) const
{
    return m_janela.TagDe(controle).toInt();
}

// Looks the slot up by ID at each call and returns a reference to the window's own entry. Take it
// again after a call that lets events run instead of keeping the old reference.
clsObjetos& ChartController::Slot(qint32 id)
{
    return m_janela.PosicaoInicial(m_janela.IndicePosicaoInicial(id, false));
}

// Gives null when the current control is missing, is not a chart, or is no longer in the window's
// registry, so a command chosen late does nothing instead of acting on an element that has been
// removed.
ChartControl* ChartController::GraficoDoMenu() const
{
    auto* grafico = qobject_cast<ChartControl*>(m_janela.Controle());
    return grafico && m_janela.Controles().entryOf(grafico) ? grafico : nullptr;
}

// Returns a chart with its look and events in place; the caller still has to position it, tie it
// to its ID and fill it.
ChartControl* ChartController::NovoGrafico()
{
    auto* grafico = static_cast<ChartControl*>(m_janela.CarregarElemento(kGrafico));
    copiarAparencia(*m_janela.crtGrafico(0), *grafico);
    // A left press moves the chart in design mode; a release drills or opens the menu.
    m_janela.LigarEventosGrafico(grafico);
    // The connection is direct so that the handler runs during the signal, while the args pointer
    // is valid. It ends with the chart or the window, so the captured chart pointer is not used
    // after the chart is destroyed.
    QObject::connect(
        grafico, &ChartControl::MouseUp, m_janela.Janela(),
        [this, grafico](ChartMouseArgs* args) {
            Protegido(QStringLiteral("crtGrafico_MouseUp"), [&] { MouseUp(grafico, args); });
        },
        Qt::DirectConnection);
    // Tab reaches the chart, and the keyboard opens its menu.
    grafico->setFocusPolicy(Qt::StrongFocus);
    TeclaMenu::Instalar(grafico, [this, grafico](const QPoint& onde) {
        Protegido(QStringLiteral("crtGrafico_KeyDown"), [&] { AbrirMenu(grafico, onde); });
    });
    return grafico;
}

// ---- loading and filling

void ChartController::CarregarGrafico(const platform::ado::Recordset& linha, MemoriaPainel& memoria,
                                      CubosRecusados& recusados)
{
    // The order matters: place the element, copy the row into its slot, apply what the fill
    // depends on, fill within the memory allowance, and then apply the remaining look from a slot
    // read afresh.
    ChartControl* grafico = NovoGrafico();
    m_janela.PosicionarDaLinha(grafico, linha);
    grafico->Highlight().setEnabled(false);
    grafico->setShowTips(false);
    PreenchimentoGrafico::DarMensagens(*grafico);
    // The colour is stored as decimal text, such as 16777215 for white. The fallback is the colour
    // just copied from element 0.
    const qint32 cor = platform::Color::parseDecimal(linha.value(QStringLiteral("Cor")).toString(), grafico->BackColor());
    grafico->setBackColor(cor);
    grafico->setInsideColor(cor);
    // A loaded chart goes beneath its sibling widgets, whereas a converted one is raised above
    // them.
    grafico->lower();

    // The ID is not among the columns copied below, yet it is read from this slot before the fill,
    // so the calls above must have set it already.
    clsObjetos& slot = m_janela.SlotDoControle(grafico);
    auto flag = [&linha](const char* coluna) { return linha.value(QString::fromLatin1(coluna)).toBool(); };
    auto numero = [&linha](const char* coluna) { return linha.value(QString::fromLatin1(coluna)).toInt(); };
    slot.Aplicar_Filtros = flag("Aplicar_Filtros");
    slot.Ignorar_Filtros_Externos = flag("Ignorar_Filtros_Externos");
    slot.Ocultar_Totais = flag("Ocultar_Totais");
    slot.ID_Meta = numero("ID_Meta");
    slot.ID_Painel_Objeto_Base = numero("ID_Painel_Objeto_Base");
    slot.ID_Painel_Ligacao = linha.value(QStringLiteral("ID_Painel_Ligacao")).toString();
    slot.Visivel = flag("Visivel");
    slot.Tipo_Grafico = numero("Tipo_Grafico");
    slot.Paleta_Grafico = numero("Paleta_Grafico");
    slot.Gradiente = flag("Gradiente");
    slot.Exibir_Grade = flag("Exibir_Grade");
    slot.Exibir_Valores = flag("Exibir_Valores");
    slot.Exibir_Linhas_X = flag("Exibir_Linhas_X");
    slot.Etiqueta_Horizontal = flag("Etiqueta_Horizontal");
    slot.Exibir_Linhas_Y = flag("Exibir_Linhas_Y");
    slot.TopMaximo = numero("TopMaximo");
    slot.Interacao = flag("Interacao");
    slot.Visao_3D = flag("Visao_3D");
    slot.Legenda = flag("Legenda");

    grafico->setView3D(slot.Visao_3D);
    grafico->setView3DDepth(slot.Visao_3D ? 20 : 0);
    // Type and palette go on before the fill, which chooses its layout and legend from the type.
    PreenchimentoGrafico::AplicarTipo(*grafico, slot.Tipo_Grafico);
    PreenchimentoGrafico::AplicarPaleta(*grafico, slot.Paleta_Grafico);

    // What is needed after the fill is secured now: the ID as a plain value, and pointers that
    // turn null if the window or the chart is destroyed while events run.
    const qint32 id = slot.ID;
    const QPointer<QWidget> janela(m_janela.Janela());
    const QPointer<ChartControl> vivo(grafico);
    // The series the chart takes from its view, at most what its item limit draws of the view's cells, must fit in
    // what the open may hold, or the chart draws nothing.
    const int posicaoBase = m_janela.IndiceGeral(slot.ID_Painel_Objeto_Base);
    // A base view that cannot be found gives a null pointer and counts of 0. The fill is then
    // still asked for and leaves the chart without data.
    auto* base = posicaoBase < 0 ? nullptr : qobject_cast<Quadrixtended*>(m_janela.Controles().at(posicaoBase).object.data());
    const PreenchimentoGrafico::Tomada tomada = PreenchimentoGrafico::TomadaDoGrafico(slot.TopMaximo);
    const qint64 linhas = base ? base->RowCount() : 0;
    const qint64 colunas = base ? base->ColCount() : 0;
    if (!janela || !vivo)
        return;
    // The counts are 64-bit so that a large view cannot overflow the product. With 1000 rows, 50
    // columns and an intake of 10 by 20, the points are the lesser of 50000 and 200, so 200, and
    // the labels are the lesser of 1050 and 30, so 30.
    const qint64 pontos = std::min(linhas * colunas, qint64(tomada.primeiro) * tomada.segundo);
    const qint64 rotulos = std::min(linhas + colunas, qint64(tomada.primeiro) + tomada.segundo);
    // When the reservation fails, the chart stays on the dashboard without data and its ID is
    // noted in recusados; the settings below are applied all the same.
    if (memoria.Reservar(MemoriaPainel::CustoGrafico(pontos, rotulos)))
        PreencherGrafico(slot.ID_Painel_Objeto_Base, id);
    else
        recusados.AnotarGrafico(id);
    if (!janela || !vivo)
        return;

    // The slot is read again: the fill let other events run.
    const clsObjetos& s = Slot(id);
    // Drawn again so that a chart whose fill found no data still shows its goal lines.
    PreenchimentoGrafico::DesenharLinhasMeta(*grafico, s.ID_Meta, m_locale);
    grafico->setScheme(s.Gradiente ? 3 : 0);
    grafico->setDataEditor(s.Exibir_Grade);
    grafico->setPointLabels(s.Exibir_Valores);
    grafico->AxisX().setGridlines(s.Exibir_Linhas_X);
    grafico->AxisX().setInterlaced(false);
    grafico->AxisX().setLabelAngle(s.Etiqueta_Horizontal ? 0 : 90);
    grafico->AxisY().setGridlines(s.Exibir_Linhas_Y);
    grafico->AxisY().setInterlaced(false);
    PreenchimentoGrafico::AplicarLegenda(*grafico, s.Legenda);
    grafico->setVisible(s.Visivel);
}

// Takes IDs and looks both controls up itself. Without the chart it does nothing, without the view
// it empties the chart, and with both it reads a bounded part of the view.
void ChartController::PreencherGrafico(qint32 idBase, qint32 idGrafico)
{
    // A negative position means that no control has this ID; the casts below then give null as
    // well.
    auto controle = [this](qint32 id) -> QObject* {
        const int posicao = m_janela.IndiceGeral(id);
        return posicao < 0 ? nullptr : m_janela.Controles().at(posicao).object.data();
    };
    const QPointer<ChartControl> grafico = qobject_cast<ChartControl*>(controle(idGrafico));
    if (!grafico)
        return;
    const QPointer<Quadrixtended> visao = qobject_cast<Quadrixtended*>(controle(idBase));
    if (!visao) {
        // Without its view the chart has nothing to show.
        bool formato = Slot(idGrafico).FormatoMonetario;
        // The flag goes in as a local copy, so nothing done to it here reaches the slot; the
        // normal fill below passes the slot's own field.
        PreenchimentoGrafico::PreencherDados(*grafico, QVariant(), 0, formato, m_locale);
        return;
    }
    const QPointer<QWidget> janela(m_janela.Janela());
    // Comes before the counts and the export, so that both see the view as this call leaves it.
    // Events may run meanwhile, hence the test of window, chart and view afterwards.
    m_janela.OcultarTotaisGerais(visao, false);
    if (!janela || !grafico || !visao)
        return;

    // Taken after the call above, because a reference obtained earlier might no longer hold.
    clsObjetos& slot = Slot(idGrafico);
    QVariant dados;
    const qint32 colunas = visao->ColCount();
    const qint32 linhas = visao->RowCount();
    // Only what the chart draws is read from the view, however large the view is.
    if (colunas != 0 && linhas != 0) {
        const PreenchimentoGrafico::Tomada tomada = PreenchimentoGrafico::TomadaDoGrafico(slot.TopMaximo);
        // The bounds are zero-based and inclusive: 12 columns and 30 rows are asked for as 0 to 11
        // and 0 to 29. The last two arguments limit how much of that range is taken.
        dados = visao->ExportToChartBounded(0, colunas - 1, 0, linhas - 1, tomada.primeiro, tomada.segundo);
    }
    // Each item's colour follows its place among all the items of its field, so it is the same whatever is filtered,
    // whenever the dashboard is opened.
    grafico->model().setItemOrder(PreenchimentoGrafico::ItensDasCores(*visao));
    // A false result skips the legend and the goal lines, which is why CarregarGrafico and the
    // conversion apply what they need again after the fill.
    if (!PreenchimentoGrafico::PreencherDados(*grafico, dados, slot.TopMaximo, slot.FormatoMonetario, m_locale))
        return;
    PreenchimentoGrafico::AplicarLegenda(*grafico, slot.Legenda);
    PreenchimentoGrafico::DesenharLinhasMeta(*grafico, slot.ID_Meta, m_locale);
}

// ---- conversion and copy

void ChartController::mnuConverterGrafico_Click()
{
    // The view is hidden and not deleted, because the new chart goes on reading its data from it.
    Protegido(QStringLiteral("mnuConverterGrafico_Click"), [&] {
        auto* visao = qobject_cast<Quadrixtended*>(m_janela.Controle());
        if (!visao || !m_janela.Controles().entryOf(visao))
            return;
        const qint32 idVisao = Id(visao);
        const QPointer<QWidget> janela(m_janela.Janela());
        const QPointer<Quadrixtended> vivaVisao(visao);
        const QPointer<ChartControl> grafico = NovoGrafico();

        m_janela.OcultarTotaisGerais(visao, false);
        // Once the window is gone, m_janela must not be touched, so nothing is undone here.
        if (!janela)
            return;
        if (!vivaVisao || !grafico) {
            // Either the view or the chart may have vanished. A chart left over is removed, and
            // deleting a null pointer does nothing.
            delete grafico.data();
            return;
        }
        // Has to precede GravarGraficoConvertido: besides hiding the view, it leaves the view's
        // row loaded in the shared object, from which the chart's row is then made.
        MostrarVisao(visao, idVisao, false);
        PrepararGraficoConvertido(*grafico, *visao);
        if (!GravarGraficoConvertido(*grafico, idVisao)) {
            // Refused (the reporter has said why): the view comes back as it was.
            delete grafico.data();
            MostrarVisao(visao, idVisao, true);
            return;
        }
        // The insert left the new row's ID in the shared object. It is copied at once, because
        // other calls reuse that object for other rows.
        const qint32 id = clsPaineis_Objetos::instance().ID_Painel_Objeto;
        PreencherGrafico(idVisao, id);
        if (!janela || !grafico)
            return;
        // Repeated here because PreencherGrafico returns before setting the legend when there is
        // no data to draw.
        PreenchimentoGrafico::AplicarLegenda(*grafico, Slot(id).Legenda);
        grafico->setVisible(true);
        // PrepararGraficoConvertido raised the chart to the top, so the scroll bars have to be
        // brought back above it.
        m_janela.HScroll1()->raise();
        m_janela.VScroll1()->raise();
    });
}

// Keeps the slot, the widget and the stored row in agreement. The row is read before it is
// written, so that its other columns go back unchanged, and it stays loaded in the shared object
// for the conversion.
void ChartController::MostrarVisao(Quadrixtended* visao, qint32 idVisao, bool visivel)
{
    Slot(idVisao).Visivel = visivel;
    visao->setVisible(visivel);
    auto& objeto = clsPaineis_Objetos::instance();
    objeto.ID_Painel_Objeto = idVisao;
    objeto.Consultar();
    objeto.Visivel = visivel;
    objeto.Alterar();
}

// Gives the chart the exact place and size of the view. GravarGraficoConvertido stores that
// geometry, so this has to run first.
void ChartController::PrepararGraficoConvertido(ChartControl& grafico, const Quadrixtended& visao)
{
    grafico.setGeometry(visao.geometry());
    // Highlighting and tips are for use, not for design: in edit mode both stay off.
    const bool exibicao = !m_janela.EmModoEdicao();
    grafico.Highlight().setEnabled(exibicao);
    grafico.setShowTips(exibicao);
    grafico.setView3D(false);
    grafico.setView3DDepth(0);
    PreenchimentoGrafico::DarMensagens(grafico);
    grafico.raise();
}

// On a refused insert it returns before the tag and the slot are touched, so the caller has only
// to delete the chart and show the view again.
bool ChartController::GravarGraficoConvertido(ChartControl& grafico, qint32 idVisao)
{
    // The chart's row is the view's row (read by MostrarVisao) with the chart's own columns: what a view does
    // not use comes along unchanged.
    auto& objeto = clsPaineis_Objetos::instance();
    // The window's tag is one leading character followed by the dashboard's ID, so the number is
    // read from the second character on.
    objeto.ID_Painel = m_janela.Tag().mid(1).toInt();
    objeto.Nome = kGrafico;
    // The widget's position is relative to the scrolled area, so the scroll value is added to get
    // the place on the whole dashboard. Both are in twips: at 15 twips per pixel, an x of 100 with
    // the bar at 300 is stored as 1500 + 300 = 1800.
    objeto.Posicao_X = TwipsPerPixel::toTwipsX(grafico.x()) + m_janela.HScroll1()->value();
    objeto.Posicao_Y = TwipsPerPixel::toTwipsY(grafico.y()) + m_janela.VScroll1()->value();
    objeto.Largura = TwipsPerPixel::toTwipsX(grafico.width());
    objeto.Altura = TwipsPerPixel::toTwipsY(grafico.height());
    OpcoesGraficoNovo(objeto, Slot(idVisao), idVisao);
    objeto.Cor = kBranco;
    if (!objeto.Incluir())
        return false;
    const qint32 id = objeto.ID_Painel_Objeto;
    // From here on Id gives the new row's ID for this chart, which the menu and mouse handlers
    // rely on to find its slot.
    m_janela.DefinirTag(&grafico, QString::number(id));
    clsObjetos& slot = Slot(id);
    slot.ID = id;
    slot.X_Inicial = objeto.Posicao_X;
    slot.Y_Inicial = objeto.Posicao_Y;
    OpcoesGraficoNovo(slot, objeto, idVisao);
    return true;
}

void ChartController::mnuCopiar_Click()
{
    Protegido(QStringLiteral("mnuCopiar_Click"), [&] {
        if (ChartControl* grafico = GraficoDoMenu())
            PreenchimentoGrafico::Copiar(*grafico);
    });
}

// ---- mouse and drill

void ChartController::MouseUp(ChartControl* grafico, ChartMouseArgs* args)
{
    // The right button opens the menu in both modes, while the left one acts only outside edit
    // mode, where it would otherwise get in the way of moving the chart.
    if (args->Button == ChartMouseArgs::RightButton) {
        AbrirMenu(grafico, QCursor::pos());
        return;
    }
    if (args->Button != ChartMouseArgs::LeftButton || m_janela.EmModoEdicao())
        return;
    const qint32 id = Id(grafico);
    clsObjetos& slot = Slot(id);
    // A link saved by the properties dialog counts from the next click on.
    auto& objeto = clsPaineis_Objetos::instance();
    objeto.ID_Painel_Objeto = id;
    objeto.Consultar();
    if (objeto.ID_Painel_Ligacao != slot.ID_Painel_Ligacao)
        slot.ID_Painel_Ligacao = objeto.ID_Painel_Ligacao;
    // A link takes precedence: such a chart opens its dashboard and never drills its own view,
    // whatever Interacao says.
    if (!slot.ID_Painel_Ligacao.isEmpty()) {
        DrillThrough(grafico, *args, slot.ID_Painel_Ligacao);
        return;
    }
    m_janela.setVisaoOrigemFiltro(0);
    if (slot.Interacao)
        Drill(grafico, id, *args);
}

void ChartController::Drill(ChartControl* grafico, qint32 id, const ChartMouseArgs& args)
{
    // A click on an item goes one level down by that item's label, and a click beside the items
    // goes one level up. Other hit codes do nothing.
    const bool noItem = args.HitType == 3 || args.HitType == 12;
    const bool aoLado = args.HitType == 0 || args.HitType == 1;
    if (!noItem && !aoLado)
        return;
    const int base = m_janela.IndiceGeral(clsPaineis_Objetos::instance().ObterCuboVinculado(id));
    if (base < 0)
        return;
    if (noItem)
        DetalharVisaoBase(base, PreenchimentoGrafico::RotuloClicado(*grafico, args), true);
    else
        DetalharVisaoBase(base, QString(), false);
}

void ChartController::DrillThrough(ChartControl* grafico, const ChartMouseArgs& args, const QString& ligacao)
{
    // The codes are those that count as an item in Drill; a click beside the items has no member
    // to filter by, so it opens nothing.
    if (args.HitType != 3 && args.HitType != 12)
        return;
    // Read now: opening the dashboard lets events run, and this window may be gone by then.
    const QString rotulo = PreenchimentoGrafico::RotuloClicado(*grafico, args);
    const QString legenda = PreenchimentoGrafico::LegendaClicada(*grafico);
    bool numero = false;
    // The link is text: " 12 " gives dashboard 12, while a text that is not a 32-bit whole number
    // clears the flag and ends the click here.
    const qint32 idPainel = ligacao.trimmed().toInt(&numero);
    if (!numero)
        return;
    // A dashboard deleted since the link was made has no name; the open says so, as a link text does.
    m_janela.AbrirOutroPainel(clsPaineis::instance().ObterNome(idPainel), idPainel, [legenda, rotulo](IDashboardHost& nova) {
        // The callback holds copies of the two strings and nothing of this controller, whose
        // window may be gone when it runs. The flag covers the whole filtering and is cleared on
        // the failure path too, before the exception goes on.
        nova.setProcessandoFiltroRapido(true);
        try {
            FiltrarMembro(nova, legenda, rotulo);
        } catch (...) {
            nova.setProcessandoFiltroRapido(false);
            throw;
        }
        nova.setProcessandoFiltroRapido(false);
    });
}

// Works on the window it is given, the newly opened one, and not on m_janela.
void ChartController::FiltrarMembro(IDashboardHost& janela, const QString& legenda, const QString& rotulo)
{
    // The views are taken first: the filter events they raise may change the window's controls.
    QList<QPointer<Quadrixtended>> visoes;
    const ControlRegistry& controles = janela.Controles();
    for (int i = 0; i < controles.count(); ++i) {
        const ControlRegistry::Entry& e = controles.at(i);
        if (e.menu || e.name != kVisao || e.index == 0)
            continue;
        auto* visao = qobject_cast<Quadrixtended*>(e.object.data());
        // A view set to ignore external filters is left as it is.
        if (visao && !janela.IgnorarFiltrosExternos(janela.IndicePosicaoInicial(e.tag.toInt(), false)))
            visoes.append(visao);
    }
    const QPointer<QWidget> viva(janela.Janela());
    for (const QPointer<Quadrixtended>& visao : std::as_const(visoes)) {
        // Filtering one view may close the window or delete a later view, so the window is tested
        // at each turn and the view's own pointer just below.
        if (!viva)
            return;
        if (pivot::PivotCube* cubo = visao ? ViewController::Cubo(visao) : nullptr)
            DetalheVisao::FiltrarMembro(*cubo, legenda, rotulo);
    }
}

// Takes a position in the control registry, not an ID, so it has to be used before the controls
// change. The label matters only on the way down; going up ignores it.
void ChartController::DetalharVisaoBase(int indice, const QString& rotulo, bool abaixo)
{
    const ControlRegistry& controles = m_janela.Controles();
    if (indice < 0 || indice >= controles.count())
        return;
    auto* visao = qobject_cast<Quadrixtended*>(controles.at(indice).object.data());
    pivot::PivotCube* cubo = visao ? ViewController::Cubo(visao) : nullptr;
    if (!cubo)
        return;
    if (abaixo)
        DetalheVisao::Descer(*cubo, rotulo);
    else
        DetalheVisao::Subir(*cubo);
}

// ---- the chart menu

void ChartController::AbrirMenu(ChartControl* grafico, const QPoint& onde)
{
    // The menu commands are not told which chart they are for: they ask for this control, so it
    // must be set at each opening.
    m_janela.setControle(grafico);
    MenusPainel::MostrarItensDe(m_janela.mnuObjeto(), MenusPainel::ItensObjeto::Grafico);
    // A goal line, the grid and the axes' menus belong to a chart with axes: a pie, doughnut or
    // pyramid offers none.
    const bool eixos = PreenchimentoGrafico::AceitaLinhaMeta(*grafico);
    // Comes after MostrarItensDe, because it narrows the set of items which that call shows for a
    // chart.
    for (const char* nome : {"mnuLinhaMeta", "mnuExibirGrade", "mnuEixoX", "mnuEixoY", "mnu16"})
        m_janela.Menu(QString::fromLatin1(nome))->setVisible(eixos);
    MenusPainel::HabilitarItensEdicao(m_janela, m_janela.EmModoEdicao());
    QAction* tipoObjeto = m_janela.Menu(QStringLiteral("mnuTipoObjeto"));
    tipoObjeto->setText(modSistema::ObterTexto(Texto::GraficoInterativo));

    const clsObjetos& slot = Slot(Id(grafico));

    // The goal lines, one item each, the chart's own checked.
    m_janela.DescarregarItensMenu(kOpcaoLinhaMeta);
    QMenu* submenu = m_janela.Menu(QStringLiteral("mnuLinhaMeta"))->menu();
    auto metas = clsMetas::instance().Listar();
    const bool algum = metas && !metas->isEOF();
    m_janela.Menu(QStringLiteral("mnu14"))->setVisible(algum);
    if (algum) {
        for (int i = 1; !metas->isEOF(); ++i, metas->MoveNext()) {
            const qint32 id = metas->value(QStringLiteral("ID_Meta")).toInt();
            auto* item = new QAction(platform::ShownLine::cut(metas->value(QStringLiteral("Nome")).toString()), submenu);
            item->setObjectName(kOpcaoLinhaMeta);
            item->setCheckable(true);
            item->setChecked(id == slot.ID_Meta);
            submenu->addAction(item);
            m_janela.Registrar(kOpcaoLinhaMeta, i, item, true);
            // The index tells only the place in the list, so the goal's ID travels in the tag: a
            // third goal with ID 17 gets index 3 and tag 17.
            m_janela.DefinirTag(item, QString::number(id));
            // Captures the index and not the item, which is unloaded at the next opening; the
            // handler looks it up again.
            QObject::connect(item, &QAction::triggered, m_janela.Janela(), [this, i] { mnuOpcaoLinhaMeta_Click(i); });
        }
    }

    // Setting a check mark from code does not emit triggered, so marking the items here runs none
    // of the handlers connected in Ligar.
    for (int codigo = TiposGrafico::Primeiro; codigo <= TiposGrafico::Ultimo; ++codigo)
        m_janela.Menu(QString::fromLatin1(ItensTipo[codigo - TiposGrafico::Primeiro]))->setChecked(codigo == slot.Tipo_Grafico);
    for (int codigo = PaletasGrafico::Primeira; codigo <= PaletasGrafico::Ultima; ++codigo)
        m_janela.Menu(QStringLiteral("mnuPaleta%1").arg(codigo))->setChecked(codigo == slot.Paleta_Grafico);
    for (const Opcao& opcao : Opcoes)
        m_janela.Menu(QString::fromLatin1(opcao.item))->setChecked(slot.*opcao.campo);

    // The menu is placed so that the title item lies at the given point. The call returns without
    // waiting for a choice, which arrives later through the connected actions.
    m_janela.mnuObjeto()->popup(onde, tipoObjeto);
}

// ---- commands

void ChartController::mnuTipo_Click(qint32 tipo)
{
    Protegido(QStringLiteral("mnuTipo_Click"), [&] {
        ChartControl* grafico = GraficoDoMenu();
        if (!grafico)
            return;
        const qint32 id = Id(grafico);
        m_janela.GravarOpcao(id, &OpcoesObjeto::Tipo_Grafico, tipo);
        PreenchimentoGrafico::AplicarTipo(*grafico, tipo);
        // The mark stands for this chart's own 3D setting, because AbrirMenu set it from the slot
        // when the menu opened.
        grafico->setChart3D(m_janela.Menu(QStringLiteral("mnu3D"))->isChecked());
        // After the type: the fill reads the Gallery to choose its layout and legend.
        PreencherGrafico(Slot(id).ID_Painel_Objeto_Base, id);
    });
}

void ChartController::mnuPaleta_Click(qint32 paleta)
{
    Protegido(QStringLiteral("mnuPaleta_Click"), [&] {
        ChartControl* grafico = GraficoDoMenu();
        if (!grafico)
            return;
        m_janela.GravarOpcao(Id(grafico), &OpcoesObjeto::Paleta_Grafico, paleta);
        // Only the colours change, so the data is not read from the view again.
        PreenchimentoGrafico::AplicarPaleta(*grafico, paleta);
    });
}

// Common body of the on/off commands. The value is the state after the click, since Qt toggles the
// item before it emits the signal; a name not in the table changes nothing.
void ChartController::MudarOpcao(const char* item, bool marcado)
{
    Protegido(QString::fromLatin1(item) + QStringLiteral("_Click"), [&] {
        ChartControl* grafico = GraficoDoMenu();
        if (!grafico)
            return;
        for (const Opcao& opcao : Opcoes) {
            // Compares the text, not the pointers: equal literals in two places need not share an
            // address.
            if (qstrcmp(opcao.item, item) != 0)
                continue;
            // Stored before it is shown, so that an exception from the store leaves the chart
            // looking as it did.
            m_janela.GravarOpcao(Id(grafico), opcao.campo, marcado);
            opcao.aplicar(*grafico, marcado);
        }
    });
}

void ChartController::mnu3D_Click(bool marcado) { MudarOpcao("mnu3D", marcado); }
void ChartController::mnuGradiente_Click(bool marcado) { MudarOpcao("mnuGradiente", marcado); }
void ChartController::mnuLegenda_Click(bool marcado) { MudarOpcao("mnuLegenda", marcado); }
void ChartController::mnuInteracao_Click(bool marcado) { MudarOpcao("mnuInteracao", marcado); }
void ChartController::mnuExibirGrade_Click(bool marcado) { MudarOpcao("mnuExibirGrade", marcado); }
void ChartController::mnuExibirEtiquetas_Click(bool marcado) { MudarOpcao("mnuExibirEtiquetas", marcado); }
void ChartController::mnuExibirLinhasX_Click(bool marcado) { MudarOpcao("mnuExibirLinhasX", marcado); }
void ChartController::mnuEtiquetaHorizontal_Click(bool marcado) { MudarOpcao("mnuEtiquetaHorizontal", marcado); }
void ChartController::mnuExibirLinhasY_Click(bool marcado) { MudarOpcao("mnuExibirLinhasY", marcado); }

void ChartController::mnuNumeroMaximo_Click()
{
    Protegido(QStringLiteral("mnuNumeroMaximo_Click"), [&] {
        ChartControl* grafico = GraficoDoMenu();
        if (!grafico)
            return;
        const qint32 id = Id(grafico);
        const QString resposta = modSistema::SolicitarTexto(modSistema::ObterTexto(Texto::InformeNumeroMaximoItens), modSistema::ObterTexto(Texto::NumeroMaximoItens),
                                                            QString::number(Slot(id).TopMaximo), 0);
        const platform::Variant texto(resposta);
        // Cancelling comes back as a special text and is told apart from an empty answer, but both
        // leave the limit as it was, as does text that is not a number in the current locale.
        if (resposta == modSistema::TextoCancelado || resposta.trimmed().isEmpty() ||
            !platform::VbCompat::IsNumeric(texto, m_locale))
            return;
        // A count: below 0, or beyond 32 bits, changes nothing.
        qint32 limite = 0;
        try {
            // A text can be numeric and still not fit: 3000000000 passes the test above but is too
            // large for 32 bits.
            limite = platform::VbCompat::CLng(texto, m_locale);
        } catch (const platform::RuntimeError&) {
            return;
        }
        // Zero is let through: it is also the limit a newly converted chart starts with.
        if (limite < 0)
            return;
        // Must come before the refill, which reads the limit from the slot.
        m_janela.GravarOpcao(id, &OpcoesObjeto::TopMaximo, limite);
        PreencherGrafico(clsPaineis_Objetos::instance().ObterCuboVinculado(id), id);
    });
}

void ChartController::mnuNenhumaLinhaMeta_Click()
{
    Protegido(QStringLiteral("mnuNenhumaLinhaMeta_Click"), [&] {
        ChartControl* grafico = GraficoDoMenu();
        if (!grafico)
            return;
        // An ID of 1 is the stored form of no goal. Removing the lines needs no refill, because
        // the chart's data stays the same.
        m_janela.GravarOpcao(Id(grafico), &OpcoesObjeto::ID_Meta, 1);
        grafico->ConstantLines().Clear();
    });
}

void ChartController::mnuOpcaoLinhaMeta_Click(int indice)
{
    Protegido(QStringLiteral("mnuOpcaoLinhaMeta_Click"), [&] {
        ChartControl* grafico = GraficoDoMenu();
        QObject* item = m_janela.Controles().control(kOpcaoLinhaMeta, indice);
        // The item may have been unloaded since the menu was opened; the lookup then gives null
        // and the goal stays as it was.
        if (!grafico || !item)
            return;
        // The tag holds the goal's ID as text, put there by AbrirMenu; the index would give only
        // its place in the list.
        const qint32 meta = platform::VbCompat::CLng(platform::Variant(m_janela.TagDe(item)), m_locale);
        m_janela.GravarOpcao(Id(grafico), &OpcoesObjeto::ID_Meta, meta);
        PreenchimentoGrafico::DesenharLinhasMeta(*grafico, meta, m_locale);
    });
}

void ChartController::mnuExportarGrafico_Click()
{
    if (ChartControl* grafico = GraficoDoMenu())
        PreenchimentoGrafico::Exportar(m_janela.Janela(), *grafico);
}
