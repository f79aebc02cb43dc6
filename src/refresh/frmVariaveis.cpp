/*
 * Edits variable loads on the first tab, where a load is a connection text with the SQL statements
 * that fill internal variables, and the variables themselves on the second. Choosing a load in the
 * combo box reads it through the shared clsCarga_Variaveis object, fills the boxes and hands its
 * statements to the grid's model; opening the second tab reads the variables again. Leaving an
 * edited row writes it, but the statements of an unsaved load wait for Save, which must insert the
 * load first to have a key for them. A statement's run button reads one row from the source while
 * AguardarFonte holds the window open and offers Cancel. Closing drops a row still being edited
 * and detaches the models before their recordsets are released.
 */
#include "refresh/frmVariaveis.h"

#include "datasources/ConsultaOrigem.h"
#include "datasources/LegendaTipoConexao.h"

#include "datasources/RotuloLigacao.h"
#include "datasources/frmAssistenteConexao.h"
#include "datasources/modTextoConexao.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "refresh/DelegadoBotaoExecutar.h"
#include "refresh/ModeloRecordset.h"
#include "refresh/Variaveis.h"
#include "repository/ArquivoPacote.h"
#include "repository/clsCarga_Variaveis.h"
#include "repository/clsCarga_Variaveis_Detalhe.h"
#include "repository/clsVariaveis.h"
#include "sources/Connection.h"
#include "sources/ConnectionKinds.h"
#include "sources/OleDbError.h"
#include "ui/modGeral.h"
#include "ui/modSistema.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QWindow>

#include <algorithm>

using platform::Services;
using platform::TwipsPerPixel;
using platform::Variant;

namespace {

// The window's size in twips, like the other coordinates of the layout. At 15 twips to the pixel,
// 9990 by 9480 comes to 666 by 632 pixels.
constexpr int Largura = 9990;
constexpr int Altura = 9480;
// The generic failure of a write the repository refused.
constexpr int ErroGenerico = -2147467259;

const QString kInstrucao = QStringLiteral("Instrucao_SQL");
const QString kIdDetalhe = QStringLiteral("ID_Carga_Variavel_Detalhe");
// This field is the key in the list of loads and also ties a statement row to its load, so the
// combo box and the statement grid both use it.
const QString kIdCarga = QStringLiteral("ID_Carga_Variavel");

// The editor's buttons leave Enter to the grids and boxes.
QPushButton* botao(QWidget* dono, const QString& nome, const QRect& lugar)
{
    auto* b = shell::FramedDialog::control<QPushButton>(dono, nome, lugar);
    b->setAutoDefault(false);
    return b;
}

// Builds a grid that selects whole rows, which excluirSelecionadas relies on because it asks for
// the selected rows.
QTableView* grade(QWidget* dono, const QString& nome, const QRect& lugar, ModeloRecordset* modelo)
{
    auto* g = shell::FramedDialog::control<QTableView>(dono, nome, lugar);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->hide();
    // setModel creates the selection model to which the constructor connects the row-leaving
    // handler. New data must therefore come in through DefinirRecordset; a second setModel would
    // give the grid another selection model without that connection.
    g->setModel(modelo);
    return g;
}

// Excludes rows from a grid's selection, from the last so the indexes stay right.
void excluirSelecionadas(QTableView* grade, ModeloRecordset* modelo)
{
    // The row numbers are copied out before the first removal, since removing a row changes the
    // selection being read. With rows 1 and 3 selected, 3 goes first and 1 keeps its number. The
    // first refusal ends the loop, so the rows above the refused one stay.
    QList<int> linhas;
    for (const QModelIndex& i : grade->selectionModel()->selectedRows())
        linhas << i.row();
    std::sort(linhas.begin(), linhas.end(), std::greater<int>());
    for (const int linha : linhas)
        if (!modelo->removeRows(linha, 1))
            break;
}

} // namespace

// Builds the controls, connects them, and only then loads the data, because the load fills the
// window through the same handlers that serve the user's clicks.
frmVariaveis::frmVariaveis(QWidget* dono)
    : shell::FramedDialog(dono, {.name = QStringLiteral("frmVariaveis"),
                                 .width = Largura,
                                 .height = Altura,
                                 .titleText = Texto::VariaveisInternas,
                                 .font = fontOf(QStringLiteral("Segoe UI"), 9.75),
                                 .titleFont = fontOf(QStringLiteral("Segoe UI"), 15.75),
                                 .errorText = Texto::ErroDesconhecido})
{
    m_tabOpcoes = new QTabWidget(this);
    m_tabOpcoes->setObjectName(QStringLiteral("tabOpcoes"));
    m_tabOpcoes->setGeometry(twips(240, 1140, Largura - 480, 7080));
    // The pages and their tab captions start bare: addTab gives the pages their owner, and
    // AplicarIdioma sets the captions further down.
    auto* aba0 = new QWidget;
    auto* aba1 = new QWidget;
    m_tabOpcoes->addTab(aba0, QString());
    m_tabOpcoes->addTab(aba1, QString());
    // The usable width of a page, 9270 twips, from which the right-hand controls are placed. Save,
    // for example, starts at 9270 - 1455 = 7815 and is 1335 wide, so it ends at 9150, level with
    // the right edge of the grid above it.
    const int larguraAba = Largura - 720;

    m_lblFonteDados = control<QLabel>(aba0, QStringLiteral("lblFonteDados"), twips(120, 120, 2000, 255));
    m_cboFonteDados = new QComboBox(aba0);
    m_cboFonteDados->setObjectName(QStringLiteral("cboFonteDados"));
    m_cboFonteDados->setGeometry(twips(120, 420, 6000, 375));
    m_cmdExcluir = botao(aba0, QStringLiteral("cmdExcluir"), twips(6240, 420, 1000, 375));
    m_lblDescricao = control<QLabel>(aba0, QStringLiteral("lblDescricao"), twips(120, 900, 2000, 255));
    m_txtDescricao = new QLineEdit(aba0);
    m_txtDescricao->setObjectName(QStringLiteral("txtDescricao"));
    m_txtDescricao->setGeometry(twips(120, 1200, 6000, 360));
    m_chkAtivo = new QCheckBox(aba0);
    m_chkAtivo->setObjectName(QStringLiteral("chkAtivo"));
    m_chkAtivo->setGeometry(twips(6240, 1200, 1500, 360));
    m_lblTextoConexao = control<QLabel>(aba0, QStringLiteral("lblTextoConexao"), twips(120, 1680, 2500, 255));
    m_lblTextoConexao->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    m_lblTextoConexao->setCursor(Qt::PointingHandCursor);
    // Mouse events of this plain label reach the window's eventFilter, which turns them into a
    // click or a drag.
    m_lblTextoConexao->installEventFilter(this);
    m_txtTextoConexao = new QLineEdit(aba0);
    m_txtTextoConexao->setObjectName(QStringLiteral("txtTextoConexao"));
    m_txtTextoConexao->setGeometry(twips(120, 1980, larguraAba - 720, 360));
    m_txtTextoConexao->setEchoMode(QLineEdit::Password);
    m_picExclamacao1 = control<QLabel>(aba0, QStringLiteral("picExclamacao1"), twips(larguraAba - 540, 1980, 360, 360));
    m_picExclamacao1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    m_chkExibirTextoConexao = new QCheckBox(aba0);
    m_chkExibirTextoConexao->setObjectName(QStringLiteral("chkExibirTextoConexao"));
    m_chkExibirTextoConexao->setGeometry(twips(120, 2400, 3500, 300));
    m_lblAssistente = new RotuloLigacao(QStringLiteral("lblAssistente"), aba0);
    m_lblAssistente->setGeometry(twips(larguraAba - 3840, 2400, 3600, 300));
    m_lblAssistente->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_modeloConsultas = new ModeloRecordset(this);
    m_grdConsultas = grade(aba0, QStringLiteral("grdConsultas"), twips(120, 2820, larguraAba - 240, 3000),
                           m_modeloConsultas);
    // A view does not take ownership of a column delegate, so the window is its parent. It must
    // exist before the load below, as FormatarGradeConsultas puts it on the run column.
    m_botaoExecutar = new DelegadoBotaoExecutar(this);
    m_lblNovaConsulta = control<QLabel>(aba0, QStringLiteral("lblNovaConsulta"), twips(120, 5880, 600, 300));
    m_cmdNovaConsulta = botao(aba0, QStringLiteral("cmdNovaConsulta"), twips(720, 5880, 1335, 300));
    m_cmdSalvar1 = botao(aba0, QStringLiteral("cmdSalvar1"), twips(larguraAba - 1455, 5880, 1335, 450));

    m_modeloVariaveis = new ModeloRecordset(this);
    m_grdVariaveis = grade(aba1, QStringLiteral("grdVariaveis"), twips(120, 120, larguraAba - 240, 5640),
                           m_modeloVariaveis);
    m_lblNovaVariavel = control<QLabel>(aba1, QStringLiteral("lblNovaVariavel"), twips(120, 5880, 900, 300));
    m_cmdNovaVariavel = botao(aba1, QStringLiteral("cmdNovaVariavel"), twips(1020, 5880, 1335, 300));
    m_cmdSalvar2 = botao(aba1, QStringLiteral("cmdSalvar2"), twips(larguraAba - 1455, 5880, 1335, 450));
    // While a statement reads its source: the progress in the footer, and Cancel beside Close.
    m_cmdCancelar = botao(this, QStringLiteral("cmdCancelar"), twips(Largura - 3060, Altura - 840, 1335, 615));
    m_cmdCancelar->hide();
    // The label ends at 240 + 6450 = 6690 twips and Cancel starts at 6930, so a long progress text
    // does not run under the button.
    m_lblProgresso = control<QLabel>(this, QStringLiteral("lblProgresso"), twips(240, Altura - 660, Largura - 3540, 255));

    connect(m_cboFonteDados, &QComboBox::currentIndexChanged, this,
            protegido([this](int) { cboFonteDados_Click(); }), Qt::DirectConnection);
    connect(m_tabOpcoes, &QTabWidget::currentChanged, this, protegido([this](int aba) { tabOpcoes_Click(aba); }),
            Qt::DirectConnection);
    connect(m_cmdSalvar1, &QPushButton::clicked, this, protegido([this](bool) { cmdSalvar1_Click(); }),
            Qt::DirectConnection);
    connect(m_cmdSalvar2, &QPushButton::clicked, this, protegido([this](bool) { cmdSalvar2_Click(); }),
            Qt::DirectConnection);
    connect(m_cmdExcluir, &QPushButton::clicked, this, protegido([this](bool) { cmdExcluir_Click(); }),
            Qt::DirectConnection);
    connect(m_chkExibirTextoConexao, &QCheckBox::clicked, this,
            protegido([this](bool) { chkExibirTextoConexao_Click(); }), Qt::DirectConnection);
    connect(m_lblAssistente, &RotuloLigacao::clicado, this, protegido([this] {
                frmAssistenteConexao::Executar(m_txtTextoConexao, m_assistenteAberto, this);
            }), Qt::DirectConnection);
    connect(m_cmdNovaConsulta, &QPushButton::clicked, this, protegido([this](bool) { grdConsultas_AdicionarLinha(); }),
            Qt::DirectConnection);
    connect(m_cmdNovaVariavel, &QPushButton::clicked, this, protegido([this](bool) { grdVariaveis_AdicionarLinha(); }),
            Qt::DirectConnection);
    // The click just raises a flag. The read in AguardarFonte looks at it through its stop test
    // and ends by itself, so nothing is torn down from inside the click.
    connect(m_cmdCancelar, &QPushButton::clicked, this, [this] { m_cancelar = true; }, Qt::DirectConnection);
    connect(m_botaoExecutar, &DelegadoBotaoExecutar::botaoClicado, this,
            protegido([this](const QModelIndex& celula) { grdConsultas_ClickCellButton(celula.row()); }),
            Qt::DirectConnection);

    // Statement grid: a new row starts with a statement to adapt; a row is written under the
    // selected load, or under the load Save has just added.
    connect(
        m_modeloConsultas, &ModeloRecordset::linhaNova, this,
        [this](int linha) {
            m_modeloConsultas->DefinirValor(linha, kInstrucao,
                                            Variant(QStringLiteral("SELECT COUNT(*) AS [") + modSistema::ObterTexto(Texto::Total)
                                                    + QStringLiteral("] \r\nFROM [") + modSistema::ObterTexto(Texto::Tabela)
                                                    + QLatin1Char(']')));
        },
        Qt::DirectConnection);
    connect(
        m_modeloConsultas, &ModeloRecordset::antesDeGravar, this,
        [this](int linha) {
            // CargaSelecionada gives 0 while a new load is being saved, since the combo box still
            // stands on the add entry. The key then comes from the shared object, which is why
            // cmdSalvar1_Click calls Incluir before it confirms the rows.
            const qint32 id = CargaSelecionada();
            m_modeloConsultas->DefinirValor(linha, kIdCarga,
                                            Variant(id != 0 ? id : clsCarga_Variaveis::instance().ID_Carga_Variavel));
        },
        Qt::DirectConnection);
    // Variables grid: a row typed by hand is not generated, and every written row is stamped.
    connect(
        m_modeloVariaveis, &ModeloRecordset::linhaNova, this,
        [this](int linha) { m_modeloVariaveis->DefinirValor(linha, QStringLiteral("Ind_Gerado"), Variant(false)); },
        Qt::DirectConnection);
    connect(
        m_modeloVariaveis, &ModeloRecordset::antesDeGravar, this,
        [this](int linha) {
            m_modeloVariaveis->DefinirValor(linha, QStringLiteral("Atualizacao"), Variant(Services::instance().now()));
        },
        Qt::DirectConnection);
    // The model has already cancelled the refused row's edit.
    for (ModeloRecordset* modelo : {m_modeloConsultas, m_modeloVariaveis})
        connect(
            modelo, &ModeloRecordset::erroGravacao, this,
            [this](int codigo, const QString&) {
                if (codigo == ModeloRecordset::ErroLinhaRecusada)
                    Avisar(Texto::PreenchaCamposRequeridos);
            },
            Qt::DirectConnection);
    // Leaving a row writes it, as the grid does.
    for (const auto& par : {std::pair{m_grdConsultas, m_modeloConsultas}, std::pair{m_grdVariaveis, m_modeloVariaveis}}) {
        ModeloRecordset* modelo = par.second;
        connect(
            par.first->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            protegido([this, modelo](const QModelIndex& atual, const QModelIndex& anterior) {
                // Moving between columns of the same row writes nothing: going from row 2 to row 3
                // confirms row 2, and only if row 2 is the one being edited. Clearing the current
                // cell also counts as leaving, because an invalid index has row -1. The
                // m_descarregado test keeps a closing window from writing.
                if (!m_descarregado && anterior.isValid() && atual.row() != anterior.row()
                    && modelo->LinhaEmEdicao() == anterior.row())
                    modelo->ConfirmarLinha();
            }),
            Qt::DirectConnection);
    }
    auto* excluirConsultas = new QShortcut(QKeySequence::Delete, m_grdConsultas);
    // With the widget context the key works only while the grid itself has the focus. Delete
    // pressed inside an open cell editor goes on editing the text instead of removing the row.
    excluirConsultas->setContext(Qt::WidgetShortcut);
    connect(excluirConsultas, &QShortcut::activated, this, protegido([this] { grdConsultas_ExcluirLinhas(); }),
            Qt::DirectConnection);
    auto* excluirVariaveis = new QShortcut(QKeySequence::Delete, m_grdVariaveis);
    excluirVariaveis->setContext(Qt::WidgetShortcut);
    connect(excluirVariaveis, &QShortcut::activated, this, protegido([this] { grdVariaveis_ExcluirLinhas(); }),
            Qt::DirectConnection);

    // Load.
    AplicarIdioma();
    // A failure to read the data is shown and the constructor carries on, so the warning icon and
    // the connection menu are still set up.
    try {
        CarregarCargas();
        // CarregarCargas leaves the box on index -1, so this is a real change of index and runs
        // cboFonteDados_Click, which fills the first tab for a new load.
        m_cboFonteDados->setCurrentIndex(0);
        // Going to the second tab and back makes tabOpcoes_Click load the variables once, and
        // leaves the first tab in front.
        m_tabOpcoes->setCurrentIndex(1);
        m_tabOpcoes->setCurrentIndex(0);
    } catch (const platform::RuntimeError& e) {
        MostrarErro(e);
    }
    m_picExclamacao1->setToolTip(modSistema::ObterTexto(Texto::TextoConexaoDesprotegido));
    m_picExclamacao1->setVisible(modSistema::SenhaDesenvolvedor.isEmpty());
    // The menu comes last, after the label's event filter is already in place, so the filter tests
    // m_menuConexoes before opening it.
    CriarMenuConexoes();
}

frmVariaveis::~frmVariaveis()
{
    // Covers a window destroyed without passing through done(); after a normal close the call
    // finds m_descarregado set and does nothing.
    Descarregar();
}

void frmVariaveis::Mostrar()
{
    // The earlier window may be destroyed while this one is open. QPointer then becomes null and
    // the activation is skipped.
    QPointer<QWidget> anterior = QApplication::activeWindow();
    {
        // The inner block destroys the window before the earlier one is activated, so its
        // recordsets are already released when the focus goes back.
        frmVariaveis janela;
        janela.exec();
    }
    if (anterior)
        anterior->activateWindow();
}

void frmVariaveis::Avisar(Texto texto, const QString& motivo)
{
    Services::instance().messageBox(ConsultaOrigem::ComMotivo(modSistema::ObterTexto(texto), motivo),
                                    platform::vbOKOnly | platform::vbExclamation, modSistema::ObterTexto(Texto::Atencao));
}

// Stops at the first empty box, so with both boxes blank only the description is reported. Text
// made of spaces alone counts as empty. On failure the message comes first, then the focus goes to
// the box to be filled.
bool frmVariaveis::Validar()
{
    QLineEdit* vazia = nullptr;
    Texto texto{};
    if (m_txtDescricao->text().trimmed().isEmpty()) {
        vazia = m_txtDescricao;
        texto = Texto::InformeDescricaoFonteDados;
    } else if (m_txtTextoConexao->text().trimmed().isEmpty()) {
        vazia = m_txtTextoConexao;
        texto = Texto::InformeTextoConexao;
    } else {
        return true;
    }
    Avisar(texto);
    // The first tab comes to the front before setFocus, because the box must be visible to receive
    // the keyboard.
    m_tabOpcoes->setCurrentIndex(0);
    vazia->setFocus();
    return false;
}

void frmVariaveis::AplicarIdioma()
{
    FramedDialog::AplicarIdioma();
    m_tabOpcoes->setTabText(0, modSistema::ObterTexto(Texto::CargaVariaveis));
    m_tabOpcoes->setTabText(1, modSistema::ObterTexto(Texto::VariaveisCarregadas));
    m_lblFonteDados->setText(modSistema::ObterTexto(Texto::RotuloFonteDados));
    m_cmdExcluir->setText(modSistema::ObterTexto(Texto::Excluir));
    m_lblDescricao->setText(modSistema::ObterTexto(Texto::RotuloDescricao));
    m_chkAtivo->setText(modSistema::ObterTexto(Texto::Ativa));
    m_lblTextoConexao->setText(modSistema::ObterTexto(Texto::RotuloTextoConexao));
    m_chkExibirTextoConexao->setText(modSistema::ObterTexto(Texto::ExibirTextoConexao));
    m_lblAssistente->setText(modSistema::ObterTexto(Texto::AssistenteNovasConexoes));
    m_lblNovaConsulta->setText(QStringLiteral("SQL"));
    m_cmdNovaConsulta->setText(modSistema::ObterTexto(Texto::Adicionar));
    m_lblNovaVariavel->setText(modSistema::ObterTexto(Texto::Variavel));
    m_cmdNovaVariavel->setText(modSistema::ObterTexto(Texto::Adicionar));
    m_cmdSalvar1->setText(modSistema::ObterTexto(Texto::Salvar));
    m_cmdSalvar2->setText(modSistema::ObterTexto(Texto::Salvar));
    m_cmdCancelar->setText(modSistema::ObterTexto(Texto::Cancelar));
    m_botaoExecutar->DefinirTexto(modSistema::ObterTexto(Texto::Executar));
    // Must follow the captions: the layout measures the buttons with the text they have just been
    // given.
    DisporLegendas();
}

// Fits the controls to captions whose length changes with the language.
void frmVariaveis::DisporLegendas()
{
    AjustarLinha({m_cmdExcluir});
    // Each add-row area under a grid takes the height its button needs, growing downwards.
    const std::pair<QWidget*, QWidget*> linhasNovas[] = {{m_lblNovaConsulta, m_cmdNovaConsulta},
                                                         {m_lblNovaVariavel, m_cmdNovaVariavel}};
    for (const auto& [rotulo, botao] : linhasNovas) {
        // The height never falls below 300 twips, 20 pixels at 15 twips to the pixel. If the
        // button's size hint is 26 pixels, label and button both become 26 high and stay aligned.
        const int altura = qMax(TwipsPerPixel::toPixelsY(300), botao->sizeHint().height());
        rotulo->resize(rotulo->width(), altura);
        botao->resize(botao->width(), altura);
        AjustarLinha({rotulo, botao});
    }
}

// Rebuilds the list of loads without running cboFonteDados_Click; the caller then picks an entry,
// and that choice loads the rest of the tab.
void frmVariaveis::CarregarCargas()
{
    // Clearing and filling a combo box changes its current index. Without the blocker the click
    // handler would run in the middle of the rebuild.
    const QSignalBlocker bloqueio(m_cboFonteDados);
    m_cboFonteDados->clear();
    // The add entry carries the key 0, which the other methods read as a load not saved yet.
    m_cboFonteDados->addItem(QLatin1Char('<') + modSistema::ObterTexto(Texto::Adicionar) + QLatin1Char('>'), 0);
    platform::ado::RecordsetPtr cargas = clsCarga_Variaveis::instance().Listar();
    if (cargas && cargas->isOpen() && cargas->RecordCount() > 0)
        for (cargas->MoveFirst(); !cargas->isEOF(); cargas->MoveNext())
            m_cboFonteDados->addItem(cargas->value(QStringLiteral("Descricao")).toString(),
                                     cargas->value(kIdCarga).toInt());
    // Qt makes the first item added to an empty box the current one. Going back to -1 lets the
    // caller's setCurrentIndex(0) count as a change and emit its signal; from 0 to 0 nothing would
    // be emitted.
    m_cboFonteDados->setCurrentIndex(-1);
}

// Returns the key of the chosen load, or 0 for the add entry. With no entry chosen the data is an
// invalid variant, which also converts to 0, so a caller that must tell the two apart has to test
// the index, as cboFonteDados_Click does.
qint32 frmVariaveis::CargaSelecionada() const
{
    return m_cboFonteDados->currentData().toInt();
}

// Shows the chosen load. The shared clsCarga_Variaveis object is the carrier: its key is set,
// Consultar fills its fields, and the boxes are filled from them straight away.
void frmVariaveis::cboFonteDados_Click()
{
    if (m_cboFonteDados->currentIndex() < 0)
        return;
    const qint32 id = CargaSelecionada();
    // Cleared for every choice, or the unreadable text of one load could be saved into the next.
    m_textoIlegivel.clear();
    if (id == 0) {
        // A new load has no record to delete, and it starts out active with empty boxes.
        m_cmdExcluir->setEnabled(false);
        m_txtDescricao->clear();
        m_chkAtivo->setChecked(true);
        m_txtTextoConexao->clear();
    } else {
        clsCarga_Variaveis& carga = clsCarga_Variaveis::instance();
        carga.ID_Carga_Variavel = id;
        carga.Consultar();
        m_cmdExcluir->setEnabled(true);
        m_txtDescricao->setText(carga.Descricao);
        m_chkAtivo->setChecked(carga.Ativo);
        if (const std::optional<QString> texto = modTextoConexao::DecifrarTextoConexao(carga.Texto_Conexao)) {
            m_txtTextoConexao->setText(*texto);
        } else {
            // When the text cannot be deciphered the stored form is kept aside and the box shows a
            // message in its place. Save compares the box with that same message: if it is
            // unchanged, the stored form goes back as it was; if it differs, the new text is
            // ciphered.
            m_textoIlegivel = carga.Texto_Conexao;
            m_txtTextoConexao->setText(modSistema::ObterTexto(Texto::InformeSenhaAdministrador));
        }
    }
    CarregarConsultas(id);
}

void frmVariaveis::CarregarConsultas(qint32 idCarga)
{
    FecharEditores();
    m_modeloConsultas->CancelarLinha();
    m_rsConsultas = clsCarga_Variaveis_Detalhe::instance().ListarPorID(idCarga);
    // The rows of a load not saved yet wait for Save, which writes them under its new key.
    m_modeloConsultas->DefinirRecordset(m_rsConsultas, idCarga == 0);
    FormatarGradeConsultas();
}

// Reads the variables afresh at each opening of the second tab, so values changed since the last
// visit appear. Rows here are not held back, since they depend on no unsaved parent.
void frmVariaveis::CarregarVariaveis()
{
    FecharEditores();
    m_modeloVariaveis->CancelarLinha();
    m_rsVariaveis = clsVariaveis::instance().Listar();
    m_modeloVariaveis->DefinirRecordset(m_rsVariaveis, false);
    FormatarGradeVariaveis();
}

// Lays the grid out again after each new recordset. Columns are found by field name, and one that
// the recordset lacks is passed over.
void frmVariaveis::FormatarGradeConsultas()
{
    QHeaderView* cabecalho = m_grdConsultas->horizontalHeader();
    // Everything is hidden and stripped of its delegate first. Delegates belong to a column
    // number, so a field that came to stand where the key was would otherwise be drawn as a run
    // button.
    for (int c = 0; c < m_modeloConsultas->columnCount(); ++c) {
        m_grdConsultas->setColumnHidden(c, true);
        m_grdConsultas->setItemDelegateForColumn(c, nullptr);
    }
    const int instrucao = m_modeloConsultas->Coluna(kInstrucao);
    if (instrucao >= 0) {
        m_grdConsultas->setColumnHidden(instrucao, false);
        m_modeloConsultas->setHeaderData(instrucao, Qt::Horizontal, modSistema::ObterTexto(Texto::InstrucaoSQL));
        m_grdConsultas->setColumnWidth(instrucao, TwipsPerPixel::toPixelsX(7000));
        // moveSection takes visual positions, not column numbers, hence visualIndex. If the key is
        // column 0, the load 1 and the statement 2, this move gives statement, key, load, and the
        // key already stands second when its own turn comes. The statement must move first, or its
        // move would push the button from its place.
        cabecalho->moveSection(cabecalho->visualIndex(instrucao), 0);
    }
    // The run button takes the place of the statement's own key, which the grid never shows; it
    // stands after the statement.
    const int executar = m_modeloConsultas->Coluna(kIdDetalhe);
    if (executar >= 0) {
        m_grdConsultas->setColumnHidden(executar, false);
        m_modeloConsultas->setHeaderData(executar, Qt::Horizontal, modSistema::ObterTexto(Texto::Executar));
        m_grdConsultas->setColumnWidth(executar, TwipsPerPixel::toPixelsX(1000));
        m_grdConsultas->setItemDelegateForColumn(executar, m_botaoExecutar);
        cabecalho->moveSection(cabecalho->visualIndex(executar), 1);
    }
}

// Shows four columns by name and hides the others, keys included. Their widths add up to 7800
// twips, which fits in the grid's 9030.
void frmVariaveis::FormatarGradeVariaveis()
{
    struct Coluna {
        QString nome;
        Texto texto;
        int largura;
    };
    const QList<Coluna> visiveis = {{QStringLiteral("Nome"), Texto::Nome, 2300},
                                    {QStringLiteral("Valor"), Texto::Valor, 2300},
                                    {QStringLiteral("Ind_Gerado"), Texto::Gerado, 1200},
                                    {QStringLiteral("Atualizacao"), Texto::ColunaAtualizacao, 2000}};
    for (int c = 0; c < m_modeloVariaveis->columnCount(); ++c)
        m_grdVariaveis->setColumnHidden(c, true);
    for (const Coluna& c : visiveis) {
        const int i = m_modeloVariaveis->Coluna(c.nome);
        if (i < 0)
            continue;
        m_grdVariaveis->setColumnHidden(i, false);
        m_modeloVariaveis->setHeaderData(i, Qt::Horizontal, modSistema::ObterTexto(c.texto));
        m_grdVariaveis->setColumnWidth(i, TwipsPerPixel::toPixelsX(c.largura));
    }
}

// Offers one entry for each offered connection kind. The entry's id is 100 plus the kind's code,
// so a kind with code 3 travels as 103 and Menu_Execute subtracts the 100 again.
void frmVariaveis::CriarMenuConexoes()
{
    m_menuConexoes = new QMenu(QStringLiteral("Context Menu"), this);
    m_menuConexoes->setObjectName(QStringLiteral("Menu"));
    for (const sources::ConnectionKind& tipo : sources::ConnectionKinds::offered()) {
        QAction* acao = m_menuConexoes->addAction(LegendaTipoConexao::Legenda(tipo));
        acao->setData(100 + tipo.code);
        connect(acao, &QAction::triggered, this, protegido([this, id = 100 + tipo.code](bool) { Menu_Execute(id); }),
                Qt::DirectConnection);
    }
}

// Replaces the text in the connection box with the template of the chosen kind. An id that matches
// no offered kind leaves the box alone, and the kind Other has a hint in place of a template.
void frmVariaveis::Menu_Execute(int id)
{
    const sources::ConnectionKind* tipo = sources::ConnectionKinds::find(id - 100);
    if (!tipo || !tipo->offered)
        return;
    if (tipo->code == sources::ConnectionKind::Other)
        m_txtTextoConexao->setText(LegendaTipoConexao::Dica());
    else
        m_txtTextoConexao->setText(tipo->templateText);
}

bool frmVariaveis::eventFilter(QObject* objeto, QEvent* evento)
{
    // The link label opens the template menu on a click and moves the window when dragged.
    if (objeto != m_lblTextoConexao)
        return FramedDialog::eventFilter(objeto, evento);
    switch (evento->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(evento);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_cliqueLink = mouse->globalPosition().toPoint();
        // Press, move and release share this flag: it is set here and cleared when a drag starts,
        // so that a release after a drag does not open the menu. Other buttons fall through to the
        // base class.
        m_linkPressionado = true;
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(evento);
        // Small shakes of the hand still count as a click. The distance is the sum of both axes:
        // with a start distance of 10, a move of 6 right and 4 down is enough to begin a drag.
        if (m_linkPressionado && (mouse->buttons() & Qt::LeftButton)
            && (mouse->globalPosition().toPoint() - m_cliqueLink).manhattanLength() >= QApplication::startDragDistance()) {
            m_linkPressionado = false;
            if (QWindow* janela = windowHandle(); !janela || !janela->startSystemMove())
                move(pos() + mouse->globalPosition().toPoint() - m_cliqueLink);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(evento);
        if (mouse->button() == Qt::LeftButton && m_linkPressionado && m_menuConexoes)
            m_menuConexoes->popup(mouse->globalPosition().toPoint());
        m_linkPressionado = false;
        return true;
    }
    default:
        break;
    }
    return FramedDialog::eventFilter(objeto, evento);
}

void frmVariaveis::chkExibirTextoConexao_Click()
{
    // Only the display changes. text() returns the same string in either mode, so saving and
    // running a statement are not affected.
    m_txtTextoConexao->setEchoMode(m_chkExibirTextoConexao->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    m_txtTextoConexao->update();
}

// Going back to the first tab reloads nothing, so what was typed there and not yet saved is kept.
void frmVariaveis::tabOpcoes_Click(int aba)
{
    // No event loop of its own here: a timer or click run from inside the handler would find the
    // window half loaded.
    if (aba == 1)
        CarregarVariaveis();
}

// Called before rows are saved, added or replaced, so that text still in a cell editor is not left
// behind. Clearing the current cell also sets off the row-leaving handler, which may write the
// row.
void frmVariaveis::FecharEditores()
{
    // Leaving the current cell writes an open editor's text into the grid's row.
    if (m_grdConsultas)
        m_grdConsultas->setCurrentIndex(QModelIndex());
    if (m_grdVariaveis)
        m_grdVariaveis->setCurrentIndex(QModelIndex());
}

// Saves the load, then its statements. After a save the list is read again and the box goes back
// to the add entry.
void frmVariaveis::cmdSalvar1_Click()
{
    FecharEditores();
    if (!Validar())
        return;
    clsCarga_Variaveis& carga = clsCarga_Variaveis::instance();
    try {
        carga.Descricao = m_txtDescricao->text();
        carga.Ativo = m_chkAtivo->isChecked();
        // A load whose text this run cannot read keeps it, unless the box was given a new one.
        if (!m_textoIlegivel.isEmpty() && m_txtTextoConexao->text() == modSistema::ObterTexto(Texto::InformeSenhaAdministrador))
            carga.Texto_Conexao = m_textoIlegivel;
        else
            carga.Texto_Conexao = modTextoConexao::CifrarTextoConexao(m_txtTextoConexao->text());
        // The key in the combo box decides between insert and update: 0 adds a load, another value
        // is copied into the shared object so that Alterar changes that record.
        const qint32 id = CargaSelecionada();
        bool gravou;
        if (id == 0) {
            gravou = carga.Incluir();
        } else {
            carga.ID_Carga_Variavel = id;
            gravou = carga.Alterar();
        }
        // A write that reports false without an error leaves the window as it is, with the typed
        // values still in the boxes and the rows still in the grid.
        if (!gravou)
            return;
        // Runs only once the load itself is written, because each row takes its load's key just
        // before it is stored. The row being edited is confirmed first, so that ConfirmarTodas
        // finds it among the rows waiting.
        m_modeloConsultas->ConfirmarLinha();
        m_modeloConsultas->ConfirmarTodas();
    } catch (const platform::RuntimeError& e) {
        // The generic code says nothing of the cause, so the message lists the likely ones, a
        // record that may already exist or dependent records, and adds the error's own
        // description.
        if (e.number() == ErroGenerico)
            Services::instance().messageBox(modSistema::ObterTexto(Texto::RegistroPodeJaExistir) + QStringLiteral("\r\r") + modSistema::ObterTexto(Texto::ExcluaRegistrosDependentes)
                                                + QStringLiteral("\r\r\r") + modSistema::ObterTexto(Texto::RotuloDescricaoErro)
                                                + QStringLiteral("\r\r") + e.description(),
                                            platform::vbOKOnly | platform::vbCritical, modSistema::ObterTexto(Texto::Erro));
        else
            MostrarErro(e);
        m_modeloConsultas->CancelarLinha();
    }
    CarregarCargas();
    m_cboFonteDados->setCurrentIndex(0);
}

// The other rows were written as the user left them, so at most the row being edited is still
// waiting. FecharEditores usually writes it by leaving it; ConfirmarLinha takes care of a row in
// edit that was not the current one.
void frmVariaveis::cmdSalvar2_Click()
{
    FecharEditores();
    m_modeloVariaveis->ConfirmarLinha();
}

// The question starts on No, so a stray Enter deletes nothing. The button is disabled for the add
// entry, so the key read here belongs to a stored load.
void frmVariaveis::cmdExcluir_Click()
{
    if (Services::instance().messageBox(modSistema::ObterTexto(Texto::ConfirmaExcluirFonteDados),
                                        platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
                                        modSistema::ObterTexto(Texto::ConfirmacaoExclusao))
        != platform::vbYes)
        return;
    // The pending row is dropped before the delete. Otherwise reloading the grid would leave that
    // row and try to write a statement for a load that is gone.
    m_modeloConsultas->CancelarLinha();
    clsCarga_Variaveis& carga = clsCarga_Variaveis::instance();
    carga.ID_Carga_Variavel = CargaSelecionada();
    carga.Excluir();
    CarregarCargas();
    m_cboFonteDados->setCurrentIndex(0);
}

// The row being edited is left first, then the new one is added. A negative number means no row
// was added, and the focus stays where it was.
void frmVariaveis::grdConsultas_AdicionarLinha()
{
    FecharEditores();
    const int linha = m_modeloConsultas->AdicionarLinha();
    if (linha >= 0)
        IrParaLinhaNova(m_grdConsultas, m_modeloConsultas->index(linha, m_modeloConsultas->Coluna(kInstrucao)));
}

void frmVariaveis::grdVariaveis_AdicionarLinha()
{
    FecharEditores();
    const int linha = m_modeloVariaveis->AdicionarLinha();
    if (linha >= 0)
        IrParaLinhaNova(m_grdVariaveis, m_modeloVariaveis->index(linha, m_modeloVariaveis->Coluna(QStringLiteral("Nome"))));
}

void frmVariaveis::IrParaLinhaNova(QTableView* grade, const QModelIndex& celula)
{
    // The keyboard follows the new row: what is typed next goes into its cell, and a Space no longer presses Add.
    grade->setCurrentIndex(celula);
    grade->setFocus(Qt::OtherFocusReason);
}

void frmVariaveis::grdConsultas_ExcluirLinhas()
{
    excluirSelecionadas(m_grdConsultas, m_modeloConsultas);
}

void frmVariaveis::grdVariaveis_ExcluirLinhas()
{
    excluirSelecionadas(m_grdVariaveis, m_modeloVariaveis);
}

// Runs one statement against its source and stores the first row as variables. The connection text
// comes from the box, so a text not saved yet can be tried out.
void frmVariaveis::grdConsultas_ClickCellButton(int linha)
{
    Services& servicos = Services::instance();
    if (servicos.messageBox(modSistema::ObterTexto(Texto::PerguntaExecutarConsultaCarregarVariaveis),
                            platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
                            modSistema::ObterTexto(Texto::CargaVariaveis))
        != platform::vbYes)
        return;
    const QString instrucao = m_modeloConsultas->Valor(linha, kInstrucao).toString();
    // Both start as true for the case where the reader is never called or ends in an exception:
    // the outcome is then told by resultado and motivo, not taken for a cancellation.
    bool lida = true;
    bool comLinha = true;
    // The source's reason goes with the message, as the designer's statement test gives it.
    QString motivo;
    const Texto resultado = ConsultaOrigem::TestarInstrucao(
        instrucao,
        [this, &lida, &comLinha](const QString& texto) {
            // Declared outside the read because the connection lives only inside it, while
            // AtualizarVariaveis needs the row afterwards.
            platform::ado::Recordset linhaLida;
            // The source is opened read-only: whatever the statement might change is undone.
            lida = AguardarFonte([&](const ConsultaOrigem::Aguardar& aguardar) {
                sources::Connection conexao;
                conexao.setPackageFolder(ArquivoPacote::PastaAtual());
                conexao.setConnectionTimeout(30);
                conexao.setCommandTimeout(30);
                ConsultaOrigem::Ler(conexao, m_txtTextoConexao->text(), [&](sources::Connection& propria) {
                    linhaLida = modSistema::PrimeiraLinha(*propria.execute(modGeral::RemoverPontoVirgula(texto, propria), 1));
                }, aguardar);
            });
            if (lida)
                comLinha = modSistema::AtualizarVariaveis(linhaLida);
        },
        &motivo);
    // Tested before resultado: a cancelled read returns from the callback without an error, so
    // resultado alone could pass it off as a success.
    if (!lida) {
        Avisar(Texto::ProcessamentoCancelado);
        return;
    }
    if (resultado != Texto::InstrucaoSQLExecutadaCorretamente) {
        Avisar(resultado, motivo);
        return;
    }
    servicos.messageBox(modSistema::ObterTexto(comLinha ? Texto::InstrucaoSQLExecutadaCorretamente : Texto::InstrucaoSemRegistrosVariaveisMantidas),
                        platform::vbOKOnly | platform::vbInformation, modSistema::ObterTexto(Texto::Informacao));
}

// Runs a read while the window goes on answering. The result is false when the read was cancelled,
// and the caller must then not use what was read.
bool frmVariaveis::AguardarFonte(const std::function<void(const ConsultaOrigem::Aguardar&)>& leitura)
{
    // Events are handled during the wait, so the window may be destroyed before the read returns.
    // Whatever runs afterwards asks this pointer before touching a member.
    const QPointer<frmVariaveis> viva(this);
    // While this is set done() refuses to close the window. The tabs and Close are disabled as
    // well, so no second statement can be started over the first; m_cancelar is reset so that an
    // earlier Cancel does not stop this read.
    m_lendo = true;
    m_cancelar = false;
    m_tabOpcoes->setEnabled(false);
    cmdFechar()->setEnabled(false);
    m_cmdCancelar->show();
    // The guard restores the window on each way out, including an exception thrown by the read;
    // without it a failed statement would leave the window locked.
    const auto liberar = qScopeGuard([&] {
        if (!viva)
            return;
        m_lendo = false;
        m_tabOpcoes->setEnabled(true);
        cmdFechar()->setEnabled(true);
        m_cmdCancelar->hide();
        m_lblProgresso->clear();
    });
    return ConsultaOrigem::AguardarLeitura(
        leitura,
        [&](const QString& progresso) {
            if (viva)
                m_lblProgresso->setText(progresso);
        },
        [&] { return !viva || m_cancelar; });
}

void frmVariaveis::cmdFechar_Click()
{
    accept();
}

// Accept, Escape and a close request all end here in a QDialog, so this one test is enough to keep
// the window open during a read. The data is released before the base class ends the dialog.
void frmVariaveis::done(int resultado)
{
    // While a statement reads its source the window stays: Escape and the window manager's close are refused.
    if (m_lendo)
        return;
    Descarregar();
    FramedDialog::done(resultado);
}

// Releases the data once, whether called from done() or from the destructor. A row still being
// edited is dropped, not saved.
void frmVariaveis::Descarregar()
{
    if (m_descarregado)
        return;
    // Set before FecharEditores, which clears the current cells and so sets off the row-leaving
    // handler. With the flag already up, the handler does not write the row that is about to be
    // cancelled.
    m_descarregado = true;
    FecharEditores();
    m_modeloConsultas->CancelarLinha();
    m_modeloVariaveis->CancelarLinha();
    // The models let go of their recordsets before the window does, so no grid is left showing
    // data that has been released.
    m_modeloConsultas->DefinirRecordset(nullptr, false);
    m_modeloVariaveis->DefinirRecordset(nullptr, false);
    m_rsConsultas.reset();
    m_rsVariaveis.reset();
}
