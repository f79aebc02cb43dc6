/*
 * Tells a click on a label from a drag of its window. A press records the pointer's position and
 * its offset from the window's corner, a move past the drag distance starts moving the window, and
 * a release inside the label without such a move emits clicado. m_pressionado and m_movendo carry
 * this state between the handlers.
 */
#include "datasources/RotuloLigacao.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

RotuloLigacao::RotuloLigacao(const QString& nome, QWidget* dono)
    : QLabel(dono)
{
    setObjectName(nome);
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    // A disabled link keeps the style's grey.
    p.setColor(QPalette::Active, QPalette::WindowText, QColor(0, 0, 255));
    p.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0, 0, 255));
    setPalette(p);
}

void RotuloLigacao::mousePressEvent(QMouseEvent* evento)
{
    if (evento->button() != Qt::LeftButton)
        return;
    m_pressionado = true;
    m_movendo = false;
    m_inicio = evento->globalPosition().toPoint();
    // A press at (500, 300) on a window at (420, 250) gives the offset (80, 50); a pointer later
    // at (530, 310) puts the window at (450, 260).
    m_deslocamento = m_inicio - window()->frameGeometry().topLeft();
}

void RotuloLigacao::mouseMoveEvent(QMouseEvent* evento)
{
    if (!m_pressionado || !(evento->buttons() & Qt::LeftButton))
        return;
    const QPoint agora = evento->globalPosition().toPoint();
    // The distance counts only until the move has begun, so coming back near the start keeps the
    // window moving.
    if (!m_movendo && (agora - m_inicio).manhattanLength() < QApplication::startDragDistance())
        return;
    if (!m_movendo) {
        m_movendo = true;
        // The window system moves the window itself when it can; then no more moves come here.
        if (QWindow* janela = window()->windowHandle(); janela && janela->startSystemMove()) {
            m_pressionado = false;
            return;
        }
    }
    window()->move(agora - m_deslocamento);
}

void RotuloLigacao::mouseReleaseEvent(QMouseEvent* evento)
{
    // Must be worked out before the two flags are cleared.
    const bool clique = evento->button() == Qt::LeftButton && m_pressionado && !m_movendo && rect().contains(evento->position().toPoint());
    m_pressionado = false;
    m_movendo = false;
    if (clique)
        emit clicado();
}
