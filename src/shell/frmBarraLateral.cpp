/*
 * Shows the dashboard tree and turns mouse and key events into opening a dashboard or its menu.
 * Left clicks come through the tree's signal; keys and right clicks are caught by an event filter
 * before the tree handles them. Both ways of opening end in AbrirNo, which ignores anything but a
 * dashboard node. IgnorarClique links the two right-click steps: the menu handler sets it and the
 * node click that follows consumes it.
 */
#include "shell/frmBarraLateral.h"

#include "canvas/frmPainel.h"
#include "platform/RuntimeError.h"
#include "platform/ShownLine.h"
#include "repository/clsPaineis.h"
#include "ui/ProgramResources.h"
#include "ui/WindowRegistry.h"
#include "ui/frmProcessando.h"
#include "ui/mdlPublic.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

QPointer<frmBarraLateral> frmBarraLateral::s_instancia;

frmBarraLateral* frmBarraLateral::Instancia()
{
    // The QPointer empties itself if the window is destroyed, so a later call builds a new one
    // instead of returning a dangling pointer.
    if (!s_instancia)
        s_instancia = new frmBarraLateral();
    return s_instancia;
}

// Unlike Instancia, this never creates the window: the result is null until it has been loaded.
frmBarraLateral* frmBarraLateral::InstanciaCarregada()
{
    return s_instancia;
}

frmBarraLateral::frmBarraLateral()
    : QWidget(nullptr, Qt::FramelessWindowHint)
{
    shell::CarregarRecursos();
    setObjectName(QStringLiteral("frmBarraLateral"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmBarraLateral"));

    m_tvwBarraLateral = new QTreeWidget(this);
    m_tvwBarraLateral->setObjectName(QStringLiteral("tvwBarraLateral"));
    m_tvwBarraLateral->setHeaderHidden(true);
    m_tvwBarraLateral->setColumnCount(1);
    m_tvwBarraLateral->setFrameShape(QFrame::NoFrame);
    m_tvwBarraLateral->setIconSize(QSize(16, 16));
    // Every node is one line of the one font: the view measures the first alone, not each as it lays them out.
    m_tvwBarraLateral->setUniformRowHeights(true);
    QPalette pt = m_tvwBarraLateral->palette();
    pt.setColor(QPalette::Base, Qt::white);
    m_tvwBarraLateral->setPalette(pt);
    // Two filters are needed: mouse events arrive at the viewport, key presses at the tree itself.
    m_tvwBarraLateral->viewport()->installEventFilter(this);
    m_tvwBarraLateral->installEventFilter(this);
    connect(m_tvwBarraLateral, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* no) {
                Protegido(QStringLiteral("tvwBarraLateral_NodeClick"), [&] { tvwBarraLateral_NodeClick(no); });
            },
            Qt::DirectConnection);

    // The tree takes the whole window.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tvwBarraLateral);
}

frmBarraLateral::~frmBarraLateral() = default;

// A node without a colour of its own reports black and so counts as an area; null is not a
// dashboard either.
bool frmBarraLateral::EhPainel(const QTreeWidgetItem* no)
{
    return no && no->foreground(0).color() == CorPainel;
}

QString frmBarraLateral::Chave(const QTreeWidgetItem* no)
{
    return no ? no->data(0, Qt::UserRole).toString() : QString();
}

// "P12" gives 12. A null node or an empty key gives 0, as the conversion has nothing to read.
qint32 frmBarraLateral::IdNo(const QTreeWidgetItem* no)
{
    return Chave(no).mid(1).toInt();
}

void frmBarraLateral::DefinirNome(QTreeWidgetItem* no, const QString& nome)
{
    no->setText(0, platform::ShownLine::cut(nome));
}

// Walks all levels in tree order and stops at the first match, so the cost grows with the number
// of nodes.
QTreeWidgetItem* frmBarraLateral::LocalizarNo(const QString& chave) const
{
    for (QTreeWidgetItemIterator it(m_tvwBarraLateral); *it; ++it) {
        if (Chave(*it) == chave)
            return *it;
    }
    return nullptr;
}

// An unknown key leaves the current selection as it was.
void frmBarraLateral::SelecionarNo(const QString& chave)
{
    if (QTreeWidgetItem* no = LocalizarNo(chave))
        m_tvwBarraLateral->setCurrentItem(no);
}

// Returning true stops an event here, before the tree sees it. Everything not claimed below must
// go on to the base class, or scrolling, arrow keys and left clicks would stop working.
bool frmBarraLateral::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tvwBarraLateral && event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        if (!TeclaAbre(tecla))
            return QWidget::eventFilter(watched, event);
        Protegido(QStringLiteral("tvwBarraLateral_KeyDown"), [&] { tvwBarraLateral_KeyDown(tecla); });
        // Consumed, so the tree does not also react to the opening key in its own way.
        return true;
    }
    if (watched != m_tvwBarraLateral->viewport())
        return QWidget::eventFilter(watched, event);
    const QEvent::Type tipo = event->type();
    if (tipo != QEvent::MouseButtonPress && tipo != QEvent::MouseButtonRelease && tipo != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton)
        return QWidget::eventFilter(watched, event);
    // The right button is the tree menu's alone: the view neither selects nor clicks with it.
    if (tipo == QEvent::MouseButtonRelease) {
        // The filter is on the viewport, so this position is already in the coordinates itemAt
        // expects.
        const QPoint posicao = mouse->position().toPoint();
        Protegido(QStringLiteral("tvwBarraLateral_MouseUp"), [&] { tvwBarraLateral_MouseUp(Qt::RightButton, posicao); });
        // A right-button click on a node is also a node click, which IgnorarClique turns away.
        if (QTreeWidgetItem* no = m_tvwBarraLateral->itemAt(posicao))
            Protegido(QStringLiteral("tvwBarraLateral_NodeClick"), [&] { tvwBarraLateral_NodeClick(no); });
    }
    return true;
}

void frmBarraLateral::tvwBarraLateral_MouseUp(Qt::MouseButton botao, const QPoint& posicao)
{
    if (frmProcessando::Visivel() || botao != Qt::RightButton)
        return;
    if (m_tvwBarraLateral->topLevelItemCount() == 0)
        return;
    Menu* menu = ObterMenu ? ObterMenu() : nullptr;
    if (!menu)
        return;
    try {
        // Raised for the node click that follows a right click on a node. Empty space brings no
        // such click, so there the flag is lowered again; left standing, it would swallow the next
        // real click.
        IgnorarClique = true;
        if (QTreeWidgetItem* no = m_tvwBarraLateral->itemAt(posicao))
            m_tvwBarraLateral->setCurrentItem(no);
        else
            IgnorarClique = false;
        // After a click on empty space this is still the node selected before, or null when there
        // is none.
        menu->PrepararMenu(m_tvwBarraLateral->currentItem());
        if (EhPainel(m_tvwBarraLateral->currentItem()))
            menu->CarregarMoverPara();
    } catch (const platform::RuntimeError&) {
        // The menu still opens, for the node that is selected.
        IgnorarClique = false;
        menu->PrepararMenu(m_tvwBarraLateral->currentItem());
    }
    menu->AbrirMenu(m_tvwBarraLateral->viewport()->mapToGlobal(posicao));
}

void frmBarraLateral::tvwBarraLateral_NodeClick(QTreeWidgetItem* no)
{
    if (frmProcessando::Visivel())
        return;
    // Works once per right click: on "P12" the menu handler raises the flag, this call lowers it
    // and opens nothing, and the next left click opens dashboard 12.
    if (IgnorarClique) {
        IgnorarClique = false;
        return;
    }
    AbrirNo(no);
}

bool frmBarraLateral::TeclaAbre(int tecla)
{
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Space;
}

void frmBarraLateral::tvwBarraLateral_KeyDown(int tecla)
{
    if (frmProcessando::Visivel() || !TeclaAbre(tecla))
        return;
    AbrirNo(m_tvwBarraLateral->currentItem());
}

void frmBarraLateral::AbrirNo(QTreeWidgetItem* no)
{
    // Also covers a null current item, which the key handler can pass.
    if (!EhPainel(no))
        return;
    const qint32 id = IdNo(no);
    frmPainel::AbrirPainel(clsPaineis::instance().ObterNome(id), id);
}

// The signal lambda and the event filter both run their handlers through here, each with the
// handler's name.
void frmBarraLateral::Protegido(const QString& rotina, const std::function<void()>& acao)
{
    mdlPublic::Protegido(this, rotina, acao);
}
