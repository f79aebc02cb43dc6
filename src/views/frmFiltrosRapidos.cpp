/*
 * Lets the user filter one dimension across the views of a dashboard window from a check list.
 * Loading the pane for a window fills the dimension list, choosing a dimension lists its items, a
 * rule or the select-all box changes the checks, and Apply turns the checks into item states that
 * are handed to the views. The list widget holds the working state: handlers copy it with
 * Entradas, change the copy and write it back with MarcarEntradas. The served window is remembered
 * twice, and Painel answers with a host only while the two agree. Handlers that let pending events
 * run ask again afterwards whether their window or the pane still exists.
 */
#include "views/frmFiltrosRapidos.h"

#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivotgrid/LineDelegate.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "platform/WaitCursor.h"
#include "ui/HostPointer.h"
#include "ui/IDashboardHost.h"
#include "ui/WindowRegistry.h"
#include "ui/mdlPublic.h"
#include "views/DicaLista.h"
#include "views/FiltroRapido.h"
#include "views/RestauracaoVisao.h"
#include "views/ViewController.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>

using platform::TwipsPerPixel;

namespace {

// A control placed in twips.
template <class W>
W* criar(QWidget* pai, const char* nome, int left, int top, int largura, int altura)
{
    // The parent owns the new control and deletes it, so the raw member pointers stay valid as
    // long as the pane does.
    auto* w = new W(pai);
    w->setObjectName(QString::fromLatin1(nome));
    w->setGeometry(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(largura),
                   TwipsPerPixel::toPixelsY(altura));
    return w;
}

// The operator lists and the texts beside them, as designed (twips).
constexpr int EsquerdaOperador = 120, LarguraOperador = 1215, EsquerdaTexto = 1440;

int emTwipsX(int pixels) { return TwipsPerPixel::toTwipsX(pixels); }
int emTwipsY(int pixels) { return TwipsPerPixel::toTwipsY(pixels); }

// The design width of a caption's control, or more when its caption needs more.
void caberLegenda(QWidget* w, int larguraTwips)
{
    // Starting from the design width, not the current one, lets a control shrink again when a
    // shorter caption follows a long one.
    w->resize(std::max(TwipsPerPixel::toPixelsX(larguraTwips), w->sizeHint().width()), w->height());
}

} // namespace

// A guarded pointer: it turns null if the pane is destroyed, and the next Instancia then builds a
// new one instead of returning a dangling address.
QPointer<frmFiltrosRapidos> frmFiltrosRapidos::s_instancia;

frmFiltrosRapidos* frmFiltrosRapidos::Instancia()
{
    if (!s_instancia)
        s_instancia = new frmFiltrosRapidos();
    return s_instancia;
}

frmFiltrosRapidos* frmFiltrosRapidos::InstanciaCarregada()
{
    return s_instancia;
}

frmFiltrosRapidos::frmFiltrosRapidos()
    : QWidget(nullptr, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmFiltrosRapidos"));
    QFont fonte(QStringLiteral("Segoe UI"));
    fonte.setPointSizeF(9.75);
    setFont(fonte);
    // The pane is still hidden here, so Qt holds the resize event back until it is shown. That
    // matters because resizeEvent lays out controls that are only created below.
    resize(TwipsPerPixel::toPixelsX(4605), TwipsPerPixel::toPixelsY(5415));
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmFiltrosRapidos"));

    m_lblDimensao = criar<QLabel>(this, "lblDimensao", 120, 120, 915, 255);
    m_cboDimensao = criar<QComboBox>(this, "cboDimensao", 120, 480, 4095, 375);
    m_cboOperador1 = criar<QComboBox>(this, "cboOperador1", EsquerdaOperador, 960, LarguraOperador, 375);
    m_txtTexto1 = criar<QLineEdit>(this, "txtTexto1", EsquerdaTexto, 960, 2775, 375);
    m_cboOperador2 = criar<QComboBox>(this, "cboOperador2", EsquerdaOperador, 1440, LarguraOperador, 375);
    m_txtTexto2 = criar<QLineEdit>(this, "txtTexto2", EsquerdaTexto, 1440, 2775, 375);
    m_cmdSelecionar = criar<QPushButton>(this, "cmdSelecionar", 2640, 1920, 1575, 375);
    m_lstItens = criar<QListWidget>(this, "lstItens", 120, 2520, 4095, 855);
    m_chkSelecionar = criar<QCheckBox>(this, "chkSelecionar", 120, 3480, 2175, 255);
    m_cmdAplicar = criar<QPushButton>(this, "cmdAplicar", 2880, 3480, 1335, 615);
    // These stay disabled until cboDimensao_Click has listed the items of a dimension.
    m_cboOperador1->setEnabled(false);
    m_cboOperador2->setEnabled(false);
    m_cmdSelecionar->setEnabled(false);
    m_cmdAplicar->setEnabled(false);
    // The items of a cube: each list row is one line of the same height, and shows one line of its item.
    m_lstItens->setUniformItemSizes(true);
    // The view does not take ownership of a delegate, so the list is also passed as its parent and
    // deletes it.
    m_lstItens->setItemDelegate(new pivotgrid::LineDelegate(m_lstItens));
    // Without tracking, moves arrive only while a button is held down, and the tooltip could not
    // follow the mouse. The filter sits on the viewport because that is the widget that receives a
    // list's mouse events.
    m_lstItens->viewport()->setMouseTracking(true);
    m_lstItens->viewport()->installEventFilter(this);
    // An entry checked or unchecked by hand; the pane's own changes of many entries update the box once.
    connect(m_lstItens, &QListWidget::itemChanged, this, [this] { AtualizarSelecionarTodos(); });

    // Load: the white background, for the check box as well; the operators by their codes.
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    m_chkSelecionar->setPalette(p);
    m_chkSelecionar->setAutoFillBackground(true);
    // Under a skin the style sheet paints a check box's background, over its palette.
    m_chkSelecionar->setStyleSheet(QStringLiteral("QCheckBox { background-color: #FFFFFF; }"));
    // The operators' words come with the other captions (AplicarIdioma), in the language of the moment.
    m_cboOperador1->addItem(QStringLiteral("="), FiltroRapido::kIgual);
    // The code stored as item data identifies the operator and the caption is only for show, so
    // the handlers work the same in any language. The blank texts are filled by AplicarIdioma,
    // which finds the entries by these codes.
    m_cboOperador1->addItem(QString(), FiltroRapido::kEntre);
    m_cboOperador1->addItem(QString(), FiltroRapido::kContem);
    m_cboOperador1->setCurrentIndex(0);
    // This first entry keeps its blank text: it is what the second list shows when the rule takes
    // a single text. AplicarIdioma names only entry "2".
    m_cboOperador2->addItem(QString(), QStringLiteral("1"));
    m_cboOperador2->addItem(QString(), QStringLiteral("2"));
    m_cboOperador2->setCurrentIndex(0);
    // Must follow the filling of the operator lists, since it looks their entries up and measures
    // them.
    AplicarIdioma();

    // Each handler is an event boundary: a failure is shown, never passed on.
    const auto ligar = [this](auto sinal, auto* emissor, const char* rotina, std::function<void()> acao) {
        // The routine name is captured as a bare pointer, so it has to be a string literal or
        // something else that outlives the connection. With the pane as context, Qt drops the
        // connection when the pane goes.
        connect(emissor, sinal, this, [this, rotina, acao] {
            try {
                acao();
            } catch (const platform::RuntimeError& e) {
                mdlPublic::ShowError(this, QString::fromLatin1(rotina), e);
            }
        });
    };
    // The signals activated and clicked come from the user's actions, not from setCurrentIndex or
    // setCheckState, so the pane can change these controls itself without starting a handler.
    ligar(&QComboBox::activated, m_cboDimensao, "cboDimensao_Click", [this] { cboDimensao_Click(); });
    ligar(&QComboBox::activated, m_cboOperador1, "cboOperador1_Click", [this] { cboOperador1_Click(); });
    ligar(&QPushButton::clicked, m_cmdSelecionar, "cmdSelecionar_Click", [this] { cmdSelecionar_Click(); });
    ligar(&QCheckBox::clicked, m_chkSelecionar, "chkSelecionar_Click", [this] { chkSelecionar_Click(); });
    ligar(&QPushButton::clicked, m_cmdAplicar, "cmdAplicar_Click", [this] { cmdAplicar_Click(); });
}

frmFiltrosRapidos::~frmFiltrosRapidos() = default;

void frmFiltrosRapidos::AplicarIdioma()
{
    m_lblDimensao->setText(modSistema::ObterTexto(Texto::RotuloDimensao));
    m_cmdSelecionar->setText(modSistema::ObterTexto(Texto::SelecionarAbaixo));
    m_chkSelecionar->setText(modSistema::ObterTexto(Texto::SelecionarTodos));
    m_cmdAplicar->setText(modSistema::ObterTexto(Texto::Filtrar));
    m_cboOperador1->setItemText(m_cboOperador1->findData(FiltroRapido::kEntre), modSistema::ObterTexto(Texto::OperadorEntre));
    m_cboOperador1->setItemText(m_cboOperador1->findData(FiltroRapido::kContem), modSistema::ObterTexto(Texto::OperadorContem));
    m_cboOperador2->setItemText(m_cboOperador2->findData(QStringLiteral("2")), modSistema::ObterTexto(Texto::OperadorE));
    // Captions longer than their design width in this language, font or density widen their control.
    caberLegenda(m_lblDimensao, 915);
    caberLegenda(m_cmdSelecionar, 1575);
    caberLegenda(m_chkSelecionar, 2175);
    caberLegenda(m_cmdAplicar, 1335);
    // The order counts: Form_Resize computes the text widths from the operator widths and text
    // positions that AjustarOperadores sets.
    AjustarOperadores();
    Form_Resize();
}

void frmFiltrosRapidos::AjustarOperadores()
{
    // The operator lists as wide as their longest entry needs ("Contém" whole in any font), both alike;
    // the texts beside them start after them, as far from them as designed.
    int largura = TwipsPerPixel::toPixelsX(LarguraOperador);
    for (QComboBox* operador : {m_cboOperador1, m_cboOperador2}) {
        operador->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        largura = std::max(largura, operador->sizeHint().width());
    }
    // The designed gap is 1440 - 120 - 1215 = 105 twips. If the longest operator needs 1500 twips,
    // the texts start at about 120 + 1500 + 105 = 1725.
    const int espaco = TwipsPerPixel::toPixelsX(EsquerdaTexto - EsquerdaOperador - LarguraOperador);
    for (const auto& [operador, texto] : {std::pair{m_cboOperador1, m_txtTexto1}, std::pair{m_cboOperador2, m_txtTexto2}}) {
        operador->resize(largura, operador->height());
        texto->move(operador->x() + largura + espaco, texto->y());
    }
}

// Clearing a list widget does not emit itemChanged, so the select-all box has to be updated by an
// explicit call. EstadoItens keeps the states of the last Apply.
void frmFiltrosRapidos::LimparFiltrosRapidos()
{
    m_cboDimensao->clear();
    m_lstItens->clear();
    m_cmdAplicar->setEnabled(false);
    AtualizarSelecionarTodos();
}

// Position is the only link back to the list: element i of the result is row i, and MarcarEntradas
// relies on that order.
QList<FiltroRapido::Entrada> frmFiltrosRapidos::Entradas() const
{
    QList<FiltroRapido::Entrada> lista;
    for (int i = 0; i < m_lstItens->count(); ++i)
        lista.append({m_lstItens->item(i)->text(), m_lstItens->item(i)->checkState() == Qt::Checked});
    return lista;
}

void frmFiltrosRapidos::MarcarEntradas(const QList<FiltroRapido::Entrada>& lista)
{
    {
        // With signals on, each changed row would emit itemChanged and make
        // AtualizarSelecionarTodos read the whole list again; 1000 changed rows would mean 1000
        // passes over 1000 entries. One update after the block replaces them.
        const QSignalBlocker bloqueio(m_lstItens);
        // Stops at the shorter of the two, so a copy that no longer matches the list in length
        // cannot reach past either end.
        for (int i = 0; i < m_lstItens->count() && i < lista.size(); ++i)
            m_lstItens->item(i)->setCheckState(lista.at(i).marcado ? Qt::Checked : Qt::Unchecked);
    }
    AtualizarSelecionarTodos();
}

void frmFiltrosRapidos::AtualizarSelecionarTodos()
{
    m_chkSelecionar->setCheckState(FiltroRapido::EstadoSelecionarTodos(Entradas()));
}

// Gives the host only while its window exists and is still the one in FormularioPainel, which is
// public and can be set from outside. Testing FormularioPainel first keeps a null window from
// matching a null one. Callers must expect null.
IDashboardHost* frmFiltrosRapidos::Painel() const
{
    return FormularioPainel && m_painel && m_painel->Janela() == FormularioPainel ? m_painel.data() : nullptr;
}

void frmFiltrosRapidos::CarregarFiltrosRapidos(IDashboardHost* painel)
{
    // Comes before the null test, so loading with no dashboard leaves an empty pane that serves
    // nobody.
    LimparFiltrosRapidos();
    m_painel = painel;
    FormularioPainel = painel ? painel->Janela() : nullptr;
    if (!painel)
        return;
    const QSignalBlocker bloqueio(m_cboDimensao);
    for (const FilterPropagation::Visao& v : ViewController::Visoes(*painel)) {
        const pivot::FieldCollection campos = v.cubo->Fields();
        for (int i = 0; i < campos.Count(); ++i) {
            const pivot::Field campo = campos.Item(i);
            // The growing list is itself the record of what was already seen: if two views have a
            // field "Ano", the second is found by ExisteDimensao and skipped.
            if (FilterPropagation::Dimensao(campo.Orientation()) && !ExisteDimensao(campo.Caption()))
                m_cboDimensao->addItem(campo.Caption());
        }
    }
    // Filling an empty list would choose its first entry; the user chooses.
    m_cboDimensao->setCurrentIndex(-1);
}

bool frmFiltrosRapidos::ExisteDimensao(const QString& pDimensao) const
{
    for (int i = 0; i < m_cboDimensao->count(); ++i) {
        if (FiltroRapido::MesmaDimensao(m_cboDimensao->itemText(i), pDimensao))
            return true;
    }
    return false;
}

bool frmFiltrosRapidos::Validar()
{
    // Only the between rule is checked here; the other operators pass even with a blank text.
    if (m_cboOperador1->currentData().toString() != FiltroRapido::kEntre)
        return true;
    // Stops at the first blank text, so one message appears at a time and the focus lands on the
    // box it concerns. Trimming serves the test alone; the texts go to the rule as typed.
    for (QLineEdit* texto : {m_txtTexto1, m_txtTexto2}) {
        if (texto->text().trimmed().isEmpty()) {
            platform::Services::instance().messageBox(modSistema::ObterTexto(Texto::InformeTexto),
                                                      platform::vbExclamation | platform::vbOKOnly, modSistema::ObterTexto(Texto::Atencao));
            texto->setFocus();
            return false;
        }
    }
    return true;
}

QString frmFiltrosRapidos::EstadoItem(const QString& texto) const
{
    // Looks the text up by the key from ChaveItem, so the "E" fallback covers items of other views
    // that were not in the list at the last Apply.
    return EstadoItens.value(RestauracaoVisao::ChaveItem(texto), QStringLiteral("E"));
}

int frmFiltrosRapidos::ItemSobCursor(QWidget* lista, int x, int y)
{
    return DicaLista::ItemSobCursor(lista, x, y);
}

void frmFiltrosRapidos::cboDimensao_Click()
{
    // The old items and the buttons go first, so that whichever early return follows leaves an
    // empty list with nothing to apply.
    m_lstItens->clear();
    AtualizarSelecionarTodos();
    m_cboOperador1->setEnabled(false);
    m_cmdSelecionar->setEnabled(false);
    m_cmdAplicar->setEnabled(false);
    platform::WaitCursor ampulheta;
    const QPointer<frmFiltrosRapidos> vivo(this);
    // Lets the emptied list and the wait cursor be painted, but also lets a close run. The guarded
    // pointer tells whether the pane survived, and no member may be touched before that test.
    QCoreApplication::processEvents();
    if (!vivo)
        return;
    // Asked after the pending events, because the dashboard may have closed while they ran.
    IDashboardHost* painel = Painel();
    if (!painel)
        return;
    // One field stands for the dimension: the checks show its item visibility, even where another
    // view of the dashboard shows a different selection.
    const pivot::Field fonte = FiltroRapido::CampoFonte(ViewController::Visoes(*painel), m_cboDimensao->currentText());
    if (fonte.isNull())
        return;
    const pivot::ItemCollection itens = fonte.DataItems();
    {
        // Setting the flags and the check state of an entry already in the list would emit
        // itemChanged for each row; the box is updated once after the loop.
        const QSignalBlocker bloqueio(m_lstItens);
        for (int i = 0; i < itens.Count(); ++i) {
            const pivot::DataItem item = itens.Item(i);
            // Building the item with the list as parent appends it and gives the list ownership,
            // so there is no separate add or delete.
            auto* entrada = new QListWidgetItem(item.Caption(), m_lstItens);
            entrada->setFlags(entrada->flags() | Qt::ItemIsUserCheckable);
            entrada->setCheckState(item.Visible() ? Qt::Checked : Qt::Unchecked);
        }
    }
    AtualizarSelecionarTodos();
    // Reached only with the items listed, so a dimension whose field was not found keeps the rule
    // and Apply disabled.
    m_cboOperador1->setEnabled(true);
    m_cmdSelecionar->setEnabled(true);
    m_cmdAplicar->setEnabled(true);
}

void frmFiltrosRapidos::cboOperador1_Click()
{
    if (m_cboDimensao->currentText().isEmpty())
        return;
    const QString codigo = m_cboOperador1->currentData().toString();
    if (codigo != FiltroRapido::kIgual && codigo != FiltroRapido::kEntre && codigo != FiltroRapido::kContem)
        return;
    // The text typed stays for the new rule; the second one belongs to Entre alone.
    const bool entre = codigo == FiltroRapido::kEntre;
    if (!entre)
        m_txtTexto2->clear();
    m_txtTexto2->setEnabled(entre);
    // The second list follows the first by position: entry 1, the "and" word, for between, and the
    // blank entry 0 otherwise.
    m_cboOperador2->setCurrentIndex(entre ? 1 : 0);
}

void frmFiltrosRapidos::cmdSelecionar_Click()
{
    if (!Validar())
        return;
    // The rule works on a copy, which reaches the widget in a single write-back.
    QList<FiltroRapido::Entrada> lista = Entradas();
    FiltroRapido::Selecionar(m_cboOperador1->currentData().toString(), m_txtTexto1->text(), m_txtTexto2->text(), lista);
    MarcarEntradas(lista);
}

void frmFiltrosRapidos::chkSelecionar_Click()
{
    // Decides from the entries, not from the box, because Qt has already toggled the box when
    // clicked arrives. With 2 of 3 checked, a click checks all 3 and the next one unchecks them;
    // MarcarEntradas then corrects the box.
    QList<FiltroRapido::Entrada> lista = Entradas();
    FiltroRapido::SelecionarTodos(lista);
    MarcarEntradas(lista);
}

void frmFiltrosRapidos::cmdAplicar_Click()
{
    const HostPointer painel = Painel();
    // A dashboard closed meanwhile has nothing left to filter.
    if (!painel)
        return;
    // The flag is cleared however the work ends.
    struct Processando {
        // Keeps its own guarded pointer, so the destructor skips a dashboard that was closed
        // during the work.
        HostPointer painel;
        explicit Processando(IDashboardHost* p) : painel(p) { painel->setProcessandoFiltroRapido(true); }
        ~Processando()
        {
            if (painel)
                painel->setProcessandoFiltroRapido(false);
        }
    } processando(painel);
    platform::WaitCursor ampulheta;
    // Lets the wait cursor appear before the long work; a close can run here as well, hence the
    // second test of the dashboard.
    QCoreApplication::processEvents();
    if (!painel)
        return;
    // Must be filled before Aplicar, whose callback reads the states through EstadoItem. It
    // replaces the states of the previous Apply entirely.
    EstadoItens = FiltroRapido::EstadoDaLista(Entradas());
    try {
        FiltroRapido::Aplicar(ViewController::Visoes(*painel), m_cboDimensao->currentText(),
                              [this](const QString& texto) { return EstadoItem(texto); });
    } catch (const std::exception&) {
        // Apply skips what fails.
    }
    // Restored by hand so that the events handled next already see the normal cursor. The
    // processing flag is still set while they run; it is cleared when the function is left.
    ampulheta.restore();
    QCoreApplication::processEvents();
}

void frmFiltrosRapidos::lstItens_MouseMove(int x, int y)
{
    DicaLista::Definir(m_lstItens, ItemSobCursor(m_lstItens, x, y));
}

bool frmFiltrosRapidos::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lstItens->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Mouse positions arrive in pixels, while the handler takes twips. The move itself is
            // not consumed, so the list still gets it.
            lstItens_MouseMove(emTwipsX(p.x()), emTwipsY(p.y()));
        } else if (DicaLista::Mostrar(m_lstItens, event)) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmFiltrosRapidos::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Works from left to right and top to bottom, because later lines read sizes set by earlier ones.
// At 4605 by 5415 twips, apart from pixel rounding, the list becomes 4285 by 1915, and the row
// below it starts at 2520 + 1915 + 100 = 4535.
void frmFiltrosRapidos::Form_Resize()
{
    // The pane's formulas in twips, single precision; a pane too small for them gives sizes of 0.
    const float largura = float(emTwipsX(width()));
    const float altura = float(emTwipsY(height()));
    const auto x = [](const QWidget* w) { return float(emTwipsX(w->x())); };
    const auto y = [](const QWidget* w) { return float(emTwipsY(w->y())); };
    const auto l = [](const QWidget* w) { return float(emTwipsX(w->width())); };
    // Negative results become 0 before the conversion: a height of 3000 gives the list 3000 - 3500
    // = -500, thus 0.
    const auto px = [](float twips) { return TwipsPerPixel::toPixelsX(int(std::max(0.0f, twips))); };
    const auto py = [](float twips) { return TwipsPerPixel::toPixelsY(int(std::max(0.0f, twips))); };
    const auto largar = [&](QWidget* w, float twips) { w->resize(px(twips), w->height()); };

    largar(m_cboDimensao, largura - 320);
    // The bracket is the gap between operator and text, so the text ends where the dimension list
    // ends: 4285 - 1215 - 105 = 2965, and 1440 + 2965 = 120 + 4285.
    largar(m_txtTexto1, l(m_cboDimensao) - l(m_cboOperador1) - (x(m_txtTexto1) - l(m_cboOperador1) - x(m_cboOperador1)));
    largar(m_txtTexto2, l(m_cboDimensao) - l(m_cboOperador2) - (x(m_txtTexto2) - l(m_cboOperador2) - x(m_cboOperador2)));
    m_lstItens->resize(px(largura - 320), py(altura - 3500));
    const float abaixoDaLista = y(m_lstItens) + float(emTwipsY(m_lstItens->height())) + 100;
    m_chkSelecionar->move(m_lstItens->x(), py(abaixoDaLista));
    // Right-aligned with the list: its left edge plus its width, less the button's width, here 120
    // + 4285 - 1335 = 3070.
    m_cmdAplicar->move(px(x(m_lstItens) + l(m_lstItens) - l(m_cmdAplicar)), py(abaixoDaLista));
    m_cmdSelecionar->move(px(x(m_lstItens) + l(m_lstItens) - l(m_cmdSelecionar)), m_cmdSelecionar->y());
}
