#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Developer mode: asks for the developer password of this run. OK (or Enter in the field) makes
// the text the program-wide SenhaDesenvolvedor, empty included; Cancel leaves it as it was. The
// field starts empty and masked each time; the current password is never shown.
class frmModoDesenvolvedor : public QDialog {
    Q_OBJECT
public:
    explicit frmModoDesenvolvedor(QWidget* dono = nullptr);

    // Shows the dialog modally.
    static void Mostrar();

    void AplicarIdioma();
    void chkExibirSenha_Click();
    void cmdOK_Click();
    void cmdFechar_Click();

    QWidget* shpTitulo() const { return m_shpTitulo; }
    QWidget* shpRodape() const { return m_shpRodape; }
    QLabel* picSubTitulo() const { return m_picSubTitulo; }
    QLabel* lblTitulo() const { return m_lblTitulo; }
    QLabel* lblSenha() const { return m_lblSenha; }
    QLineEdit* txtSenha() const { return m_txtSenha; }
    QLabel* picAjuda1() const { return m_picAjuda1; }
    QCheckBox* chkExibirSenha() const { return m_chkExibirSenha; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdFechar() const { return m_cmdFechar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_shpTitulo;
    QLabel* m_picSubTitulo;
    QLabel* m_lblTitulo;
    QLabel* m_lblSenha;
    QLineEdit* m_txtSenha;
    QLabel* m_picAjuda1;
    QCheckBox* m_chkExibirSenha;
    QWidget* m_shpRodape;
    QPushButton* m_cmdOK;
    QPushButton* m_cmdFechar;
};
