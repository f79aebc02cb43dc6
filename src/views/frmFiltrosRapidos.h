#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// The quick-filter pane shown by the main window's right-hand docking pane: a dimension list, the
// items of the chosen dimension and the Apply button. It works for one dashboard window at a time.
class frmFiltrosRapidos : public QWidget {
    Q_OBJECT
public:
    // The pane of the run, loaded on first use; it lives until the program ends.
    static frmFiltrosRapidos* Instancia();
    // The loaded pane, or null when nothing asked for it yet.
    static frmFiltrosRapidos* InstanciaCarregada();

    ~frmFiltrosRapidos() override;

    // Empties the dimension and item lists and disables Apply; nothing else changes.
    void LimparFiltrosRapidos();
    void AplicarIdioma();

    // The dashboard window the pane serves; set by that window when it loads the pane.
    QPointer<QWidget> FormularioPainel;

    QLabel* lblDimensao() const { return m_lblDimensao; }
    QComboBox* cboDimensao() const { return m_cboDimensao; }
    QListWidget* lstItens() const { return m_lstItens; }
    QPushButton* cmdAplicar() const { return m_cmdAplicar; }

private:
    frmFiltrosRapidos();

    QLabel* m_lblDimensao;
    QComboBox* m_cboDimensao;
    QListWidget* m_lstItens;
    QPushButton* m_cmdAplicar;

    static QPointer<frmFiltrosRapidos> s_instancia;
};
