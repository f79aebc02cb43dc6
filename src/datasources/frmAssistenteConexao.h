#pragma once

#include "datasources/AssistenteConexao.h"
#include "ui/FramedDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The connection wizard: a kind and its inputs (server, port, database, user, password, file or
// folder), a connection test and OK, which hands back the connection text. It reads and writes
// only the connection box it was opened for.
class frmAssistenteConexao : public shell::FramedDialog {
    Q_OBJECT
public:
    // original: the connection text being edited (empty for a new one), already read into dados.
    frmAssistenteConexao(QWidget* dono, const AssistenteConexao::Dados& dados, const QString& original);

    // Runs the wizard on a connection box: a new text for an empty box, else the box's text
    // edited. A box the wizard cannot read is left alone (Texto::ProvedorNaoInstaladoAssistente
    // for a provider it has no kind for). OK writes the box; Cancel leaves it. aberto keeps a second wizard from starting.
    static void Executar(QLineEdit* caixa, bool& aberto, QWidget* dono);

    struct ResultadoTeste {
        bool conectou = false;
        int numero = 0;
        QString descricao;
    };
    // Opens the connection text and lists its tables on a worker thread (30 s to connect), while
    // the window goes on answering.
    static ResultadoTeste TestarConexao(const QString& textoConexao);

    void AplicarIdioma() override;
    AssistenteConexao::Dados DadosInformados() const;
    // The connection text of the inputs (valid after OK).
    const QString& TextoConexao() const { return m_texto; }

    void cboTipo_Click();
    void cmdProcurar_Click();
    void cmdTestar_Click();
    void cmdOK_Click();

    QComboBox* cboTipo() const { return m_cboTipo; }
    QLineEdit* txtServidor() const { return m_txtServidor; }
    QLineEdit* txtPorta() const { return m_txtPorta; }
    QLineEdit* txtBanco() const { return m_txtBanco; }
    QLineEdit* txtUsuario() const { return m_txtUsuario; }
    QLineEdit* txtSenha() const { return m_txtSenha; }
    QLineEdit* txtArquivo() const { return m_txtArquivo; }
    QLabel* lblServidor() const { return m_lblServidor; }
    QLabel* lblArquivo() const { return m_lblArquivo; }
    QPushButton* cmdProcurar() const { return m_cmdProcurar; }
    QPushButton* cmdTestar() const { return m_cmdTestar; }
    QPushButton* cmdOK() const { return m_cmdOK; }

private:
    // False after telling which input a driver could not carry.
    bool ValoresAceitos();
    QLabel* rotulo(const QString& nome, int topo);
    QLineEdit* caixa(const QString& nome, int topo, int largura);
    // Room for the captions in the language and font at hand.
    void DisporLegendas();

    QString m_original;
    QString m_texto;
    QLabel* m_lblTipo = nullptr;
    QComboBox* m_cboTipo = nullptr;
    QLabel* m_lblServidor = nullptr;
    QLineEdit* m_txtServidor = nullptr;
    QLabel* m_lblPorta = nullptr;
    QLineEdit* m_txtPorta = nullptr;
    QLabel* m_lblBanco = nullptr;
    QLineEdit* m_txtBanco = nullptr;
    QLabel* m_lblUsuario = nullptr;
    QLineEdit* m_txtUsuario = nullptr;
    QLabel* m_lblSenha = nullptr;
    QLineEdit* m_txtSenha = nullptr;
    QLabel* m_lblArquivo = nullptr;
    QLineEdit* m_txtArquivo = nullptr;
    QPushButton* m_cmdProcurar = nullptr;
    QPushButton* m_cmdTestar = nullptr;
    QPushButton* m_cmdOK = nullptr;
};
