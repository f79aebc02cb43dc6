/*
 * Event filter that opens an object's menu on a keyboard request, which may come as a context-menu
 * event or as the key press itself. Instalar puts one filter, owned by the control, on the control
 * and its inner widgets; eventFilter recognises the request and calls the stored function.
 */
#include "views/TeclaMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

TeclaMenu::TeclaMenu(QWidget* controle, Abrir abrir) : QObject(controle), m_abrir(std::move(abrir)) {}

void TeclaMenu::Instalar(QWidget* controle, Abrir abrir)
{
    auto* tecla = new TeclaMenu(controle, std::move(abrir));
    controle->installEventFilter(tecla);
    // The search goes through all levels, but finds just the widgets that exist now.
    for (QWidget* dentro : controle->findChildren<QWidget*>())
        dentro->installEventFilter(tecla);
}

bool TeclaMenu::PedeMenu(const QKeyEvent& tecla)
{
    const Qt::KeyboardModifiers modificadores = tecla.modifiers() & ~Qt::KeypadModifier;
    return (tecla.key() == Qt::Key_Menu && modificadores == Qt::NoModifier)
           || (tecla.key() == Qt::Key_F10 && modificadores == Qt::ShiftModifier);
}

QPoint TeclaMenu::Ponto(const QWidget* foco)
{
    // A little inside the corner, so that the menu sits on the object it belongs to.
    const QPoint dentro(std::min(foco->width() / 2, 24), std::min(foco->height() / 2, 24));
    // A widget of 200 by 30 gives the point (24, 15).
    return foco->mapToGlobal(dentro);
}

bool TeclaMenu::eventFilter(QObject* alvo, QEvent* evento)
{
    auto* widget = qobject_cast<QWidget*>(alvo);
    if (!widget)
        return false;
    bool pede = false;
    if (evento->type() == QEvent::ContextMenu)
        pede = static_cast<QContextMenuEvent*>(evento)->reason() == QContextMenuEvent::Keyboard;
    else if (evento->type() == QEvent::KeyPress)
        pede = PedeMenu(*static_cast<QKeyEvent*>(evento));
    if (!pede)
        return false;
    // The menu the context-menu event opened is up already when the key itself arrives.
    if (!QApplication::activePopupWidget())
        m_abrir(Ponto(widget));
    // Consumed even when a popup was already up, so the request goes no further.
    evento->accept();
    return true;
}
