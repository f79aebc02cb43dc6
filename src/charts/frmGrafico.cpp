/*
 * Runs a frameless tool window that charts the cells chosen in a dashboard's pivot view. The
 * constructor builds controls and menu, loads the goal lines and draws the first chart;
 * MostrarSelecao opens the window or, when it is already visible, draws the new selection with the
 * earlier values handed along. The tables Tipos and Opcoes drive the menu, and m_itens finds an
 * action by its item name, so CriarMenu has to run before anything looks an item up.
 * RenderizarGrafico feeds the data to the chart, and the mouse handlers move, size and maximise
 * the window.
 */
#include "charts/frmGrafico.h"

#include "charts/PreenchimentoGrafico.h"
#include "charts/chartcontrol/ChartControl.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/ShownLine.h"
#include "platform/TwipsPerPixel.h"
#include "repository/CodigosGrafico.h"
#include "repository/clsMetas.h"
#include "ui/IDashboardHost.h"
#include "ui/IMainWindow.h"
#include "ui/ImagemSvg.h"
#include "ui/ProgramResources.h"
#include "ui/WindowRegistry.h"
#include "ui/mdlPublic.h"
#include "ui/modSistema.h"
#include "views/TeclaMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSizeGrip>
#include <QWindow>

#include <exception>
#include <optional>
#include <vector>

using charts::ChartControl;
using charts::ChartMouseArgs;
using platform::TwipsPerPixel;
namespace PG = PreenchimentoGrafico;

namespace {

const QString kFonte = QStringLiteral("Segoe UI");
const QString kOpcaoLinhaMeta = QStringLiteral("mnuOpcaoLinhaMeta");
constexpr int ClearAll = 0x4000000;
// Values, X values and labels: what a comparison clears, keeping each series' kind.
constexpr int ClearValores = 7;
// How near an edge a press sizes the window, in pixels.
constexpr int AlcanceBorda = 4;

// The layout in twips at design size: the anchors keep the margins measured on it.
constexpr int LarguraProjeto = 8430, AlturaProjeto = 7560;

QRect twips(int left, int top, int width, int height)
{
    return QRect(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(width),
                 TwipsPerPixel::toPixelsY(height));
}

// The type items in menu order, with their type codes and whether they need several series.
struct Tipo {
    // Object name of the menu item, and the key that finds its action in m_itens.
    const char* item;
    Texto texto;
    int codigo;
    bool variasSeries;
};
const Tipo Tipos[] = {
    {"mnuArea", Texto::Area, TiposGrafico::Area, false},
    {"mnuBarras", Texto::Barras, TiposGrafico::Barras, false},
    {"mnuBarrasEmpilhadas", Texto::BarrasEmpilhadas, TiposGrafico::BarrasEmpilhadas, true},
    {"mnuBarrasHorizontais", Texto::BarrasHorizontais, TiposGrafico::BarrasHorizontais, false},
    {"mnuDispersao", Texto::Dispersao, TiposGrafico::Dispersao, true},
    {"mnuLinhas", Texto::Linhas, TiposGrafico::Linhas, false},
    {"mnuPiramide", Texto::Piramide, TiposGrafico::Piramide, false},
    {"mnuPizza", Texto::Pizza, TiposGrafico::Pizza, false},
    {"mnuRosca", Texto::Rosca, TiposGrafico::Rosca, false},
};
// The type and palette the window opens with.
constexpr int TipoInicial = TiposGrafico::Barras;
// The initial type and palette serve both the chart's first look and the ticked menu item, so the
// two agree from the start.
constexpr int PaletaInicial = PaletasGrafico::Windows;

// The on/off items: caption, the tick the window opens with, and what the tick sets on the chart.
struct Opcao {
    const char* item;
    std::optional<Texto> texto; // none: a caption of its own
    // Ticks the item in CriarMenu and is passed to aplicar in CriarControles; a change here
    // reaches both.
    bool inicial;
    void (*aplicar)(ChartControl&, bool);
};
const Opcao Opcoes[] = {
    {"mnu3D", {}, false,
     [](ChartControl& g, bool v) {
         g.setView3D(v);
         g.setView3DDepth(v ? 20 : 0);
     }},
    {"mnuGradiente", Texto::Gradiente, true, [](ChartControl& g, bool v) { g.setScheme(v ? 3 : 0); }},
    {"mnuLegenda", Texto::Legenda, true, [](ChartControl& g, bool v) { PG::AplicarLegenda(g, v); }},
    {"mnuExibirGrade", Texto::ExibirGrade, false, [](ChartControl& g, bool v) { g.setDataEditor(v); }},
    {"mnuExibirEtiquetas", Texto::ExibirValores, true, [](ChartControl& g, bool v) { g.setPointLabels(v); }},
    {"mnuExibirLinhasX", Texto::ExibirLinhas, false,
     [](ChartControl& g, bool v) {
         g.AxisX().setGridlines(v);
         // Interlacing goes off with either state of the tick; the gridlines alone follow it.
         g.AxisX().setInterlaced(false);
     }},
    {"mnuEtiquetaHorizontal", Texto::EtiquetaHorizontal, true, [](ChartControl& g, bool v) { g.AxisX().setLabelAngle(v ? 0 : 90); }},
    {"mnuExibirLinhasY", Texto::ExibirLinhas, false,
     [](ChartControl& g, bool v) {
         g.AxisY().setGridlines(v);
         g.AxisY().setInterlaced(false);
     }},
};

// Finds an option by comparing the text of its name, not the pointer. The result points into the
// static table and is null for an unknown name; CriarMenu uses it unchecked, so a name passed to
// alternavel there must have a row in Opcoes.
const Opcao* opcao(const char* item)
{
    for (const Opcao& o : Opcoes)
        if (qstrcmp(o.item, item) == 0)
            return &o;
    return nullptr;
}

// Captions of the other items.
const std::pair<const char*, Texto> Legendas[] = {
    {"mnuTipo", Texto::TipoGrafico},     {"mnuPaleta", Texto::PaletaCores},
    {"mnuLinhaMeta", Texto::AplicarLinhaMeta}, {"mnuNenhumaLinhaMeta", Texto::Nenhuma},
    {"mnuEixoX", Texto::EixoX},          {"mnuEixoY", Texto::EixoY},
    {"mnuCopiar", Texto::CopiarGrafico}, {"mnuExportar", Texto::ExportarGraficoMenu},
};

} // namespace

frmGrafico::frmGrafico(IDashboardHost* painel, QWidget* dono) : QWidget(dono, Qt::Tool | Qt::FramelessWindowHint)
{
    // MostrarSelecao looks here for a window to reuse before it builds a new one.
    s_instancia = this;
    setObjectName(QStringLiteral("frmGrafico"));
    // Closing the window also destroys it, so what it holds does not outlast a close.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont fonte(kFonte);
    fonte.setPointSizeF(9.75);
    setFont(fonte);
    // The pointer shows the edges that size the window.
    setMouseTracking(true);
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmGrafico"));
    shell::CarregarRecursos();
    // The steps below depend on these two: the anchors need the controls, and the goal lines and
    // texts need the items registered in m_itens.
    CriarControles();
    CriarMenu();

    // Load: the bands, the anchors measured on the design layout, the window's size from the screen,
    // centred, the goal lines, the texts, then the first chart of the selection.
    modSistema::PintarTituloRodape(m_shpTitulo, m_shpRodape);
    // A control listed twice gets two anchors. They have to be added while the window still has
    // its design size, so the resize must stay after this loop.
    const std::pair<QWidget*, int> ancoras[] = {
        {m_shpTitulo, 2}, {m_lblTitulo, 2}, {m_crtGrafico, 2}, {m_crtGrafico, 3},
        {m_shpRodape, 2}, {m_shpRodape, 1}, {m_cmdFechar, 0}, {m_cmdFechar, 1},
    };
    for (const auto& [controle, tipo] : ancoras)
        m_posicionador.AddAssignment(controle, this, tipo);
    // Half the screen's width and two thirds of its height: about 960 by 720 on a screen of 1920
    // by 1080.
    const QSize tela = platform::Services::instance().screenSize();
    resize(TwipsPerPixel::toPixelsX(qRound(TwipsPerPixel::toTwipsX(tela.width()) / 2.0)),
           TwipsPerPixel::toPixelsY(qRound(TwipsPerPixel::toTwipsY(tela.height()) / 1.5)));
    modSistema::CentralizarFormulario(this);
    CarregarLinhasMeta();
    AplicarIdioma();
    // Has to be set before the first drawing, which reaches the selection through this panel.
    PainelOrigem = painel;
    RenderizarGrafico(false);
}

frmGrafico::~frmGrafico() = default;

void frmGrafico::CriarControles()
{
    // The design size comes first, so that the geometries below and the window they sit in fit
    // together when the anchors are measured.
    resize(twips(0, 0, LarguraProjeto, AlturaProjeto).size());

    // The bands, the emblem and the title leave the mouse to the window, which they move and maximise.
    m_shpTitulo = new QWidget(this);
    m_shpTitulo->setObjectName(QStringLiteral("shpTitulo"));
    m_shpTitulo->setGeometry(twips(0, 0, 8535, 975));

    m_picSubTitulo = new QLabel(this);
    m_picSubTitulo->setObjectName(QStringLiteral("picSubTitulo"));
    m_picSubTitulo->setGeometry(twips(120, 0, 960, 960));
    // Drawn at the label's own size, so the geometry must be set before this line.
    m_picSubTitulo->setPixmap(ImagemSvg::Desenhar(QStringLiteral(":/icons/painel.svg"), m_picSubTitulo->size()));

    m_lblTitulo = new QLabel(this);
    m_lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    m_lblTitulo->setTextFormat(Qt::PlainText);
    m_lblTitulo->setGeometry(twips(1320, 240, 6855, 495));
    QFont titulo(kFonte);
    titulo.setPointSizeF(12);
    titulo.setBold(true);
    m_lblTitulo->setFont(titulo);
    QPalette branco = m_lblTitulo->palette();
    branco.setColor(QPalette::WindowText, Qt::white);
    m_lblTitulo->setPalette(branco);

    m_crtGrafico = new ChartControl(this);
    m_crtGrafico->setObjectName(QStringLiteral("crtGrafico"));
    m_crtGrafico->setGeometry(twips(240, 1200, 7935, 5055));
    PG::DarMensagens(*m_crtGrafico);
    // The look of the initial ticks: bars, the first palette, gradient, values, horizontal labels.
    PG::AplicarTipo(*m_crtGrafico, TipoInicial);
    PG::AplicarPaleta(*m_crtGrafico, PaletaInicial);
    for (const Opcao& o : Opcoes)
        o.aplicar(*m_crtGrafico, o.inicial);
    // A direct connection runs the handler inside the signal, so the args pointer is used before
    // control returns to the chart.
    connect(m_crtGrafico, &ChartControl::MouseUp, this, [this](ChartMouseArgs* args) { crtGrafico_MouseUp(args); },
            Qt::DirectConnection);
    // The chart receives its own double clicks, so it needs this link to maximise the window as a
    // double click on the bands does.
    connect(m_crtGrafico, &ChartControl::DblClick, this,
            [this] { Protegido(QStringLiteral("crtGrafico_DblClick"), [this] { AlternarMaximizado(); }); },
            Qt::DirectConnection);
    m_crtGrafico->setFocusPolicy(Qt::StrongFocus);
    // Opens the same menu as the right mouse button, at the point the callback receives.
    TeclaMenu::Instalar(m_crtGrafico, [this](const QPoint& onde) { AbrirMenu(onde); });

    m_shpRodape = new QWidget(this);
    m_shpRodape->setObjectName(QStringLiteral("shpRodape"));
    m_shpRodape->setGeometry(twips(0, 6480, 8535, 1095));

    m_cmdFechar = new QPushButton(this);
    m_cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar->setGeometry(twips(6840, 6720, 1335, 615));
    // Tab reaches Close from the chart, and Return presses it there as Space does.
    m_cmdFechar->setAutoDefault(true);
    connect(m_cmdFechar, &QPushButton::clicked, this, [this] { cmdFechar_Click(); }, Qt::DirectConnection);
    // Escape closes the window as Close does (the chart's menu, while open, takes it first).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("atalhoFechar"));
    connect(escape, &QShortcut::activated, this, [this] { cmdFechar_Click(); });

    for (QWidget* parte : {m_shpTitulo, static_cast<QWidget*>(m_picSubTitulo), static_cast<QWidget*>(m_lblTitulo),
                           m_shpRodape})
        parte->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Puts the bands beneath their siblings; the emblem, title and Close button overlap them and
    // would otherwise risk being covered.
    m_shpTitulo->lower();
    m_shpRodape->lower();

    // Sizes the window from its corner where the window system offers no edges.
    m_alca = new QSizeGrip(this);
    m_alca->setObjectName(QStringLiteral("alcaTamanho"));
}

// Creates an action owned by the menu and registers it in m_itens under its name. Names must be
// unique, as a second item with the same name would take the first one's place in the lookup.
QAction* frmGrafico::NovoItem(QMenu* menu, const char* nome, bool marcavel, bool marcado)
{
    auto* item = new QAction(menu);
    item->setObjectName(QString::fromLatin1(nome));
    item->setCheckable(marcavel);
    item->setChecked(marcado);
    menu->addAction(item);
    m_itens.insert(item->objectName(), item);
    return item;
}

// Builds the context menu once, without captions, which AplicarIdioma fills in by item name.
// Choices with one valid answer go into action groups, on/off items take their first state from
// Opcoes, and the goal lines are added later by CarregarLinhasMeta.
void frmGrafico::CriarMenu()
{
    m_mnuMenu = new QMenu(QStringLiteral("Menu"), this);
    m_mnuMenu->setObjectName(QStringLiteral("mnuMenu"));
    const auto submenu = [this](QMenu* pai, const char* nome) {
        auto* menu = new QMenu(pai);
        // A submenu is registered through its menu action, so that its caption and visibility can
        // be set by name like those of a plain item.
        QAction* item = menu->menuAction();
        item->setObjectName(QString::fromLatin1(nome));
        pai->addAction(item);
        m_itens.insert(item->objectName(), item);
        return menu;
    };
    const auto separador = [this](QMenu* menu, const char* nome) {
        QAction* item = menu->addSeparator();
        item->setObjectName(QString::fromLatin1(nome));
        m_itens.insert(item->objectName(), item);
        return item;
    };
    // Listens to triggered, which a user's choice emits and setChecked does not, so ticking an
    // item from code runs no command.
    const auto aoClicar = [this](QAction* item, auto acao) { connect(item, &QAction::triggered, this, acao); };

    QMenu* tipos = submenu(m_mnuMenu, "mnuTipo");
    // An action group is exclusive by default: ticking one type unticks the one before. The
    // palettes below work the same way.
    m_tipos = new QActionGroup(this);
    for (const Tipo& t : Tipos) {
        QAction* item = NovoItem(tipos, t.item, true, t.codigo == TipoInicial);
        m_tipos->addAction(item);
        aoClicar(item, [this, codigo = t.codigo] { mnuTipo_Click(codigo); });
    }
    QMenu* paletas = submenu(m_mnuMenu, "mnuPaleta");
    m_paletas = new QActionGroup(this);
    for (int i = PaletasGrafico::Primeira; i <= PaletasGrafico::Ultima; ++i) {
        // This name lives for one pass of the loop; NovoItem copies it into the action, and the
        // handler captures the number instead.
        const QByteArray nome = "mnuPaleta" + QByteArray::number(i);
        QAction* item = NovoItem(paletas, nome.constData(), true, i == PaletaInicial);
        m_paletas->addAction(item);
        aoClicar(item, [this, i] { mnuPaleta_Click(i); });
    }
    const auto alternavel = [&](QMenu* menu, const char* nome) {
        QAction* item = NovoItem(menu, nome, true, opcao(nome)->inicial);
        // The handler keeps the pointer, not a copy of the text, so alternavel must be given
        // string literals, which live as long as the program.
        aoClicar(item, [this, nome](bool marcado) { mnuOpcao_Click(nome, marcado); });
    };
    alternavel(m_mnuMenu, "mnu3D");
    alternavel(m_mnuMenu, "mnuGradiente");
    alternavel(m_mnuMenu, "mnuLegenda");
    separador(m_mnuMenu, "mnu01");
    QMenu* linhas = submenu(m_mnuMenu, "mnuLinhaMeta");
    aoClicar(NovoItem(linhas, "mnuNenhumaLinhaMeta"), [this] { mnuNenhumaLinhaMeta_Click(); });
    // Stays hidden until CarregarLinhasMeta finds at least one goal to list under it.
    separador(linhas, "mnu02")->setVisible(false);
    // Element 0 of the goal-line items: a hidden template.
    auto* modelo = new QAction(linhas);
    modelo->setObjectName(kOpcaoLinhaMeta);
    modelo->setVisible(false);
    linhas->addAction(modelo);
    // The template keeps index 0 taken, so the goals count from 1. It is not checkable, so the
    // loops that look for ticked goals pass over it.
    m_opcoesLinhaMeta = {modelo};
    alternavel(m_mnuMenu, "mnuExibirGrade");
    alternavel(m_mnuMenu, "mnuExibirEtiquetas");
    separador(m_mnuMenu, "mnu03");
    QMenu* eixoX = submenu(m_mnuMenu, "mnuEixoX");
    alternavel(eixoX, "mnuExibirLinhasX");
    alternavel(eixoX, "mnuEtiquetaHorizontal");
    QMenu* eixoY = submenu(m_mnuMenu, "mnuEixoY");
    alternavel(eixoY, "mnuExibirLinhasY");
    separador(m_mnuMenu, "mnu04");
    aoClicar(NovoItem(m_mnuMenu, "mnuCopiar"), [this] { mnuCopiar_Click(); });
    aoClicar(NovoItem(m_mnuMenu, "mnuExportar"), [this] { ExportarGrafico(); });
}

// Looks an item up by name, with goal lines addressed by index: "mnuOpcaoLinhaMeta(2)" yields the
// second goal, and index 0 the hidden template. An index that is not a number or out of range
// gives null, as does an unknown name.
QAction* frmGrafico::Menu(const QString& nome) const
{
    const QString prefixo = kOpcaoLinhaMeta + QLatin1Char('(');
    if (nome.startsWith(prefixo) && nome.endsWith(QLatin1Char(')'))) {
        bool numero = false;
        const int i = nome.mid(prefixo.size(), nome.size() - prefixo.size() - 1).toInt(&numero);
        return numero && i >= 0 && i < m_opcoesLinhaMeta.size() ? m_opcoesLinhaMeta.at(i) : nullptr;
    }
    return m_itens.value(nome);
}

// Sets the captions from the text tables. Each name in them must have been registered by
// CriarMenu, since the action found is used directly. Goal items are left out: their captions are
// data, set when they are loaded.
void frmGrafico::AplicarIdioma()
{
    m_lblTitulo->setText(modSistema::ObterTexto(Texto::VisualizacaoGrafico));
    setWindowTitle(m_lblTitulo->text());
    m_cmdFechar->setText(modSistema::ObterTexto(Texto::Fechar));
    for (const Tipo& t : Tipos)
        m_itens.value(QString::fromLatin1(t.item))->setText(modSistema::ObterTexto(t.texto));
    for (int i = PaletasGrafico::Primeira; i <= PaletasGrafico::Ultima; ++i)
        m_itens.value(QStringLiteral("mnuPaleta%1").arg(i))->setText(modSistema::ObterTexto(Texto::Paleta) + QStringLiteral(" %1").arg(i));
    for (const Opcao& o : Opcoes)
        m_itens.value(QString::fromLatin1(o.item))->setText(o.texto ? modSistema::ObterTexto(*o.texto) : QStringLiteral("3D"));
    for (const auto& [item, texto] : Legendas)
        m_itens.value(QString::fromLatin1(item))->setText(modSistema::ObterTexto(texto));
}

void frmGrafico::Protegido(const QString& rotina, const std::function<void()>& acao)
{
    mdlPublic::Protegido(this, rotina, acao);
}

// ---- opening

void frmGrafico::MostrarSelecao(IDashboardHost* painel)
{
    // Taken before the try block so that both handlers can use it. The QPointer turns null if the
    // widget is destroyed meanwhile, for instance while the message box is open.
    const QPointer<QWidget> origem(painel ? painel->Janela() : nullptr);
    try {
        // While the window is visible, the selection is read from its own PainelOrigem; otherwise
        // the painel argument is asked.
        const bool aberta = s_instancia && s_instancia->isVisible();
        // Without chosen cells there is nothing to chart: a word says what to do, and no empty chart opens.
        pivotcontrol::Quadrixtended* visao = VisaoDe(aberta ? s_instancia->PainelOrigem.data() : painel);
        if (!visao || !visao->HasSelection()) {
            platform::Services::instance().messageBox(modSistema::ObterTexto(Texto::SelecioneCelulasGrafico),
                                                      platform::vbOKOnly | platform::vbInformation,
                                                      modSistema::ObterTexto(Texto::Informacao));
            return;
        }
        if (aberta) {
            // True hands the values already on the chart to the new drawing, which allows one
            // selection to be compared with another.
            s_instancia->RenderizarGrafico(true);
            return;
        }
        // The constructor has already drawn the selection when it returns, so a new window just
        // needs to be shown and given the focus.
        frmGrafico* janela = s_instancia ? s_instancia.data() : new frmGrafico(painel, shell::IMainWindow::Instancia());
        janela->show();
        // The new window takes the keyboard: Escape, Tab and Return reach it at once.
        janela->activateWindow();
        janela->m_crtGrafico->setFocus(Qt::ActiveWindowFocusReason);
    } catch (const platform::RuntimeError& e) {
        mdlPublic::ShowError(origem, QStringLiteral("tmrPopUpMenu_Timer"), e);
    } catch (const std::exception& e) {
        // Other exceptions are wrapped in a RuntimeError, so that ShowError receives the same type
        // on both paths.
        mdlPublic::ShowError(origem, QStringLiteral("tmrPopUpMenu_Timer"),
                             platform::RuntimeError(51, QString::fromLocal8Bit(e.what()), QStringLiteral("Lumetra")));
    }
}

// Gives the panel's pivot view, or null when there is no panel, when its control is of another
// type, or when the view has no entry among the panel's controls. Callers must be ready for null.
pivotcontrol::Quadrixtended* frmGrafico::VisaoDe(IDashboardHost* painel)
{
    if (!painel)
        return nullptr;
    auto* visao = qobject_cast<pivotcontrol::Quadrixtended*>(painel->Controle());
    return visao && painel->Controles().entryOf(visao) ? visao : nullptr;
}

pivotcontrol::Quadrixtended* frmGrafico::VisaoOrigem() const
{
    return VisaoDe(PainelOrigem.data());
}

QVariant frmGrafico::Selecao() const
{
    pivotcontrol::Quadrixtended* visao = VisaoOrigem();
    // Without a view the result is an invalid QVariant, and RenderizarGrafico passes it on as the
    // data.
    return visao ? visao->ExportToChart() : QVariant();
}

// ---- rendering

void frmGrafico::RenderizarGrafico(bool pManterGraficoAnterior)
{
    // Fonte, when set, replaces the pivot selection as the source of data.
    const QVariant dados = Fonte ? Fonte() : Selecao();
    ChartControl& g = *m_crtGrafico;
    g.setView3D(false);
    g.setView3DDepth(20);
    g.BorderObject().setType(0);
    g.setPointLabels(true);
    g.AxisX().setPixPerUnit(20);
    g.PointLabelFont().setName(kFonte);
    g.PointLabelFont().setSize(8);

    // opcoes takes a pointer to this, so it has to live until DesenharDados has returned.
    std::vector<std::vector<double>> anteriores;
    PG::Opcoes opcoes;
    opcoes.legendaPontos = true;
    // Several series are titled by the fields whose items they are.
    if (!Fonte) {
        if (const pivotcontrol::Quadrixtended* visao = VisaoOrigem())
            opcoes.tituloSeries = PG::TituloDasSeries(*visao);
    }
    // A scatter chart is neither read back nor cleared here, so anteriores stays empty for it.
    if (g.Gallery() != charts::Scatter) {
        if (pManterGraficoAnterior) {
            // The name of the series that stays: the last series of several, else the chart's title.
            opcoes.nomeAnterior = g.NSeries() > 1 ? g.series(g.NSeries() - 1).Legend() : g.Titles(0).Text();
            // One row per series with one value per point: 3 series of 4 points give three rows of
            // four. The copy must be finished before ClearData below wipes the values.
            anteriores.resize(static_cast<size_t>(g.NSeries()));
            for (int s = 0; s < g.NSeries(); ++s)
                for (int p = 0; p < g.NValues(); ++p)
                    anteriores[static_cast<size_t>(s)].push_back(g.value(s, p));
            g.ClearData(ClearValores);
        } else {
            g.ClearData(ClearAll);
        }
    }

    if (pManterGraficoAnterior)
        opcoes.anteriores = &anteriores;
    const PG::Layout layout = PG::DesenharDados(g, dados, opcoes, FormatoMonetario, m_locale);
    // With nothing to draw the chart is hidden and SeriesMultiplas keeps its former value; a later
    // drawing that succeeds shows the chart again.
    if (layout == PG::Layout::Nenhum) {
        g.setVisible(false);
        return;
    }
    // mnuTipo_Click reads this to decide whether a type that needs several series can be drawn.
    SeriesMultiplas = layout != PG::Layout::UmaSerie;
    g.setVisible(true);
}

// ---- goal lines

void frmGrafico::CarregarLinhasMeta()
{
    // Removes the goals of an earlier load but keeps the template at index 0. Deleting an action
    // also takes it out of its menu.
    while (m_opcoesLinhaMeta.size() > 1)
        delete m_opcoesLinhaMeta.takeLast();
    // The list may be null or already at its end; both count as having no goals, and the separator
    // is hidden.
    auto metas = clsMetas::instance().Listar();
    const bool algum = metas && !metas->isEOF();
    m_itens.value(QStringLiteral("mnu02"))->setVisible(algum);
    if (!algum)
        return;
    QMenu* submenu = m_itens.value(QStringLiteral("mnuLinhaMeta"))->menu();
    for (; !metas->isEOF(); metas->MoveNext()) {
        // A name is data, shown as one line shows it: an "&" in it is shown, not taken for a shortcut.
        QString nome = platform::ShownLine::cut(metas->value(QStringLiteral("Nome")).toString());
        auto* item = new QAction(nome.replace(QLatin1Char('&'), QStringLiteral("&&")), submenu);
        item->setObjectName(kOpcaoLinhaMeta);
        item->setCheckable(true);
        // The identifier travels with the action; the click handler reads it back to fetch the
        // lines of that goal.
        item->setData(metas->value(QStringLiteral("ID_Meta")).toInt());
        submenu->addAction(item);
        connect(item, &QAction::triggered, this, [this] { mnuOpcaoLinhaMeta_Click(); });
        m_opcoesLinhaMeta.append(item);
    }
}

// Rebuilds the lines from the ticks instead of adding or removing one. With two goals ticked,
// unticking one clears both and draws the other again, so the chart cannot drift from the menu.
void frmGrafico::mnuOpcaoLinhaMeta_Click()
{
    Protegido(QStringLiteral("mnuOpcaoLinhaMeta_Click"), [this] {
        m_crtGrafico->ConstantLines().Clear();
        for (const QAction* item : std::as_const(m_opcoesLinhaMeta))
            if (item->isChecked())
                PG::AcrescentarLinhasMeta(*m_crtGrafico, item->data().toInt(), m_locale);
    });
}

void frmGrafico::mnuNenhumaLinhaMeta_Click()
{
    m_crtGrafico->ConstantLines().Clear();
    // Unticking from code emits no triggered signal, so this loop does not set off a rebuild for
    // each item.
    for (QAction* item : std::as_const(m_opcoesLinhaMeta))
        item->setChecked(false);
}

// ---- commands

void frmGrafico::mnuTipo_Click(int codigo)
{
    // Applies a type and then draws the data again. A code that is not in Tipos leaves the chart
    // and the menu as they were.
    Protegido(QStringLiteral("mnuTipo_Click"), [&] {
        const Tipo* tipo = nullptr;
        for (const Tipo& t : Tipos)
            if (t.codigo == codigo)
                tipo = &t;
        if (!tipo)
            return;
        PG::AplicarTipo(*m_crtGrafico, codigo);
        // The 3D tick is carried over to the new type, except for a scatter chart.
        if (PG::GalleryDoTipo(codigo) != charts::Scatter)
            m_crtGrafico->setChart3D(m_itens.value(QStringLiteral("mnu3D"))->isChecked());
        // A click has already ticked the item, but a direct call has not. The group unticks the
        // others.
        m_itens.value(QString::fromLatin1(tipo->item))->setChecked(true);
        // SeriesMultiplas comes from the last drawing that had data. The type and its tick are
        // already set at this point, so the message replaces just the redraw.
        if (tipo->variasSeries && !SeriesMultiplas) {
            platform::Services::instance().messageBox(modSistema::ObterTexto(Texto::GraficoSomenteDuasSeries),
                                                      platform::vbOKOnly | platform::vbExclamation,
                                                      modSistema::ObterTexto(Texto::Atencao));
            return;
        }
        RenderizarGrafico(false);
    });
}

void frmGrafico::mnuPaleta_Click(int codigo)
{
    Protegido(QStringLiteral("mnuPaleta_Click"), [&] {
        // Changes the colours of the chart in place; the data are not read again.
        PG::AplicarPaleta(*m_crtGrafico, codigo);
        m_itens.value(QStringLiteral("mnuPaleta%1").arg(codigo))->setChecked(true);
    });
}

// marcado is the state after the click, because the action toggles before it emits triggered; it
// goes straight to the option's function.
void frmGrafico::mnuOpcao_Click(const char* item, bool marcado)
{
    Protegido(QString::fromLatin1(item) + QStringLiteral("_Click"), [&] {
        if (const Opcao* o = opcao(item))
            o->aplicar(*m_crtGrafico, marcado);
    });
}

void frmGrafico::mnuCopiar_Click()
{
    Protegido(QStringLiteral("mnuCopiar_Click"), [this] { PG::Copiar(*m_crtGrafico); });
}

void frmGrafico::ExportarGrafico()
{
    PG::Exportar(this, *m_crtGrafico);
}

// Serves both the Close button and Escape. Qt defers the deletion that close() asks for until
// control is back in the event loop, so the lines after it still run; they hand the keyboard back
// to the main window.
void frmGrafico::cmdFechar_Click()
{
    close();
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        principal->activateWindow();
}

// ---- mouse

void frmGrafico::crtGrafico_MouseUp(ChartMouseArgs* args)
{
    // The menu opens on release, at the pointer's screen position, as popup() expects global
    // coordinates.
    if (args->Button == ChartMouseArgs::RightButton)
        AbrirMenu(QCursor::pos());
}

void frmGrafico::AbrirMenu(const QPoint& onde)
{
    // A goal line is drawn against an axis: a pie, doughnut or pyramid offers none.
    m_itens.value(QStringLiteral("mnuLinhaMeta"))->setVisible(PG::AceitaLinhaMeta(*m_crtGrafico));
    // popup() returns at once; the chosen item reports through its own triggered signal.
    m_mnuMenu->popup(onde);
}

// Switches between maximised and normal size, and does nothing while minimised. Going back centres
// the window, so a place it was dragged to before is not restored.
void frmGrafico::AlternarMaximizado()
{
    const Qt::WindowStates estado = windowState();
    if (estado & Qt::WindowMinimized)
        return;
    if (estado & Qt::WindowMaximized) {
        showNormal();
        modSistema::CentralizarFormulario(this);
    } else {
        showMaximized();
    }
}

// Moves the window with the pressed mouse. The window system is asked first, once per press; if it
// declines, m_seguindo is set and the window follows the pointer by hand until release.
void frmGrafico::MoverJanela()
{
    if (!m_seguindo) {
        if (QWindow* janela = windowHandle(); janela && janela->startSystemMove()) {
            // The window system moves the window now; the press is its.
            m_pressionado = false;
            return;
        }
        m_seguindo = true;
    }
    // Works from the starting points, not the last step, so no error builds up: a window at (100,
    // 100), pressed at (150, 120) and dragged to (170, 150), goes to (120, 130).
    move(m_inicioJanela + m_mouse - m_inicioMouse);
}

// Tells which edges a point in window coordinates is near; two flags together mean a corner. In a
// window 500 pixels wide, x from 0 to 3 is the left edge and 496 to 499 the right. A maximised or
// full-screen window has none.
Qt::Edges frmGrafico::Bordas(const QPoint& ponto) const
{
    Qt::Edges bordas;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return bordas;
    if (ponto.x() < AlcanceBorda)
        bordas |= Qt::LeftEdge;
    if (ponto.x() >= width() - AlcanceBorda)
        bordas |= Qt::RightEdge;
    if (ponto.y() < AlcanceBorda)
        bordas |= Qt::TopEdge;
    if (ponto.y() >= height() - AlcanceBorda)
        bordas |= Qt::BottomEdge;
    return bordas;
}

void frmGrafico::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press near an edge goes to the window system for sizing. If it declines, the press falls
    // through and is treated as the start of a move.
    if (const Qt::Edges bordas = Bordas(event->position().toPoint()); bordas) {
        if (QWindow* janela = windowHandle(); janela && janela->startSystemResize(bordas))
            return;
    }
    // Not moved yet: a double click must still reach the window.
    m_pressionado = true;
    m_seguindo = false;
    // Both positions are in screen coordinates, because the window itself moves under the pointer
    // during the drag.
    m_inicioMouse = event->globalPosition().toPoint();
    m_inicioJanela = pos();
}

void frmGrafico::mouseMoveEvent(QMouseEvent* event)
{
    // Without the left button this is mere hovering, which changes the pointer's shape and nothing
    // else.
    if (!(event->buttons() & Qt::LeftButton)) {
        const Qt::Edges bordas = Bordas(event->position().toPoint());
        const bool horizontal = bordas & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = bordas & (Qt::TopEdge | Qt::BottomEdge);
        // Top left and bottom right share one diagonal, the other two corners the opposite one.
        if (horizontal && vertical)
            setCursor(bordas == (Qt::LeftEdge | Qt::TopEdge) || bordas == (Qt::RightEdge | Qt::BottomEdge)
                          ? Qt::SizeFDiagCursor
                          : Qt::SizeBDiagCursor);
        else if (horizontal)
            setCursor(Qt::SizeHorCursor);
        else if (vertical)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    // False once the window system has taken over the move, or when the press did not begin on
    // this window.
    if (!m_pressionado)
        return;
    m_mouse = event->globalPosition().toPoint();
    // The threshold applies until following begins; after that small steps count too. With a drag
    // distance of 10, a shift of 6 and 3 is ignored, while 6 and 4 starts the move.
    if (!m_seguindo && (m_mouse - m_inicioMouse).manhattanLength() < QApplication::startDragDistance())
        return;
    Protegido(QStringLiteral("Form_MouseMove"), [this] { MoverJanela(); });
}

void frmGrafico::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Clears both flags, so that the next press offers the move to the window system again.
        m_pressionado = false;
        m_seguindo = false;
    }
}

void frmGrafico::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Protegido(QStringLiteral("Form_DblClick"), [this] { AlternarMaximizado(); });
}

void frmGrafico::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Lets the anchors put the controls back at their design margins for the new size.
    Protegido(QStringLiteral("Form_Resize"), [this] { m_posicionador.RefreshPositions(); });
    // The grip is the last control made, so a resize may come before it exists. At 960 by 720 with
    // a 16 pixel grip it goes to (944, 704).
    if (m_alca)
        m_alca->move(width() - m_alca->sizeHint().width(), height() - m_alca->sizeHint().height());
}
