#pragma once

#include "ui/HostPointer.h"
#include "views/FiltroRapido.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The quick-filter pane shown by the main window's right-hand docking pane. It serves one dashboard
// window at a time: its dimension list holds the row, column and page field captions of that
// window's views; the chosen dimension's items are a check list, checked by hand or by a rule
// (equal to, between, containing), and Apply gives every view holding the dimension exactly the
// checked items. Sizes are twips.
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
    // Makes the pane serve the window: emptied, then the captions of the row, column and page fields
    // of every view of the window in window order, each once whatever its case; none chosen.
    void CarregarFiltrosRapidos(IDashboardHost* painel);
    void AplicarIdioma();

    // True when the dimension list holds the text, case aside.
    bool ExisteDimensao(const QString& pDimensao) const;
    // Between needs both texts: a blank one is named (Texto::InformeTexto) and gets the focus.
    bool Validar();
    // The state of an item text in EstadoItens; "E" when the text has none.
    QString EstadoItem(const QString& texto) const;
    // The entry of the list under a point in twips; -1 for none.
    static int ItemSobCursor(QWidget* lista, int x, int y);

    // ---- handlers
    // Lists the items of the first field captioned as the chosen dimension, checked as shown there.
    void cboDimensao_Click();
    // Equal and Contains take one text, Between two; both texts are emptied.
    void cboOperador1_Click();
    // Checks the entries by the rule.
    void cmdSelecionar_Click();
    // Checks every entry, unless every one is checked already: then unchecks them all.
    void chkSelecionar_Click();
    // Filters every view of the dashboard that holds the dimension and takes external filters. The
    // dashboard's own filter spreading is held off meanwhile, whatever happens.
    void cmdAplicar_Click();
    // The tooltip follows the entry under the mouse (twips).
    void lstItens_MouseMove(int x, int y);

    // The dashboard window the pane serves; set by that window when it loads the pane.
    QPointer<QWidget> FormularioPainel;
    // The item states of the last Apply, by item text (case aside): "S" checked, "N" not.
    QHash<QString, QString> EstadoItens;

    QLabel* lblDimensao() const { return m_lblDimensao; }
    QComboBox* cboDimensao() const { return m_cboDimensao; }
    QComboBox* cboOperador1() const { return m_cboOperador1; }
    QLineEdit* txtTexto1() const { return m_txtTexto1; }
    QComboBox* cboOperador2() const { return m_cboOperador2; }
    QLineEdit* txtTexto2() const { return m_txtTexto2; }
    QPushButton* cmdSelecionar() const { return m_cmdSelecionar; }
    QListWidget* lstItens() const { return m_lstItens; }
    QCheckBox* chkSelecionar() const { return m_chkSelecionar; }
    QPushButton* cmdAplicar() const { return m_cmdAplicar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmFiltrosRapidos();
    // Places the controls for the pane's size.
    void Form_Resize();
    // The entries of the item list, and their checks written back.
    QList<FiltroRapido::Entrada> Entradas() const;
    void MarcarEntradas(const QList<FiltroRapido::Entrada>& lista);
    // Widens the operator lists to their entries and moves the texts beside them.
    void AjustarOperadores();
    // The select-all box follows the list: ticked, unticked or partly ticked.
    void AtualizarSelecionarTodos();
    IDashboardHost* Painel() const;

    QLabel* m_lblDimensao;
    QComboBox* m_cboDimensao;
    QComboBox* m_cboOperador1;
    QLineEdit* m_txtTexto1;
    QComboBox* m_cboOperador2;
    QLineEdit* m_txtTexto2;
    QPushButton* m_cmdSelecionar;
    QListWidget* m_lstItens;
    QCheckBox* m_chkSelecionar;
    QPushButton* m_cmdAplicar;

    // The dashboard the pane was loaded for; it serves it while FormularioPainel is still its window.
    HostPointer m_painel;

    static QPointer<frmFiltrosRapidos> s_instancia;
};
