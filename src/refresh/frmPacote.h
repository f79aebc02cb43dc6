#pragma once

#include "platform/ado/Connection.h"
#include "platform/ado/UpdatableRecordset.h"
#include "ui/FramedDialog.h"

#include <memory>

class DelegadoBotaoCelula;
class ModeloRecordset;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The editor of processing packages in the system database: a package's description and its
// source and destination package files. The file rows of a new package are held in the grid and
// written only after Save has added the package, all under its new key.
class frmPacote : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmPacote(QWidget* dono = nullptr);
    ~frmPacote() override;

    // Shows the window modally; the window that was active gets the focus back.
    static void Mostrar();

    // False when the system database could not be opened: the reason was shown and the window
    // offers only Close.
    bool Carregado() const { return m_conexao != nullptr; }

    bool Validar() const;
    void AplicarIdioma() override;
    void CarregarPacotes();
    void CarregarArquivos(qint32 idPacote);
    void ConfigurarGrade();

    void cmdSalvar_Click();
    void cmdExcluir_Click();
    void cmdFechar_Click() override;
    // Adds a row in the grid's add-row area.
    void grdArquivos_AdicionarLinha();
    // Deletes the selected rows of the grid, without a question.
    void grdArquivos_ExcluirLinhas();
    void grdArquivos_ClickCellButton(const QModelIndex& celula);

    QComboBox* cboPacote() const { return m_cboPacote; }
    QLineEdit* txtDescricao() const { return m_txtDescricao; }
    QPushButton* cmdExcluir() const { return m_cmdExcluir; }
    QPushButton* cmdSalvar() const { return m_cmdSalvar; }
    QTableView* grdArquivos() const { return m_grdArquivos; }
    ModeloRecordset* modeloArquivos() const { return m_modelo; }

protected:
    void done(int resultado) override;

private:
    // Room for the captions in the language and font at hand.
    void DisporLegendas();
    void cboPacote_Click();
    void grdArquivos_InitializeRow(int linha);
    void grdArquivos_BeforeRowUpdate(int linha);
    void grdArquivos_Error(int codigo);
    void Descarregar();
    void FecharEditor();
    qint32 PacoteEmEdicao() const;

    std::shared_ptr<platform::ado::Connection> m_conexao;
    std::shared_ptr<platform::ado::UpdatableRecordset> m_rsPacotes;
    std::shared_ptr<platform::ado::UpdatableRecordset> m_rsArquivos;

    QLabel* m_lblPacote = nullptr;
    QLabel* m_lblDescricao = nullptr;
    QLabel* m_lblNovaLinha = nullptr;
    QComboBox* m_cboPacote = nullptr;
    QLineEdit* m_txtDescricao = nullptr;
    QTableView* m_grdArquivos = nullptr;
    ModeloRecordset* m_modelo = nullptr;
    DelegadoBotaoCelula* m_delegado = nullptr;
    QPushButton* m_cmdAdicionarLinha = nullptr;
    QPushButton* m_cmdExcluir = nullptr;
    QPushButton* m_cmdSalvar = nullptr;
    bool m_descarregado = false;
};
