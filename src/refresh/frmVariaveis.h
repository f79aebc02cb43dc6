#pragma once

#include "platform/ado/UpdatableRecordset.h"
#include "datasources/ConsultaOrigem.h"
#include "ui/FramedDialog.h"

#include <QPoint>

#include <memory>

class DelegadoBotaoExecutar;
class ModeloRecordset;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;
class QTabWidget;
class QTableView;
class RotuloLigacao;

// The editor of the variable loads of the open package and of its variables. A load is a
// description, a stored connection text, an active flag and SELECT statements; running one
// statement fills variables from the fields of its first row. Every change goes to the repository
// at once.
class frmVariaveis : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmVariaveis(QWidget* dono = nullptr);
    ~frmVariaveis() override;

    // Shows a fresh window modally; the window that was active gets the focus back.
    static void Mostrar();

    // Shows the reason and gives false when the load may not be saved.
    bool Validar();
    void AplicarIdioma() override;
    void CarregarCargas();
    void FormatarGradeConsultas();
    void FormatarGradeVariaveis();
    void CriarMenuConexoes();

    void cmdSalvar1_Click();
    void cmdSalvar2_Click();
    void cmdExcluir_Click();
    void chkExibirTextoConexao_Click();
    // An entry of the connection-template menu, by its command id (100 plus the kind's code).
    void Menu_Execute(int id);
    // Runs the statement of that row of the statement grid and loads its variables.
    void grdConsultas_ClickCellButton(int linha);
    // Adds a row in a grid's add-row area.
    void grdConsultas_AdicionarLinha();
    void grdVariaveis_AdicionarLinha();
    // Deletes the selected rows of a grid, without a question.
    void grdConsultas_ExcluirLinhas();
    void grdVariaveis_ExcluirLinhas();

    QTabWidget* tabOpcoes() const { return m_tabOpcoes; }
    QComboBox* cboFonteDados() const { return m_cboFonteDados; }
    QPushButton* cmdExcluir() const { return m_cmdExcluir; }
    QLineEdit* txtDescricao() const { return m_txtDescricao; }
    QCheckBox* chkAtivo() const { return m_chkAtivo; }
    QLabel* lblTextoConexao() const { return m_lblTextoConexao; }
    QLineEdit* txtTextoConexao() const { return m_txtTextoConexao; }
    QLabel* picExclamacao1() const { return m_picExclamacao1; }
    QCheckBox* chkExibirTextoConexao() const { return m_chkExibirTextoConexao; }
    RotuloLigacao* lblAssistente() const { return m_lblAssistente; }
    QTableView* grdConsultas() const { return m_grdConsultas; }
    QTableView* grdVariaveis() const { return m_grdVariaveis; }
    QPushButton* cmdNovaConsulta() const { return m_cmdNovaConsulta; }
    QPushButton* cmdNovaVariavel() const { return m_cmdNovaVariavel; }
    ModeloRecordset* modeloConsultas() const { return m_modeloConsultas; }
    ModeloRecordset* modeloVariaveis() const { return m_modeloVariaveis; }
    QPushButton* cmdSalvar1() const { return m_cmdSalvar1; }
    QPushButton* cmdSalvar2() const { return m_cmdSalvar2; }
    QLabel* lblProgresso() const { return m_lblProgresso; }
    QPushButton* cmdCancelar() const { return m_cmdCancelar; }
    QMenu* menuConexoes() const { return m_menuConexoes; }

protected:
    void done(int resultado) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void cboFonteDados_Click();
    // Close accepts: every change has gone to the repository already.
    void cmdFechar_Click() override;
    void tabOpcoes_Click(int aba);
    // Room for the captions in the language and font at hand.
    void DisporLegendas();
    void CarregarConsultas(qint32 idCarga);
    void CarregarVariaveis();
    // The grid's current cell, with the keyboard, after Add.
    void IrParaLinhaNova(QTableView* grade, const QModelIndex& celula);
    // A warning, with the source's reason after it when there is one.
    void Avisar(Texto texto, const QString& motivo = {});
    void FecharEditores();
    void Descarregar();
    qint32 CargaSelecionada() const;
    // A statement's read of its source (ConsultaOrigem::Ler) in a locked window, with its progress text and Cancel,
    // which stops the read. False when it was cancelled; a failure of the read comes here otherwise.
    bool AguardarFonte(const std::function<void(const ConsultaOrigem::Aguardar&)>& leitura);

    std::shared_ptr<platform::ado::UpdatableRecordset> m_rsConsultas;
    std::shared_ptr<platform::ado::UpdatableRecordset> m_rsVariaveis;
    // The stored connection text of the selected load when this run cannot read it; Save keeps it
    // unless the box was given a new text.
    QString m_textoIlegivel;
    bool m_descarregado = false;
    // A statement's read runs: the window stays, and Cancel stops the read.
    bool m_lendo = false;
    bool m_cancelar = false;
    // Keeps a second connection wizard from starting while one is open.
    bool m_assistenteAberto = false;
    // A left press on the link label not yet turned into a drag.
    bool m_linkPressionado = false;
    QPoint m_cliqueLink;

    QTabWidget* m_tabOpcoes = nullptr;
    QLabel* m_lblFonteDados = nullptr;
    QComboBox* m_cboFonteDados = nullptr;
    QPushButton* m_cmdExcluir = nullptr;
    QLabel* m_lblDescricao = nullptr;
    QLineEdit* m_txtDescricao = nullptr;
    QCheckBox* m_chkAtivo = nullptr;
    QLabel* m_lblTextoConexao = nullptr;
    QLineEdit* m_txtTextoConexao = nullptr;
    QLabel* m_picExclamacao1 = nullptr;
    QCheckBox* m_chkExibirTextoConexao = nullptr;
    RotuloLigacao* m_lblAssistente = nullptr;
    QTableView* m_grdConsultas = nullptr;
    ModeloRecordset* m_modeloConsultas = nullptr;
    DelegadoBotaoExecutar* m_botaoExecutar = nullptr;
    QLabel* m_lblNovaConsulta = nullptr;
    QPushButton* m_cmdNovaConsulta = nullptr;
    QPushButton* m_cmdSalvar1 = nullptr;
    QTableView* m_grdVariaveis = nullptr;
    ModeloRecordset* m_modeloVariaveis = nullptr;
    QLabel* m_lblNovaVariavel = nullptr;
    QPushButton* m_cmdNovaVariavel = nullptr;
    QPushButton* m_cmdSalvar2 = nullptr;
    QLabel* m_lblProgresso = nullptr;
    QPushButton* m_cmdCancelar = nullptr;
    QMenu* m_menuConexoes = nullptr;
};
