#pragma once

#include "platform/ado/Connection.h"
#include "platform/ado/UpdatableRecordset.h"
#include "refresh/Processamento.h"
#include "ui/FramedDialog.h"

#include <QDateTime>

#include <memory>

class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class RotuloLigacao;

namespace platform {
class RuntimeError;
}

// The processing window: edits processings (ordered lists of processing packages) in the system
// database inside one transaction that Save and Delete commit and Close rolls back, schedules a
// batch run for a chosen minute with its own timer, and shows the run's progress. The run itself
// is Processamento; the window hands it the selected packages and turns its outcome into a state.
class frmProcessamento : public shell::FramedDialog {
    Q_OBJECT
public:
    // Idle: editing. Waiting: the timer looks for the scheduled minute. Running: a run is going.
    // Held: a run ended by an error other than E_FAIL; only Stop leads back to Idle.
    enum class Estado { Ocioso, Aguardando, Executando, Retido };

    explicit frmProcessamento(QWidget* dono = nullptr);
    ~frmProcessamento() override;

    // Shows the window modally; the window that was active gets the focus back.
    static void Mostrar();

    // False when the system database could not be opened: the reason was shown and the window
    // offers only Close.
    bool Carregado() const { return m_conexao != nullptr; }

    void AplicarIdioma() override;
    void CarregarProcessamentos();
    void CarregarPacotesDisponiveis(qint32 idProcessamento);
    void CarregarPacotesSelecionados(qint32 idProcessamento);
    // The source/destination pairs of one selected package, for the run.
    platform::ado::RecordsetPtr AbrirArquivosPacote(qint32 idProcessamentoDetalhe);
    // Moves the packages of the processing not yet saved (id 1) to the new one.
    void AlterarTemporarios(qint32 idProcessamento);
    bool Validar() const;
    // Numbers the selected packages 1, 2, ... in list order.
    void GravarOrdem();
    // The row of the list under a point in twips of the list's area, or -1.
    qint32 ItemSobCursor(const QListWidget* lista, qint32 x, qint32 y) const;
    // The batch run over the selected packages.
    void Processar();

    void cboProcessamento_Click();
    // A drop on the selected packages; only a drag of lstPacotes adds anything.
    void lstPacotesSelecionados_DragDrop(const QObject* origem);
    // True when the key removed the selected packages (Delete or the keypad's decimal key).
    bool lstPacotesSelecionados_KeyDown(int tecla, Qt::KeyboardModifiers modificadores);
    // The reorder drag; points in twips of the list's area.
    void lstPacotesSelecionados_MouseDown(qint32 x, qint32 y);
    void lstPacotesSelecionados_MouseMove(qint32 x, qint32 y);
    void lstPacotesSelecionados_MouseUp();
    void cmdSalvar_Click();
    void cmdExcluir_Click();
    void cmdIniciar_Click();
    void cmdParar_Click();
    void cmdFechar_Click() override;
    // One tick of tmrProcessamento: starts the run within the scheduled minute.
    void tmrProcessamento_Timer();
    void lblAbrir_Click();

    const QDateTime& HoraAgendada() const { return m_horaAgendada; }
    bool EmExecucao() const { return m_emExecucao; }
    Estado EstadoAtual() const;
    Processamento& Rotina() { return m_processamento; }
    pivot::PivotCube* Cubo() const { return m_processamento.Cubo(); }

    QComboBox* cboProcessamento() const { return m_cboProcessamento; }
    QLineEdit* txtDescricao() const { return m_txtDescricao; }
    QListWidget* lstPacotes() const { return m_lstPacotes; }
    QListWidget* lstPacotesSelecionados() const { return m_lstPacotesSelecionados; }
    QDateTimeEdit* txtData() const { return m_txtData; }
    QLabel* lblAndamento() const { return m_lblAndamento; }
    QLabel* picExclamacao1() const { return m_picExclamacao1; }
    RotuloLigacao* lblAbrir() const { return m_lblAbrir; }
    QPushButton* cmdExcluir() const { return m_cmdExcluir; }
    QPushButton* cmdIniciar() const { return m_cmdIniciar; }
    QPushButton* cmdParar() const { return m_cmdParar; }
    QPushButton* cmdSalvar() const { return m_cmdSalvar; }
    QTimer* tmrProcessamento() const { return m_tmrProcessamento; }

protected:
    void done(int resultado) override;
    // Escape and every close request: refused while the timer is on.
    void reject() override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // The window after a run, an empty list or E_FAIL, and at Stop: timer off, editing enabled.
    void Reiniciar();
    void HabilitarEdicao(bool habilitar);
    qint32 ProcessamentoMostrado() const;
    // Finds a row of the edit recordset by its key; false when it is not there.
    bool LocalizarDetalhe(qint32 idProcessamentoDetalhe);
    void MostrarRecusa(const platform::RuntimeError& erro);
    void Descarregar();

    std::shared_ptr<platform::ado::Connection> m_conexao;
    std::shared_ptr<platform::ado::UpdatableRecordset> m_rsProcessamentos;
    std::shared_ptr<platform::ado::UpdatableRecordset> m_rsDetalhe;
    platform::ado::RecordsetPtr m_rsSelecionados;
    platform::ado::RecordsetPtr m_rsDisponiveis;
    platform::ado::RecordsetPtr m_rsArquivos;
    Processamento m_processamento;

    QDateTime m_horaAgendada;
    bool m_emExecucao = false;
    bool m_rodando = false;
    bool m_pararPedido = false;
    bool m_descarregado = false;
    // The reorder drag of the selected packages.
    bool m_arrastando = false;
    QString m_textoArrastado;
    QString m_dadoArrastado;
    int m_indiceArrastado = -1;

    QLabel* m_lblProcessamento = nullptr;
    QComboBox* m_cboProcessamento = nullptr;
    QPushButton* m_cmdExcluir = nullptr;
    QLabel* m_lblDescricao = nullptr;
    QLineEdit* m_txtDescricao = nullptr;
    QLabel* m_lblPacotes = nullptr;
    QListWidget* m_lstPacotes = nullptr;
    QLabel* m_lblPacotesSelecionados = nullptr;
    QListWidget* m_lstPacotesSelecionados = nullptr;
    QGroupBox* m_grpAgendamento = nullptr;
    QLabel* m_lblData = nullptr;
    QDateTimeEdit* m_txtData = nullptr;
    QPushButton* m_cmdIniciar = nullptr;
    QPushButton* m_cmdParar = nullptr;
    QLabel* m_lblAndamento = nullptr;
    QLabel* m_picExclamacao1 = nullptr;
    RotuloLigacao* m_lblAbrir = nullptr;
    QPushButton* m_cmdSalvar = nullptr;
    QTimer* m_tmrProcessamento = nullptr;
};
