#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QEvent;
class QKeyEvent;
class QWidget;

// The keyboard's way to a dashboard object's menu: the Menu key or Shift+F10 while the object, or a
// widget inside it, has the focus. Whether the system turns the Menu key into a context-menu event
// or hands the key over, the menu opens once, next to the widget that has the focus.
class TeclaMenu : public QObject {
public:
    using Abrir = std::function<void(const QPoint& global)>;

    // Watches the control and every widget inside it; lives as long as the control. abrir gets the
    // point of the screen where the menu goes.
    static void Instalar(QWidget* controle, Abrir abrir);

    // Whether a key press asks for a context menu.
    static bool PedeMenu(const QKeyEvent& tecla);
    // Where a menu asked for by the keyboard goes: inside the widget, near its top-left corner.
    static QPoint Ponto(const QWidget* foco);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    TeclaMenu(QWidget* controle, Abrir abrir);

    Abrir m_abrir;
};
