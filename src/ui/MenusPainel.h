#pragma once

#include <QHash>
#include <QString>

class ControlRegistry;
class IDashboardMenus;
class QAction;
class QMenu;
class QWidget;

// The two popup menus of a dashboard window, the canvas menu (mnuPainel) and the object menu (mnuObjeto), built
// from the one table of their items. The window and the test hosts of its controllers both build theirs here, so
// that an item name is known, or refused, the same way in both.
//
// Each item is listed in the control registry in menu order, as a menu control; a template item of a menu array
// is element 0 of that array and is found as "name(0)".
class MenusPainel {
public:
    // Builds both menus as children of pai; the default items, the disabled caption item and the items checked
    // from the start are set as the window starts with them.
    MenusPainel(QWidget* pai, ControlRegistry& controles);

    QMenu* Painel() const { return m_painel; }
    QMenu* Objeto() const { return m_objeto; }

    // The item of that name. A name neither menu has is run-time error 730, "Control '<name>' not found":
    // a misspelt item fails where it is asked for, whichever host asks.
    QAction* Item(const QString& nome) const;

    // Every item's caption in the current language.
    void AplicarIdioma();

    // The kind of object the object menu is opened on.
    enum class ItensObjeto { Ambos, Visao, Grafico };
    // Shows the items of the object menu (and of its submenus) that serve a view, or a chart, and hides those of
    // the other kind; the items of both are shown, the items of a list and their separators are left to the list.
    static void MostrarItensDe(QMenu* objeto, ItensObjeto de);
    // The object menu's items that change the dashboard (the properties, Delete) are enabled in design mode alone.
    static void HabilitarItensEdicao(const IDashboardMenus& menus, bool edicao);

private:
    QHash<QString, QAction*> m_itens;
    QMenu* m_painel = nullptr;
    QMenu* m_objeto = nullptr;
};
