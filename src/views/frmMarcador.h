#pragma once

#include "ui/FramedDialog.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
namespace shell {
class BotaoCor;
}

// The performance-marker editor: the package's markers in a list whose first entry stands for a new
// one; the fields of the entry selected (name, measure, the two thresholds and the three colours);
// Save inserts or updates, Delete asks first. Saving and deleting return to a new marker. When the
// window the user works in is a dashboard whose current object is a view, the measure list offers
// that view's data fields. Thresholds are stored in invariant form and shown in the user's.
class frmMarcador : public shell::FramedDialog {
    Q_OBJECT
public:
    // pFormularioAtivo: the window the user works in when the editor opens.
    explicit frmMarcador(QWidget* pFormularioAtivo = nullptr, QWidget* dono = nullptr);

    // Shows a fresh editor modally for the window the user works in (the settings menu).
    static void Mostrar();
    // Shows a fresh editor modally for that window; the main window gets the focus back.
    static void Mostrar(QWidget* pFormularioAtivo);

    // Reloads the marker list: the new-marker entry (item data 0), then the markers by id.
    void CarregarMarcadores();
    // Checks the fields; the first failure is named and its field gets the focus.
    bool Validar();
    void AplicarIdioma() override;

    // ---- handlers
    // Fills the fields from the selected entry, the defaults for a new marker.
    void cboMarcador_Click();
    void cmdSalvar_Click();
    void cmdExcluir_Click();
    // Closes; the main window gets the focus.
    void cmdFechar_Click() override;

    QPointer<QWidget> FormularioAtivo;

    QLabel* lblMarcador() const { return m_lblMarcador; }
    QComboBox* cboMarcador() const { return m_cboMarcador; }
    QToolButton* cmdExcluir() const { return m_cmdExcluir; }
    QLineEdit* txtNome() const { return m_txtNome; }
    QComboBox* cboMedida() const { return m_cboMedida; }
    QLineEdit* txtVermelho() const { return m_txtVermelho; }
    QLineEdit* txtVerde() const { return m_txtVerde; }
    shell::BotaoCor* cboCorRuim() const { return m_cboCorRuim; }
    shell::BotaoCor* cboCorRegular() const { return m_cboCorRegular; }
    shell::BotaoCor* cboCorBom() const { return m_cboCorBom; }
    QPushButton* cmdSalvar() const { return m_cmdSalvar; }

    // Colours of a new marker.
    static constexpr qint32 CorRuimPadrao = 0x2B30C4;
    static constexpr qint32 CorRegularPadrao = 0x5EDAFA;
    static constexpr qint32 CorBomPadrao = 0x71B33C;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Selects list entry i and fills the fields from it.
    void Selecionar(int indice);
    void CarregarMedidas();
    // Widens what the captions of this language need.
    void AjustarLegendas();

    QLabel* m_lblMarcador;
    QComboBox* m_cboMarcador;
    QToolButton* m_cmdExcluir;
    QLabel* m_lblNome;
    QLineEdit* m_txtNome;
    QLabel* m_lblMedida;
    QComboBox* m_cboMedida;
    QLabel* m_lblVermelho;
    QLineEdit* m_txtVermelho;
    QLabel* m_lblCorRuim;
    shell::BotaoCor* m_cboCorRuim;
    QLabel* m_lblCorRegular;
    shell::BotaoCor* m_cboCorRegular;
    QLabel* m_lblVerde;
    QLineEdit* m_txtVerde;
    QLabel* m_lblCorBom;
    shell::BotaoCor* m_cboCorBom;
    QPushButton* m_cmdSalvar;
};
