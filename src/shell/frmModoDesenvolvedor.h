#pragma once

#include "ui/FramedDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Developer mode: asks for the developer password of this run. OK (or Enter in the field) makes
// the text the program-wide SenhaDesenvolvedor, empty included; Cancel leaves it as it was. The
// field starts empty and masked each time; the current password is never shown.
class frmModoDesenvolvedor : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmModoDesenvolvedor(QWidget* dono = nullptr);

    // Shows the dialog modally.
    static void Mostrar();

    void AplicarIdioma() override;
    void chkExibirSenha_Click();
    void cmdOK_Click();
    void cmdFechar_Click() override;

    QLabel* lblSenha() const { return m_lblSenha; }
    QLineEdit* txtSenha() const { return m_txtSenha; }
    QLabel* picAjuda1() const { return m_picAjuda1; }
    QCheckBox* chkExibirSenha() const { return m_chkExibirSenha; }
    QPushButton* cmdOK() const { return m_cmdOK; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_lblSenha;
    QLineEdit* m_txtSenha;
    QLabel* m_picAjuda1;
    QCheckBox* m_chkExibirSenha;
    QPushButton* m_cmdOK;
};
