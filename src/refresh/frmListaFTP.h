#pragma once

#include "platform/FtpClient.h"
#include "platform/TransferFeedback.h"
#include "ui/FramedDialog.h"

#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;

// The package files of the FTP server's remote folder ("FTP") or of the shared folder ("Pasta"), each
// with its size and its state against the Local Folder, and the download of the checked ones into
// the Local Folder. A file arrives whole or not at all: each is written beside its place and put
// there only when complete. During a download the Close button cancels it.
class frmListaFTP : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmListaFTP(const QString& tipo, QWidget* dono = nullptr);
    ~frmListaFTP() override;

    // Shows the window modally in the mode "FTP" or "Pasta".
    static void Mostrar(const QString& tipo);

    QString Tipo() const { return m_tipo; }

    // Lists the files and shows their count; runs when the window is first shown.
    void Ativar();
    bool ListarArquivosFTP();
    bool ListarArquivosPasta();
    bool ExisteArquivoMarcado() const;
    void cmdBaixar_Click();
    void AplicarIdioma() override;

private:
    struct Arquivo {
        QString nome;
        QString tamanho;
    };

    void PreencherLista(QList<Arquivo> arquivos);
    QString Situacao(const Arquivo& arquivo, Texto* texto) const;
    void HabilitarControles(bool habilitar);
    bool EntrarPastaFTP(platform::FtpClient& cliente);
    // Copies one file of the shared folder into the Local Folder, in chunks so that Cancel is seen.
    bool CopiarArquivo(const QString& origem, const QString& destino, QString* erro);
    void MostrarProgresso(double percentual);
    // During a download Close cancels it; otherwise it stops a listing under way and closes.
    void cmdFechar_Click() override;

    QString m_tipo;
    std::unique_ptr<platform::FtpClient> m_ftp;
    platform::TransferFeedback m_progresso;
    bool m_baixando = false;
    bool m_ativado = false;
    int m_transferenciaAtual = 0;
    int m_totalTransferencias = 0;

    QTreeWidget* m_lstArquivosFTP;
    QLabel* m_lblMensagem;
    QPushButton* m_cmdBaixar;

protected:
    void showEvent(QShowEvent* evento) override;
    void reject() override;
};
