#pragma once

#include "ui/FramedDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The input box behind modSistema::SolicitarTexto: a title band, a message, one line of text and
// OK / Cancel. Enter in the text is OK; Cancel and closing the box set Cancelado.
class frmEntradaDados : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmEntradaDados(QWidget* dono = nullptr);

    // Title, message, the text preset (selected when the box opens) and its maximum length (0: none).
    void Preparar(const QString& titulo, const QString& mensagem, const QString& textoPadrao, int comprimentoMaximo);
    void AplicarIdioma() override;

    bool Cancelado = true;

    QLabel* lblMensagem() const { return m_lblMensagem; }
    QLineEdit* txtTexto() const { return m_txtTexto; }
    QPushButton* cmdOK() const { return m_cmdOK; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void cmdOK_Click();
    void cmdFechar_Click() override;
    void ajustarMensagem();

    QLabel* m_lblMensagem;
    QLineEdit* m_txtTexto;
    QPushButton* m_cmdOK;
};
