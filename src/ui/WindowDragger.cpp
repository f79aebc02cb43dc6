/*
 * Lets a window be dragged by its own surface through an event filter: a press records the grab
 * point, moves follow it and the release ends the drag. The window is the filter's parent, so it
 * also deletes it.
 */
#include "ui/WindowDragger.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace shell {

WindowDragger::WindowDragger(QWidget* janela)
    : QObject(janela)
    , m_janela(janela)
{
    janela->installEventFilter(this);
}

bool WindowDragger::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        m_arrastando = true;
        // Pressed at (510, 320) with the window at (500, 300), the offset is (10, 20); a cursor at
        // (530, 340) then puts the window at (520, 320).
        m_deslocamento = e->globalPosition().toPoint() - m_janela->frameGeometry().topLeft();
        // The window system moves the window itself when it can; then no move events follow here.
        if (QWindow* w = m_janela->windowHandle(); w && w->startSystemMove())
            m_arrastando = false;
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_arrastando && (e->buttons() & Qt::LeftButton))
            m_janela->move(e->globalPosition().toPoint() - m_deslocamento);
        break;
    }
    case QEvent::MouseButtonRelease: m_arrastando = false; break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace shell
