#pragma once

#include <QString>

class QAction;
class QMenu;
class QScrollBar;
class QWidget;

// The menus, scroll bars and chart picture of a dashboard window, and the object and point its menus were
// opened on.
class IDashboardMenus {
public:
    virtual ~IDashboardMenus() = default;

    // Menu items by name (mnuModoEdicao, the template of mnuOpcaoBases as "mnuOpcaoBases(0)", ...); a name the
    // menus do not have is run-time error 730 (MenusPainel::Item).
    virtual QAction* Menu(const QString& nome) const = 0;
    virtual QMenu* mnuObjeto() const = 0;
    QAction* mnuExibirBarras() const { return Menu(QStringLiteral("mnuExibirBarras")); }
    QAction* mnuModoEdicao() const { return Menu(QStringLiteral("mnuModoEdicao")); }
    virtual QScrollBar* HScroll1() const = 0;
    virtual QScrollBar* VScroll1() const = 0;
    virtual QWidget* picGrafico() const = 0;
    // Where the canvas menu was last opened, in twips of the client area.
    virtual qint32 PontoCliqueX() const = 0;
    virtual qint32 PontoCliqueY() const = 0;
    // The object whose menu was opened last (null once it is gone); every object-menu command works on it.
    virtual QWidget* Controle() const = 0;
    virtual void setControle(QWidget* controle) = 0;
};
