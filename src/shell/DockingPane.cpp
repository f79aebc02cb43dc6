/*
 * Builds a pane of the main window that folds into a narrow strip at the window's edge and back.
 * The constructor creates a dock widget with its own title bar and a tool bar holding one tab. The
 * arrow in the title bar and the tab both call setCollapsed, which shows one of the two, hides the
 * other and emits collapsedChanged. Dock and strip should be shown or hidden through setCollapsed,
 * or m_recolhido no longer matches the window.
 */
#include "shell/DockingPane.h"

#include "core/modSistema.h"
#include "shell/SideTab.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

namespace shell {

namespace {

// Puts the strip on the same edge as the pane; left also serves for a value that names no single
// side.
Qt::ToolBarArea areaDaFaixa(Qt::DockWidgetArea lado)
{
    switch (lado) {
    case Qt::RightDockWidgetArea: return Qt::RightToolBarArea;
    case Qt::TopDockWidgetArea: return Qt::TopToolBarArea;
    case Qt::BottomDockWidgetArea: return Qt::BottomToolBarArea;
    default: return Qt::LeftToolBarArea;
    }
}

} // namespace

DockingPane::DockingPane(QMainWindow* janela, int id, const QString& titulo, Qt::DockWidgetArea lado)
    : QObject(janela)
    , m_janela(janela)
    , m_id(id)
    , m_lado(lado)
{
    m_dock = new QDockWidget(titulo, janela);
    // The id keeps the names of several panes apart, as QMainWindow needs to tell docks and tool
    // bars from each other when it saves a layout.
    m_dock->setObjectName(QStringLiteral("dckPainel%1").arg(id));
    // The pane stays where the main window puts it; it folds, it is never closed or floated.
    m_dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_dock->setAllowedAreas(lado);
    m_dock->setMinimumWidth(LarguraMinima);
    m_dock->setMaximumWidth(LarguraMaxima);

    auto* barra = new QWidget(m_dock);
    barra->setObjectName(QStringLiteral("dckTitulo"));
    auto* layout = new QHBoxLayout(barra);
    layout->setContentsMargins(10, 4, 4, 4);
    m_titulo = new QLabel(titulo, barra);
    m_titulo->setObjectName(QStringLiteral("dckTituloTexto"));
    m_titulo->setTextFormat(Qt::PlainText);
    QFont fonte(QStringLiteral("Segoe UI"), 9);
    fonte.setBold(true);
    m_titulo->setFont(fonte);
    m_botaoRecolher = new QToolButton(barra);
    m_botaoRecolher->setObjectName(QStringLiteral("dckRecolher"));
    m_botaoRecolher->setAutoRaise(true);
    // Points to the edge the pane folds towards; a pane at the top or bottom gets the left arrow
    // too.
    m_botaoRecolher->setArrowType(lado == Qt::RightDockWidgetArea ? Qt::RightArrow : Qt::LeftArrow);
    // A click on the arrow leaves the keyboard focus where it was.
    m_botaoRecolher->setFocusPolicy(Qt::NoFocus);
    // An arrow alone does not say what it does.
    m_botaoRecolher->setToolTip(modSistema::ObterTexto(Texto::RecolherPainel));
    layout->addWidget(m_titulo, 1);
    layout->addWidget(m_botaoRecolher);
    m_dock->setTitleBarWidget(barra);
    connect(m_botaoRecolher, &QToolButton::clicked, this, [this] { setCollapsed(true); }, Qt::DirectConnection);

    m_faixa = new QToolBar(janela);
    m_faixa->setObjectName(QStringLiteral("dckFaixa%1").arg(id));
    m_faixa->setMovable(false);
    m_faixa->setFloatable(false);
    m_faixa->setAllowedAreas(areaDaFaixa(lado));
    // Keeps a right click from reaching the main window's own menu, which could show or hide the
    // strip without setCollapsed.
    m_faixa->setContextMenuPolicy(Qt::PreventContextMenu);
    m_aba = new SideTab(m_faixa);
    m_aba->setObjectName(QStringLiteral("dckAba"));
    m_aba->setText(titulo);
    m_aba->setToolTip(modSistema::ObterTexto(Texto::MostrarPainel));
    m_faixa->addWidget(m_aba);
    connect(m_aba, &QAbstractButton::clicked, this, [this] { setCollapsed(false); }, Qt::DirectConnection);

    janela->addDockWidget(lado, m_dock);
    janela->addToolBar(areaDaFaixa(lado), m_faixa);
    // The pane starts unfolded, so the strip waits for the first setCollapsed(true).
    m_faixa->hide();
    // Comes after addDockWidget, because resizeDocks works on docks already in the window's
    // layout.
    janela->resizeDocks({m_dock}, {LarguraInicial}, Qt::Horizontal);
}

// The main window is the parent of the dock and the strip and deletes them.
DockingPane::~DockingPane() = default;

QString DockingPane::title() const
{
    return m_dock->windowTitle();
}

void DockingPane::setTitle(const QString& titulo)
{
    m_dock->setWindowTitle(titulo);
    m_titulo->setText(titulo);
    m_aba->setText(titulo);
    // The new text can change the tab's size, so the tool bar is told to lay it out again.
    m_aba->updateGeometry();
}

void DockingPane::setContent(QWidget* conteudo)
{
    m_dock->setWidget(conteudo);
}

QWidget* DockingPane::content() const
{
    return m_dock->widget();
}

QAbstractButton* DockingPane::stripTab() const
{
    return m_aba;
}

void DockingPane::setCollapsed(bool collapsed)
{
    // Repeating the current state emits no signal, so a receiver may call back with the same value
    // without a loop.
    if (collapsed == m_recolhido)
        return;
    m_recolhido = collapsed;
    m_dock->setVisible(!collapsed);
    m_faixa->setVisible(collapsed);
    if (!collapsed && m_janela) {
        // Asks for the dock's own width again, held between the two limits: a width under
        // LarguraMinima becomes LarguraMinima.
        const int largura = qBound(LarguraMinima, m_dock->width(), LarguraMaxima);
        m_janela->resizeDocks({m_dock}, {largura}, Qt::Horizontal);
    }
    // Emitted last, so receivers find the widgets already switched.
    emit collapsedChanged(collapsed);
}

} // namespace shell
