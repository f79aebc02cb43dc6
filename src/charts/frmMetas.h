#pragma once

#include "ui/FramedDialog.h"

#include <QLocale>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
namespace shell {
class BotaoCor;
}

// The goal-line editor: the package's goal lines in a list whose first entry stands for a new one;
// the fields of the entry selected (name, the values separated by ";", colour, width, style and
// axis); Save inserts or updates, Delete asks first. Saving and deleting return to a new line.
// Values are stored in invariant form and shown in the user's.
class frmMetas : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmMetas(QWidget* dono = nullptr);

    // Shows a fresh editor modally (the settings menu); the main window gets the focus back.
    static void Mostrar();

    // Colours of the Alternar cycle, a new line's first.
    static constexpr qint32 Vermelho = 0x2B30C4;
    static constexpr qint32 Amarelo = 0x5EDAFA;
    static constexpr qint32 Verde = 0x71B33C;

    // Values are read and written under this locale (the user's by default).
    const QLocale& Locale() const { return m_locale; }
    void setLocale(const QLocale& locale) { m_locale = locale; }

    // Reloads the list: the new-line entry (item data 0), then the goal lines.
    void CarregarLinhasMeta();
    void CarregarEstilos();
    void CarregarEixos();
    // Checks the fields; the first failure is named and its field gets the focus.
    bool Validar();
    void AplicarIdioma() override;

    // ---- handlers
    // Fills the fields from the selected entry, the defaults for a new line.
    void cboLinhaMeta_Click();
    void cmdSalvar_Click();
    void cmdExcluir_Click();
    // Red, yellow, green, red again; any other colour gives red.
    void cmdAlternar_Click();
    // Closes; the main window gets the focus.
    void cmdFechar_Click() override;

    QComboBox* cboLinhaMeta() const { return m_cboLinhaMeta; }
    QToolButton* cmdExcluir() const { return m_cmdExcluir; }
    QLineEdit* txtNome() const { return m_txtNome; }
    QLineEdit* txtValor() const { return m_txtValor; }
    shell::BotaoCor* cboCor() const { return m_cboCor; }
    QPushButton* cmdAlternar() const { return m_cmdAlternar; }
    // The width, with its up-down arrows.
    QSpinBox* txtEspessura() const { return m_txtEspessura; }
    QComboBox* cboEstilo() const { return m_cboEstilo; }
    QComboBox* cboEixo() const { return m_cboEixo; }
    QPushButton* cmdSalvar() const { return m_cmdSalvar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Selects list entry i and fills the fields from it.
    void Selecionar(int indice);
    // Widens what the captions of this language need.
    void AjustarLegendas();

    QLabel* m_lblLinhaMeta;
    QComboBox* m_cboLinhaMeta;
    QToolButton* m_cmdExcluir;
    QLabel* m_lblNome;
    QLineEdit* m_txtNome;
    QLabel* m_lblValor;
    QLineEdit* m_txtValor;
    QLabel* m_lblCor;
    shell::BotaoCor* m_cboCor;
    QPushButton* m_cmdAlternar;
    QLabel* m_lblEspessura;
    QSpinBox* m_txtEspessura;
    QLabel* m_lblEstilo;
    QComboBox* m_cboEstilo;
    QLabel* m_lblEixo;
    QComboBox* m_cboEixo;
    QPushButton* m_cmdSalvar;
    QLocale m_locale = QLocale();
};
