#include "canvas/DesignController.h"

#include "ui/TiposObjeto.h"
#include "canvas/DragFrameOverlay.h"
#include "canvas/PictureControl.h"
#include "ui/IDashboardHost.h"
#include "charts/chartcontrol/ChartControl.h"
#include "charts/chartcontrol/ChartMouseArgs.h"
#include "pivot/EventArgs.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/RuntimeError.h"
#include "platform/ShownText.h"
#include "platform/TwipsPerPixel.h"
#include "platform/VbCompat.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "ui/mdlPublic.h"
#include "ui/modGeral.h"
#include "ui/modSistema.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

using platform::TwipsPerPixel;

namespace {

using namespace TiposObjeto;

// The kinds whose own mouse-down starts a move (views and charts raise their own event).
bool moveNoClique(const QString& tipo)
{
    return tipo == kTexto || tipo == kTextoLigacao || tipo == kImagem || tipo == kForma;
}

// The frame of a rectangle whose edges may be crossed.
QRect normalizado(const CRect& r)
{
    return QRect(QPoint(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom)),
                 QSize(std::abs(r.Width()), std::abs(r.Height())));
}

int passosAcima(int distancia)
{
    return (distancia + DesignController::Passo - 1) / DesignController::Passo * DesignController::Passo;
}

// Moves a span [inicio, inicio + tamanho] back inside [minimo, maximo] by whole grid steps, so a
// frame that is stopped at the window's edge stays on the grid; the near edge wins when the span
// does not fit.
int dentro(int inicio, int tamanho, int minimo, int maximo)
{
    if (inicio + tamanho > maximo)
        inicio -= passosAcima(inicio + tamanho - maximo);
    if (inicio < minimo)
        inicio += passosAcima(minimo - inicio);
    return inicio;
}

} // namespace

template <typename F>
void DesignController::Protegido(const char* rotina, F&& f)
{
    mdlPublic::Protegido(m_painel->Janela(), QString::fromLatin1(rotina), std::forward<F>(f));
}

DesignController::DesignController(IDashboardHost* painel)
    : m_painel(painel)
    , m_janela(painel->Janela())
{
    m_moldura = new DragFrameOverlay(m_janela);
    m_cursorLigacao = painel->lblTextoLigacao(0)->cursor();

    // The objects jump when the thumb is let go; only a real change of value moves them.
    for (QScrollBar* barra : {painel->HScroll1(), painel->VScroll1()}) {
        barra->setTracking(false);
        const bool horizontal = barra == painel->HScroll1();
        connect(barra, &QScrollBar::valueChanged, this,
                [this, horizontal] { Protegido(horizontal ? "HScroll1_Change" : "VScroll1_Change", [&] { Rolar(horizontal); }); },
                Qt::DirectConnection);
        // Whatever range the opener sets, the bars reach as far as the dashboard does.
        connect(barra, &QScrollBar::rangeChanged, this, [this] { AjustarBarras(); }, Qt::DirectConnection);
    }
    connect(painel->mnuModoEdicao(), &QAction::triggered, this,
            [this] { Protegido("mnuModoEdicao_Click", [this] { mnuModoEdicao_Click(); }); });
    // The mark is already turned when the item reports its click: it holds the new state.
    connect(painel->mnuExibirBarras(), &QAction::triggered, this,
            [this](bool marcado) { Protegido("mnuExibirBarras_Click", [&] { mnuExibirBarras_Click(marcado); }); });
    connect(painel->Menu(QStringLiteral("mnuTelaCheia")), &QAction::triggered, this,
            [this] { Protegido("mnuTelaCheia_Click", [this] { mnuTelaCheia_Click(); }); }, Qt::DirectConnection);
    modSistema::MarcarItemTelaCheia(painel->Menu(QStringLiteral("mnuTelaCheia")));

    qApp->installEventFilter(this);
}

DesignController::~DesignController()
{
    qApp->removeEventFilter(this);
}

std::array<QPointF, 8> DesignController::LugaresAlcas(const CRect& r, int larguraAlca, int alturaAlca)
{
    const int hw = larguraAlca / 2;
    const int hh = alturaAlca / 2;
    const double px = platform::VbCompat::Round(TwipsPerPixel::x() / 2.0);
    const double py = platform::VbCompat::Round(TwipsPerPixel::y() / 2.0);
    const double esquerda = r.Left + px - hw;
    const double meioX = r.Left + r.Width() / 2.0 - hw;
    const double direita = r.Left + r.Width() - hw - px;
    const double topo = r.Top + py - hh;
    const double meioY = r.Top + r.Height() / 2.0 - hh;
    const double base = r.Top + r.Height() - hh - py;
    return {QPointF(esquerda, topo), QPointF(meioX, topo),   QPointF(direita, topo),  QPointF(direita, meioY),
            QPointF(direita, base),  QPointF(meioX, base),   QPointF(esquerda, base), QPointF(esquerda, meioY)};
}

// ---------------------------------------------------------------------------------------------
// Design mode

void DesignController::ModoEdicao(bool pHabilitado)
{
    m_modoEdicaoAtivo = !pHabilitado;
    mnuModoEdicao_Click();
}

void DesignController::mnuModoEdicao_Click()
{
    m_modoEdicaoAtivo = !m_modoEdicaoAtivo;
    if (!m_modoEdicaoAtivo)
        LimparSelecao();
    for (const char* item : {"mnuInserirVisao", "mnuInserirTexto", "mnuInserirTextoLigacao", "mnuInserirImagem",
                             "mnuInserirForma", "mnuPropriedadesPainel"})
        m_painel->Menu(QString::fromLatin1(item))->setEnabled(m_modoEdicaoAtivo);
    m_painel->mnuModoEdicao()->setChecked(m_modoEdicaoAtivo);
    AplicarModo();
}

void DesignController::AplicarModo()
{
    const bool edicao = m_modoEdicaoAtivo;
    const ControlRegistry& controles = m_painel->Controles();
    // A view's refresh runs to its end before the next control; the list is read afresh each step.
    for (int i = 0; i < controles.count(); ++i) {
        const ControlRegistry::Entry& e = controles.at(i);
        auto* w = qobject_cast<QWidget*>(e.object.data());
        if (!w || e.menu)
            continue;
        const QString tipo = e.name;
        const bool temTag = !e.tag.isEmpty();
        if (tipo == kVisao) {
            auto* visao = static_cast<pivotcontrol::Quadrixtended*>(w);
            visao->setAllowFiltering(!edicao);
            visao->setAllowSplitters(!edicao);
            visao->setAllowUserPivotFields(!edicao);
            visao->Refresh();
        } else if (tipo == kTextoLigacao) {
            if (edicao)
                w->unsetCursor();
            else
                w->setCursor(m_cursorLigacao);
        } else if (tipo == kImagem) {
            auto* imagem = static_cast<PictureControl*>(w);
            imagem->setBorder(edicao);
            if (edicao) {
                imagem->unsetCursor();
            } else if (temTag) {
                const clsObjetos& slot = m_painel->PosicaoInicial(m_painel->IndicePosicaoInicial(e.tag.toInt(), false));
                if (slot.ID_Painel_Ligacao.isEmpty())
                    imagem->unsetCursor();
                else
                    imagem->setCursor(m_cursorLigacao);
            }
        } else if (tipo == kGrafico) {
            auto* grafico = static_cast<charts::ChartControl*>(w);
            if (edicao) {
                grafico->Highlight().setEnabled(false);
                grafico->setShowTips(false);
            } else {
                if (temTag) {
                    const clsObjetos& slot = m_painel->PosicaoInicial(m_painel->IndicePosicaoInicial(e.tag.toInt(), false));
                    grafico->Highlight().setEnabled(slot.Interacao);
                }
                grafico->setShowTips(true);
            }
        } else if (tipo != kTexto && tipo != kForma) {
            continue;
        }
        // The position tip a drop leaves lasts until the next switch, either way.
        w->setToolTip(QString());
    }
}

// ---------------------------------------------------------------------------------------------
// Handles and drags

void DesignController::CriarAlcas()
{
    const int lado = 5;
    for (int i = 0; i < 8; ++i) {
        QWidget* alca = i == 0 ? m_painel->picHandle(0) : m_painel->CarregarElemento(kAlca);
        alca->resize(TwipsPerPixel::toPixelsX(lado * TwipsPerPixel::x()), TwipsPerPixel::toPixelsY(lado * TwipsPerPixel::y()));
        alca->raise();
    }
    static const Qt::CursorShape ponteiros[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    for (int i = 0; i < 8; ++i)
        m_painel->picHandle(i)->setCursor(ponteiros[i]);
    m_controleSelecionado = nullptr;
}

void DesignController::ShowHandles(bool bShowHandles)
{
    if (m_controleSelecionado && bShowHandles) {
        const QWidget* modelo = m_painel->picHandle(0);
        const auto lugares = LugaresAlcas(m_retanguloArraste, TwipsPerPixel::toTwipsX(modelo->width()),
                                          TwipsPerPixel::toTwipsY(modelo->height()));
        for (int i = 0; i < 8; ++i) {
            const int x = int(platform::VbCompat::Round(lugares[std::size_t(i)].x()));
            const int y = int(platform::VbCompat::Round(lugares[std::size_t(i)].y()));
            m_painel->picHandle(i)->move(TwipsPerPixel::toPixelsX(x), TwipsPerPixel::toPixelsY(y));
        }
    }
    for (int i = 0; i < 8; ++i) {
        QWidget* alca = m_painel->picHandle(i);
        alca->setVisible(bShowHandles);
        // Objects loaded after the handles would otherwise cover them.
        if (bShowHandles)
            alca->raise();
    }
}

void DesignController::LimparSelecao()
{
    m_controleSelecionado = nullptr;
    ShowHandles(false);
    m_estadoArraste = Parado;
    m_moldura->EsconderMoldura();
    Capturar(false);
}

void DesignController::IniciarArraste(QWidget* controle)
{
    ShowHandles(false);
    m_controleSelecionado = controle;
    m_deslocamentoArraste = m_cliqueGlobal;
    m_retanguloArraste.SetRectToCtrl(controle);
    m_retanguloArraste.TwipsToScreen(controle);
    m_deslocamentoArraste -= QPoint(m_retanguloArraste.Left, m_retanguloArraste.Top);
    DesenharRetanguloArraste();
    m_estadoArraste = Movendo;
    Capturar(true);
}

void DesignController::picHandle_MouseDown(int indice, Qt::MouseButton botao)
{
    // The handles show only around a control dropped last, so one is selected.
    if (botao != Qt::LeftButton || !m_controleSelecionado)
        return;
    m_retanguloArraste.SetRectToCtrl(m_controleSelecionado);
    m_retanguloArraste.TwipsToScreen(m_controleSelecionado);
    m_alcaAtiva = indice;
    ShowHandles(false);
    m_estadoArraste = Redimensionando;
    DesenharRetanguloArraste();
    Capturar(true);
}

void DesignController::Form_MouseDown(Qt::MouseButton botao, double x, double y)
{
    if (botao != Qt::LeftButton || !m_modoEdicaoAtivo)
        return;
    // The first object in load order whose rectangle holds the point, not the topmost one.
    // Controls that are no object (bars, handles) are never moved: they have nothing to save.
    const ControlRegistry& controles = m_painel->Controles();
    for (int i = 0; i < controles.count(); ++i) {
        const ControlRegistry::Entry& e = controles.at(i);
        auto* w = qobject_cast<QWidget*>(e.object.data());
        if (e.menu || !w || w->isHidden() || e.tag.isEmpty())
            continue;
        m_retanguloArraste.SetRectToCtrl(w);
        if (m_retanguloArraste.PtInRect(float(x), float(y))) {
            IniciarArraste(w);
            return;
        }
    }
    m_controleSelecionado = nullptr;
    ShowHandles(false);
}

void DesignController::Form_MouseMove(const QPoint& cursorGlobal)
{
    if (m_estadoArraste == Parado)
        return;
    // The frame stays inside the window (the cursor is not held back): an edge that would pass
    // the window's edge stops on the last grid line before it.
    const QRect area = AreaGlobal();
    const int minX = area.left(), maxX = area.left() + area.width();
    const int minY = area.top(), maxY = area.top() + area.height();
    const int cx = cursorGlobal.x();
    const int cy = cursorGlobal.y();
    CRect& r = m_retanguloArraste;
    if (m_estadoArraste == Movendo) {
        const int w = r.Width();
        const int h = r.Height();
        r.Left = dentro(Encaixar(cx - m_deslocamentoArraste.x()), w, minX, maxX);
        r.Top = dentro(Encaixar(cy - m_deslocamentoArraste.y()), h, minY, maxY);
        r.Right = r.Left + w;
        r.Bottom = r.Top + h;
    } else {
        const int ex = dentro(Encaixar(cx), 0, minX, maxX);
        const int ey = dentro(Encaixar(cy), 0, minY, maxY);
        switch (m_alcaAtiva) {
        case 0: r.Left = ex; r.Top = ey; break;
        case 1: r.Top = ey; break;
        case 2: r.Right = ex; r.Top = ey; break;
        case 3: r.Right = ex; break;
        case 4: r.Right = ex; r.Bottom = ey; break;
        case 5: r.Bottom = ey; break;
        case 6: r.Left = ex; r.Bottom = ey; break;
        case 7: r.Left = ex; break;
        default: break;
        }
    }
    DesenharRetanguloArraste();
}

void DesignController::Form_MouseUp(Qt::MouseButton botao)
{
    if (botao != Qt::LeftButton || m_estadoArraste == Parado)
        return;
    Soltar();
}

void DesignController::Soltar()
{
    m_moldura->EsconderMoldura();
    Capturar(false);
    QWidget* controle = m_controleSelecionado;
    if (!controle) {
        // The selection was cleared by a press on the bare canvas while the button was held.
        m_estadoArraste = Parado;
        return;
    }
    CRect& r = m_retanguloArraste;
    // An object with no width or height could never be pressed again; it keeps one grid step.
    r.NormalizeRect();
    if (r.Width() < Passo)
        r.setWidth(Passo);
    if (r.Height() < Passo)
        r.setHeight(Passo);
    r.ScreenToTwips(controle);
    r.SetCtrlToRect(controle);
    ShowHandles(true);
    m_estadoArraste = Parado;

    const qint32 id = m_painel->TagDe(controle).toInt();
    const int horizontal = m_painel->HScroll1()->value();
    const int vertical = m_painel->VScroll1()->value();
    auto& objetos = clsPaineis_Objetos::instance();
    objetos.ID_Painel_Objeto = id;
    objetos.Consultar();
    objetos.Posicao_X = r.Left + horizontal;
    objetos.Posicao_Y = r.Top + vertical;
    objetos.Largura = r.Width();
    objetos.Altura = r.Height();
    objetos.Alterar();

    const int left = TwipsPerPixel::toTwipsX(controle->x());
    const int top = TwipsPerPixel::toTwipsY(controle->y());
    controle->setToolTip(platform::ShownText::tip(QStringLiteral("X: %1, Y: %2").arg(left).arg(top)));
    clsObjetos& slot = m_painel->PosicaoInicial(m_painel->IndicePosicaoInicial(id, false));
    slot.ID = id;
    slot.X_Inicial = left + horizontal;
    slot.Y_Inicial = top + vertical;
    // An object dropped past the window's edge is reached by the bars.
    AjustarBarras();
}

void DesignController::DesenharRetanguloArraste()
{
    m_moldura->MostrarMoldura(normalizado(m_retanguloArraste));
}

QRect DesignController::Moldura() const
{
    return m_moldura && m_moldura->isVisible() ? m_moldura->Moldura() : QRect();
}

void DesignController::Capturar(bool capturar)
{
    // The window holds the mouse while the button is down, so the drag goes on whatever the
    // pointer crosses (even when the pressed handle hides itself); the program's event filter
    // then sees every move and the release at this window.
    if (capturar && m_janela->isVisible() && !QWidget::mouseGrabber())
        m_janela->grabMouse();
    else if (!capturar && QWidget::mouseGrabber() == m_janela)
        m_janela->releaseMouse();
}

QRect DesignController::AreaGlobal() const
{
    return QRect(m_janela->mapToGlobal(QPoint(0, 0)), m_janela->size());
}

void DesignController::Objeto_MouseDown(QWidget* controle, Qt::MouseButton botao)
{
    if (botao == Qt::LeftButton && m_modoEdicaoAtivo)
        IniciarArraste(controle);
}

void DesignController::cubCubo_MouseDown(pivotcontrol::Quadrixtended* visao, const pivot::MouseArgs* args)
{
    // Cells and field buttons keep the press; only the view's empty area moves it.
    if (args->Button == 1 && m_modoEdicaoAtivo && visao->CalcHit().Kind == pivotgrid::HitRecord::Nothing)
        IniciarArraste(visao);
}

void DesignController::crtGrafico_MouseDown(charts::ChartControl* grafico, const charts::ChartMouseArgs* args)
{
    if (args->Button == charts::ChartMouseArgs::LeftButton && m_modoEdicaoAtivo)
        IniciarArraste(grafico);
}

void DesignController::LigarVisao(pivotcontrol::Quadrixtended* visao)
{
    connect(visao, &pivotcontrol::Quadrixtended::MouseDown, this,
            [this, visao](pivot::MouseArgs* args) { Protegido("cubCubo_MouseDown", [&] { cubCubo_MouseDown(visao, args); }); },
            Qt::DirectConnection);
}

void DesignController::LigarGrafico(charts::ChartControl* grafico)
{
    connect(grafico, &charts::ChartControl::MouseDown, this,
            [this, grafico](charts::ChartMouseArgs* args) {
                Protegido("crtGrafico_MouseDown", [&] { crtGrafico_MouseDown(grafico, args); });
            },
            Qt::DirectConnection);
}

QWidget* DesignController::ObjetoSob(QWidget* widget) const
{
    for (QWidget* w = widget; w && w != m_janela; w = w->parentWidget()) {
        if (w->parentWidget() == m_janela && m_painel->Controles().entryOf(w))
            return w;
    }
    return nullptr;
}

bool DesignController::eventFilter(QObject* alvo, QEvent* evento)
{
    const QEvent::Type tipo = evento->type();
    if ((tipo == QEvent::Resize || tipo == QEvent::Show) && alvo == m_janela) {
        AjustarBarras();
        return false;
    }
    if (tipo != QEvent::MouseButtonPress && tipo != QEvent::MouseMove && tipo != QEvent::MouseButtonRelease &&
        tipo != QEvent::Wheel)
        return false;
    // Mouse events reach the native window first and the widget after; only the widget counts.
    if (!alvo->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(alvo);

    if (tipo == QEvent::Wheel) {
        // Over the bars the wheel scrolls as it does anywhere on the window, not by the bar's own step.
        if (widget != m_painel->HScroll1() && widget != m_painel->VScroll1())
            return false;
        modGeral::ProcessarMensagens(m_janela, evento);
        evento->accept();
        return true;
    }

    auto* mouse = static_cast<QMouseEvent*>(evento);
    const QPoint global = mouse->globalPosition().toPoint();
    bool tomado = false;
    if (tipo == QEvent::MouseButtonPress) {
        if (widget != m_janela && !m_janela->isAncestorOf(widget))
            return false;
        m_cliqueGlobal = global;
        if (m_estadoArraste != Parado) {
            // The window holds the mouse: the press is the window's, at its place on the window.
            const QPointF local = m_janela->mapFromGlobal(mouse->globalPosition());
            Protegido("Form_MouseDown", [&] {
                Form_MouseDown(mouse->button(), local.x() * TwipsPerPixel::x(), local.y() * TwipsPerPixel::y());
            });
            tomado = true;
        } else if (QWidget* objeto = ObjetoSob(widget)) {
            const ControlRegistry::Entry* e = m_painel->Controles().entryOf(objeto);
            if (e->name == kAlca) {
                Protegido("picHandle_MouseDown", [&] { picHandle_MouseDown(e->index, mouse->button()); });
                tomado = true;
            } else if (moveNoClique(e->name)) {
                Protegido("MouseDown", [&] { Objeto_MouseDown(objeto, mouse->button()); });
            }
        }
    } else if (m_estadoArraste != Parado) {
        if (tipo == QEvent::MouseMove) {
            Protegido("Form_MouseMove", [&] { Form_MouseMove(global); });
            tomado = true;
        } else if (mouse->button() == Qt::LeftButton) {
            // A view still hears the release of a move that began on it: its own left release (the
            // empty-view notice) belongs to both modes.
            const bool visao = m_controleSelecionado &&
                               m_painel->Controles().entryOf(m_controleSelecionado) &&
                               m_painel->Controles().entryOf(m_controleSelecionado)->name == kVisao;
            Protegido("Form_MouseUp", [&] { Form_MouseUp(Qt::LeftButton); });
            tomado = !visao;
        }
    }
    if (tomado)
        evento->accept();
    return tomado;
}

// ---------------------------------------------------------------------------------------------
// Scrolling and full screen

DesignController::Barras DesignController::MedirBarras(const QPoint& fim, const QSize& visivel, const QSize& espessura,
                                                      bool sempre)
{
    // A bar shown takes its thickness from the room of the other direction: two rounds settle both.
    bool horizontal = sempre || fim.x() > visivel.width();
    bool vertical = sempre || fim.y() > visivel.height() - (horizontal ? espessura.height() : 0);
    horizontal = sempre || fim.x() > visivel.width() - (vertical ? espessura.width() : 0);
    const int largura = visivel.width() - (vertical ? espessura.width() : 0);
    const int altura = visivel.height() - (horizontal ? espessura.height() : 0);
    return {{std::max(0, fim.x() - largura), horizontal, std::max(1, largura)},
            {std::max(0, fim.y() - altura), vertical, std::max(1, altura)}};
}

QPoint DesignController::FimDosObjetos() const
{
    static const QString tipos[] = {TiposObjeto::kVisao, TiposObjeto::kGrafico, TiposObjeto::kTexto,
                                    TiposObjeto::kTextoLigacao, TiposObjeto::kImagem, TiposObjeto::kForma};
    // Measured from the unscrolled places the slots keep, whatever the bars' values are now.
    QPoint fim;
    const ControlRegistry& controles = m_painel->Controles();
    for (int i = 0; i < controles.count(); ++i) {
        const ControlRegistry::Entry& e = controles.at(i);
        auto* w = qobject_cast<QWidget*>(e.object.data());
        if (e.menu || !w || e.index <= 0 || w->isHidden() || std::find(std::begin(tipos), std::end(tipos), e.name) == std::end(tipos))
            continue;
        const clsObjetos& slot = m_painel->PosicaoInicial(m_painel->IndicePosicaoInicial(e.tag.toInt(), false));
        fim.setX(std::max(fim.x(), slot.X_Inicial + TwipsPerPixel::toTwipsX(w->width())));
        fim.setY(std::max(fim.y(), slot.Y_Inicial + TwipsPerPixel::toTwipsY(w->height())));
    }
    return fim;
}

void DesignController::AjustarBarras()
{
    if (m_ajustandoBarras)
        return;
    m_ajustandoBarras = true;
    QScrollBar* h = m_painel->HScroll1();
    QScrollBar* v = m_painel->VScroll1();
    const Barras barras = MedirBarras(
        FimDosObjetos(), QSize(TwipsPerPixel::toTwipsX(m_janela->width()), TwipsPerPixel::toTwipsY(m_janela->height())),
        QSize(TwipsPerPixel::toTwipsX(v->width()), TwipsPerPixel::toTwipsY(h->height())), m_painel->mnuExibirBarras()->isChecked());
    // A value past the new end comes back to it, and its change places the objects again; until the
    // opener has restored the stored values, they keep the open range.
    if (m_painel->Carregado()) {
        h->setMaximum(barras.horizontal.maximo);
        v->setMaximum(barras.vertical.maximo);
    }
    h->setPageStep(barras.horizontal.pagina);
    v->setPageStep(barras.vertical.pagina);
    h->setVisible(barras.horizontal.exibir);
    v->setVisible(barras.vertical.exibir);
    m_ajustandoBarras = false;
}

void DesignController::HScroll1_Change()
{
    Rolar(true);
}

void DesignController::VScroll1_Change()
{
    Rolar(false);
}

void DesignController::Rolar(bool horizontal)
{
    ShowHandles(false);
    const int valor = horizontal ? m_painel->HScroll1()->value() : m_painel->VScroll1()->value();
    const ControlRegistry& controles = m_painel->Controles();
    for (int i = 0; i < controles.count(); ++i) {
        const ControlRegistry::Entry& e = controles.at(i);
        auto* w = qobject_cast<QWidget*>(e.object.data());
        if (e.menu || !w || qobject_cast<QScrollBar*>(w) || w->isHidden())
            continue;
        const clsObjetos& slot = m_painel->PosicaoInicial(m_painel->IndicePosicaoInicial(e.tag.toInt(), false));
        if (horizontal)
            w->move(TwipsPerPixel::toPixelsX(slot.X_Inicial - valor), w->y());
        else
            w->move(w->x(), TwipsPerPixel::toPixelsY(slot.Y_Inicial - valor));
    }
    auto& paineis = clsPaineis::instance();
    paineis.ID_Painel = m_painel->Tag().mid(1).toInt();
    paineis.Consultar();
    if (horizontal)
        paineis.Barra_Horizontal = valor;
    else
        paineis.Barra_Vertical = valor;
    paineis.Alterar();
}

void DesignController::mnuExibirBarras_Click(bool exibir)
{
    // Unchecked, a bar still shows while the dashboard reaches past the window.
    m_painel->mnuExibirBarras()->setChecked(exibir);
    AjustarBarras();
    auto& paineis = clsPaineis::instance();
    paineis.ID_Painel = m_painel->Tag().mid(1).toInt();
    paineis.Consultar();
    paineis.Exibir_Barras = exibir;
    paineis.Alterar();
}

void DesignController::mnuTelaCheia_Click()
{
    modSistema::AlternarTelaCheia();
}
