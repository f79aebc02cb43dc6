/*
 * Builds a frameless dialog from a Frame: a title band with emblem and caption, a footer band and
 * a Close button, on which derived dialogs place their own controls in twips. The constructor
 * makes these parts, AplicarIdioma sets their texts, and each showing moves Close to the end of
 * the tab order. Enter is handled in two places: eventFilter serves the one field given to
 * ConfirmarComEnter, keyPressEvent the push button that has the focus.
 */
#include "ui/FramedDialog.h"

#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "ui/ImagemSvg.h"
#include "ui/ProgramResources.h"
#include "ui/WindowDragger.h"
#include "ui/WindowRegistry.h"
#include "ui/modSistema.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

using platform::TwipsPerPixel;

namespace shell {

QFont FramedDialog::fontOf(const QString& family, double points, bool bold)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QRect FramedDialog::twips(int left, int top, int width, int height)
{
    return QRect(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(width),
                 TwipsPerPixel::toPixelsY(height));
}

// Refits a row after its captions change. Buttons and labels widen to their size hint and move
// whole when pushed; other controls, such as a list, give way on the near side only and so become
// narrower. The first control walked keeps its edge on the fixed side.
void FramedDialog::AjustarLinha(const QList<QWidget*>& linha, Qt::Edge fixa)
{
    // Walked from the fixed edge. Edges are mirrored for a row fixed on the right, so that the walk
    // always grows and pushes towards larger numbers: perto is a control's edge on the fixed side,
    // longe the other one.
    const bool daDireita = fixa == Qt::RightEdge;
    const int espaco = QApplication::style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    int longeAnterior = 0;
    // The previous control's far edge before it was changed, so that the gap is measured in the
    // old layout.
    int longeAnteriorAntes = 0;
    for (qsizetype i = 0; i < linha.size(); ++i) {
        QWidget* w = linha[daDireita ? linha.size() - 1 - i : i];
        const bool legenda = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w);
        QRect lugar = w->geometry();
        // Mirrored, a control from 41 to 100 runs from -100 to -41, so longe stays the larger
        // number.
        int perto = daDireita ? -lugar.right() : lugar.left();
        int longe = daDireita ? -lugar.left() : lugar.right();
        const int longeAntes = longe;
        if (i > 0) {
            // Kept apart from the control before by their gap, or by the style's spacing when
            // the gap was wider.
            const int folga = qBound(0, perto - longeAnteriorAntes - 1, espaco);
            // A label ending at 49 that grew to 79, with the next control at 60 and a spacing of
            // 6: the old gap of 10 is cut to 6, and the push is 79 + 1 + 6 - 60 = 26, to 86. Had
            // the label not grown, the result would be negative and the control would stay.
            const int empurrao = qMax(0, longeAnterior + 1 + folga - perto);
            perto += empurrao;
            if (legenda)
                longe += empurrao;
        }
        // The -1 is there because QRect's right edge is left + width - 1. A caption's control is
        // never narrowed, so one widened for a long text keeps that width when a shorter one
        // follows.
        if (legenda)
            longe = qMax(longe, perto + w->sizeHint().width() - 1);
        if (daDireita) {
            lugar.setLeft(-longe);
            lugar.setRight(-perto);
        } else {
            lugar.setLeft(perto);
            lugar.setRight(longe);
        }
        w->setGeometry(lugar);
        longeAnterior = longe;
        longeAnteriorAntes = longeAntes;
    }
}

FramedDialog::FramedDialog(QWidget* owner, Frame frame)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_frame(std::move(frame))
{
    CarregarRecursos();
    const int largura = m_frame.width;
    const int altura = m_frame.height;
    setObjectName(m_frame.name);
    setFont(m_frame.font);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    setFixedSize(twips(0, 0, largura, altura).size());
    WindowRegistry::instance().add(this, m_frame.name);

    // The bands leave the mouse to the window, which the dragger moves.
    m_shpTitulo = new QWidget(this);
    m_shpTitulo->setObjectName(QStringLiteral("shpTitulo"));
    m_shpTitulo->setGeometry(twips(0, 0, largura, 975));
    m_shpTitulo->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_picSubTitulo = new QLabel(this);
    m_picSubTitulo->setObjectName(QStringLiteral("picSubTitulo"));
    const QRect emblema = twips(120, 0, 960, 960);
    m_picSubTitulo->setGeometry(emblema);
    if (!m_frame.emblem.isEmpty())
        m_picSubTitulo->setPixmap(ImagemSvg::Desenhar(m_frame.emblem, emblema.size()));

    m_lblTitulo = new QLabel(this);
    m_lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    m_lblTitulo->setTextFormat(Qt::PlainText);
    // Starts right of the emblem, which ends at 1080, and stops 105 twips short of the window's
    // right edge.
    m_lblTitulo->setGeometry(twips(1200, 240, largura - 1305, 495));
    m_lblTitulo->setFont(m_frame.titleFont);
    QPalette pt = m_lblTitulo->palette();
    pt.setColor(QPalette::WindowText, Qt::white);
    m_lblTitulo->setPalette(pt);

    m_shpRodape = new QWidget(this);
    m_shpRodape->setObjectName(QStringLiteral("shpRodape"));
    m_shpRodape->setGeometry(twips(0, altura - 1080, largura, 1095));
    m_shpRodape->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_cmdFechar = new QPushButton(this);
    m_cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar->setGeometry(twips(largura - 1605, altura - 840, 1335, 615));
    m_cmdFechar->setAutoDefault(false);
    // The lambda calls the virtual handler, so a derived dialog's own cmdFechar_Click runs.
    connect(m_cmdFechar, &QPushButton::clicked, this, [this] { cmdFechar_Click(); }, Qt::DirectConnection);

    // The bands go beneath the emblem, title and Close, which lie over them.
    m_shpTitulo->lower();
    m_shpRodape->lower();
    modSistema::PintarTituloRodape(m_shpTitulo, m_shpRodape);
    new WindowDragger(this);
    modSistema::CentralizarFormulario(this);
    // Derived parts do not exist yet, so this sets only the frame's texts; a derived dialog calls
    // its own version once its controls are made.
    FramedDialog::AplicarIdioma();
}

void FramedDialog::AplicarIdioma()
{
    // Without a title text, the window title and caption are left as they are.
    if (m_frame.titleText) {
        const QString titulo = modSistema::ObterTexto(*m_frame.titleText);
        setWindowTitle(titulo);
        m_lblTitulo->setText(titulo);
    }
    m_cmdFechar->setText(modSistema::ObterTexto(m_frame.closeText));
}

void FramedDialog::cmdFechar_Click()
{
    reject();
}

void FramedDialog::MostrarErro(const platform::RuntimeError& erro) const
{
    const QString texto = m_frame.errorText
                              ? modSistema::ObterTexto(*m_frame.errorText) + QStringLiteral("\r\r") + erro.description()
                              : erro.description();
    platform::Services::instance().messageBox(texto, platform::vbOKOnly | platform::vbCritical,
                                              modSistema::ObterTexto(Texto::Erro));
}

void FramedDialog::setVisible(bool visible)
{
    // Close ends the tab order, although the frame is built before the dialog's own controls.
    if (visible) {
        QWidget* ultimo = previousInFocusChain();
        // The focus chain is a ring, so the window's predecessor is its last widget. The walk goes
        // back over those that take no focus and stops at Close when it is already last, or at the
        // window when nothing qualifies. It runs at each showing, so controls added since are
        // counted.
        while (ultimo != this && ultimo != m_cmdFechar && ultimo->focusPolicy() == Qt::NoFocus)
            ultimo = ultimo->previousInFocusChain();
        if (ultimo != this && ultimo != m_cmdFechar) {
            // Qt looks for Close's predecessor backwards past everything that takes no focus; only
            // the bands stand before Close, so without a stop at the window it would wrap around to
            // the last control and take the order for done.
            const Qt::FocusPolicy politica = focusPolicy();
            setFocusPolicy(Qt::TabFocus);
            QWidget::setTabOrder(ultimo, m_cmdFechar);
            setFocusPolicy(politica);
        }
    }
    QDialog::setVisible(visible);
}

// Serves one field at a time: a second call replaces both field and action. The action must not be
// empty, since Enter calls it unchecked.
void FramedDialog::ConfirmarComEnter(QLineEdit* campo, std::function<void()> confirmar)
{
    m_campoConfirmacao = campo;
    m_confirmar = std::move(confirmar);
    campo->installEventFilter(this);
}

bool FramedDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_campoConfirmacao) {
        if (event->type() == QEvent::KeyPress) {
            const auto* e = static_cast<QKeyEvent*>(event);
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
                m_confirmar();
                // Swallows the key, which would otherwise go on to the dialog and could press a
                // button as well.
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            m_campoConfirmacao->selectAll();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FramedDialog::keyPressEvent(QKeyEvent* event)
{
    const bool confirma = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Push buttons only: a focused tool button is not pressed by Enter.
    auto* botao = qobject_cast<QPushButton*>(focusWidget());
    // The keypad's Enter carries KeypadModifier, which is masked out so that it counts as plain;
    // Ctrl+Enter is left to QDialog.
    const bool semModificador = (event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) == Qt::NoModifier;
    if (confirma && semModificador && botao && botao->isVisible() && botao->isEnabled()) {
        // Accepted before the click, whose handler may close the dialog.
        event->accept();
        botao->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

QWidget* FramedDialog::activeWindow()
{
    return QApplication::activeWindow();
}

void FramedDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QColor(0xB4, 0xB4, 0xB4));
    // Without the -1 the right and bottom lines would fall just outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace shell
