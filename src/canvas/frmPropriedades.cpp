/*
 * Shows one modal dialog that edits the properties of either a dashboard or one of its objects,
 * with a tab page for each kind of target. The constructor builds the controls once; each opening
 * then clears them, sets captions and variables, reads the target's record, fills its page and
 * leaves only that tab visible. Saving validates the entries, gathers them into one structure and
 * hands it to GravacaoPropriedades, closing only on success. The loaded record stays in the shared
 * clsPaineis_Objetos instance, whose Nome decides which controls are checked and read back, so
 * loading must come before validating and saving.
 */
#include "canvas/frmPropriedades.h"

#include "core/modSistema.h"
#include "platform/Color.h"
#include "platform/Services.h"
#include "platform/ShownLine.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/clsVariaveis.h"
#include "ui/BotaoCor.h"
#include "ui/IDashboardHost.h"
#include "ui/IMainWindow.h"
#include "ui/TiposObjeto.h"
#include "ui/modGeral.h"
#include "ui/modSistema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

namespace {

using namespace TiposObjeto;

// Pages by tab index.
enum Pagina { PaginaTexto, PaginaTextoLigacao, PaginaImagem, PaginaForma, PaginaPainel, PaginaVisao, PaginaGrafico };
// Must equal the number of Pagina values. The constructor adds this many tabs and then looks pages
// up by those values, so an enumerator beyond the count would find no page to hold its controls.
constexpr int Paginas = 7;

// Data of the fixed entries of the link-target and drill-through boxes.
constexpr qint32 ItemArquivo = -1;
constexpr qint32 ItemUrl = -2;
// The same number as ItemArquivo, without a clash: this one goes only into the chart's
// drill-through box, the other two only into the link-target boxes.
constexpr qint32 ItemNenhum = -1;

// Kept as text because a stored size is looked up by its text. A size of 13 matches none of these
// 16 entries and is appended at index 16.
const char* const Tamanhos[] = {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};

// The ten pivot-view colours: picker, label, caption text, in the order of ObjetoPainel::CorVisao.
struct PickerVisao {
    // Object names of the two widgets, turned into QStrings as Latin-1.
    const char* picker;
    const char* rotulo;
    Texto texto;
    int coluna; // 0-2
    int linha;  // 0-3
};
// The index of a row is shared by m_rotulosVisao, m_coresVisao, the pointer list in CarregarObjeto
// and the coresVisao handed to the save. Reordering rows here alone would load and store colours
// under the wrong label.
const PickerVisao PickersVisao[] = {
    {"cboBackColor", "lblBackColor", Texto::RotuloCorFundoGrade, 0, 0},
    {"cboCubeBackColor", "lblCubeBackColor", Texto::RotuloCorFundoCubo, 1, 0},
    {"cboFieldsBackColor", "lblFieldsBackColor", Texto::RotuloCorFundoDimensao, 2, 0},
    {"cboHeadingsBackColor", "lblHeadingsBackColor", Texto::RotuloCorFundoLinhaColuna, 0, 1},
    {"cboTotalsBackColor", "lblTotalsBackColor", Texto::RotuloCorFundoTotal, 1, 1},
    {"cboFilteredFieldBackColor", "lblFilteredFieldBackColor", Texto::RotuloCorFundoFiltrado, 2, 1},
    {"cboFieldsForeColor", "lblFieldsForeColor", Texto::RotuloCorFonteDimensao, 0, 2},
    {"cboHeadingsForeColor", "lblHeadingsForeColor", Texto::RotuloCorFonteLinhaColuna, 1, 2},
    {"cboFilteredFieldForeColor", "lblFilteredFieldForeColor", Texto::RotuloCorFonteFiltrado, 2, 2},
    {"cboGridColor", "lblGridColor", Texto::RotuloCorBordaGrade, 0, 3},
};

// The angle brackets set the fixed entries apart from the dashboard names listed below them in the
// same box.
QString entreSinais(Texto texto)
{
    return QLatin1Char('<') + modSistema::ObterTexto(texto) + QLatin1Char('>');
}

} // namespace

// Controls are created without captions. Those needing a translated text are noted in m_legendas
// with their text id, and AplicarIdioma fills them in on each opening; no record is read here.
frmPropriedades::frmPropriedades(QWidget* dono)
    : shell::FramedDialog(dono, {QStringLiteral("frmPropriedades"), 8460, 6960, std::nullopt, QStringLiteral(":/icons/configuracoes.svg"),
                                 fontOf(QStringLiteral("Segoe UI"), 9.75)})
{
    m_cmdSalvar = control<QPushButton>(this, QStringLiteral("cmdSalvar"), twips(5400, 6120, 1335, 615));
    // A push button in a QDialog is auto-default unless told otherwise, so Enter typed in a text
    // box could press it and save.
    m_cmdSalvar->setAutoDefault(false);
    cmdFechar()->setGeometry(twips(6840, 6120, 1335, 615));

    m_tabOpcoes = control<QTabWidget>(this, QStringLiteral("tabOpcoes"), twips(240, 1200, 7935, 4455));
    // The tabs must exist before any of the builders below runs, because each one asks Pagina()
    // for the parent of its control. The loop index becomes the tab index, which is why it has to
    // follow the Pagina values.
    for (int i = 0; i < Paginas; ++i) {
        auto* pagina = new QWidget;
        pagina->setObjectName(QStringLiteral("tabOpcoesPagina%1").arg(i));
        m_tabOpcoes->addTab(pagina, QString());
    }

    // Registers the label in m_legendas, so a label made any other way would stay blank. Plain
    // text keeps Qt from reading a translated caption as markup.
    const auto rotulo = [this](int pagina, const char* nome, Texto texto, int left, int top, int largura = 2175) {
        auto* l = control<QLabel>(Pagina(pagina), QString::fromLatin1(nome), twips(left, top, largura, 255));
        l->setTextFormat(Qt::PlainText);
        m_legendas.append({l, texto});
        return l;
    };
    const auto texto = [this](int pagina, const char* nome, int left, int top, int largura) {
        return control<QLineEdit>(Pagina(pagina), QString::fromLatin1(nome), twips(left, top, largura, 375));
    };
    // NoInsert keeps Enter from adding the typed text to the list. Such an item would carry no
    // data, and DadoDoTexto would then report 0 for a typed path instead of reporting that it is
    // no list entry.
    const auto combo = [this](int pagina, const char* nome, int left, int top, int largura, bool editavel) {
        auto* c = control<QComboBox>(Pagina(pagina), QString::fromLatin1(nome), twips(left, top, largura, 375));
        c->setEditable(editavel);
        if (editavel)
            c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    const auto cor = [this](int pagina, const char* nome, int left, int top, int largura) {
        return control<shell::BotaoCor>(Pagina(pagina), QString::fromLatin1(nome), twips(left, top, largura, 375));
    };
    const auto marca = [this](int pagina, const char* nome, Texto texto, int left, int top) {
        auto* c = control<QCheckBox>(Pagina(pagina), QString::fromLatin1(nome), twips(left, top, 1335, 255));
        m_legendas.append({c, texto});
        return c;
    };
    const auto botao = [this](int pagina, const char* nome, int left, int top) {
        auto* b = control<QPushButton>(Pagina(pagina), QString::fromLatin1(nome), twips(left, top, 975, 375));
        b->setAutoDefault(false);
        m_legendas.append({b, Texto::LocalizarArquivo});
        return b;
    };
    // A label dressed as a link. QLabel has no clicked signal, so the dialog installs itself as
    // event filter and recognises the click in eventFilter.
    const auto ligacao = [this](int pagina, const char* nome, int left, int top) {
        auto* l = control<QLabel>(Pagina(pagina), QString::fromLatin1(nome), twips(left, top, 1500, 255));
        l->setTextFormat(Qt::PlainText);
        QFont fonte = fontOf(QStringLiteral("Segoe UI"), 9.75);
        fonte.setUnderline(true);
        l->setFont(fonte);
        QPalette p = l->palette();
        // Visual Basic colours are ordered blue, green, red from the high byte down, so this value
        // is pure blue and not red.
        p.setColor(QPalette::WindowText, platform::Color::fromVb(0xFF0000));
        l->setPalette(p);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        m_legendas.append({l, Texto::InserirVariavel});
        return l;
    };

    // Text page.
    QLabel* const lblTextoCaixaTexto = rotulo(PaginaTexto, "lblTextoCaixaTexto", Texto::RotuloTexto, 360, 240);
    m_txtTextoCaixaTexto = texto(PaginaTexto, "txtTextoCaixaTexto", 360, 600, 4575);
    m_lblVariaveis1 = ligacao(PaginaTexto, "lblVariaveis1", 5160, 600);
    QLabel* const lblFonteCaixaTexto = rotulo(PaginaTexto, "lblFonteCaixaTexto", Texto::RotuloFonte, 360, 1200);
    m_cboFonteCaixaTexto = combo(PaginaTexto, "cboFonteCaixaTexto", 360, 1560, 3375, true);
    QLabel* const lblTamanhoCaixaTexto = rotulo(PaginaTexto, "lblTamanhoCaixaTexto", Texto::RotuloTamanho, 3960, 1200, 1095);
    m_cboTamanhoCaixaTexto = combo(PaginaTexto, "cboTamanhoCaixaTexto", 3960, 1560, 975, false);
    QLabel* const lblCorCaixaTexto = rotulo(PaginaTexto, "lblCorCaixaTexto", Texto::RotuloCorFonte, 5160, 1200, 1215);
    m_cboCorCaixaTexto = cor(PaginaTexto, "cboCorCaixaTexto", 5160, 1560, 1215);
    m_chkNegritoCaixaTexto = marca(PaginaTexto, "chkNegritoCaixaTexto", Texto::Negrito, 360, 2280);
    m_chkItalicoCaixaTexto = marca(PaginaTexto, "chkItalicoCaixaTexto", Texto::Italico, 360, 2640);
    m_chkSublinhadoCaixaTexto = marca(PaginaTexto, "chkSublinhadoCaixaTexto", Texto::Sublinhado, 360, 3000);
    QLabel* const lblAlinhamento = rotulo(PaginaTexto, "lblAlinhamento", Texto::Alinhamento, 3960, 2160, 2415);
    m_cboAlinhamento = combo(PaginaTexto, "cboAlinhamento", 3960, 2520, 2415, false);

    // Link-text page.
    QLabel* const lblTextoLigacao = rotulo(PaginaTextoLigacao, "lblTextoLigacao", Texto::RotuloTexto, 360, 240);
    m_txtTextoLigacao = texto(PaginaTextoLigacao, "txtTextoLigacao", 360, 600, 4575);
    m_lblVariaveis2 = ligacao(PaginaTextoLigacao, "lblVariaveis2", 5160, 600);
    QLabel* const lblApontamento1 = rotulo(PaginaTextoLigacao, "lblApontamento1", Texto::RotuloApontamento, 360, 1185);
    m_cboApontamento1 = combo(PaginaTextoLigacao, "cboApontamento1", 360, 1545, 6015, true);
    m_cmdLocalizarArquivo1 = botao(PaginaTextoLigacao, "cmdLocalizarArquivo1", 6480, 1560);
    QLabel* const lblFonteTextoLigacao = rotulo(PaginaTextoLigacao, "lblFonteTextoLigacao", Texto::RotuloFonte, 360, 2160);
    m_cboFonteTextoLigacao = combo(PaginaTextoLigacao, "cboFonteTextoLigacao", 360, 2520, 3375, true);
    QLabel* const lblTamanhoTextoLigacao = rotulo(PaginaTextoLigacao, "lblTamanhoTextoLigacao", Texto::RotuloTamanho, 3960, 2160, 1095);
    m_cboTamanhoTextoLigacao = combo(PaginaTextoLigacao, "cboTamanhoTextoLigacao", 3960, 2520, 975, false);
    QLabel* const lblCorTextoLigacao = rotulo(PaginaTextoLigacao, "lblCorTextoLigacao", Texto::RotuloCorFonte, 5160, 2160, 1215);
    m_cboCorTextoLigacao = cor(PaginaTextoLigacao, "cboCorTextoLigacao", 5160, 2520, 1215);
    m_chkNegritoTextoLigacao = marca(PaginaTextoLigacao, "chkNegritoTextoLigacao", Texto::Negrito, 360, 3240);
    m_chkItalicoTextoLigacao = marca(PaginaTextoLigacao, "chkItalicoTextoLigacao", Texto::Italico, 1800, 3240);
    m_chkSublinhadoTextoLigacao = marca(PaginaTextoLigacao, "chkSublinhadoTextoLigacao", Texto::Sublinhado, 3120, 3240);

    // Picture page.
    QLabel* const lblImagem = rotulo(PaginaImagem, "lblImagem", Texto::RotuloImagem, 360, 240);
    m_txtImagem = texto(PaginaImagem, "txtImagem", 360, 600, 6015);
    m_cmdLocalizarImagem = botao(PaginaImagem, "cmdLocalizarImagem", 6480, 600);
    QLabel* const lblApontamento2 = rotulo(PaginaImagem, "lblApontamento2", Texto::RotuloApontamento, 360, 1200);
    m_cboApontamento2 = combo(PaginaImagem, "cboApontamento2", 360, 1560, 6015, true);
    m_cmdLocalizarArquivo2 = botao(PaginaImagem, "cmdLocalizarArquivo2", 6480, 1575);

    // Shape page.
    QLabel* const lblCorForma = rotulo(PaginaForma, "lblCorForma", Texto::RotuloCorFundo, 360, 240);
    m_cboCorForma = cor(PaginaForma, "cboCorForma", 360, 600, 2175);
    m_chkBorda = marca(PaginaForma, "chkBorda", Texto::Borda, 360, 1200);

    // Dashboard page.
    QLabel* const lblCorPainel = rotulo(PaginaPainel, "lblCorPainel", Texto::RotuloCorFundo, 360, 240);
    m_cboCorPainel = cor(PaginaPainel, "cboCorPainel", 360, 600, 2175);

    // Pivot-view colours.
    for (size_t i = 0; i < std::size(PickersVisao); ++i) {
        const PickerVisao& c = PickersVisao[i];
        // Columns are 2400 twips apart and rows 960. The grid colour, at column 0 and row 3, gets
        // its label at 360, 3120 and its picker at 360, 3480; column 2 starts at 5160.
        const int left = 360 + c.coluna * 2400;
        m_rotulosVisao[i] = rotulo(PaginaVisao, c.rotulo, c.texto, left, 240 + c.linha * 960);
        m_coresVisao[i] = cor(PaginaVisao, c.picker, left, 600 + c.linha * 960, 2175);
    }

    // Chart page.
    QLabel* const lblDetalharEm = rotulo(PaginaGrafico, "lblDetalharEm", Texto::RotuloDetalharEm, 360, 240);
    m_cboApontamentoGrafico = combo(PaginaGrafico, "cboApontamentoGrafico", 360, 600, 6015, false);
    QLabel* const lblCorGrafico = rotulo(PaginaGrafico, "lblCorGrafico", Texto::RotuloCorFundo, 360, 1200);
    m_cboCorGrafico = cor(PaginaGrafico, "cboCorGrafico", 360, 1560, 2175);

    // The lines whose captions grow to their text, each with what shares it. A button at a page's
    // right edge keeps that edge and takes its room from the box before it.
    for (QWidget* sozinho : std::initializer_list<QWidget*>{
             lblTextoCaixaTexto, m_chkSublinhadoCaixaTexto, lblTextoLigacao, lblApontamento1, lblImagem, lblApontamento2,
             lblCorForma, m_chkBorda, lblCorPainel, lblDetalharEm, lblCorGrafico})
        m_linhas.append({{sozinho}});
    m_linhas.append({{lblFonteCaixaTexto, lblTamanhoCaixaTexto, lblCorCaixaTexto}});
    // The tops differ, 2280 for the check box and 2160 for the label, but their heights overlap,
    // so a longer caption on the left could run into the control on the right. The italic box and
    // the alignment list are paired for the same reason.
    m_linhas.append({{m_chkNegritoCaixaTexto, lblAlinhamento}});
    m_linhas.append({{m_chkItalicoCaixaTexto, m_cboAlinhamento}});
    m_linhas.append({{m_cboApontamento1, m_cmdLocalizarArquivo1}, Qt::RightEdge});
    m_linhas.append({{lblFonteTextoLigacao, lblTamanhoTextoLigacao, lblCorTextoLigacao}});
    m_linhas.append({{m_chkNegritoTextoLigacao, m_chkItalicoTextoLigacao, m_chkSublinhadoTextoLigacao}});
    m_linhas.append({{m_txtImagem, m_cmdLocalizarImagem}, Qt::RightEdge});
    m_linhas.append({{m_cboApontamento2, m_cmdLocalizarArquivo2}, Qt::RightEdge});
    // One group for each value of PickerVisao::linha, which indexes this array and so must stay
    // below 4. Rows 0 to 2 collect three labels each, row 3 only that of the grid colour.
    Linha linhasVisao[4];
    for (size_t i = 0; i < std::size(PickersVisao); ++i)
        linhasVisao[PickersVisao[i].linha].controles << m_rotulosVisao[i];
    for (const Linha& linha : linhasVisao)
        m_linhas.append(linha);
    m_linhas.append({{m_cmdSalvar, cmdFechar()}, Qt::RightEdge});

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("Menu"));
    m_menu->setTitle(QStringLiteral("Context Menu"));

    // QComboBox::activated is sent for a choice made by the user, also when the same entry is
    // chosen again, and not for an index set by code. The filter on the inner line edit is what
    // tells the dialog that the user has left the box.
    for (QComboBox* c : {m_cboApontamento1, m_cboApontamento2}) {
        connect(c, &QComboBox::activated, this, protegido([this, c](int indice) { cboApontamento_Click(c, indice); }));
        c->lineEdit()->installEventFilter(this);
    }
    connect(m_cmdLocalizarArquivo1, &QPushButton::clicked, this,
            protegido([this] { cmdLocalizarArquivo_Click(m_cboApontamento1); }), Qt::DirectConnection);
    connect(m_cmdLocalizarArquivo2, &QPushButton::clicked, this,
            protegido([this] { cmdLocalizarArquivo_Click(m_cboApontamento2); }), Qt::DirectConnection);
    connect(m_cmdLocalizarImagem, &QPushButton::clicked, this, protegido([this] { cmdLocalizarImagem_Click(); }),
            Qt::DirectConnection);
    connect(m_menu, &QMenu::triggered, this, protegido([this](QAction* item) { mnuVariavel_Execute(item); }));
    connect(m_tabOpcoes, &QTabWidget::currentChanged, this, protegido([this](int i) { tabOpcoes_SelectedChanged(i); }));
    connect(m_cmdSalvar, &QPushButton::clicked, this, protegido([this] { cmdSalvar_Click(); }), Qt::DirectConnection);
}

frmPropriedades& frmPropriedades::Instancia()
{
    // QPointer turns null when the dialog is destroyed, so the next call builds a new one instead
    // of returning a dangling reference.
    static QPointer<frmPropriedades> instancia;
    if (!instancia)
        instancia = new frmPropriedades(shell::IMainWindow::Instancia());
    return *instancia;
}

// The ids must be set before Form_Load, which picks the title and the record to read from them.
// One of them is expected to be non-zero; with both set the dashboard wins, with neither nothing
// is loaded. The call returns when the dialog is closed, and by then done has set both ids back to
// 0.
void frmPropriedades::Mostrar(IDashboardHost* origem, qint32 idPainel, qint32 idObjeto)
{
    frmPropriedades& dialogo = Instancia();
    dialogo.ID_Painel = idPainel;
    dialogo.ID_Painel_Objeto = idObjeto;
    dialogo.Form_Load(origem);
    dialogo.exec();
}

QWidget* frmPropriedades::Pagina(int indice) const
{
    return m_tabOpcoes->widget(indice);
}

// The order matters. Limpar comes first because several lists are filled by appending. The
// variables are loaded before the page rule, which tests whether their menu is empty. PainelAtivo
// is set before a record is loaded, because the lists of dashboards leave out the one it names.
void frmPropriedades::Form_Load(IDashboardHost* origem)
{
    Limpar();
    modSistema::CentralizarFormulario(this);
    modSistema::PintarTituloRodape(shpTitulo(), shpRodape());
    AplicarIdioma();
    CarregarVariaveis();
    // The page rule runs for the text page even when it is selected already.
    {
        // With the signal blocked, the rule runs exactly once, through the direct call below,
        // whether or not the index changes here.
        const QSignalBlocker bloqueio(m_tabOpcoes);
        m_tabOpcoes->setCurrentIndex(PaginaTexto);
    }
    tabOpcoes_SelectedChanged(PaginaTexto);
    auto* ativo = dynamic_cast<IDashboardHost*>(modGeral::activeDashboardWindow());
    // The active dashboard window takes precedence over the one that asked for the dialog. Both
    // may be null, and the code using PainelAtivo for its caption allows for that.
    PainelAtivo = ativo ? ativo : origem;
    if (ID_Painel != 0)
        CarregarPainel(ID_Painel);
    else if (ID_Painel_Objeto != 0)
        CarregarObjeto(ID_Painel_Objeto);
}

// Undoes what the previous opening left behind, since the same dialog instance is reused. The tab
// signal is blocked so that showing tabs again does not run the page rule against the old
// variables menu.
void frmPropriedades::Limpar()
{
    const QSignalBlocker bloqueio(m_tabOpcoes);
    for (int i = 0; i < Paginas; ++i)
        m_tabOpcoes->setTabVisible(i, true);
    for (QLineEdit* t : {m_txtTextoCaixaTexto, m_txtTextoLigacao, m_txtImagem})
        t->clear();
    for (QComboBox* c : {m_cboFonteCaixaTexto, m_cboTamanhoCaixaTexto, m_cboAlinhamento, m_cboApontamento1, m_cboFonteTextoLigacao,
                         m_cboTamanhoTextoLigacao, m_cboApontamento2, m_cboApontamentoGrafico})
        c->clear();
    for (QCheckBox* c : {m_chkNegritoCaixaTexto, m_chkItalicoCaixaTexto, m_chkSublinhadoCaixaTexto, m_chkNegritoTextoLigacao,
                         m_chkItalicoTextoLigacao, m_chkSublinhadoTextoLigacao, m_chkBorda})
        c->setChecked(false);
    for (shell::BotaoCor* b : {m_cboCorCaixaTexto, m_cboCorTextoLigacao, m_cboCorForma, m_cboCorPainel, m_cboCorGrafico})
        b->setCor(0);
    for (shell::BotaoCor* b : m_coresVisao)
        b->setCor(0);
    m_cmdLocalizarArquivo1->hide();
    m_cmdLocalizarArquivo2->hide();
    // The page rule only ever disables the links, so this is where they become usable again after
    // an opening that had no variables.
    m_lblVariaveis1->setEnabled(true);
    m_lblVariaveis2->setEnabled(true);
}

void frmPropriedades::AplicarIdioma()
{
    FramedDialog::AplicarIdioma();
    // Tests the dashboard id first, in the same order as Form_Load, so that title and loaded page
    // agree. With both ids 0 the title is empty.
    const std::optional<Texto> titulo = ID_Painel != 0          ? std::optional(Texto::PropriedadesPainel)
                                        : ID_Painel_Objeto != 0 ? std::optional(Texto::PropriedadesObjeto)
                                                                : std::nullopt;
    const QString legenda = titulo ? modSistema::ObterTexto(*titulo) : QString();
    setWindowTitle(legenda);
    lblTitulo()->setText(legenda);
    // One title serves all pages because MostrarSomente leaves a single tab visible.
    for (int i = 0; i < Paginas; ++i)
        m_tabOpcoes->setTabText(i, modSistema::ObterTexto(Texto::Geral));
    // The cast without a check holds because m_legendas receives only labels, check boxes and push
    // buttons, and the last two derive from QAbstractButton. Another kind of control would need
    // its own branch.
    for (const auto& [controle, legendaControle] : m_legendas) {
        const QString texto = modSistema::ObterTexto(legendaControle);
        if (auto* l = qobject_cast<QLabel*>(controle))
            l->setText(texto);
        else
            static_cast<QAbstractButton*>(controle)->setText(texto);
    }
    // The links size themselves to their caption.
    for (QLabel* l : {m_lblVariaveis1, m_lblVariaveis2})
        l->resize(l->sizeHint());
    m_cmdSalvar->setText(modSistema::ObterTexto(Texto::Salvar));
    cmdFechar()->setText(modSistema::ObterTexto(Texto::Fechar));
    // Each colour dialog is titled like the picker's label.
    for (shell::BotaoCor* b : {m_cboCorCaixaTexto, m_cboCorTextoLigacao})
        b->setTitulo(modSistema::ObterTexto(Texto::RotuloCorFonte));
    for (shell::BotaoCor* b : {m_cboCorForma, m_cboCorPainel, m_cboCorGrafico})
        b->setTitulo(modSistema::ObterTexto(Texto::RotuloCorFundo));
    for (size_t i = 0; i < m_coresVisao.size(); ++i)
        m_coresVisao[i]->setTitulo(modSistema::ObterTexto(PickersVisao[i].texto));
    // Must come after all captions are set, as the room each line needs depends on its texts.
    AjustarLegendas();
}

// Lays out the lines collected by the constructor. The colour pickers of the pivot view are in
// none of them, so after their labels have been placed each picker takes over its label's x and
// keeps its own y.
void frmPropriedades::AjustarLegendas()
{
    for (const Linha& linha : m_linhas)
        AjustarLinha(linha.controles, linha.fixa);
    // A pivot-view colour stays under its label.
    for (size_t i = 0; i < m_coresVisao.size(); ++i)
        m_coresVisao[i]->move(m_rotulosVisao[i]->x(), m_coresVisao[i]->y());
}

// Appends without clearing and relies on Limpar having emptied the boxes; a second call in one
// opening would list everything twice. Sizes carry no item data, since they are read back by their
// text.
void frmPropriedades::CarregarFontes()
{
    const QStringList familias = QFontDatabase::families();
    for (QComboBox* c : {m_cboFonteCaixaTexto, m_cboFonteTextoLigacao})
        c->addItems(familias);
    for (QComboBox* c : {m_cboTamanhoCaixaTexto, m_cboTamanhoTextoLigacao}) {
        for (const char* tamanho : Tamanhos)
            c->addItem(QString::fromLatin1(tamanho));
    }
}

// The item data is the number stored with the object, and the caption is only its translation.
// Right is 1 and centre is 2, so the numbers must not be swapped to a left, centre, right order.
void frmPropriedades::CarregarAlinhamentos()
{
    m_cboAlinhamento->addItem(modSistema::ObterTexto(Texto::Esquerda), 0);
    m_cboAlinhamento->addItem(modSistema::ObterTexto(Texto::Direita), 1);
    m_cboAlinhamento->addItem(modSistema::ObterTexto(Texto::Centro), 2);
}

// Compares exactly, including case, and returns the first match when two entries share a text; -1
// when there is none.
int frmPropriedades::IndiceDoTexto(const QComboBox* combo, const QString& texto)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == texto)
            return i;
    }
    return -1;
}

// Falls back to the number itself, so a reference to something not listed still shows. A link to
// dashboard 12 shows that entry's text when an item has data 12, otherwise "12".
QString frmPropriedades::TextoDoItemData(const QComboBox* combo, qint32 numero)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toInt() == numero)
            return combo->itemText(i);
    }
    return QString::number(numero);
}

// The empty result tells free text, such as a path, from a listed entry. Typing an entry's exact
// text counts the same as picking it.
std::optional<qint32> frmPropriedades::DadoDoTexto(const QComboBox* combo, const QString& texto)
{
    const int i = IndiceDoTexto(combo, texto);
    return i < 0 ? std::nullopt : std::optional<qint32>(combo->itemData(i).toInt());
}

void frmPropriedades::CarregarApontamentos(QComboBox* combo)
{
    combo->clear();
    combo->addItem(entreSinais(Texto::Arquivo), ItemArquivo);
    combo->addItem(entreSinais(Texto::URL), ItemUrl);
    AcrescentarOutrosPaineis(combo);
}

// The entry for none must stay first, because CarregarObjeto takes itemText(0) for a chart without
// a target dashboard.
void frmPropriedades::CarregarDetalhamento()
{
    m_cboApontamentoGrafico->clear();
    m_cboApontamentoGrafico->addItem(entreSinais(Texto::Nenhum), ItemNenhum);
    AcrescentarOutrosPaineis(m_cboApontamentoGrafico);
}

// Leaves out the dashboard being edited, so that it cannot be picked as its own target. The
// comparison uses the full name and only the displayed text is cut. Without a PainelAtivo all
// dashboards are listed; a null recordset adds nothing.
void frmPropriedades::AcrescentarOutrosPaineis(QComboBox* combo)
{
    const QString proprio = PainelAtivo ? PainelAtivo->Caption() : QString();
    for (auto rs = clsPaineis::instance().Listar(); rs && !rs->isEOF(); rs->MoveNext()) {
        const QString nome = rs->value(QStringLiteral("Nome")).toString();
        // Listed as a line shows a name; each entry is found again by its text, which tells the dashboards apart.
        if (!PainelAtivo || nome != proprio)
            combo->addItem(platform::ShownLine::cut(nome), rs->value(QStringLiteral("ID_Painel")).toInt());
    }
}

// Refills the menu from the repository. Inserting a variable uses the item's text, not the number
// set as its data. An empty menu is the sign by which tabOpcoes_SelectedChanged disables the
// links.
void frmPropriedades::CarregarVariaveis()
{
    m_menu->clear();
    int id = 11;
    for (auto rs = clsVariaveis::instance().Listar(); rs && !rs->isEOF(); rs->MoveNext()) {
        QAction* item = m_menu->addAction(rs->value(QStringLiteral("Nome")).toString());
        item->setData(id++);
    }
}

// Relies on Limpar having made all tabs visible. For the text page the index does not change and
// no signal is sent, but Form_Load has already run its rule.
void frmPropriedades::MostrarSomente(int indice)
{
    // Selected first, so that hiding the others moves the selection nowhere; its page rule runs.
    m_tabOpcoes->setCurrentIndex(indice);
    for (int i = 0; i < Paginas; ++i)
        m_tabOpcoes->setTabVisible(i, i == indice);
}

// The data passed in is used only when the entry has to be appended; an entry found by its text
// keeps the data it has. That is why the size lists can pass 0.
void frmPropriedades::SelecionarOuAcrescentar(QComboBox* combo, const QString& texto, qint32 dado)
{
    int i = IndiceDoTexto(combo, texto);
    // A stored value the list lacks stays selectable, so that a save keeps it.
    if (i < 0) {
        combo->addItem(texto, dado);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

void frmPropriedades::DefinirCor(shell::BotaoCor* botao, const QString& armazenada)
{
    botao->setCor(platform::Color::parseDecimal(armazenada, 0));
}

// A target is stored as text, either a dashboard's id or a path or address. Only a text that
// parses as a number and that TipoLigacao calls "Painel" is replaced by the dashboard's listed
// name. The list must be filled beforehand, or the id itself would show.
void frmPropriedades::MostrarDestino(QComboBox* combo, const QString& destino)
{
    // Setting the text is no pick: the Localizar button stays hidden.
    const QSignalBlocker bloqueio(combo);
    bool numero = false;
    const qint32 id = destino.toInt(&numero);
    // Drops the entry that became current when the list was filled. It also empties the edit text,
    // so it has to come before setEditText.
    combo->setCurrentIndex(-1);
    combo->setEditText(numero && modSistema::TipoLigacao(destino) == QStringLiteral("Painel") ? TextoDoItemData(combo, id)
                                                                                           : destino);
}

// Reads the record into the shared instance and shows the page for its kind. In each branch the
// lists are filled before the values are set, because the values are looked up in them. A kind
// matched by no branch fills nothing and leaves the tabs as they were.
void frmPropriedades::CarregarObjeto(qint32 pID_Painel_Objeto)
{
    auto& o = clsPaineis_Objetos::instance();
    o.ID_Painel_Objeto = pID_Painel_Objeto;
    o.Consultar();
    const QString& tipo = o.Nome;
    if (tipo == kTexto) {
        MostrarSomente(PaginaTexto);
        CarregarFontes();
        CarregarAlinhamentos();
        m_txtTextoCaixaTexto->setText(o.Texto);
        m_cboFonteCaixaTexto->setEditText(o.Fonte);
        SelecionarOuAcrescentar(m_cboTamanhoCaixaTexto, QString::number(o.Fonte_Tamanho), 0);
        DefinirCor(m_cboCorCaixaTexto, o.Cor);
        m_chkNegritoCaixaTexto->setChecked(o.Fonte_Negrito);
        m_chkItalicoCaixaTexto->setChecked(o.Fonte_Italico);
        m_chkSublinhadoCaixaTexto->setChecked(o.Fonte_Sublinhado);
        // Goes from number to caption and back to an entry: 2 selects the centred one. An unlisted
        // 5 becomes the text "5", appended with data 5, so that saving returns the same number.
        SelecionarOuAcrescentar(m_cboAlinhamento, TextoDoItemData(m_cboAlinhamento, o.Alinhamento), o.Alinhamento);
    } else if (tipo == kTextoLigacao) {
        MostrarSomente(PaginaTextoLigacao);
        CarregarFontes();
        CarregarApontamentos(m_cboApontamento1);
        m_txtTextoLigacao->setText(o.Texto);
        MostrarDestino(m_cboApontamento1, o.ID_Painel_Ligacao);
        m_cboFonteTextoLigacao->setEditText(o.Fonte);
        SelecionarOuAcrescentar(m_cboTamanhoTextoLigacao, QString::number(o.Fonte_Tamanho), 0);
        DefinirCor(m_cboCorTextoLigacao, o.Cor);
        m_chkNegritoTextoLigacao->setChecked(o.Fonte_Negrito);
        m_chkItalicoTextoLigacao->setChecked(o.Fonte_Italico);
        m_chkSublinhadoTextoLigacao->setChecked(o.Fonte_Sublinhado);
    } else if (tipo == kImagem) {
        MostrarSomente(PaginaImagem);
        CarregarApontamentos(m_cboApontamento2);
        MostrarDestino(m_cboApontamento2, o.ID_Painel_Ligacao);
        m_txtImagem->setText(o.Nome_Imagem);
    } else if (tipo == kForma) {
        MostrarSomente(PaginaForma);
        DefinirCor(m_cboCorForma, o.Cor);
        m_chkBorda->setChecked(o.Borda);
    } else if (tipo == kVisao) {
        MostrarSomente(PaginaVisao);
        // Must follow the order of PickersVisao and hold at least as many pointers as there are
        // pickers, since the loop runs over m_coresVisao.
        const QString* cores[] = {&o.BackColor,       &o.CubeBackColor,    &o.FieldsBackColor, &o.HeadingsBackColor,
                                  &o.TotalsBackColor, &o.FilteredFieldBackColor, &o.FieldsForeColor,
                                  &o.HeadingsForeColor, &o.FilteredFieldForeColor, &o.GridColor};
        for (size_t i = 0; i < m_coresVisao.size(); ++i)
            DefinirCor(m_coresVisao[i], *cores[i]);
    } else if (tipo == kGrafico) {
        MostrarSomente(PaginaGrafico);
        CarregarDetalhamento();
        DefinirCor(m_cboCorGrafico, o.Cor);
        // A dashboard missing from the list is appended under its id with the id as data, so it
        // survives a save. A stored value that is no dashboard id selects the entry for none.
        const bool numero = modSistema::TipoLigacao(o.ID_Painel_Ligacao) == QStringLiteral("Painel");
        const QString texto = numero ? TextoDoItemData(m_cboApontamentoGrafico, o.ID_Painel_Ligacao.toInt())
                                     : m_cboApontamentoGrafico->itemText(0);
        SelecionarOuAcrescentar(m_cboApontamentoGrafico, texto, numero ? o.ID_Painel_Ligacao.toInt() : ItemNenhum);
    }
}

void frmPropriedades::CarregarPainel(qint32 pID_Painel)
{
    auto& p = clsPaineis::instance();
    p.ID_Painel = pID_Painel;
    p.Consultar();
    MostrarSomente(PaginaPainel);
    DefinirCor(m_cboCorPainel, p.Cor);
}

// A dashboard, or no target at all, passes at once. For an object the kind comes from the record
// CarregarObjeto read. The first field that is empty or only blanks is reported and stops the
// check. A link text needs both text and target, a picture only its file; shapes, views and charts
// have nothing to check.
bool frmPropriedades::Validar()
{
    if (ID_Painel != 0 || ID_Painel_Objeto == 0)
        return true;
    const QString& tipo = clsPaineis_Objetos::instance().Nome;
    if (tipo == kTexto) {
        if (m_txtTextoCaixaTexto->text().trimmed().isEmpty()) {
            Avisar(Texto::InformeTexto, m_txtTextoCaixaTexto);
            return false;
        }
    } else if (tipo == kTextoLigacao) {
        if (m_txtTextoLigacao->text().trimmed().isEmpty()) {
            Avisar(Texto::InformeTexto, m_txtTextoLigacao);
            return false;
        }
        if (m_cboApontamento1->currentText().trimmed().isEmpty()) {
            Avisar(Texto::InformeApontamento, m_cboApontamento1);
            return false;
        }
    } else if (tipo == kImagem) {
        if (m_txtImagem->text().trimmed().isEmpty()) {
            Avisar(Texto::InformeImagem, m_txtImagem);
            return false;
        }
    }
    return true;
}

void frmPropriedades::Avisar(Texto texto, QWidget* foco)
{
    platform::Services::instance().messageBox(modSistema::ObterTexto(texto), platform::vbExclamation | platform::vbOKOnly,
                                              modSistema::ObterTexto(Texto::Atencao));
    foco->setFocus();
}

// Any box other than the first gets the second button, so it may only be asked about the two
// link-target boxes.
QPushButton* frmPropriedades::BotaoLocalizar(const QComboBox* combo) const
{
    return combo == m_cboApontamento1 ? m_cmdLocalizarArquivo1 : m_cmdLocalizarArquivo2;
}

// The two fixed entries are not targets themselves, so their caption is replaced by the beginning
// of a path or an address for the user to complete. Any other entry is a dashboard: its name stays
// in the box and the file button is hidden.
void frmPropriedades::cboApontamento_Click(QComboBox* combo, int indice)
{
    const qint32 dado = combo->itemData(indice).toInt();
    if (dado == ItemArquivo) {
        // A folder to start typing a path from: the user's own.
        combo->setEditText(QDir::homePath() + QLatin1Char('/'));
        BotaoLocalizar(combo)->show();
    } else if (dado == ItemUrl) {
        combo->setEditText(QStringLiteral("http://www."));
        BotaoLocalizar(combo)->hide();
    } else {
        BotaoLocalizar(combo)->hide();
    }
}

// The test is case-sensitive and only looks at the start of the text. An address that already has
// its scheme does not match, so leaving the box repeatedly adds the prefix just once.
void frmPropriedades::cboApontamento_LostFocus(QComboBox* combo)
{
    const QString texto = combo->currentText();
    if (texto.startsWith(QLatin1String("www.")))
        combo->setEditText(QStringLiteral("http://") + texto);
}

void frmPropriedades::cmdLocalizarArquivo_Click(QComboBox* combo)
{
    platform::FileDialogRequest pedido;
    pedido.filter = QStringLiteral("Todos os arquivos (*.*)");
    pedido.filterIndex = 1;
    pedido.title = QStringLiteral("Localizar arquivo");
    const QString escolhido = platform::Services::instance().openFileName(pedido);
    // An empty name means no file was chosen, and the target already in the box is kept.
    if (!escolhido.isEmpty())
        combo->setEditText(escolhido);
}

void frmPropriedades::cmdLocalizarImagem_Click()
{
    platform::FileDialogRequest pedido;
    pedido.filter = QStringLiteral("Portable Network Graphics (*.png);;Formato JPEG (*.jpg);;Microsoft Windows Bitmap (*.bmp)");
    pedido.filterIndex = 1;
    pedido.title = QStringLiteral("Localizar imagem");
    const QString escolhido = platform::Services::instance().openFileName(pedido);
    if (!escolhido.isEmpty())
        m_txtImagem->setText(escolhido);
}

void frmPropriedades::lblVariaveis_Click()
{
    // popup returns at once; the chosen variable arrives later through the menu's triggered
    // signal.
    m_menu->popup(QCursor::pos());
}

// The visible page decides which text box receives the variable. A variable named Total is
// inserted as {Total} at the cursor, replacing any selected text. On other pages nothing happens.
void frmPropriedades::mnuVariavel_Execute(QAction* item)
{
    QLineEdit* alvo = m_tabOpcoes->currentIndex() == PaginaTexto          ? m_txtTextoCaixaTexto
                      : m_tabOpcoes->currentIndex() == PaginaTextoLigacao ? m_txtTextoLigacao
                                                                          : nullptr;
    if (alvo)
        alvo->insert(QLatin1Char('{') + item->text() + QLatin1Char('}'));
}

// Without variables there is nothing to insert, so the link of the page being shown is disabled.
// It never enables a link; Limpar does that on the next opening.
void frmPropriedades::tabOpcoes_SelectedChanged(int indice)
{
    if (!m_menu->actions().isEmpty())
        return;
    if (indice == PaginaTexto)
        m_lblVariaveis1->setEnabled(false);
    else if (indice == PaginaTextoLigacao)
        m_lblVariaveis2->setEnabled(false);
}

// Reads the controls of every page, whatever the kind, as they all exist from the constructor on.
// Where two pages offer the same property, the loaded record's kind picks the page; anything but a
// link text reads the text page, which holds only cleared values unless a text was loaded.
GravacaoPropriedades::Entradas frmPropriedades::Entradas() const
{
    GravacaoPropriedades::Entradas e;
    const QString& tipo = clsPaineis_Objetos::instance().Nome;
    const bool ligacao = tipo == kTextoLigacao;
    e.texto = (ligacao ? m_txtTextoLigacao : m_txtTextoCaixaTexto)->text();
    e.fonte = (ligacao ? m_cboFonteTextoLigacao : m_cboFonteCaixaTexto)->currentText();
    e.tamanho = (ligacao ? m_cboTamanhoTextoLigacao : m_cboTamanhoCaixaTexto)->currentText();
    e.negrito = (ligacao ? m_chkNegritoTextoLigacao : m_chkNegritoCaixaTexto)->isChecked();
    e.italico = (ligacao ? m_chkItalicoTextoLigacao : m_chkItalicoCaixaTexto)->isChecked();
    e.sublinhado = (ligacao ? m_chkSublinhadoTextoLigacao : m_chkSublinhadoCaixaTexto)->isChecked();
    e.alinhamento = m_cboAlinhamento->currentData().toInt();
    const QComboBox* destino = tipo == kImagem ? m_cboApontamento2 : m_cboApontamento1;
    e.destino = destino->currentText();
    // A listed target yields its item data and typed text yields no value, so the save receives
    // both the text and whether it stands for an entry.
    e.itemDestino = DadoDoTexto(destino, e.destino);
    e.imagem = m_txtImagem->text();
    e.borda = m_chkBorda->isChecked();
    for (size_t i = 0; i < m_coresVisao.size(); ++i)
        e.coresVisao[i] = m_coresVisao[i]->Cor();
    // For other kinds the list is empty and its index is -1. Reading the data then would give 0,
    // which could not be told from a real item value.
    if (m_cboApontamentoGrafico->currentIndex() >= 0)
        e.itemDetalhamento = m_cboApontamentoGrafico->currentData().toInt();
    e.corPainel = m_cboCorPainel->Cor();
    if (tipo == kForma)
        e.cor = m_cboCorForma->Cor();
    else if (tipo == kGrafico)
        e.cor = m_cboCorGrafico->Cor();
    else
        e.cor = (ligacao ? m_cboCorTextoLigacao : m_cboCorCaixaTexto)->Cor();
    return e;
}

void frmPropriedades::cmdSalvar_Click()
{
    if (!Validar())
        return;
    // The marker values come from the MarcadorAtual members and not from a control of the dialog;
    // they are passed along with the entries.
    clsObjetos marcador;
    marcador.Marcador_Nome = MarcadorAtualNome;
    marcador.Marcador_Vermelho = MarcadorAtualVermelho;
    marcador.Marcador_Verde = MarcadorAtualVerde;
    marcador.Marcador_Cor_Ruim = MarcadorAtualCorRuim;
    marcador.Marcador_Cor_Regular = MarcadorAtualCorRegular;
    marcador.Marcador_Cor_Bom = MarcadorAtualCorBom;
    // When Salvar returns false the dialog stays open with everything the user entered.
    if (GravacaoPropriedades::Salvar(PainelAtivo, ID_Painel, ID_Painel_Objeto, Entradas(), marcador))
        Fechar();
}

void frmPropriedades::cmdFechar_Click()
{
    Fechar();
}

// Also used after a successful save, so the dialog's result code is the rejected one in both cases
// and says nothing about whether anything was stored. Mostrar ignores it.
void frmPropriedades::Fechar()
{
    reject();
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        principal->activateWindow();
}

// QDialog's accept and reject both end here, so the ids are cleared however the dialog is
// dismissed and no target carries over to the next opening.
void frmPropriedades::done(int resultado)
{
    ID_Painel = 0;
    ID_Painel_Objeto = 0;
    FramedDialog::done(resultado);
}

bool frmPropriedades::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lblVariaveis1 || watched == m_lblVariaveis2) {
        // The links take their presses: they never move the dialog.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            return true;
        // Acts like a button: the click counts only when the left button is released inside the
        // label. The enabled state must be tested here, because an event filter sees the event
        // before a disabled widget discards it.
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton && static_cast<QWidget*>(watched)->isEnabled() &&
                static_cast<QWidget*>(watched)->rect().contains(e->position().toPoint()))
                protegido([this] { lblVariaveis_Click(); })();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // The event is not consumed: it goes on to the base class below, so the line edit still
        // handles its own loss of focus.
        for (QComboBox* c : {m_cboApontamento1, m_cboApontamento2}) {
            if (watched == c->lineEdit())
                protegido([this, c] { cboApontamento_LostFocus(c); })();
        }
    }
    return FramedDialog::eventFilter(watched, event);
}
