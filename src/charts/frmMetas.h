#pragma once

#include "ui/EditorCadastro.h"

#include <QLocale>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
namespace shell {
class BotaoCor;
}

// The goal-line editor: the package's goal lines in a list whose first entry stands for a new one;
// the fields of the entry selected (name, the values separated by ";", colour, width, style and
// axis); Save inserts or updates, Delete asks first. Saving and deleting return to a new line.
// Values are stored in invariant form and shown in the user's.
class frmMetas : public shell::EditorCadastro {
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

    void CarregarEstilos();
    void CarregarEixos();
    void AplicarIdioma() override;

    // ---- handlers
    // Red, yellow, green, red again; any other colour gives red.
    void cmdAlternar_Click();

    QComboBox* cboLinhaMeta() const { return lista(); }
    QLineEdit* txtNome() const { return m_txtNome; }
    QLineEdit* txtValor() const { return m_txtValor; }
    shell::BotaoCor* cboCor() const { return m_cboCor; }
    QPushButton* cmdAlternar() const { return m_cmdAlternar; }
    // The width, with its up-down arrows.
    QSpinBox* txtEspessura() const { return m_txtEspessura; }
    QComboBox* cboEstilo() const { return m_cboEstilo; }
    QComboBox* cboEixo() const { return m_cboEixo; }

protected:
    platform::ado::RecordsetPtr Listar() override;
    void Preencher(qint32 id) override;
    std::vector<FluxoCadastro::Verificacao> Verificacoes() override;
    void Gravar(qint32 id) override;
    void Apagar(qint32 id) override;

private:
    // Widens what the captions of this language need.
    void AjustarLegendas();

    QLabel* m_lblLinhaMeta;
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
    QLocale m_locale = QLocale();
};
