#pragma once

#include "ui/FramedDialog.h"
#include "ui/HostPointer.h"

#include <QPointer>

class IDashboardHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// "Filtro avançado": filters one dimension of the view whose menu was opened last on a dashboard
// window, through a check list of the dimension's items with a find for long lists. It reaches the
// view only through the window's PegarNumeroItens, PegarCaptionItem, PegarCheckItem and PassarCheck;
// what it applies is stored and passed on by the view's own filter event. List entry i is item i of
// the dimension's field.
class frmFiltro : public shell::FramedDialog {
    Q_OBJECT
public:
    // pFormularioAtivo: the dashboard window whose Controle is filtered.
    explicit frmFiltro(IDashboardHost* pFormularioAtivo = nullptr, QWidget* dono = nullptr);

    // Shows a fresh dialog modally for the window; the main window gets the focus back.
    static void Mostrar(IDashboardHost* pFormularioAtivo);

    // The share of checked entries, rounded to two decimals in the user's format.
    float ProporcaoMarcados() const;
    // No entry unchecked / no entry checked (both true for an empty list).
    bool TodosMarcados() const;
    bool NenhumMarcado() const;
    // The entry of the list under a point in twips; -1 for none.
    static int ItemSobCursor(QWidget* lista, int x, int y);
    void AplicarIdioma() override;

    // ---- handlers
    // Lists the items of the chosen dimension as the view shows them.
    void cboDimensao_Click();
    // Find is offered while the find text is not blank.
    void txtItem_Change();
    void chkSelecionarEncontrados_Click();
    // Checks the entries containing the find text (select-found mode) or selects the first of them.
    void cmdLocalizar_Click();
    void chkSelecionar_Click();
    // Gives the view's items the checks of the list, in one go.
    void cmdAplicar_Click();
    // Closes; the main window gets the focus.
    void cmdFechar_Click() override;
    // The tooltip follows the entry under the mouse (twips).
    void lstItens_MouseMove(int x, int y);

    HostPointer FormularioAtivo;

    QComboBox* cboDimensao() const { return m_cboDimensao; }
    QLineEdit* txtItem() const { return m_txtItem; }
    QPushButton* cmdLocalizar() const { return m_cmdLocalizar; }
    QCheckBox* chkSelecionarEncontrados() const { return m_chkSelecionarEncontrados; }
    QListWidget* lstItens() const { return m_lstItens; }
    QCheckBox* chkSelecionar() const { return m_chkSelecionar; }
    QPushButton* cmdAplicar() const { return m_cmdAplicar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Element number of the view in its window's view array.
    int IndiceVisao() const;
    // The select-all box shows the state without running its action.
    void MarcarSelecionarTodos(bool marcado);

    QLabel* m_lblDimensao;
    QComboBox* m_cboDimensao;
    QLabel* m_lblItens;
    QLineEdit* m_txtItem;
    QPushButton* m_cmdLocalizar;
    QCheckBox* m_chkSelecionarEncontrados;
    QListWidget* m_lstItens;
    QCheckBox* m_chkSelecionar;
    QPushButton* m_cmdAplicar;
};
