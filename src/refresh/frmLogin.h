#pragma once

#include "ui/FramedDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The sign-in of the download of package files: an FTP server (user, password, server, remote folder)
// or a shared folder. Connect proves an FTP sign-in with a trial connection, remembers user, server
// and folder (never the password) and closes; Mostrar then opens the download list in that mode.
class frmLogin : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* dono = nullptr);

    // Shows the window modally and, after a successful Connect, the download list; the window that
    // was active gets the focus back.
    static void Mostrar();

    void AplicarIdioma() override;
    // True when the input of the selected tab may be used; else its message is shown and the box
    // gets the focus.
    bool Validar();
    void cmdConectar_Click();
    void cmdLocalizar_Click();

    // "FTP" or "Pasta" after a successful Connect, else empty.
    QString TipoEscolhido() const { return m_tipo; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void tabOpcoes_Click();
    // Room for the captions in the language and font at hand.
    void DisporLegendas();

    QTabWidget* m_tabOpcoes;
    QLabel* m_lblUsuario;
    QLabel* m_lblSenha;
    QLabel* m_lblServidorFTP;
    QLabel* m_lblPastaFTP;
    QLabel* m_picAjuda1;
    QLabel* m_lblPasta;
    QLineEdit* m_txtUsuario;
    QLineEdit* m_txtSenha;
    QLineEdit* m_txtServidorFTP;
    QLineEdit* m_txtPastaFTP;
    QLineEdit* m_txtPasta;
    QPushButton* m_cmdLocalizar;
    QPushButton* m_cmdConectar;
    QString m_tipo;
};
