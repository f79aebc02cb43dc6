/*
 * Shows and edits the multidimensional data sources: name, connection text, SQL statement, and the
 * layout of fields over filters, columns, rows and values. Choosing a source loads it through the
 * shared clsFonte_Dados object. Edits to the layout are written at once, but inside a transaction
 * that Save commits and Close rolls back. Save then builds the source's cube outside the
 * transaction and opens a new one. Slow reads and builds lock the window but keep pumping events,
 * so Cancel works and the window may be destroyed meanwhile; code that runs after such a wait
 * checks a QPointer first.
 */
#include "datasources/frmFonteDados.h"

#include "datasources/ConsultaOrigem.h"
#include "datasources/EditorSql.h"
#include "datasources/LayoutCampos.h"
#include "datasources/LegendaTipoConexao.h"
#include "datasources/ListaCampos.h"
#include "datasources/RotuloLigacao.h"
#include "datasources/frmAssistenteConexao.h"
#include "datasources/frmFonteDadosConfig.h"
#include "datasources/modCubo.h"
#include "datasources/modTextoConexao.h"
#include "pivot/PivotCube.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/ShownText.h"
#include "platform/TwipsPerPixel.h"
#include "platform/WaitCursor.h"
#include "repository/ArquivoPacote.h"
#include "repository/clsFonte_Dados.h"
#include "repository/clsFonte_Dados_Campos.h"
#include "repository/modADO.h"
#include "sources/Connection.h"
#include "sources/ConnectionKinds.h"
#include "sources/OleDbError.h"
#include "ui/mdlPublic.h"
#include "ui/modGeral.h"
#include "ui/modSistema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTabWidget>

using platform::Services;
using platform::TwipsPerPixel;

namespace {

// Client size in twips, 1440 to the inch, the unit the control positions below use too. At 96 dpi
// a pixel is 15 twips, so 10485 by 8520 comes to 699 by 568 pixels.
constexpr int Largura = 10485;
constexpr int Altura = 8520;
// The line of the update stamp, which shows the progress of a build, in twips.
constexpr struct {
    // Kept in one place because two methods need it: CriarControles places the label there, and
    // Bloquear puts it back after the progress text has resized it.
    int x, y, largura, altura;
} LinhaAtualizacao{240, 7920, 6000, 255};
// The light yellow of the lists the user picks from.
const QColor kAmarelo(0xFF, 0xFF, 0xED);
// The zero of OLE Automation dates, stored where a source has no build time: in a new source, and
// in one that keeps a live connection after its build. MostrarAtualizacao shows it as "-".
const QDateTime kDataZero(QDate(1899, 12, 30), QTime(0, 0));

// The parent given here owns the label and deletes it. The geometry is set before the label is
// handed back, which callers rely on when they size a pixmap from it.
QLabel* rotulo(QWidget* dono, const QString& nome, const QRect& lugar)
{
    auto* l = new QLabel(dono);
    l->setObjectName(nome);
    l->setGeometry(lugar);
    return l;
}

// QDialog makes its push buttons auto-default, so Enter in a text box could press one of them.
// Turning that off leaves the buttons to a click or to their own focus.
QPushButton* botao(QWidget* dono, const QString& nome, const QRect& lugar)
{
    auto* b = new QPushButton(dono);
    b->setObjectName(nome);
    b->setGeometry(lugar);
    b->setAutoDefault(false);
    return b;
}

// Changes a copy of the widget's palette and sets it back, so the other colour roles keep their
// values. Base is the role that item views and text boxes fill their background with.
void pintarFundo(QWidget* w, const QColor& cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, cor);
    w->setPalette(p);
}

// Source lists are sorted and tinted. Destination lists must stay unsorted: their row order is the
// field order that lstLayout_MouseUp stores, and sorting would move items while
// lstLayout_MouseMove swaps their texts.
ListaCampos* lista(QWidget* dono, const QString& nome, ListaCampos::Papel papel, const QRect& lugar)
{
    auto* l = new ListaCampos(nome, papel, dono);
    l->setGeometry(lugar);
    if (papel == ListaCampos::Papel::Origem) {
        l->setSortingEnabled(true);
        pintarFundo(l, kAmarelo);
    }
    return l;
}

} // namespace

// Creates the controls, connects them, then loads the data under Protegido. An error during the
// load shows a message and skips the remaining load steps, but the window is still constructed.
// The transaction has to come first, since SelecionarFonte(0) already deletes rows of the
// temporary source.
frmFonteDados::frmFonteDados(QWidget* dono)
    : shell::FramedDialog(dono, {QStringLiteral("frmFonteDados"), Largura, Altura, Texto::TituloFonteDadosMultidimensional, QStringLiteral(":/icons/fontedados.svg")})
{
    QFont fonte(QStringLiteral("Segoe UI"));
    fonte.setPointSizeF(9.75);
    setFont(fonte);
    CriarControles();
    Conectar();
    Protegido(QStringLiteral("Form_Load"), [this] {
        // Everything the window writes, the clearing of the temporary source's leftovers
        // included, lies in the edit transaction.
        ComecarTransacao();
        m_cmdExcluir->setToolTip(modSistema::ObterTexto(Texto::DicaExcluirFonteDados));
        m_chkImportar->setToolTip(modSistema::ObterTexto(Texto::DicaImportarTodosDados));
        // The kinds must be in their combo before a source is selected, because selecting a source
        // also selects its kind there.
        CarregarTiposOrigem();
        SelecionarTipo(0);
        CarregarFontesDados();
        SelecionarFonte(0);
        AplicarIdioma();
        // Page 0 has to be current again before page 3 is hidden. Hiding the current page would
        // make QTabWidget move to another one and emit currentChanged.
        SelecionarAba(3);
        SelecionarAba(0);
        m_tabOpcoes->setTabVisible(3, false);
        m_picExclamacao1->setVisible(modSistema::SenhaDesenvolvedor.isEmpty());
    });
}

// Covers a window destroyed without passing through done(). After a normal close m_transacao is
// already false, so this second call rolls nothing back.
frmFonteDados::~frmFonteDados()
{
    Descarregar();
}

// Builds the controls at fixed places given in twips, with p standing for the page being filled.
// Captions are left empty for AplicarIdioma. The names given to the lists matter beyond lookup:
// the drop handlers compare the name of the list a drag came from with "lstTabelas",
// "lstDimensoes" and "lstMedidas".
void frmFonteDados::CriarControles()
{
    m_lblAtualizacao = rotulo(this, QStringLiteral("lblAtualizacao"),
                              twips(LinhaAtualizacao.x, LinhaAtualizacao.y, LinhaAtualizacao.largura, LinhaAtualizacao.altura));
    m_cmdSalvar = botao(this, QStringLiteral("cmdSalvar"), twips(7440, 7680, 1335, 615));
    // A provisional place: once the caption is known, PosicionarCancelar sizes the button and
    // moves it beside Save.
    m_cmdCancelar = botao(this, QStringLiteral("cmdCancelar"), twips(1080, 7920, 855, 240));
    m_cmdCancelar->hide();

    m_tabOpcoes = new QTabWidget(this);
    m_tabOpcoes->setObjectName(QStringLiteral("tabOpcoes"));
    m_tabOpcoes->setGeometry(twips(240, 1200, 9975, 6015));
    // Object names count from 1 while indexes count from 0, so page index 2, the layout, is
    // TabControlPage3. The fourth page receives no controls here.
    QWidget* paginas[4];
    for (int i = 0; i < 4; ++i) {
        paginas[i] = new QWidget;
        paginas[i]->setObjectName(QStringLiteral("TabControlPage%1").arg(i + 1));
        m_tabOpcoes->addTab(paginas[i], QString());
    }

    QWidget* p = paginas[0];
    m_lblFonteDadosMultidimensional = rotulo(p, QStringLiteral("lblFonteDadosMultidimensional"), twips(360, 240, 4575, 255));
    m_cboFonteDadosMultidimensional = new QComboBox(p);
    m_cboFonteDadosMultidimensional->setObjectName(QStringLiteral("cboFonteDadosMultidimensional"));
    m_cboFonteDadosMultidimensional->setGeometry(twips(360, 600, 4575, 375));
    pintarFundo(m_cboFonteDadosMultidimensional, kAmarelo);
    m_cmdExcluir = botao(p, QStringLiteral("cmdExcluir"), twips(5040, 600, 1095, 375));
    m_lblNome = rotulo(p, QStringLiteral("lblNome"), twips(360, 1200, 585, 255));
    m_txtNome = new QLineEdit(p);
    m_txtNome->setObjectName(QStringLiteral("txtNome"));
    m_txtNome->setGeometry(twips(360, 1560, 4575, 360));
    m_lblDescricao = rotulo(p, QStringLiteral("lblDescricao"), twips(5160, 1200, 900, 255));
    m_txtDescricao = new QPlainTextEdit(p);
    m_txtDescricao->setObjectName(QStringLiteral("txtDescricao"));
    m_txtDescricao->setGeometry(twips(5160, 1560, 4455, 720));
    // Tab moves on to the next control instead of putting a tab character into the description.
    m_txtDescricao->setTabChangesFocus(true);
    m_chkImportar = new QCheckBox(p);
    m_chkImportar->setObjectName(QStringLiteral("chkImportar"));
    m_chkImportar->setGeometry(twips(360, 2040, 2655, 255));
    m_chkAtivo = new QCheckBox(p);
    m_chkAtivo->setObjectName(QStringLiteral("chkAtivo"));
    m_chkAtivo->setGeometry(twips(3360, 2040, 975, 255));
    m_lblFonteDadosOrigem = rotulo(p, QStringLiteral("lblFonteDadosOrigem"), twips(360, 2520, 2235, 255));
    m_cboFonteDadosOrigem = new QComboBox(p);
    m_cboFonteDadosOrigem->setObjectName(QStringLiteral("cboFonteDadosOrigem"));
    m_cboFonteDadosOrigem->setGeometry(twips(360, 2880, 4575, 375));
    m_lblTextoConexao = rotulo(p, QStringLiteral("lblTextoConexao"), twips(360, 3480, 1605, 255));
    m_picExclamacao1 = rotulo(p, QStringLiteral("picExclamacao1"), twips(9360, 3480, 240, 240));
    // The pixmap is asked for at the label's own size, so the label needs its geometry by now.
    m_picExclamacao1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(m_picExclamacao1->size()));
    m_picExclamacao1->setScaledContents(true);
    m_txtTextoConexao = new QLineEdit(p);
    m_txtTextoConexao->setObjectName(QStringLiteral("txtTextoConexao"));
    m_txtTextoConexao->setGeometry(twips(360, 3840, 9255, 1080));
    // Starts masked, matching the unchecked chkExibirTextoConexao; the check box's handler
    // switches the mode.
    m_txtTextoConexao->setEchoMode(QLineEdit::Password);
    m_chkExibirTextoConexao = new QCheckBox(p);
    m_chkExibirTextoConexao->setObjectName(QStringLiteral("chkExibirTextoConexao"));
    m_chkExibirTextoConexao->setGeometry(twips(360, 5040, 2415, 255));
    m_lblAssistente = new RotuloLigacao(QStringLiteral("lblAssistente"), p);
    m_lblAssistente->setGeometry(twips(5415, 5040, 4200, 255));
    m_lblAssistente->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The file or folder the connection text names, by its full path: what a relative path reads.
    m_lblArquivoBanco = rotulo(p, QStringLiteral("lblArquivoBanco"), twips(360, 5310, 9255, 240));
    // QLabel would otherwise guess the format from the text, and a path containing something that
    // looks like markup would not be shown as written.
    m_lblArquivoBanco->setTextFormat(Qt::PlainText);

    p = paginas[1];
    m_lblTabelas = rotulo(p, QStringLiteral("lblTabelas"), twips(360, 240, 2295, 255));
    m_lstTabelas = lista(p, QStringLiteral("lstTabelas"), ListaCampos::Papel::Origem, twips(360, 600, 2895, 4395));
    m_lblCarregarLista = new RotuloLigacao(QStringLiteral("lblCarregarLista"), p);
    m_lblCarregarLista->setGeometry(twips(1455, 5040, 1770, 255));
    m_lblCarregarLista->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblInstrucaoSQL = rotulo(p, QStringLiteral("lblInstrucaoSQL"), twips(3600, 240, 1245, 255));
    m_txtInstrucaoSQL = new EditorSql(QStringLiteral("txtInstrucaoSQL"),
                                      QDir(platform::ProgramFolder::filePath(QStringLiteral("Skins")))
                                          .filePath(QStringLiteral("SyntaxEdit.ini")),
                                      p);
    m_txtInstrucaoSQL->setGeometry(twips(3600, 600, 6015, 3855));
    m_picInformacao1 = rotulo(p, QStringLiteral("picInformacao1"), twips(9360, 240, 240, 240));
    m_picInformacao1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(m_picInformacao1->size()));
    m_picInformacao1->setScaledContents(true);
    m_cmdTestarInstrucaoSQL = botao(p, QStringLiteral("cmdTestarInstrucaoSQL"), twips(8280, 4680, 1335, 615));

    p = paginas[2];
    m_lblDimensoes = rotulo(p, QStringLiteral("lblDimensoes"), twips(360, 240, 2535, 255));
    m_lblMedidas = rotulo(p, QStringLiteral("lblMedidas"), twips(360, 3000, 2535, 255));
    m_lblFiltros = rotulo(p, QStringLiteral("lblFiltros"), twips(4080, 240, 2535, 255));
    m_lblColunas = rotulo(p, QStringLiteral("lblColunas"), twips(6960, 240, 2535, 255));
    m_lblLinhas = rotulo(p, QStringLiteral("lblLinhas"), twips(4080, 3000, 2535, 255));
    m_lblDados = rotulo(p, QStringLiteral("lblDados"), twips(6960, 3000, 2535, 255));
    m_lstDimensoes = lista(p, QStringLiteral("lstDimensoes"), ListaCampos::Papel::Origem, twips(360, 600, 2535, 1845));
    m_lstMedidas = lista(p, QStringLiteral("lstMedidas"), ListaCampos::Papel::Origem, twips(360, 3360, 2535, 1845));
    m_lstFiltros = lista(p, QStringLiteral("lstFiltros"), ListaCampos::Papel::Destino, twips(4080, 600, 2535, 1845));
    m_lstColunas = lista(p, QStringLiteral("lstColunas"), ListaCampos::Papel::Destino, twips(6960, 600, 2535, 1845));
    m_lstLinhas = lista(p, QStringLiteral("lstLinhas"), ListaCampos::Papel::Destino, twips(4080, 3360, 2535, 1845));
    m_lstDados = lista(p, QStringLiteral("lstDados"), ListaCampos::Papel::Destino, twips(6960, 3360, 2535, 1845));
    auto* linha = new QFrame(p);
    linha->setObjectName(QStringLiteral("Line1"));
    linha->setFrameShape(QFrame::VLine);
    linha->setGeometry(twips(3480, 600, 15, 4560));
    QPalette pl = linha->palette();
    // A plain QFrame line is drawn in the WindowText colour, so that is the role to change for a
    // light grey separator.
    pl.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    linha->setPalette(pl);
}

// Joins the signals to the handlers. The connections are made before the first load, so code that
// fills the combos or changes the page blocks signals and calls the handler itself; see
// SelecionarFonte.
void frmFonteDados::Conectar()
{
    // Wraps each handler in Protegido, so an exception ends in a message under the routine's name
    // instead of passing through Qt's event dispatch, which does not support that. The direct
    // connection runs the handler inside the emit, while the arguments passed by reference still
    // exist.
    const auto ligar = [this](auto* emissor, auto sinal, const QString& rotina, auto acao) {
        connect(emissor, sinal, this, [this, rotina, acao](auto&&... argumentos) {
            Protegido(rotina, [&] { acao(argumentos...); });
        }, Qt::DirectConnection);
    };
    ligar(m_cboFonteDadosMultidimensional, &QComboBox::currentIndexChanged, QStringLiteral("cboFonteDadosMultidimensional_Click"),
          [this](int) { cboFonteDadosMultidimensional_Click(); });
    ligar(m_cboFonteDadosOrigem, &QComboBox::currentIndexChanged, QStringLiteral("cboFonteDadosOrigem_Click"),
          [this](int) { cboFonteDadosOrigem_Click(); });
    // textChanged is also emitted for text set by code, so the file label follows a template, a
    // loaded source or a text written by the wizard, as well as typing.
    ligar(m_txtTextoConexao, &QLineEdit::textChanged, QStringLiteral("txtTextoConexao_Change"),
          [this](const QString&) { ExibirArquivoBanco(); });
    ligar(m_chkImportar, &QCheckBox::toggled, QStringLiteral("chkImportar_Click"), [this](bool) { chkImportar_Click(); });
    ligar(m_chkExibirTextoConexao, &QCheckBox::toggled, QStringLiteral("chkExibirTextoConexao_Click"),
          [this](bool) { chkExibirTextoConexao_Click(); });
    ligar(m_cmdSalvar, &QPushButton::clicked, QStringLiteral("cmdSalvar_Click"), [this](bool) { cmdSalvar_Click(); });
    ligar(m_cmdCancelar, &QPushButton::clicked, QStringLiteral("cmdCancelar_Click"), [this](bool) { cmdCancelar_Click(); });
    ligar(m_cmdExcluir, &QPushButton::clicked, QStringLiteral("cmdExcluir_Click"), [this](bool) { cmdExcluir_Click(); });
    ligar(m_tabOpcoes, &QTabWidget::currentChanged, QStringLiteral("tabOpcoes_Click"), [this](int aba) { tabOpcoes_Click(aba); });
    ligar(m_lblAssistente, &RotuloLigacao::clicado, QStringLiteral("lblAssistente_Click"), [this] { lblAssistente_Click(); });
    ligar(m_lblCarregarLista, &RotuloLigacao::clicado, QStringLiteral("lblCarregarLista_Click"), [this] { ListarTabelas(); });
    ligar(m_lstTabelas, &ListaCampos::duploClique, QStringLiteral("lstTabelas_DblClick"), [this] { lstTabelas_DblClick(); });
    ligar(m_txtInstrucaoSQL, &EditorSql::soltado, QStringLiteral("txtInstrucaoSQL_DragDrop"),
          [this](const QString& origem) { txtInstrucaoSQL_DragDrop(origem); });
    ligar(m_txtInstrucaoSQL, &QsciScintilla::textChanged, QStringLiteral("txtInstrucaoSQL_Change"),
          [this] { txtInstrucaoSQL_Change(); });
    ligar(m_cmdTestarInstrucaoSQL, &QPushButton::clicked, QStringLiteral("cmdTestarInstrucaoSQL_Click"),
          [this](bool) { cmdTestarInstrucaoSQL_Click(); });
    // Source lists need the pointer only for the tip. The four layout lists below also take drops,
    // reorder their items by dragging, and answer to keys and double clicks.
    for (ListaCampos* l : {m_lstTabelas, m_lstDimensoes, m_lstMedidas})
        ligar(l, &ListaCampos::movido, QStringLiteral("lstOrigem_MouseMove"),
              [this, l](const QPoint& ponto) { lstOrigem_MouseMove(l, ponto); });
    for (ListaCampos* l : {m_lstFiltros, m_lstColunas, m_lstLinhas, m_lstDados}) {
        ligar(l, &ListaCampos::soltado, QStringLiteral("lstLayout_DragDrop"),
              [this, l](const QString& origem) { lstLayout_DragDrop(l, origem); });
        ligar(l, &ListaCampos::pressionado, QStringLiteral("lstLayout_MouseDown"),
              [this, l](const QPoint& ponto) { lstLayout_MouseDown(l, ponto); });
        ligar(l, &ListaCampos::movido, QStringLiteral("lstLayout_MouseMove"),
              [this, l](const QPoint& ponto) { lstLayout_MouseMove(l, ponto); });
        ligar(l, &ListaCampos::liberado, QStringLiteral("lstLayout_MouseUp"), [this, l] { lstLayout_MouseUp(l); });
        ligar(l, &ListaCampos::teclaPressionada, QStringLiteral("lstLayout_KeyDown"),
              [this, l](int codigo) { lstLayout_KeyDown(l, codigo); });
        ligar(l, &ListaCampos::duploClique, QStringLiteral("lstLayout_DblClick"), [this, l] { lstLayout_DblClick(l); });
    }
}

// Runs an action and turns its exceptions into a message. A RuntimeError keeps its own number;
// another standard exception is shown as number 51 with its what() text. The action stops at the
// throw, and whatever it had changed before that stays changed.
void frmFonteDados::Protegido(const QString& rotina, const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const platform::RuntimeError& e) {
        mdlPublic::ShowError(this, rotina, e);
    } catch (const std::exception& e) {
        mdlPublic::ShowError(this, rotina, platform::RuntimeError(51, QString::fromLocal8Bit(e.what()), QStringLiteral("Lumetra")));
    }
}

// The warning used for refused input and failed reads. ComMotivo joins the message with motivo,
// which callers leave out when they have no reason to give.
void frmFonteDados::Avisar(Texto texto, const QString& motivo)
{
    Services::instance().messageBox(ConsultaOrigem::ComMotivo(modSistema::ObterTexto(texto), motivo),
                                    platform::vbOKOnly | platform::vbExclamation, modSistema::ObterTexto(Texto::Atencao));
}

// Sets the captions in the current language, then lays out what depends on their width. The order
// matters: DisporLegendas and PosicionarCancelar measure the texts that were just set.
void frmFonteDados::AplicarIdioma()
{
    shell::FramedDialog::AplicarIdioma();
    const Texto abas[] = {Texto::FonteDados, Texto::TabelaFatos, Texto::DimensoesMedidas, Texto::OpcoesExtras};
    for (int i = 0; i < 4; ++i)
        m_tabOpcoes->setTabText(i, modSistema::ObterTexto(abas[i]));
    const std::pair<QWidget*, Texto> textos[] = {
        {m_lblFonteDadosMultidimensional, Texto::RotuloFonteDadosMultidimensional}, {m_cmdExcluir, Texto::Excluir},
        {m_lblNome, Texto::RotuloNome}, {m_lblDescricao, Texto::RotuloDescricao},
        {m_chkImportar, Texto::ImportarTodosDados}, {m_chkAtivo, Texto::Ativa},
        {m_lblFonteDadosOrigem, Texto::RotuloFonteDadosOrigem}, {m_lblTextoConexao, Texto::RotuloTextoConexao},
        {m_chkExibirTextoConexao, Texto::ExibirTextoConexao}, {m_lblAssistente, Texto::AssistenteNovasConexoes},
        {m_lblTabelas, Texto::RotuloTabelasVisoesOrigem}, {m_lblInstrucaoSQL, Texto::RotuloInstrucaoSQL},
        {m_lblCarregarLista, Texto::CarregarLista}, {m_cmdTestarInstrucaoSQL, Texto::Testar},
        {m_lblDimensoes, Texto::RotuloDimensoesDisponiveis}, {m_lblMedidas, Texto::RotuloMedidasDisponiveis},
        {m_lblFiltros, Texto::RotuloFiltros}, {m_lblColunas, Texto::RotuloColunas},
        {m_lblLinhas, Texto::RotuloLinhas}, {m_lblDados, Texto::RotuloValores}, {m_cmdSalvar, Texto::Salvar},
        {m_cmdCancelar, Texto::Cancelar},
    };
    // One table serves labels, buttons and check boxes, told apart by a cast at run time. A
    // control added to the table that is neither a QLabel nor a QAbstractButton would be passed
    // over without notice.
    for (const auto& [controle, legenda] : textos) {
        const QString texto = modSistema::ObterTexto(legenda);
        if (auto* l = qobject_cast<QLabel*>(controle))
            l->setText(texto);
        else if (auto* b = qobject_cast<QAbstractButton*>(controle))
            b->setText(texto);
    }
    m_picExclamacao1->setToolTip(modSistema::ObterTexto(Texto::TextoConexaoDesprotegido));
    m_picInformacao1->setToolTip(modSistema::ObterTexto(Texto::NaoUtilizeGroupBy));
    DisporLegendas();
    // Cancel has one place, hidden or shown, from the moment its caption is known.
    PosicionarCancelar();
}

// Controls that share a line must be passed to AjustarLinha together, left to right, so that one
// can make room for the next. Those in the loop stand alone, hence the one-element lists.
void frmFonteDados::DisporLegendas()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_cmdExcluir, m_lblNome, m_lblDescricao, m_lblFonteDadosOrigem,
                                                      m_lblTextoConexao, m_chkExibirTextoConexao})
        AjustarLinha({w});
    AjustarLinha({m_chkImportar, m_chkAtivo});
    // The statement's caption gives way to the tables' caption, and its box follows it.
    AjustarLinha({m_lblTabelas, m_lblInstrucaoSQL});
    // setLeft moves the left edge and keeps the right one, so the editor narrows instead of
    // running off the page. For example, a caption moved from 3600 to 3900 twips turns a width of
    // 6015 into 5715.
    QRect instrucao = m_txtInstrucaoSQL->geometry();
    instrucao.setLeft(m_lblInstrucaoSQL->x());
    m_txtInstrucaoSQL->setGeometry(instrucao);
}

// Fills the combo with the kinds on offer and keeps each code as item data, which is what a source
// stores. Signals are blocked because clearing, and adding the first item, change the current
// index and would run the handler, overwriting the connection text. It ends with nothing selected;
// the caller chooses.
void frmFonteDados::CarregarTiposOrigem()
{
    const QSignalBlocker bloqueio(m_cboFonteDadosOrigem);
    m_cboFonteDadosOrigem->clear();
    for (const sources::ConnectionKind& tipo : sources::ConnectionKinds::offered())
        m_cboFonteDadosOrigem->addItem(LegendaTipoConexao::Legenda(tipo), tipo.code);
    m_cboFonteDadosOrigem->setCurrentIndex(-1);
}

// Refills the combo from the repository. Index 0 is the entry for a new source and carries id 0,
// which other methods rely on: SelecionarFonte(0) starts a new source, and a current id of 0 makes
// Save insert. With a null or closed recordset, that entry stands alone.
void frmFonteDados::CarregarFontesDados()
{
    const QSignalBlocker bloqueio(m_cboFonteDadosMultidimensional);
    m_cboFonteDadosMultidimensional->clear();
    m_cboFonteDadosMultidimensional->addItem(QLatin1Char('<') + modSistema::ObterTexto(Texto::Adicionar) + QLatin1Char('>'), 0);
    platform::ado::RecordsetPtr fontes = clsFonte_Dados::instance().Listar();
    if (fontes && fontes->isOpen()) {
        for (; !fontes->isEOF(); fontes->MoveNext())
            m_cboFonteDadosMultidimensional->addItem(fontes->value(QStringLiteral("Nome")).toString(),
                                                     fontes->value(QStringLiteral("ID_Fonte_Dados")).toInt());
    }
    m_cboFonteDadosMultidimensional->setCurrentIndex(-1);
}

// Selects with signals blocked and then calls the handler, so it runs exactly once even when the
// index does not change. currentIndexChanged stays silent for the same index, yet after a reload
// the fields must be filled again.
void frmFonteDados::SelecionarFonte(int indice)
{
    {
        const QSignalBlocker bloqueio(m_cboFonteDadosMultidimensional);
        m_cboFonteDadosMultidimensional->setCurrentIndex(indice);
    }
    cboFonteDadosMultidimensional_Click();
}

// Works as SelecionarFonte does. The handler it runs may replace the connection text with the
// kind's template, so callers set the real text, or clear the box, after this call.
void frmFonteDados::SelecionarTipo(int indice)
{
    {
        const QSignalBlocker bloqueio(m_cboFonteDadosOrigem);
        m_cboFonteDadosOrigem->setCurrentIndex(indice);
    }
    cboFonteDadosOrigem_Click();
}

// Same pattern for the pages. The handler runs even if the page is already in front: going to page
// 1 empties the table list, and going to page 2 reads the fields from the source.
void frmFonteDados::SelecionarAba(int indice)
{
    {
        const QSignalBlocker bloqueio(m_tabOpcoes);
        m_tabOpcoes->setCurrentIndex(indice);
    }
    tabOpcoes_Click(indice);
}

// A new source has no id yet, but its layout fields are written as soon as they are dropped. They
// go under FonteTemporaria until cmdSalvar_Click moves them to the id the insert gave.
qint32 frmFonteDados::FonteSelecionada() const
{
    const qint32 id = m_cboFonteDadosMultidimensional->currentData().toInt();
    return id == 0 ? LayoutCampos::FonteTemporaria : id;
}

// Loads the chosen source, or empties the form for a new one. In both branches the kind is
// selected before the connection text is set, because cboFonteDadosOrigem_Click may write a
// template into that box.
void frmFonteDados::cboFonteDadosMultidimensional_Click()
{
    if (m_cboFonteDadosMultidimensional->currentIndex() < 0)
        return;
    const qint32 id = m_cboFonteDadosMultidimensional->currentData().toInt();
    // Belongs to the source shown before. Left in place, it could be saved into another source
    // whose box shows the same message.
    m_textoIlegivel.clear();
    if (id == 0) {
        m_cmdExcluir->setEnabled(false);
        m_txtNome->clear();
        m_txtDescricao->clear();
        m_chkImportar->setChecked(true);
        m_chkAtivo->setChecked(true);
        // Puts the first kind's template into the box; the clear() that follows removes it, so a
        // new source starts with an empty connection text.
        SelecionarTipo(0);
        m_txtTextoConexao->clear();
        m_lstTabelas->clear();
        m_txtInstrucaoSQL->clear();
        m_lblAtualizacao->clear();
        m_lstDimensoes->clear();
        m_lstMedidas->clear();
        // Fields left under the temporary source by a new source that was given up would
        // otherwise be handed, unseen, to the next new source.
        LayoutCampos::ExcluirTemporarios();
        m_lstFiltros->clear();
        m_lstColunas->clear();
        m_lstLinhas->clear();
        m_lstDados->clear();
        return;
    }
    // One object shared across the program: Consultar overwrites its fields with the row of the id
    // set here. Values needed after a later load have to be copied first, as cmdSalvar_Click does
    // with the saved id.
    clsFonte_Dados& fonte = clsFonte_Dados::instance();
    fonte.ID_Fonte_Dados = id;
    fonte.Consultar();
    m_cmdExcluir->setEnabled(true);
    m_txtNome->setText(fonte.Nome);
    m_txtDescricao->setPlainText(fonte.Descricao);
    m_chkImportar->setChecked(fonte.Importar_Dados);
    m_chkAtivo->setChecked(fonte.Ativo);
    SelecionarTipo(modSistema::LocalizarItemPorValor(m_cboFonteDadosOrigem, fonte.Fonte_Dados_Origem));
    // When the stored text cannot be deciphered, the stored form is kept aside in m_textoIlegivel
    // and the box shows a message in its place. TextoConexaoIlegivel recognises that state, and
    // Save then writes the kept form back untouched.
    if (const std::optional<QString> texto = modTextoConexao::DecifrarTextoConexao(fonte.Texto_Conexao)) {
        m_txtTextoConexao->setText(*texto);
    } else {
        m_textoIlegivel = fonte.Texto_Conexao;
        m_txtTextoConexao->setText(modSistema::ObterTexto(Texto::InformeSenhaAdministrador));
    }
    m_txtInstrucaoSQL->setText(fonte.Instrucao_SQL);
    MostrarAtualizacao(fonte.Atualizacao);
    PopularDimensoesMedidas();
}

// Shows "-" for an invalid stamp and for kDataZero, which both mean there is no build time to
// show; otherwise day first, on a 24-hour clock.
void frmFonteDados::MostrarAtualizacao(const QDateTime& atualizacao)
{
    const bool nunca = !atualizacao.isValid() || atualizacao == kDataZero;
    m_lblAtualizacao->setText(modSistema::ObterTexto(Texto::Atualizacao) + QStringLiteral(": ")
                              + (nunca ? QStringLiteral("-") : atualizacao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
}

// Choosing a kind replaces the connection text with a starting point: the hint for the Other kind,
// the template for the rest. With no kind selected, an unknown code or an empty template, the box
// keeps its text.
void frmFonteDados::cboFonteDadosOrigem_Click()
{
    const int indice = m_cboFonteDadosOrigem->currentIndex();
    if (indice < 0)
        return;
    const sources::ConnectionKind* tipo =
        sources::ConnectionKinds::find(m_cboFonteDadosOrigem->itemData(indice).toInt());
    if (!tipo)
        return;
    if (tipo->code == sources::ConnectionKind::Other)
        m_txtTextoConexao->setText(LegendaTipoConexao::Dica());
    else if (!tipo->templateText.isEmpty())
        m_txtTextoConexao->setText(tipo->templateText);
}

// Bound to toggled, so it also runs when loading a source changes the check, not just on a click.
void frmFonteDados::chkImportar_Click()
{
    // A source that keeps a live connection instead of importing is always active.
    if (!m_chkImportar->isChecked()) {
        m_chkAtivo->setChecked(true);
        m_chkAtivo->setEnabled(false);
    } else {
        // Gives the choice back without touching the check, so a source that was forced active
        // stays active until the user clears it.
        m_chkAtivo->setEnabled(true);
    }
}

// Changes the display alone. QLineEdit::text() returns the real text in either mode, so saving and
// testing do not depend on this box.
void frmFonteDados::chkExibirTextoConexao_Click()
{
    m_txtTextoConexao->setEchoMode(m_chkExibirTextoConexao->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    m_txtTextoConexao->update();
}

// Looks for the first empty field in the order name, connection text, statement, and reports just
// that one. Blanks count as empty. The page is changed before the focus is set, so the field is in
// view when it takes the focus; aba stays 0 for the two fields on the first page.
bool frmFonteDados::Validar()
{
    QWidget* vazio = nullptr;
    Texto texto{};
    int aba = 0;
    if (m_txtNome->text().trimmed().isEmpty()) {
        vazio = m_txtNome;
        texto = Texto::InformeNomeFonteDadosMultidimensional;
    } else if (m_txtTextoConexao->text().trimmed().isEmpty()) {
        vazio = m_txtTextoConexao;
        texto = Texto::InformeTextoConexao;
    } else if (m_txtInstrucaoSQL->text().trimmed().isEmpty()) {
        vazio = m_txtInstrucaoSQL;
        texto = Texto::InformeInstrucaoSQL;
        aba = 1;
    } else {
        return true;
    }
    Avisar(texto);
    SelecionarAba(aba);
    vazio->setFocus();
    return false;
}

// Both conditions are needed. m_textoIlegivel alone stays set after the user types a new
// connection text, and the message alone could have been typed. Once the box differs from the
// message, its content counts as the new text.
bool frmFonteDados::TextoConexaoIlegivel() const
{
    return !m_textoIlegivel.isEmpty() && m_txtTextoConexao->text() == modSistema::ObterTexto(Texto::InformeSenhaAdministrador);
}

// Tells whether Save may go on. It stops at a statement that is not a selection query, one the
// source rejects, a cancelled read, or a layout field with no matching column. A source that
// cannot be read does not stop it, so the settings can be saved while that source is unavailable.
bool frmFonteDados::VerificarInstrucao()
{
    // Returns false in every case, so a refusal can stand directly in a return statement or after
    // ||.
    const auto recusar = [this](Texto texto, const QString& motivo) {
        Avisar(texto, motivo);
        SelecionarAba(1);
        m_txtInstrucaoSQL->setFocus();
        return false;
    };
    const QString instrucao = m_txtInstrucaoSQL->text();
    // A box that still shows text 442 holds no connection text; the build says why it cannot read the source.
    if (TextoConexaoIlegivel())
        return modGeral::EhInstrucaoSelect(instrucao) || recusar(Texto::SomenteConsultasSelecao, {});
    // Filled by the read callback below, so that a single run of the statement yields both the
    // test result and the columns the layout is checked against.
    QStringList colunas;
    // Starts true because TestarInstrucao may reach a verdict without running the callback; false
    // then means just one thing, that the user cancelled the read.
    bool lida = true;
    QString motivo;
    const Texto teste = ConsultaOrigem::TestarInstrucao(
        instrucao,
        [&](const QString& texto) {
            lida = AguardarFonte([&](sources::Connection& conexao, const ConsultaOrigem::Aguardar& aguardar) {
                colunas = ConsultaOrigem::ColunasDaInstrucao(conexao, m_txtTextoConexao->text(), texto, aguardar);
            });
        },
        &motivo);
    // Checked before the verdict: after a cancelled read, the test result says nothing about the
    // statement.
    if (!lida) {
        AvisarCancelado();
        return false;
    }
    if (teste == Texto::SomenteConsultasSelecao || teste == Texto::TesteVerifiqueInstrucaoSQL)
        return recusar(teste, motivo);
    // A source that cannot be read now is the build's to report, with its reason.
    if (teste != Texto::InstrucaoSQLExecutadaCorretamente)
        return true;
    // Compares the stored layout fields with the columns just read. A field whose column the
    // statement no longer returns is named in the message, and the save stops before anything is
    // written.
    const std::optional<LayoutCampos::Item> campo =
        LayoutCampos::CampoSemColuna(FonteSelecionada(), [&colunas] { return colunas; });
    if (!campo)
        return true;
    Services::instance().messageBox(modSistema::ObterTexto(Texto::ColunaLayoutAusente) + QLatin1Char(' ') + campo->texto,
                                    platform::vbOKOnly | platform::vbExclamation, modSistema::ObterTexto(Texto::Atencao));
    SelecionarAba(1);
    m_txtInstrucaoSQL->setFocus();
    return false;
}

// Checks the input, writes the row, commits, deletes the cube files of removed sources and then
// builds the cube. An insert or update that fails returns before the commit, leaving the
// transaction open, so the user can correct the data and save again.
void frmFonteDados::cmdSalvar_Click()
{
    // May still be true from an earlier cancelled run. Processar reads the flag without resetting
    // it, and AguardarFonte, which does reset it, is skipped when the connection text is
    // unreadable.
    m_cancelarProcessamento = false;
    if (!Validar() || !VerificarInstrucao())
        return;
    clsFonte_Dados& fonte = clsFonte_Dados::instance();
    const qint32 selecionada = m_cboFonteDadosMultidimensional->currentData().toInt();
    // A stored text this run cannot read stays as it was, unless the box was given a new one.
    const QString textoConexao =
        TextoConexaoIlegivel() ? m_textoIlegivel : modTextoConexao::CifrarTextoConexao(m_txtTextoConexao->text());
    // From here the shared object carries the form's values; Incluir or Alterar writes them as one
    // row.
    fonte.Nome = m_txtNome->text();
    fonte.Descricao = m_txtDescricao->toPlainText();
    fonte.Importar_Dados = m_chkImportar->isChecked();
    fonte.Ativo = m_chkAtivo->isChecked();
    fonte.Fonte_Dados_Origem = m_cboFonteDadosOrigem->currentData().toInt();
    fonte.Texto_Conexao = textoConexao;
    fonte.Instrucao_SQL = m_txtInstrucaoSQL->text();
    if (selecionada == 0) {
        // A new source has not been built yet.
        fonte.Atualizacao = kDataZero;
        if (!fonte.Incluir())
            return;
        // Must come before the source is selected again below. If that falls back to the entry for
        // a new source, its handler deletes whatever still lies under the temporary id, and the
        // layout would be lost.
        clsFonte_Dados_Campos::instance().AlterarTemporarios(fonte.ID_Fonte_Dados);
    } else {
        fonte.ID_Fonte_Dados = selecionada;
        if (!fonte.Alterar())
            return;
    }
    // The saved source stays selected, so that what was saved, and then the outcome of its build, stays in view.
    const qint32 salva = fonte.ID_Fonte_Dados;
    CarregarFontesDados();
    // findData gives -1 when the id is not in the refilled combo; qMax turns that into 0, the
    // entry for a new source.
    SelecionarFonte(qMax(0, m_cboFonteDadosMultidimensional->findData(salva)));
    SelecionarAba(0);
    // Commits just a transaction this window began. When it joined one already open, m_transacao
    // is false and the commit is left to whoever opened that one.
    if (m_transacao) {
        modADO::Conexao->commitTransaction();
        m_transacao = false;
    }
    // The deletions are permanent now; so is the loss of their cube files.
    for (const qint32 id : std::as_const(m_cubosExcluidos))
        QFile::remove(modCubo::CaminhoCubo(id));
    m_cubosExcluidos.clear();
    // No transaction is open while the cube builds: its reads and its stamp are permanent at once.
    if (!Processar(salva))
        return;
    // Later edits need a transaction again so that Close can undo them. This comes after the check
    // on Processar because a false result means the window is gone and its members may not be
    // touched.
    ComecarTransacao();
}

// Builds the cube with the window locked, reports the outcome and refreshes the stamp. The result
// tells whether the window still exists, not whether the build succeeded; after false the caller
// must return at once.
bool frmFonteDados::Processar(qint32 idFonteDados)
{
    // Events are handled during the build, so the window can be deleted while this method is
    // running. The pointer then becomes null, and it is tested after each such stretch before a
    // member is used.
    const QPointer<frmFonteDados> viva(this);
    // Set before Bloquear, which measures this text to decide how the label has to be laid out.
    m_lblAtualizacao->setText(modSistema::ObterTexto(Texto::Processando));
    Bloquear(true);
    // Paints the message and the locked controls now; the build may take a while before it reports
    // its first progress.
    QCoreApplication::processEvents();
    if (!viva)
        return false;
    Services& servicos = Services::instance();
    const QDateTime inicio = servicos.now();
    // Two clocks: this timer feeds the progress text, while inicio, taken from the program's own
    // clock, gives the duration in the final message.
    m_inicioCarga.start();
    QString motivo;
    const bool gerado = GerarCubo(idFonteDados, &motivo);
    if (!viva)
        return false;
    m_lblAtualizacao->clear();
    clsFonte_Dados& fonte = clsFonte_Dados::instance();
    m_cmdCancelar->hide();
    // A cancel that arrives after the last progress check still counts: the build may have
    // returned true, yet the stamp is not changed.
    if (gerado && !m_cancelarProcessamento) {
        // The stamp tells when data was imported. A source with a live connection holds no
        // imported data, so it gets the zero date and shows "-".
        fonte.Atualizacao = fonte.Importar_Dados ? servicos.now() : kDataZero;
        fonte.Alterar();
        const QDateTime fim = servicos.now();
        servicos.messageBox(modSistema::ObterTexto(Texto::ProcessamentoConcluidoSucesso) + QStringLiteral("\r\r") + modSistema::ObterTexto(Texto::RotuloTempoProcessamento)
                                + QLatin1Char(' ') + modSistema::FormatarTempo(modCubo::SegundosDecorridos(inicio, fim)),
                            platform::vbOKOnly | platform::vbInformation, modSistema::ObterTexto(Texto::Informacao));
    } else {
        // A build that did not finish, failed or cancelled, wrote no file: the row stays saved, the source keeps its
        // older cube and the stamp that goes with it, and the message says both.
        const bool anterior = QFileInfo(modCubo::CaminhoCubo(idFonteDados)).isFile();
        // When gerado is true this branch can only have been reached through Cancel, so the
        // cancelled text fits; otherwise the failure text gives the reason. Both are told whether
        // an older cube file exists.
        servicos.messageBox(gerado ? modCubo::TextoCancelado(anterior) : modCubo::TextoFalhou(motivo, anterior),
                            platform::vbOKOnly | platform::vbExclamation, modSistema::ObterTexto(Texto::Atencao));
    }
    // The message box above has been answered by now, so the window stays locked while the outcome
    // is on screen.
    Bloquear(false);
    // The source is still selected: its stamp as the build left it.
    fonte.ID_Fonte_Dados = idFonteDados;
    if (fonte.Consultar() && FonteSelecionada() == idFonteDados)
        MostrarAtualizacao(fonte.Atualizacao);
    return true;
}

// Locks or releases the window around a build or a source read. Cancel is shown exactly while the
// window is locked, and m_processando makes done() refuse to close. Each call with true needs a
// matching false, or the window could no longer be closed by the user.
void frmFonteDados::Bloquear(bool bloquear)
{
    m_processando = bloquear;
    m_tabOpcoes->setEnabled(!bloquear);
    m_cmdSalvar->setEnabled(!bloquear);
    cmdFechar()->setEnabled(!bloquear);
    if (bloquear) {
        DisporRotuloProgresso();
    } else {
        // The progress text may have wrapped and grown the label; the stamp goes back to its
        // single line at the original place.
        m_lblAtualizacao->setWordWrap(false);
        m_lblAtualizacao->setGeometry(
            twips(LinhaAtualizacao.x, LinhaAtualizacao.y, LinhaAtualizacao.largura, LinhaAtualizacao.altura));
    }
    m_cmdCancelar->setVisible(bloquear);
}

void frmFonteDados::PosicionarCancelar()
{
    // Cancel stands still for the whole build, 200 twips left of Save at the label's top and as large as its
    // caption needs, so that a click aimed at it lands on it however the text beside it grows.
    const int folga = TwipsPerPixel::toPixelsX(200);
    // expandedTo takes the larger width and the larger height, so the button is at least 855 by
    // 240 twips and grows for a long caption. At the minimum width its left edge is at 7440 - 200
    // - 855 = 6385 twips.
    m_cmdCancelar->resize(m_cmdCancelar->sizeHint().expandedTo(twips(0, 0, 855, 240).size()));
    m_cmdCancelar->move(m_cmdSalvar->x() - folga - m_cmdCancelar->width(), m_lblAtualizacao->y());
}

// Runs again after each new text, since the width decides between one line and several. It
// measures from Cancel's position, so PosicionarCancelar must have run before.
void frmFonteDados::DisporRotuloProgresso()
{
    // The progress text takes the room left of Cancel, wrapped when it needs more than one line of it.
    const int folga = TwipsPerPixel::toPixelsX(200);
    // With Cancel at its minimum width this is 6385 - 200 - 240 = 5945 twips. A longer caption
    // moves Cancel to the left and shrinks the room by the same amount.
    const int sala = m_cmdCancelar->x() - folga - m_lblAtualizacao->x();
    const int largura = m_lblAtualizacao->fontMetrics().horizontalAdvance(m_lblAtualizacao->text());
    m_lblAtualizacao->setWordWrap(largura > sala);
    m_lblAtualizacao->resize(sala, largura > sala ? m_lblAtualizacao->heightForWidth(sala)
                                                  : twips(0, 0, 0, LinhaAtualizacao.altura).height());
}

// Runs the build and turns exceptions into a false result with a reason in motivo. Processar
// depends on that: an exception passing through it would skip Bloquear(false) and leave the window
// locked.
bool frmFonteDados::GerarCubo(qint32 idFonteDados, QString* motivo)
{
    // The engine stays with the window until the next build; the build holds it too, so it
    // outlives the window should that go during a notice.
    const QSharedPointer<pivot::PivotCube> cubo = QSharedPointer<pivot::PivotCube>::create();
    m_cubo = cubo;
    // Set only when a clock was supplied to the window; otherwise the engine keeps its own.
    if (m_relogioCarga)
        cubo->setFetchClock(m_relogioCarga);
    // The handler runs inside the build, on the emitting call, so the flag it sets through the
    // pointer is there when the engine goes on.
    pivot::connectDirect(cubo.data(), &pivot::PivotCube::LoadProgress, this,
                         [this](qint32 registro, pivot::CancelFlag* cancelar) { Cubo_LoadProgress(registro, cancelar); });
    const auto falhou = [&](const platform::RuntimeError& erro) {
        if (motivo)
            *motivo = modCubo::MotivoDaFalha(erro);
        return false;
    };
    // The order of the handlers counts: bad_alloc derives from std::exception, so it must be
    // caught first to be reported as number 7, out of memory, and not as the general 51. User
    // input is held back, not dropped, while the callback pumps events.
    try {
        // The window keeps painting while the file is written, as it did while the rows came.
        return modCubo::GerarCubo(idFonteDados, *cubo,
                                  [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    } catch (const platform::RuntimeError& e) {
        return falhou(e);
    } catch (const std::bad_alloc&) {
        return falhou(platform::RuntimeError(7, QStringLiteral("Out of memory"), QStringLiteral("Lumetra")));
    } catch (const std::exception& e) {
        return falhou(platform::RuntimeError(51, QString::fromLocal8Bit(e.what()), QStringLiteral("Lumetra")));
    }
}

// Called by the engine during the build to show progress and to pass on a cancel. A record index
// of 0 or less means no row has arrived yet, so the waiting text is shown instead of a count.
void frmFonteDados::Cubo_LoadProgress(qint32 recordIndex, pivot::CancelFlag* cancelLoad)
{
    const QPointer<frmFonteDados> viva(this);
    // The window's own timer: the fetch clock belongs to the fetch, which a build without data never starts.
    m_lblAtualizacao->setText(recordIndex > 0 ? modCubo::TextoProgresso(recordIndex, m_inicioCarga.elapsed())
                                              : modCubo::TextoEspera(m_inicioCarga.elapsed()));
    DisporRotuloProgresso();
    // This is where a click on Cancel gets delivered: the build occupies this thread, and
    // m_cancelarProcessamento could not change otherwise. The window may also be deleted here, so
    // viva is tested before the member is read.
    QCoreApplication::processEvents();
    // A window that went takes its build with it.
    if (!viva || m_cancelarProcessamento)
        cancelLoad->Value = true;
}

// Raises a flag and stops nothing by itself. A build sees it at its next progress report; a source
// read sees it through the last callback given to AguardarLeitura.
void frmFonteDados::cmdCancelar_Click()
{
    m_cancelarProcessamento = true;
}

// Runs a read of the source with the window locked and Cancel available, for the statement test,
// the check before saving and the field listing. Returns false when the read was cancelled. Errors
// of the read pass through as exceptions, with the window already released.
bool frmFonteDados::AguardarFonte(const std::function<void(sources::Connection&, const ConsultaOrigem::Aguardar&)>& leitura)
{
    const QPointer<frmFonteDados> viva(this);
    // The label serves both the update stamp and the progress text, so the stamp is kept here and
    // put back at the end.
    const QString carimbo = m_lblAtualizacao->text();
    m_cancelarProcessamento = false;
    m_lblAtualizacao->setText(modSistema::ObterTexto(Texto::ProcessandoAguarde));
    Bloquear(true);
    // Releases the window on every way out, an exception included. If the window was deleted
    // during the wait there is nothing left to release, and touching its members would be invalid.
    const auto liberar = qScopeGuard([&] {
        if (!viva)
            return;
        Bloquear(false);
        m_lblAtualizacao->setText(carimbo);
    });
    // The connection is reused between reads, so the limits are set again each time instead of
    // relying on an earlier caller.
    sources::Connection& conexao = ConexaoOrigem();
    conexao.setConnectionTimeout(ConsultaOrigem::Espera);
    conexao.setCommandTimeout(ConsultaOrigem::Espera);
    return ConsultaOrigem::AguardarLeitura(
        [&](const ConsultaOrigem::Aguardar& aguardar) { leitura(conexao, aguardar); },
        [&](const QString& progresso) {
            if (!viva)
                return;
            m_lblAtualizacao->setText(progresso);
            DisporRotuloProgresso();
        },
        [&] { return !viva || m_cancelarProcessamento; });
}

void frmFonteDados::AvisarCancelado()
{
    Services::instance().messageBox(modSistema::ObterTexto(Texto::ProcessamentoCancelado), platform::vbOKOnly | platform::vbExclamation,
                                    modSistema::ObterTexto(Texto::Atencao));
}

// m_transacao records that this window began the transaction. Commit in Save and rollback in
// Descarregar both depend on it, so a transaction opened elsewhere is never ended here.
void frmFonteDados::ComecarTransacao()
{
    // One transaction level at a time: inside another one the window's writes simply join it.
    if (modADO::ConexaoAberta() && !modADO::Conexao->inTransaction()) {
        modADO::Conexao->beginTransaction();
        m_transacao = true;
    }
}

// Deletes the row within the transaction and just notes the cube file. A file cannot be rolled
// back, so it is removed after Save commits; closing without saving brings the row back with its
// cube still in place. No is the default answer.
void frmFonteDados::cmdExcluir_Click()
{
    if (Services::instance().messageBox(modSistema::ObterTexto(Texto::ConfirmaExcluirFonteDadosMultidimensional),
                                        platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
                                        modSistema::ObterTexto(Texto::ConfirmacaoExclusao))
        != platform::vbYes)
        return;
    clsFonte_Dados& fonte = clsFonte_Dados::instance();
    fonte.ID_Fonte_Dados = m_cboFonteDadosMultidimensional->currentData().toInt();
    // The source's fields go with it (the schema cascades); its cube file once Save commits.
    if (fonte.Excluir() && QFile::exists(modCubo::CaminhoCubo(fonte.ID_Fonte_Dados)))
        m_cubosExcluidos << fonte.ID_Fonte_Dados;
    CarregarFontesDados();
    SelecionarFonte(0);
}

// QDialog brings OK, Cancel, Esc and the close button through here, so this one test keeps the
// window open while a build or read is running. The rollback happens before exec() returns to the
// caller.
void frmFonteDados::done(int resultado)
{
    if (m_processando)
        return;
    Descarregar();
    shell::FramedDialog::done(resultado);
}

// Can be called more than once: done() and the destructor both do so. The flag is cleared before
// the rollback, so one that fails is reported once and not tried again.
void frmFonteDados::Descarregar()
{
    // Close undoes everything since the last Save; the cube files of deleted sources stay.
    m_cubosExcluidos.clear();
    if (!m_transacao)
        return;
    m_transacao = false;
    try {
        if (modADO::ConexaoAberta() && modADO::Conexao->inTransaction())
            modADO::Conexao->rollbackTransaction();
    } catch (const platform::RuntimeError& e) {
        mdlPublic::ShowError(this, QStringLiteral("Form_Unload"), e);
    }
}

// Page 1 starts with an empty table list, which the user fills through the link below it. Page 2
// reads the fields again on every visit, since the connection or the statement may have changed
// since the last one.
void frmFonteDados::tabOpcoes_Click(int aba)
{
    if (aba == 1) {
        m_cmdTestarInstrucaoSQL->setEnabled(!m_txtInstrucaoSQL->text().trimmed().isEmpty());
        m_lstTabelas->clear();
    } else if (aba == 2) {
        ListarCamposDisponiveis();
    }
}

// The wizard writes straight into the connection box, and textChanged then updates the file label.
// m_assistenteAberto is passed by reference so that the wizard can keep a second one from
// starting.
void frmFonteDados::lblAssistente_Click()
{
    frmAssistenteConexao::Executar(m_txtTextoConexao, m_assistenteAberto, this);
}

// Gives an empty text when the connection text names no file, which leaves the label blank.
// Otherwise the path is shown with the separators of the platform.
QString frmFonteDados::TextoArquivoBanco(const QString& textoConexao, const QString& pastaPacote)
{
    const QString arquivo = sources::Connection::sourceFile(textoConexao, pastaPacote);
    return arquivo.isEmpty() ? QString()
                             : modSistema::ObterTexto(Texto::ArquivoBancoDados) + QLatin1Char(' ')
            + QDir::toNativeSeparators(arquivo);
}

void frmFonteDados::ExibirArquivoBanco()
{
    m_lblArquivoBanco->setText(TextoArquivoBanco(m_txtTextoConexao->text(), ArquivoPacote::PastaAtual()));
}

// Creates the connection on first use and keeps it for later reads. The package folder is set on
// every call because it may have changed since; relative paths in the connection text are resolved
// against it.
sources::Connection& frmFonteDados::ConexaoOrigem()
{
    if (!m_conexaoOrigem)
        m_conexaoOrigem = std::make_unique<sources::Connection>();
    m_conexaoOrigem->setPackageFolder(ArquivoPacote::PastaAtual());
    return *m_conexaoOrigem;
}

bool frmFonteDados::TabelaListada(const QString& nome) const
{
    // The empty name counts as listed, so it never reaches the list.
    return nome.isEmpty() || m_tabelasListadas.contains(nome);
}

// Lists the tables and views of the source, each name once. The old list is emptied first, so an
// empty connection text or a failed read leaves nothing from an earlier source in view.
void frmFonteDados::ListarTabelas()
{
    m_tabelasListadas.clear();
    m_lstTabelas->clear();
    if (m_txtTextoConexao->text().trimmed().isEmpty())
        return;
    // Starts from a new connection object, so nothing left open by an earlier read carries over to
    // this listing.
    m_conexaoOrigem = std::make_unique<sources::Connection>();
    const platform::WaitCursor ampulheta;
    // Lets the emptied list and the wait cursor be painted before the calls below block the
    // thread. User input is excluded, so a second click cannot enter this method halfway through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        sources::Connection& conexao = ConexaoOrigem();
        conexao.setConnectionTimeout(ConsultaOrigem::Espera);
        conexao.setCommandTimeout(ConsultaOrigem::Espera);
        conexao.open(m_txtTextoConexao->text());
        // Two filters apply: TabelaListavel decides which kinds of entry are shown, and
        // TabelaListada drops empty names and repeats. If the source returns the same name twice,
        // the second one is skipped.
        for (const sources::TableEntry& tabela : conexao.tables()) {
            if (!ConsultaOrigem::TabelaListavel(tabela) || TabelaListada(tabela.name))
                continue;
            m_tabelasListadas << tabela.name;
            m_lstTabelas->addItem(tabela.name);
        }
    } catch (const platform::RuntimeError& e) {
        // With the source out of reach, testing the statement is switched off; editing the
        // statement or coming back to page 1 enables it again if the statement is not empty.
        m_cmdTestarInstrucaoSQL->setEnabled(false);
        if (e.number() == sources::OleDbError::ProviderNotFound)
            Services::instance().messageBox(modSistema::ObterTexto(Texto::ProvedorNaoInstalado), platform::vbOKOnly | platform::vbCritical,
                                            modSistema::ObterTexto(Texto::Erro));
        else
            Avisar(Texto::VerifiqueConexaoFonteDados);
    }
}

// Replaces the statement with a SELECT built for the chosen table. The box is emptied beforehand,
// so after a failure it stays empty instead of showing a statement for another table.
void frmFonteDados::lstTabelas_DblClick()
{
    if (m_lstTabelas->count() == 0)
        return;
    // The current item of a Qt list may be unselected, so both are checked; with no selection the
    // name passed on is empty.
    const QListWidgetItem* item = m_lstTabelas->currentItem();
    const QString tabela = item && item->isSelected() ? item->text() : QString();
    m_txtInstrucaoSQL->clear();
    QString instrucao;
    try {
        instrucao = ConsultaOrigem::MontarSelect(ConexaoOrigem(), m_txtTextoConexao->text(), tabela);
    } catch (const platform::RuntimeError&) {
        Services::instance().messageBox(modSistema::ObterTexto(Texto::ErroExecucaoConsulta), platform::vbOKOnly | platform::vbCritical,
                                        modSistema::ObterTexto(Texto::Erro));
        return;
    }
    m_txtInstrucaoSQL->setText(instrucao);
    m_cmdTestarInstrucaoSQL->setEnabled(true);
}

// Accepts a drag from the table list and ignores other origins. Unlike the double click, it
// inserts the table's name into the statement and keeps the rest.
void frmFonteDados::txtInstrucaoSQL_DragDrop(const QString& origem)
{
    if (origem != QLatin1String("lstTabelas"))
        return;
    const QListWidgetItem* item = m_lstTabelas->currentItem();
    const QString texto = item && item->isSelected() ? item->text() : QString();
    if (texto.isEmpty())
        return;
    m_txtInstrucaoSQL->InserirTexto(texto);
    m_txtInstrucaoSQL->setFocus();
}

void frmFonteDados::txtInstrucaoSQL_Change()
{
    m_cmdTestarInstrucaoSQL->setEnabled(!m_txtInstrucaoSQL->text().trimmed().isEmpty());
}

// Runs the same test as Save does, but without comparing the layout with the columns, and reports
// success as well as failure.
void frmFonteDados::cmdTestarInstrucaoSQL_Click()
{
    // The source's reason goes with the message, as the build would give it.
    QString motivo;
    bool lida = true;
    const Texto resultado = ConsultaOrigem::TestarInstrucao(
        m_txtInstrucaoSQL->text(),
        [this, &lida](const QString& instrucao) {
            lida = AguardarFonte([&](sources::Connection& conexao, const ConsultaOrigem::Aguardar& aguardar) {
                ConsultaOrigem::Testar(conexao, m_txtTextoConexao->text(), instrucao, aguardar);
            });
        },
        &motivo);
    // Tested before the result, which has no meaning when the read was cut short.
    if (!lida)
        return AvisarCancelado();
    if (resultado != Texto::InstrucaoSQLExecutadaCorretamente) {
        Avisar(resultado, motivo);
        return;
    }
    Services::instance().messageBox(modSistema::ObterTexto(Texto::InstrucaoSQLExecutadaCorretamente), platform::vbOKOnly | platform::vbInformation,
                                    modSistema::ObterTexto(Texto::Informacao));
}

// Reads the fields of the statement and divides them into dimensions and measures. An empty
// statement or one that is not a selection query leaves both lists empty without a message, since
// the user may simply be passing through the page.
void frmFonteDados::ListarCamposDisponiveis()
{
    m_lstDimensoes->clear();
    m_lstMedidas->clear();
    const QString instrucao = m_txtInstrucaoSQL->text();
    if (instrucao.trimmed().isEmpty() || !modGeral::EhInstrucaoSelect(instrucao))
        return;
    ConsultaOrigem::Campos campos;
    try {
        // A cancelled listing leaves the lists empty, as a failed one does.
        if (!AguardarFonte([&](sources::Connection& conexao, const ConsultaOrigem::Aguardar& aguardar) {
                campos = ConsultaOrigem::ListarCampos(conexao, m_txtTextoConexao->text(), instrucao, aguardar);
            }))
            return AvisarCancelado();
    } catch (const platform::RuntimeError& e) {
        // A statement that is no selection query lists nothing, as one that does not read as one.
        if (!ConsultaOrigem::NaoEhConsulta(e))
            Avisar(ConsultaOrigem::ErroDaInstrucao(e) ? Texto::VerifiqueInstrucaoSQL : Texto::VerifiqueConexaoEInstrucaoSQL);
        return;
    }
    // The value -1 under UserRole marks the calculated field. The plain names added below carry no
    // such value, which reads as 0, so lstLayout_DragDrop can tell them apart whatever the
    // language of the caption.
    auto* calculado = new QListWidgetItem(QLatin1Char('<') + modSistema::ObterTexto(Texto::CampoCalculado) + QLatin1Char('>'));
    calculado->setData(Qt::UserRole, -1);
    m_lstMedidas->addItem(calculado);
    for (const QString& nome : std::as_const(campos.dimensoes))
        m_lstDimensoes->addItem(nome);
    for (const QString& nome : std::as_const(campos.medidas))
        m_lstMedidas->addItem(nome);
}

// Gives the row under a point in the list's viewport, or -1 over the empty area. Callers must test
// for -1 before asking for the item.
int frmFonteDados::ItemSobCursor(const QListWidget* lista, const QPoint& ponto)
{
    const QModelIndex indice = lista->indexAt(ponto);
    return indice.isValid() ? indice.row() : -1;
}

// Shows the full text of the item under the pointer, useful for names wider than the list. The tip
// goes on the viewport because that is the widget under the mouse; an empty one removes the last
// tip.
void frmFonteDados::lstOrigem_MouseMove(QListWidget* lista, const QPoint& ponto)
{
    const int i = ItemSobCursor(lista, ponto);
    lista->viewport()->setToolTip(platform::ShownText::tip(i < 0 ? QString() : lista->item(i)->text()));
}

// Maps a layout list to the area name stored with its fields. Another list gives an empty string,
// which lstLayout_DragDrop takes as a reason to refuse.
QString frmFonteDados::AreaDa(const QListWidget* lista) const
{
    if (lista == m_lstFiltros)
        return LayoutCampos::Filtros;
    if (lista == m_lstColunas)
        return LayoutCampos::Colunas;
    if (lista == m_lstLinhas)
        return LayoutCampos::Linhas;
    if (lista == m_lstDados)
        return LayoutCampos::Dados;
    return QString();
}

// Finds the list a drag started from. Just the two field lists are known, so a drop coming from
// the table list or from another layout list gets nullptr and is ignored.
QListWidget* frmFonteDados::ListaDeNome(const QString& nome) const
{
    if (nome == QLatin1String("lstDimensoes"))
        return m_lstDimensoes;
    if (nome == QLatin1String("lstMedidas"))
        return m_lstMedidas;
    return nullptr;
}

// Rebuilds the four layout lists from the stored fields, so they show what was written and not
// what the screen assumed. It runs after each insert, delete or change of properties. The rows are
// read before the lists are cleared, so a failed read leaves them as they were.
void frmFonteDados::PopularDimensoesMedidas()
{
    const QList<LayoutCampos::Item> itens = LayoutCampos::Listar(FonteSelecionada());
    m_lstFiltros->clear();
    m_lstColunas->clear();
    m_lstLinhas->clear();
    m_lstDados->clear();
    for (const LayoutCampos::Item& campo : itens) {
        QListWidget* destino = nullptr;
        for (QListWidget* l : {static_cast<QListWidget*>(m_lstFiltros), static_cast<QListWidget*>(m_lstColunas),
                               static_cast<QListWidget*>(m_lstLinhas), static_cast<QListWidget*>(m_lstDados)}) {
            if (AreaDa(l) == campo.posicao)
                destino = l;
        }
        // A field stored under an area that matches none of the four lists is left out of the
        // display.
        if (!destino)
            continue;
        auto* item = new QListWidgetItem(campo.texto);
        // The field's id travels with its item; reordering, deleting and the properties dialog all
        // find the stored field through it.
        item->setData(Qt::UserRole, campo.id);
        destino->addItem(item);
    }
}

// Adds the dragged field to the layout list it was dropped on. The row is written at once under
// the current source, or the temporary one, and closing without Save undoes it.
void frmFonteDados::lstLayout_DragDrop(QListWidget* alvo, const QString& origem)
{
    const QString area = AreaDa(alvo);
    QListWidget* fonte = ListaDeNome(origem);
    if (area.isEmpty() || !fonte)
        return;
    const QListWidgetItem* item = fonte->currentItem();
    if (!item || !item->isSelected() || item->text().isEmpty())
        return;
    // A calculated field is accepted in the values list alone; dropped on filters, columns or rows
    // it does nothing.
    const bool calculado = fonte == m_lstMedidas && item->data(Qt::UserRole).toInt() == -1;
    if (calculado && alvo != m_lstDados)
        return;
    if (alvo->count() >= LayoutCampos::MaximoItens)
        return;
    // The position counts from 1 and the new field goes last: a list holding three fields stores
    // the next one at position 4.
    LayoutCampos::Incluir(FonteSelecionada(), area, alvo->count() + 1, item->text(), calculado);
    PopularDimensoesMedidas();
}

// Starts a reorder by remembering the pressed item's text and id. A press on the empty area
// records the row -1 and begins no drag.
void frmFonteDados::lstLayout_MouseDown(QListWidget* lista, const QPoint& ponto)
{
    const int i = ItemSobCursor(lista, ponto);
    m_indiceInicioArraste = i;
    if (i < 0)
        return;
    m_arrasteAtivo = true;
    m_textoArraste = lista->item(i)->text();
    m_dadoArraste = QString::number(lista->item(i)->data(Qt::UserRole).toInt());
    m_indiceArraste = i;
    m_textoDeslocado = m_textoArraste;
    m_dadoDeslocado = m_dadoArraste;
}

// Reorders by swapping the dragged item with the one under the pointer, as the pointer moves. From
// A, B, C, dragging A down row by row gives B, A, C and then B, C, A. A jump straight to the last
// row swaps once and gives C, B, A.
void frmFonteDados::lstLayout_MouseMove(QListWidget* lista, const QPoint& ponto)
{
    const int j = ItemSobCursor(lista, ponto);
    m_indiceSobCursor = j;
    // Does nothing while the pointer stays on the same row. The last test keeps item() from
    // returning null when the list is now shorter than the remembered row.
    if (j < 0 || !m_arrasteAtivo || j == m_indiceArraste || m_indiceArraste >= lista->count())
        return;
    // The moved item always sits under the pointer; only the item it lands on changes places.
    QListWidgetItem* alvo = lista->item(j);
    QListWidgetItem* antes = lista->item(m_indiceArraste);
    m_textoDeslocado = alvo->text();
    m_dadoDeslocado = QString::number(alvo->data(Qt::UserRole).toInt());
    // Text and id have to move together. Swapping the text alone would make MouseUp store the old
    // order and make Delete remove a different field from the one shown.
    alvo->setText(m_textoArraste);
    alvo->setData(Qt::UserRole, m_dadoArraste.toInt());
    antes->setText(m_textoDeslocado);
    antes->setData(Qt::UserRole, m_dadoDeslocado.toInt());
    m_indiceArraste = j;
}

// Ends the drag and stores the ids from top to bottom as the new order. It runs on every release,
// so a simple click writes the same order again.
void frmFonteDados::lstLayout_MouseUp(QListWidget* lista)
{
    m_arrasteAtivo = false;
    QList<qint32> ids;
    for (int k = 0; k < lista->count(); ++k)
        ids << lista->item(k)->data(Qt::UserRole).toInt();
    LayoutCampos::GravarOrdem(ids);
}

// Removes the selected field from the layout without asking, on Delete or the keypad's decimal
// key. Close without Save brings it back.
void frmFonteDados::lstLayout_KeyDown(QListWidget* lista, int codigo)
{
    if (codigo != ListaCampos::TeclaDelete && codigo != ListaCampos::TeclaDecimal)
        return;
    const QListWidgetItem* item = lista->currentItem();
    if (lista->count() == 0 || !item || !item->isSelected())
        return;
    LayoutCampos::Excluir(item->data(Qt::UserRole).toInt());
    PopularDimensoesMedidas();
}

// Creates the properties dialog for the selected field without running it, or gives nullptr when
// none is selected. The dialog has this window as parent but is owned by the returned pointer; Qt
// takes it off the parent's list when it is destroyed, so it is not deleted twice.
std::unique_ptr<frmFonteDadosConfig> frmFonteDados::PrepararPropriedades(QListWidget* lista)
{
    const QListWidgetItem* item = lista->currentItem();
    if (lista->count() == 0 || !item || !item->isSelected())
        return nullptr;
    auto dialogo = std::make_unique<frmFonteDadosConfig>(item->data(Qt::UserRole).toInt(), FonteSelecionada(), this);
    dialogo->lblTitulo()->setText(modSistema::ObterTexto(Texto::FonteDadosPropriedades) + QStringLiteral(" [") + item->text() + QLatin1Char(']'));
    return dialogo;
}

// Opens the properties of the selected field. After Cancel the lists are not read again, which
// keeps the current selection.
void frmFonteDados::lstLayout_DblClick(QListWidget* lista)
{
    std::unique_ptr<frmFonteDadosConfig> dialogo = PrepararPropriedades(lista);
    if (!dialogo)
        return;
    // OK has written the field; the lists show its new title.
    if (dialogo->exec() == QDialog::Accepted)
        PopularDimensoesMedidas();
}
