#pragma once

#include "datasources/ConsultaOrigem.h"
#include "ui/FramedDialog.h"

#include <QElapsedTimer>
#include <QList>
#include <QSharedPointer>
#include <QStringList>

#include <functional>
#include <memory>

class EditorSql;
class ListaCampos;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class RotuloLigacao;
class frmFonteDadosConfig;

namespace sources {
class Connection;
}

namespace pivot {
class PivotCube;
struct CancelFlag;
}

// The data-source designer: the package's multidimensional data sources with their connection
// texts (stored enciphered), their SELECT statements and their field layouts. Everything it
// writes lies in one transaction on the repository connection, begun when the window opens,
// committed and begun again by each Save that writes its row, rolled back by Close. Between that
// commit and the next transaction the Save builds the source's cube file.
class frmFonteDados : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmFonteDados(QWidget* dono = nullptr);
    ~frmFonteDados() override;

    // Shows a fresh window modally; the window that was active gets the focus back.
    static void Mostrar() { showModal<frmFonteDados>(); }

    void AplicarIdioma() override;
    void CarregarTiposOrigem();
    void CarregarFontesDados();
    // Shows the reason, selects its tab and focuses the box, and gives false when the name, the
    // connection text or the statement is empty.
    bool Validar();
    // Rebuilds the four layout lists from the selected source's fields.
    void PopularDimensoesMedidas();
    void ListarTabelas();
    void ListarCamposDisponiveis();
    // The key of the selected source; the new-source entry stands for the temporary source 1.
    qint32 FonteSelecionada() const;
    // Builds the source's cube file on a new engine, kept in Cubo until the next build or the
    // window goes. True when the build ran to its end, also after a cancel; false after a failure, whose
    // reason it leaves in motivo (empty when the repository's reporter has said it).
    bool GerarCubo(qint32 idFonteDados, QString* motivo = nullptr);
    // The engine's progress notice during a build: lets a Click of Cancel run, then stops the
    // fetch when Cancel was clicked.
    void Cubo_LoadProgress(qint32 recordIndex, pivot::CancelFlag* cancelLoad);
    // Cancel's one place, beside Save: the window's, shown or hidden, so that a click aimed at it lands on it
    // whenever the build shows it.
    void PosicionarCancelar();
    // The progress text in the room left of Cancel.
    void DisporRotuloProgresso();
    pivot::PivotCube* Cubo() const { return m_cubo.data(); }
    bool CancelarProcessamento() const { return m_cancelarProcessamento; }
    // The clock of the builds' progress notices in milliseconds (tests drive the notices with it);
    // empty: the engine's own.
    void setRelogioCarga(std::function<qint64()> relogio) { m_relogioCarga = std::move(relogio); }
    // The index of the item under a point of the list's viewport, or -1.
    static int ItemSobCursor(const QListWidget* lista, const QPoint& ponto);

    // Handlers. Selecting an entry or a tab from code runs the same handler as the user's choice.
    void cboFonteDadosMultidimensional_Click();
    void cboFonteDadosOrigem_Click();
    void chkImportar_Click();
    void chkExibirTextoConexao_Click();
    void cmdSalvar_Click();
    void cmdCancelar_Click();
    void cmdExcluir_Click();
    void tabOpcoes_Click(int aba);
    void lblAssistente_Click();
    void lstTabelas_DblClick();
    void txtInstrucaoSQL_DragDrop(const QString& origem);
    void txtInstrucaoSQL_Change();
    void cmdTestarInstrucaoSQL_Click();
    // The available lists' pointer moves: the tooltip names the item under the pointer.
    void lstOrigem_MouseMove(QListWidget* lista, const QPoint& ponto);
    // A list dropped (by its name) on a layout list.
    void lstLayout_DragDrop(QListWidget* alvo, const QString& origem);
    void lstLayout_MouseDown(QListWidget* lista, const QPoint& ponto);
    void lstLayout_MouseMove(QListWidget* lista, const QPoint& ponto);
    void lstLayout_MouseUp(QListWidget* lista);
    // codigo: 46 Delete or 110 the keypad's decimal point; other codes do nothing.
    void lstLayout_KeyDown(QListWidget* lista, int codigo);
    void lstLayout_DblClick(QListWidget* lista);
    // The field dialog for the selected item of a layout list, loaded and titled but not shown;
    // none when the list has no selected item.
    std::unique_ptr<frmFonteDadosConfig> PrepararPropriedades(QListWidget* lista);

    QTabWidget* tabOpcoes() const { return m_tabOpcoes; }
    QComboBox* cboFonteDadosMultidimensional() const { return m_cboFonteDadosMultidimensional; }
    QPushButton* cmdExcluir() const { return m_cmdExcluir; }
    QLineEdit* txtNome() const { return m_txtNome; }
    QPlainTextEdit* txtDescricao() const { return m_txtDescricao; }
    QCheckBox* chkImportar() const { return m_chkImportar; }
    QCheckBox* chkAtivo() const { return m_chkAtivo; }
    QComboBox* cboFonteDadosOrigem() const { return m_cboFonteDadosOrigem; }
    QLabel* picExclamacao1() const { return m_picExclamacao1; }
    QLineEdit* txtTextoConexao() const { return m_txtTextoConexao; }
    QCheckBox* chkExibirTextoConexao() const { return m_chkExibirTextoConexao; }
    RotuloLigacao* lblAssistente() const { return m_lblAssistente; }
    QLabel* lblArquivoBanco() const { return m_lblArquivoBanco; }
    // What lblArquivoBanco shows for a connection text: text 860 and the full path of the file or folder it names
    // (a database file, a folder of text files, a workbook), read against the package's folder; empty for a text of
    // a server or one that would be refused.
    static QString TextoArquivoBanco(const QString& textoConexao, const QString& pastaPacote);
    ListaCampos* lstTabelas() const { return m_lstTabelas; }
    RotuloLigacao* lblCarregarLista() const { return m_lblCarregarLista; }
    EditorSql* txtInstrucaoSQL() const { return m_txtInstrucaoSQL; }
    QPushButton* cmdTestarInstrucaoSQL() const { return m_cmdTestarInstrucaoSQL; }
    ListaCampos* lstDimensoes() const { return m_lstDimensoes; }
    ListaCampos* lstMedidas() const { return m_lstMedidas; }
    ListaCampos* lstFiltros() const { return m_lstFiltros; }
    ListaCampos* lstColunas() const { return m_lstColunas; }
    ListaCampos* lstLinhas() const { return m_lstLinhas; }
    ListaCampos* lstDados() const { return m_lstDados; }
    QLabel* lblAtualizacao() const { return m_lblAtualizacao; }
    QPushButton* cmdSalvar() const { return m_cmdSalvar; }
    QPushButton* cmdCancelar() const { return m_cmdCancelar; }

protected:
    // While a build runs the window stays: Escape, Close and the window manager's close are refused.
    void done(int resultado) override;

private:
    void CriarControles();
    // Room for the captions in the language and font at hand.
    void DisporLegendas();
    void Conectar();
    // Runs a handler at the edge of an event: a failure is shown, never passed on.
    void Protegido(const QString& rotina, const std::function<void()>& acao);
    // A warning with the source's reason after the text, when there is one.
    void Avisar(Texto texto, const QString& motivo = QString());
    // Selects an entry from code and runs the list's handler, also when it was selected already.
    void SelecionarFonte(int indice);
    void SelecionarTipo(int indice);
    void SelecionarAba(int indice);
    bool TabelaListada(const QString& nome) const;
    sources::Connection& ConexaoOrigem();
    void ExibirArquivoBanco();
    QString AreaDa(const QListWidget* lista) const;
    QListWidget* ListaDeNome(const QString& nome) const;
    // The box still shows text 442 over a stored text this run cannot read.
    bool TextoConexaoIlegivel() const;
    // Save's check of the statement before anything is stored, on the result columns the build would read: false,
    // after saying why, for what the statement test refuses (no selection query, here or by the source, and a fault
    // of the statement, with the source's reason), when a field of the layout reads a column the statement no longer
    // returns, or when the user cancelled the read. A source that cannot be reached now passes: the build says why.
    bool VerificarInstrucao();
    // A read of the source that Save, Test or the column listing waits for (ConsultaOrigem::Ler), on the window's
    // connection with the statement tab's times: the window is locked as during a build, with its progress text and
    // Cancel, and Cancel stops the read. False when it was cancelled (or the window went); a failure of the read
    // comes here otherwise.
    bool AguardarFonte(const std::function<void(sources::Connection&, const ConsultaOrigem::Aguardar&)>& leitura);
    void AvisarCancelado();
    void ComecarTransacao();
    // lblAtualizacao: text 241 and the time of the last complete build, "-" for none.
    void MostrarAtualizacao(const QDateTime& atualizacao);
    // Save's build of the row it has just committed: the locked window, the build, the stamp and
    // the report. A build that does not finish, failed or cancelled, says so with its reason, and that the row
    // stays saved beside the earlier cube (or none). False when the window went meanwhile.
    bool Processar(qint32 idFonteDados);
    // The building state: tabs, Save and Close off, Cancel shown beside Save.
    void Bloquear(bool bloquear);
    // Rolls the edit transaction back once, however the window goes.
    void Descarregar();

    // A source whose connection text this run cannot read: its stored text, which Save keeps
    // while the box still shows Texto::InformeSenhaAdministrador.
    QString m_textoIlegivel;
    // Cube files of deleted sources, removed once the next Save has committed the deletions.
    QList<qint32> m_cubosExcluidos;
    bool m_transacao = false;
    bool m_cancelarProcessamento = false;
    bool m_processando = false;
    QSharedPointer<pivot::PivotCube> m_cubo;
    std::function<qint64()> m_relogioCarga;
    // When the running build began, for the rate it shows.
    QElapsedTimer m_inicioCarga;
    bool m_assistenteAberto = false;
    std::unique_ptr<sources::Connection> m_conexaoOrigem;
    QStringList m_tabelasListadas;

    // Reorder state shared by the four layout lists.
    QString m_textoDeslocado;
    QString m_dadoDeslocado;
    int m_indiceSobCursor = -1;
    int m_indiceArraste = -1;
    bool m_arrasteAtivo = false;
    int m_indiceInicioArraste = -1;
    QString m_textoArraste;
    QString m_dadoArraste;

    QTabWidget* m_tabOpcoes = nullptr;
    QLabel* m_lblFonteDadosMultidimensional = nullptr;
    QComboBox* m_cboFonteDadosMultidimensional = nullptr;
    QPushButton* m_cmdExcluir = nullptr;
    QLabel* m_lblNome = nullptr;
    QLineEdit* m_txtNome = nullptr;
    QLabel* m_lblDescricao = nullptr;
    QPlainTextEdit* m_txtDescricao = nullptr;
    QCheckBox* m_chkImportar = nullptr;
    QCheckBox* m_chkAtivo = nullptr;
    QLabel* m_lblFonteDadosOrigem = nullptr;
    QComboBox* m_cboFonteDadosOrigem = nullptr;
    QLabel* m_lblTextoConexao = nullptr;
    QLabel* m_picExclamacao1 = nullptr;
    QLineEdit* m_txtTextoConexao = nullptr;
    QCheckBox* m_chkExibirTextoConexao = nullptr;
    RotuloLigacao* m_lblAssistente = nullptr;
    QLabel* m_lblArquivoBanco = nullptr;
    QLabel* m_lblTabelas = nullptr;
    ListaCampos* m_lstTabelas = nullptr;
    RotuloLigacao* m_lblCarregarLista = nullptr;
    QLabel* m_lblInstrucaoSQL = nullptr;
    EditorSql* m_txtInstrucaoSQL = nullptr;
    QLabel* m_picInformacao1 = nullptr;
    QPushButton* m_cmdTestarInstrucaoSQL = nullptr;
    QLabel* m_lblDimensoes = nullptr;
    QLabel* m_lblMedidas = nullptr;
    QLabel* m_lblFiltros = nullptr;
    QLabel* m_lblColunas = nullptr;
    QLabel* m_lblLinhas = nullptr;
    QLabel* m_lblDados = nullptr;
    ListaCampos* m_lstDimensoes = nullptr;
    ListaCampos* m_lstMedidas = nullptr;
    ListaCampos* m_lstFiltros = nullptr;
    ListaCampos* m_lstColunas = nullptr;
    ListaCampos* m_lstLinhas = nullptr;
    ListaCampos* m_lstDados = nullptr;
    QLabel* m_lblAtualizacao = nullptr;
    QPushButton* m_cmdSalvar = nullptr;
    QPushButton* m_cmdCancelar = nullptr;
};
