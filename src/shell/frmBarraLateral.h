#pragma once

#include <QPointer>
#include <QWidget>

class QTreeWidget;

// The window of the main window's left-hand docking pane: the dashboard tree, business areas at
// the top level and their dashboards under them. frmPrincipal::CriarArvore fills it.
class frmBarraLateral : public QWidget {
    Q_OBJECT
public:
    // The window of the run, loaded on first use; it lives until the program ends.
    static frmBarraLateral* Instancia();
    static frmBarraLateral* InstanciaCarregada();

    ~frmBarraLateral() override;

    QTreeWidget* tvwBarraLateral() const { return m_tvwBarraLateral; }

private:
    frmBarraLateral();

    QTreeWidget* m_tvwBarraLateral;

    static QPointer<frmBarraLateral> s_instancia;
};
