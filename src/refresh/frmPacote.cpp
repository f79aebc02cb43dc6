/*
 * Edits packages, each a description in Pacotes with a list of source and destination files in
 * Pacotes_Arquivos. The combo box drives the window: choosing an entry places m_rsPacotes on that
 * package and loads its files into the grid's model, and entry 0 stands for a package not yet
 * saved. Saving, deleting and the package number given to file rows all depend on the current
 * record of m_rsPacotes, so its position must match the combo box. The model calls back into the
 * window when a row is created, about to be written or refused. Descarregar drops pending edits
 * and closes the recordsets before the connection.
 */
#include "refresh/frmPacote.h"

#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ado/ErrorNumbers.h"
#include "refresh/DelegadoBotaoCelula.h"
#include "refresh/ModeloRecordset.h"
#include "refresh/modBancoSistema.h"
#include "ui/modSistema.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

#include <algorithm>

using platform::Services;
using platform::TwipsPerPixel;
using platform::Variant;

namespace {

// Field names as the tables spell them. Grid columns are looked up by these names, and ID_Pacote
// is read from both the package table and the file table.
const QString kOrdem = QStringLiteral("Ordem");
const QString kOrigem = QStringLiteral("Arquivo_Origem");
const QString kDestino = QStringLiteral("Arquivo_Destino");
const QString kIdPacote = QStringLiteral("ID_Pacote");

// The folder the shared Open/Save dialog showed last; the Save dialog starts there.
QString g_pastaDialogo;

} // namespace

// The signals are connected before the load at the end, because selecting the first entry there is
// what fills the form.
frmPacote::frmPacote(QWidget* dono)
    : shell::FramedDialog(dono, {.name = QStringLiteral("frmPacote"),
                                 .width = 9990,
                                 .height = 7785,
                                 .titleText = Texto::PacotesProcessamento,
                                 .font = fontOf(QStringLiteral("Segoe UI"), 9.75),
                                 .titleFont = fontOf(QStringLiteral("Segoe UI"), 15.75),
                                 .errorText = Texto::ErroDesconhecido})
{
    // The footer and Close sit a little lower than the frame puts them. Like the dialog's other
    // buttons, Close may become the default button that Enter presses.
    shpRodape()->setGeometry(twips(0, 6720, 9990, 1095));
    cmdFechar()->setGeometry(twips(8400, 6960, 1335, 615));
    cmdFechar()->setAutoDefault(true);

    m_lblPacote = control<QLabel>(this, QStringLiteral("lblPacote"), twips(240, 1200, 630, 255));
    m_cboPacote = new QComboBox(this);
    m_cboPacote->setObjectName(QStringLiteral("cboPacote"));
    m_cboPacote->setGeometry(twips(240, 1560, 4815, 375));
    m_cmdExcluir = control<QPushButton>(this, QStringLiteral("cmdExcluir"), twips(5160, 1560, 855, 360));
    m_lblDescricao = control<QLabel>(this, QStringLiteral("lblDescricao"), twips(240, 2160, 900, 255));
    m_txtDescricao = new QLineEdit(this);
    m_txtDescricao->setObjectName(QStringLiteral("txtDescricao"));
    m_txtDescricao->setGeometry(twips(240, 2520, 9495, 360));

    m_grdArquivos = new QTableView(this);
    m_grdArquivos->setObjectName(QStringLiteral("grdArquivos"));
    m_grdArquivos->setGeometry(twips(240, 3240, 9495, 3135));
    // Whole rows are selected, which grdArquivos_ExcluirLinhas needs: selectedRows reports only
    // rows that are selected in full.
    m_grdArquivos->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grdArquivos->verticalHeader()->hide();
    m_modelo = new ModeloRecordset(this);
    m_grdArquivos->setModel(m_modelo);
    // One delegate serves both file columns. The view does not take ownership of it, so the dialog
    // is its parent.
    m_delegado = new DelegadoBotaoCelula(this);
    // The add-row area under the grid: its prompt and its button.
    m_lblNovaLinha = control<QLabel>(this, QStringLiteral("lblNovaLinha"), twips(240, 6390, 1200, 300));
    m_cmdAdicionarLinha = control<QPushButton>(this, QStringLiteral("cmdAdicionarLinha"), twips(1440, 6390, 1335, 300));
    m_cmdSalvar = control<QPushButton>(this, QStringLiteral("cmdSalvar"), twips(6960, 6960, 1335, 615));

    // This signal also fires when code changes the index, so load, save and delete refresh the
    // form just by selecting an entry.
    connect(m_cboPacote, &QComboBox::currentIndexChanged, this, protegido([this](int) { cboPacote_Click(); }),
            Qt::DirectConnection);
    connect(m_cmdSalvar, &QPushButton::clicked, this, protegido([this](bool) { cmdSalvar_Click(); }), Qt::DirectConnection);
    connect(m_cmdExcluir, &QPushButton::clicked, this, protegido([this](bool) { cmdExcluir_Click(); }),
            Qt::DirectConnection);
    connect(m_cmdAdicionarLinha, &QPushButton::clicked, this, protegido([this](bool) { grdArquivos_AdicionarLinha(); }),
            Qt::DirectConnection);
    connect(m_delegado, &DelegadoBotaoCelula::botaoClicado, this,
            protegido([this](const QModelIndex& celula) { grdArquivos_ClickCellButton(celula); }), Qt::DirectConnection);
    // A direct connection runs the handler inside the model's emit, so the new row has its number
    // before the model continues.
    connect(m_modelo, &ModeloRecordset::linhaNova, this, [this](int linha) { grdArquivos_InitializeRow(linha); },
            Qt::DirectConnection);
    // It must stay direct: the handler fills in the package number, and that has to be done before
    // the row is written.
    connect(m_modelo, &ModeloRecordset::antesDeGravar, this,
            [this](int linha) { grdArquivos_BeforeRowUpdate(linha); }, Qt::DirectConnection);
    connect(m_modelo, &ModeloRecordset::erroGravacao, this, [this](int codigo, const QString&) { grdArquivos_Error(codigo); },
            Qt::DirectConnection);
    // Leaving a row writes it, as the grid does.
    connect(
        m_grdArquivos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        protegido([this](const QModelIndex& atual, const QModelIndex& anterior) {
            // Writes only if the row being left is the one in edit: moving from row 2 to row 5
            // writes row 2 if it was being edited. Clearing the current cell counts as leaving, as
            // an invalid index has row -1. The flag stops this during unloading, when the pending
            // row is to be dropped.
            if (!m_descarregado && anterior.isValid() && atual.row() != anterior.row()
                && m_modelo->LinhaEmEdicao() == anterior.row())
                m_modelo->ConfirmarLinha();
        }),
        Qt::DirectConnection);
    auto* excluirLinhas = new QShortcut(QKeySequence::Delete, m_grdArquivos);
    // The key acts only while the grid itself has the focus, so Delete inside a cell editor still
    // erases text and not the row.
    excluirLinhas->setContext(Qt::WidgetShortcut);
    connect(excluirLinhas, &QShortcut::activated, this, protegido([this] { grdArquivos_ExcluirLinhas(); }),
            Qt::DirectConnection);

    // Load.
    try {
        m_conexao = modBancoSistema::AbrirBancoSistema();
        CarregarPacotes();
        m_cboPacote->setCurrentIndex(-1);
        // CarregarPacotes leaves the index at -1, so choosing 0 is a real change and
        // cboPacote_Click prepares the form for a new package.
        m_cboPacote->setCurrentIndex(0);
    } catch (const platform::RuntimeError& e) {
        // Without a connection the handlers below could not work, hence the disabled controls;
        // Close is left enabled.
        m_conexao.reset();
        MostrarErro(e);
        // Nothing to edit: the window only shows that and closes.
        for (QWidget* w : {static_cast<QWidget*>(m_cboPacote), static_cast<QWidget*>(m_txtDescricao),
                           static_cast<QWidget*>(m_grdArquivos), static_cast<QWidget*>(m_cmdAdicionarLinha),
                           static_cast<QWidget*>(m_cmdExcluir), static_cast<QWidget*>(m_cmdSalvar)})
            w->setEnabled(false);
    }
    // Runs after a failed load too, so the window has its captions in both cases.
    AplicarIdioma();
}

frmPacote::~frmPacote()
{
    // Covers a window destroyed without passing through done; after done the call finds the flag
    // set and returns.
    Descarregar();
}

void frmPacote::Mostrar()
{
    showModal<frmPacote>();
}

bool frmPacote::Validar() const
{
    // A description of spaces alone is refused, though the text is saved untrimmed.
    return !m_txtDescricao->text().trimmed().isEmpty();
}

// Grid headings and the combo box's first entry are not set here: ConfigurarGrade and
// CarregarPacotes write them each time they run.
void frmPacote::AplicarIdioma()
{
    FramedDialog::AplicarIdioma();
    m_lblPacote->setText(modSistema::ObterTexto(Texto::RotuloPacote));
    m_cmdExcluir->setText(modSistema::ObterTexto(Texto::Excluir));
    m_lblDescricao->setText(modSistema::ObterTexto(Texto::RotuloDescricao));
    m_cmdSalvar->setText(modSistema::ObterTexto(Texto::Salvar));
    m_lblNovaLinha->setText(modSistema::ObterTexto(Texto::Arquivo));
    m_cmdAdicionarLinha->setText(modSistema::ObterTexto(Texto::Adicionar));
    DisporLegendas();
}

void frmPacote::DisporLegendas()
{
    AjustarLinha({m_lblPacote});
    AjustarLinha({m_lblDescricao});
    AjustarLinha({m_cmdExcluir});
    // The add-row area takes the height its button needs, rising from just above the footer into
    // the grid's place.
    const QRect rotulo = twips(240, 6390, 1200, 300);
    const QRect botao = twips(1440, 6390, 1335, 300);
    const int altura = qMax(botao.height(), m_cmdAdicionarLinha->sizeHint().height());
    // The bottom edge stays fixed and the top moves up. With 15 twips to a pixel the button spans
    // 426 to 445; if it needs 28 pixels instead of 20, topo becomes 446 - 28 = 418.
    const int topo = botao.bottom() + 1 - altura;
    // Starts from the design rectangle, not the current geometry, so repeated calls do not shrink
    // the grid further.
    QRect grade = twips(240, 3240, 9495, 3135);
    // In the same example the grid's bottom moves from 424 to 416, which keeps one free pixel row
    // above the button. At the design height the result is 424, so nothing changes.
    grade.setBottom(qMin(grade.bottom(), topo - 2));
    m_grdArquivos->setGeometry(grade);
    m_lblNovaLinha->setGeometry(rotulo.x(), topo, rotulo.width(), altura);
    m_cmdAdicionarLinha->setGeometry(botao.x(), topo, botao.width(), altura);
    AjustarLinha({m_lblNovaLinha, m_cmdAdicionarLinha});
}

// Reads the packages again and rebuilds the combo box, whose item data holds each ID_Pacote. It
// leaves nothing selected; the caller must then choose an entry, which loads the form.
void frmPacote::CarregarPacotes()
{
    if (m_rsPacotes && m_rsPacotes->isOpen())
        m_rsPacotes->Close();
    m_rsPacotes = m_conexao->openUpdatable(QStringLiteral("SELECT * FROM Pacotes ORDER BY Descricao"));
    // Clearing and filling would otherwise change the index and run cboPacote_Click on a
    // half-built list.
    const QSignalBlocker bloqueio(m_cboPacote);
    m_cboPacote->clear();
    m_cboPacote->addItem(QLatin1Char('<') + modSistema::ObterTexto(Texto::Adicionar) + QLatin1Char('>'), 0);
    // An empty table skips the loop, so MoveFirst is not called without a record. After the loop
    // the recordset is at its end, not on a package.
    if (m_rsPacotes->RecordCount() > 0)
        for (m_rsPacotes->MoveFirst(); !m_rsPacotes->isEOF(); m_rsPacotes->MoveNext())
            m_cboPacote->addItem(m_rsPacotes->value(QStringLiteral("Descricao")).toString(),
                                 m_rsPacotes->value(kIdPacote).toInt());
    // The first item added becomes current by itself. Going back to -1 ensures that a later choice
    // of 0 is a change and sends the signal.
    m_cboPacote->setCurrentIndex(-1);
}

// Loads the files of one package; 0 is used for the new entry.
void frmPacote::CarregarArquivos(qint32 idPacote)
{
    if (m_rsArquivos && m_rsArquivos->isOpen())
        m_rsArquivos->Close();
    m_rsArquivos = m_conexao->openUpdatable(
        QStringLiteral("SELECT * FROM Pacotes_Arquivos WHERE ID_Pacote = ? ORDER BY Arquivo_Origem"), {platform::Variant(idPacote)});
    // Must follow the close above directly, as the model is still set to the old recordset until
    // here. The flag is true for a new package, whose rows cmdSalvar_Click writes together with
    // ConfirmarTodas once the package has a number.
    m_modelo->DefinirRecordset(m_rsArquivos, idPacote == 0);
}

// Has to run after each change of recordset. It hides every column and removes its delegate, then
// brings back the three the user works with, so key fields stay out of sight.
void frmPacote::ConfigurarGrade()
{
    struct Coluna {
        QString nome;
        Texto texto;
        int largura;
    };
    const QList<Coluna> visiveis = {
        {kOrdem, Texto::Ordem, 800}, {kOrigem, Texto::ArquivoOrigem, 4000}, {kDestino, Texto::ArquivoDestino, 4000}};
    for (int c = 0; c < m_modelo->columnCount(); ++c) {
        m_grdArquivos->setColumnHidden(c, true);
        m_grdArquivos->setItemDelegateForColumn(c, nullptr);
    }
    for (const Coluna& c : visiveis) {
        // The query selects all fields, so positions are found by name; a column the table lacks
        // is skipped.
        const int i = m_modelo->Coluna(c.nome);
        if (i < 0)
            continue;
        m_grdArquivos->setColumnHidden(i, false);
        m_modelo->setHeaderData(i, Qt::Horizontal, modSistema::ObterTexto(c.texto));
        m_grdArquivos->setColumnWidth(i, TwipsPerPixel::toPixelsX(c.largura));
        // Ordem is a number typed in the cell and needs no file button.
        if (c.nome != kOrdem)
            m_grdArquivos->setItemDelegateForColumn(i, m_delegado);
    }
}

// Brings the form in line with the chosen entry. Index -1, set while nothing is selected, changes
// nothing.
void frmPacote::cboPacote_Click()
{
    const int indice = m_cboPacote->currentIndex();
    if (indice < 0)
        return;
    const qint32 id = m_cboPacote->itemData(indice).toInt();
    if (id == 0) {
        // A package that is not saved yet has no record to delete.
        m_cmdExcluir->setEnabled(false);
        m_txtDescricao->clear();
        CarregarArquivos(0);
    } else {
        m_cmdExcluir->setEnabled(true);
        // The search starts from the first record because the recordset may stand anywhere, for
        // example at its end after loading. It stops on the chosen package, which makes that the
        // record that save and delete act on.
        m_rsPacotes->MoveFirst();
        while (!m_rsPacotes->isEOF() && m_rsPacotes->value(kIdPacote).toInt() != id)
            m_rsPacotes->MoveNext();
        if (m_rsPacotes->isEOF())
            throw platform::RuntimeError(platform::ado::ErrorNumbers::NoCurrentRecord,
                                         QStringLiteral("The package is no longer in the list."), objectName());
        m_txtDescricao->setText(m_rsPacotes->value(QStringLiteral("Descricao")).toString());
        CarregarArquivos(id);
    }
    ConfigurarGrade();
}

// Gives the number of the package that m_rsPacotes stands on, or 0 when it stands on none. After
// AddNew and Update in cmdSalvar_Click that is the new package.
qint32 frmPacote::PacoteEmEdicao() const
{
    if (!m_rsPacotes || m_rsPacotes->isEOF() || m_rsPacotes->isBOF())
        return 0;
    return m_rsPacotes->value(kIdPacote).toInt();
}

void frmPacote::grdArquivos_AdicionarLinha()
{
    // Comes first so that a row still in edit is written before another is added.
    FecharEditor();
    const int linha = m_modelo->AdicionarLinha();
    // A negative row means none was added, and the current cell then stays cleared.
    if (linha >= 0)
        m_grdArquivos->setCurrentIndex(m_modelo->index(linha, m_modelo->Coluna(kOrigem)));
}

void frmPacote::grdArquivos_InitializeRow(int linha)
{
    // Numbered last: one more than the highest number of the grid, so that a row deleted before
    // does not make the new number repeat one that is still there.
    qint32 maior = 0;
    // With numbers 1, 2 and 4 above it, the new row gets 5, where counting the rows would give 4
    // again. The first row of an empty grid gets 1. The new row itself is left out of the search.
    for (int i = 0; i < linha; ++i)
        maior = std::max(maior, m_modelo->Valor(i, kOrdem).toInt());
    m_modelo->DefinirValor(linha, kOrdem, Variant(maior + 1));
}

// The number is set this late because a new package has none while its rows are being typed; it
// exists once the package record is written.
void frmPacote::grdArquivos_BeforeRowUpdate(int linha)
{
    m_modelo->DefinirValor(linha, kIdPacote, Variant(PacoteEmEdicao()));
}

void frmPacote::grdArquivos_Error(int codigo)
{
    // Only a refused row gets this message, which asks the user to check for a repeated order
    // number; other codes are left alone here.
    if (codigo != ModeloRecordset::ErroLinhaRecusada)
        return;
    Services::instance().messageBox(modSistema::ObterTexto(Texto::VerifiqueOrdemRepetida), platform::vbOKOnly | platform::vbExclamation,
                                    modSistema::ObterTexto(Texto::Atencao));
}

void frmPacote::grdArquivos_ExcluirLinhas()
{
    QList<int> linhas;
    for (const QModelIndex& i : m_grdArquivos->selectionModel()->selectedRows())
        linhas << i.row();
    // Rows go from the bottom up, so the numbers still to come stay valid: for rows 1 and 3,
    // removing 1 first would turn 3 into 2.
    std::sort(linhas.begin(), linhas.end(), std::greater<int>());
    for (const int linha : linhas)
        if (!m_modelo->removeRows(linha, 1))
            break;
}

void frmPacote::grdArquivos_ClickCellButton(const QModelIndex& celula)
{
    try {
        // Model columns follow the order of the recordset's fields. An index out of range gives an
        // empty name and ends in the return below.
        const QString coluna = m_modelo->Recordset()->fieldNames().value(celula.column());
        platform::FileDialogRequest pedido;
        pedido.filter = modSistema::ObterTexto(Texto::FiltroArquivoLum);
        pedido.defaultSuffix = QStringLiteral("lum");
        QString escolhido;
        if (coluna == kOrigem) {
            pedido.title = modSistema::ObterTexto(Texto::AbrirArquivoPaineisBordo);
            // A source is picked from existing files, starting in the local folder; a destination
            // is a name to save under, starting in the folder used last.
            pedido.folder = modSistema::PastaLocal;
            escolhido = Services::instance().openFileName(pedido);
        } else if (coluna == kDestino) {
            pedido.title = modSistema::ObterTexto(Texto::SalvarArquivoPaineisBordo);
            pedido.folder = g_pastaDialogo;
            escolhido = Services::instance().saveFileName(pedido);
        } else {
            return;
        }
        // A cancelled dialog gives an empty name, which must not overwrite the cell.
        if (escolhido.isEmpty())
            return;
        // Both dialogs update this folder, so after opening "/dados/a.lum" as the source, the
        // dialog for the destination starts in "/dados".
        g_pastaDialogo = QFileInfo(escolhido).absolutePath();
        // An open editor of the cell shows the path too, so closing it writes the same text.
        if (QWidget* editor = m_grdArquivos->indexWidget(celula))
            if (auto* linha = editor->findChild<QLineEdit*>(QStringLiteral("texto")))
                linha->setText(escolhido);
        m_modelo->setData(celula, escolhido, Qt::EditRole);
    } catch (const platform::RuntimeError&) {
        // A failing dialog leaves the cell as it was.
    }
}

// When the current row was in edit, clearing the current cell also triggers the row change handler
// set up in the constructor, which writes the row to the recordset. Callers use it before they add
// a row or save.
void frmPacote::FecharEditor()
{
    // Leaving the current cell writes an open editor's text into the grid's row.
    m_grdArquivos->setCurrentIndex(QModelIndex());
}

// Saves the description and the file rows, then reloads the list and selects an entry in all cases
// but a blank description, which keeps the form as typed.
void frmPacote::cmdSalvar_Click()
{
    FecharEditor();
    if (!Validar()) {
        Services::instance().messageBox(modSistema::ObterTexto(Texto::InformeDescricaoPacote), platform::vbOKOnly | platform::vbExclamation,
                                        modSistema::ObterTexto(Texto::Atencao));
        m_txtDescricao->setFocus();
        return;
    }
    // Stays 0 unless every step in the try block succeeds, and so tells the end of the method
    // whether to select the saved package.
    qint32 salvo = 0;
    try {
        // Item data 0 marks the entry for a new package.
        const bool novo = m_cboPacote->currentData().toInt() == 0;
        if (novo) {
            m_rsPacotes->AddNew();
            m_rsPacotes->setValue(QStringLiteral("Descricao"), Variant(m_txtDescricao->text()));
            // The package goes first: its number is needed by grdArquivos_BeforeRowUpdate, which
            // runs as ConfirmarTodas writes the rows.
            m_rsPacotes->Update();
            m_modelo->ConfirmarTodas();
        } else {
            // cboPacote_Click has already placed the recordset on this package, so the change
            // lands on the right record.
            m_rsPacotes->setValue(QStringLiteral("Descricao"), Variant(m_txtDescricao->text()));
            m_rsPacotes->Update();
            // Other rows were written when the user left them, so at most the one in edit remains.
            m_modelo->ConfirmarLinha();
        }
        salvo = m_rsPacotes->value(kIdPacote).toInt();
    } catch (const platform::RuntimeError& e) {
        if (e.number() == platform::ado::ErrorNumbers::Integrity)
            Services::instance().messageBox(modSistema::ObterTexto(Texto::RegistroPodeJaExistir) + QStringLiteral("\r\r") + modSistema::ObterTexto(Texto::ExcluaRegistrosDependentes)
                                                + QStringLiteral("\r\r\r") + modSistema::ObterTexto(Texto::RotuloDescricaoErro)
                                                + QStringLiteral("\r\r") + e.description(),
                                            platform::vbOKOnly | platform::vbCritical, modSistema::ObterTexto(Texto::Erro));
        // Drops the pending row and package edits before CarregarPacotes closes the recordset.
        m_modelo->CancelarLinha();
        m_rsPacotes->CancelUpdate();
    }
    // The saved package stays on show; a failed save goes back to the new entry.
    CarregarPacotes();
    // If package 7 sits at index 3, index 3 is chosen. With salvo 0, or a number not found in the
    // list, the value is -1 and max turns it into 0.
    m_cboPacote->setCurrentIndex(std::max(salvo == 0 ? -1 : m_cboPacote->findData(salvo), 0));
}

// Deletes the record that cboPacote_Click placed m_rsPacotes on. No is the default answer, so
// pressing Enter by habit deletes nothing.
void frmPacote::cmdExcluir_Click()
{
    if (Services::instance().messageBox(modSistema::ObterTexto(Texto::ConfirmaExcluirPacote),
                                        platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
                                        modSistema::ObterTexto(Texto::ConfirmacaoExclusao))
        != platform::vbYes)
        return;
    try {
        // An unfinished row is dropped first, so that it cannot be written later for a package
        // that is gone.
        m_modelo->CancelarLinha();
        m_rsPacotes->Delete();
    } catch (const platform::RuntimeError& e) {
        // A package that a processing still names is kept.
        Services::instance().messageBox(modSistema::ObterTexto(Texto::RegistroPodeJaExistir) + QStringLiteral("\r\r") + modSistema::ObterTexto(Texto::ExcluaRegistrosDependentes)
                                            + QStringLiteral("\r\r\r") + modSistema::ObterTexto(Texto::RotuloDescricaoErro)
                                            + QStringLiteral("\r\r") + e.description(),
                                        platform::vbOKOnly | platform::vbCritical, modSistema::ObterTexto(Texto::Erro));
    }
    // Runs after a refused deletion as well: the list is read again and the form returns to the
    // new entry either way.
    CarregarPacotes();
    m_cboPacote->setCurrentIndex(0);
}

void frmPacote::cmdFechar_Click()
{
    protegido([this] { accept(); })();
}

// Qt sends both accept and reject through done, so one call here unloads the data however the
// dialog is closed.
void frmPacote::done(int resultado)
{
    Descarregar();
    FramedDialog::done(resultado);
}

// Can be called more than once; the flag makes the second call do nothing.
void frmPacote::Descarregar()
{
    if (m_descarregado)
        return;
    // Set before the current cell is cleared, since that change would otherwise write the row in
    // edit through the row change handler.
    m_descarregado = true;
    m_grdArquivos->setCurrentIndex(QModelIndex());
    m_modelo->CancelarLinha();
    // The model lets go of the recordset before it is closed, so the grid has no closed recordset
    // to read.
    m_modelo->DefinirRecordset(nullptr, false);
    if (m_rsArquivos && m_rsArquivos->isOpen())
        m_rsArquivos->Close();
    if (m_rsPacotes && m_rsPacotes->isOpen())
        m_rsPacotes->Close();
    // The connection closes last, after the recordsets opened on it. The tests for null matter
    // when the load failed and some of these were not created.
    if (m_conexao && m_conexao->isOpen())
        m_conexao->close();
}
