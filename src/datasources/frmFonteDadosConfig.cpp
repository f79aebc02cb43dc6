/*
 * Shows and edits the stored settings of one data source field: title, formula, number format,
 * ranking and total row. The constructor builds the controls, fills the lists and copies the row
 * into them through the shared clsFonte_Dados_Campos instance, then connects the handlers. That
 * instance holds the loaded row while the dialog is open, and its position and calculated flag
 * decide which controls are enabled and which formulas are checked. OK validates the input, writes
 * the controls back into the instance, saves it and closes. Handlers run through Protegido, which
 * turns a runtime error into a message.
 */
#include "datasources/frmFonteDadosConfig.h"

#include "datasources/LayoutCampos.h"
#include "datasources/RotuloLigacao.h"
#include "datasources/VerificacaoFormula.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "repository/clsFonte_Dados_Campos.h"
#include "ui/mdlPublic.h"
#include "ui/modSistema.h"

#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>

using platform::TwipsPerPixel;

namespace {

// Sizes and positions in this dialog are twips, converted in twips(). At 96 dpi a pixel is 15
// twips, so 12135 by 9000 is 809 by 600 pixels.
constexpr int Largura = 12135;
constexpr int Altura = 9000;
// Rows of the three upper groups: label and box tops.
constexpr int TopoRotulo[] = {360, 1320, 2280, 3240};
// Each box top lies 360 below the label top of the same index, for example 720 against 360. A
// label is 300 high, which leaves a gap of 60, so the two arrays must be changed together.
constexpr int TopoCaixa[] = {720, 1680, 2640, 3600};
// The total-row code whose value is the total formula.
constexpr int TotalCalculado = 4;

// Left and width go through the horizontal factor, top and height through the vertical one, so the
// layout holds even if the two resolutions differ.
QRect twips(int left, int top, int width, int height)
{
    return QRect(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(width),
                 TwipsPerPixel::toPixelsY(height));
}

// The coordinates are relative to dono, which as Qt parent also deletes the label. The text stays
// empty until AplicarIdioma sets it.
QLabel* rotulo(QWidget* dono, const QString& nome, int esquerda, int topo)
{
    auto* l = new QLabel(dono);
    l->setObjectName(nome);
    l->setGeometry(twips(esquerda, topo, 3015, 300));
    return l;
}

// The default width matches the labels and lists, so a column lines up. A caller passes a smaller
// width when something must fit beside the box.
QLineEdit* caixa(QWidget* dono, const QString& nome, int esquerda, int topo, int largura = 3015)
{
    auto* c = new QLineEdit(dono);
    c->setObjectName(nome);
    c->setGeometry(twips(esquerda, topo, largura, 360));
    return c;
}

QComboBox* lista(QWidget* dono, const QString& nome, int esquerda, int topo)
{
    auto* c = new QComboBox(dono);
    c->setObjectName(nome);
    c->setGeometry(twips(esquerda, topo, 3015, 360));
    return c;
}

QGroupBox* grupo(QWidget* dono, const QString& nome, const QRect& lugar)
{
    auto* g = new QGroupBox(dono);
    g->setObjectName(nome);
    g->setGeometry(lugar);
    return g;
}

// The entries of a code table: text and code.
void preencher(QComboBox* caixa, std::initializer_list<std::pair<Texto, int>> entradas)
{
    // The translated text is just for display, while the code goes in as item data. Selection and
    // saving work on the code, so a row keeps its meaning when the language changes.
    for (const auto& [texto, codigo] : entradas)
        caixa->addItem(modSistema::ObterTexto(texto), codigo);
}

// The first entry carrying the value, or none.
void selecionar(QComboBox* caixa, qint32 valor)
{
    // A value without an entry leaves the box with no selection, and lerCodigo then keeps that
    // value when the row is saved.
    caixa->setCurrentIndex(modSistema::LocalizarItemPorValor(caixa, valor));
}

// A code box with no selected entry leaves the value loaded with the row.
void lerCodigo(const QComboBox* caixa, qint32& destino)
{
    // Without this test an empty selection would give an invalid QVariant, whose toInt() is 0, and
    // 0 is a real code in several of the lists.
    if (caixa->currentIndex() >= 0)
        destino = caixa->currentData().toInt();
}

// One date-part expression in a given SQL dialect. Menu_Execute puts the column between prefixo
// and sufixo, so id 911 with column Data gives datepart('yyyy',Data).
struct ParteData {
    int id;
    QString prefixo;
    QString sufixo;
};

// The ids must equal those CriarMenus computes as database number times ten plus part number: 92
// and 2 give 922, the month for SQL Server. An id missing here would be treated by Menu_Execute as
// a measure entry.
const QList<ParteData>& partesData()
{
    static const QList<ParteData> partes = {
        {911, QStringLiteral("datepart('yyyy',"), QStringLiteral(")")},
        {912, QStringLiteral("datepart('m',"), QStringLiteral(")")},
        {913, QStringLiteral("datepart('ww',"), QStringLiteral(")")},
        {921, QStringLiteral("datepart(year,"), QStringLiteral(")")},
        {922, QStringLiteral("datepart(month,"), QStringLiteral(")")},
        {923, QStringLiteral("datepart(week,"), QStringLiteral(")")},
        {931, QStringLiteral("to_char("), QStringLiteral(",'YYYY')")},
        {932, QStringLiteral("to_char("), QStringLiteral(",'MM')")},
        {933, QStringLiteral("to_char("), QStringLiteral(",'WW')")},
    };
    return partes;
}

} // namespace

frmFonteDadosConfig::frmFonteDadosConfig(qint32 idCampo, qint32 idFonte, QWidget* dono)
    : shell::FramedDialog(dono, {QStringLiteral("frmFonteDadosConfig"), Largura, Altura, Texto::FonteDadosPropriedades, QStringLiteral(":/icons/fontedados.svg")})
    , m_idCampo(idCampo)
    , m_idFonte(idFonte)
{
    QFont fonte(QStringLiteral("Segoe UI"));
    fonte.setPointSizeF(9.75);
    setFont(fonte);
    // Must come first, because the loading steps below use the control pointers it sets.
    CriarControles();
    // The order matters. Lists are filled before CarregarCampo, which looks up entries in them.
    // HabilitarControles reads the position that CarregarCampo loaded into the shared instance.
    // CriarMenus comes after it because it may switch the insert link off again. A runtime error
    // in one step is shown and skips the remaining ones.
    Protegido(QStringLiteral("Form_Load"), [this] {
        PreencherListas();
        CarregarCampo(m_idCampo);
        HabilitarControles();
        AplicarIdioma();
        CriarMenus();
    });
    // The handlers are connected after loading, so filling and selecting entries does not run code
    // that moves the focus or clears the total formula. The variadic lambda drops the signal's
    // arguments, which lets signals with different signatures share one kind of parameterless
    // action.
    const auto ligar = [this](auto* emissor, auto sinal, const QString& rotina, auto acao) {
        connect(emissor, sinal, this, [this, rotina, acao](auto&&...) { Protegido(rotina, acao); }, Qt::DirectConnection);
    };
    ligar(m_cboAgregacaoTotal, &QComboBox::currentIndexChanged, QStringLiteral("cboAgregacaoTotal_Click"),
          [this] { cboAgregacaoTotal_Click(); });
    ligar(m_cboOrdenacao, &QComboBox::currentIndexChanged, QStringLiteral("cboOrdenacao_Click"), [this] { cboOrdenacao_Click(); });
    ligar(m_cmdOK, &QPushButton::clicked, QStringLiteral("cmdOK_Click"), [this] { cmdOK_Click(); });
    // The menu pointer is read at the time of the click through this, and the menu opens at the
    // mouse position.
    ligar(m_lblFormatoData, &RotuloLigacao::clicado, QStringLiteral("lblFormatoData_Click"),
          [this] { m_menuFormatoData->popup(QCursor::pos()); });
    ligar(m_lblInserirMedida, &RotuloLigacao::clicado, QStringLiteral("lblInserirMedida_Click"),
          [this] { m_menuMedidas->popup(QCursor::pos()); });
}

// Keeps a platform::RuntimeError from escaping into Qt's event loop, where an exception thrown by
// a slot is not supported. The rest of the action is abandoned and the error is shown with the
// routine name. Exceptions of other types pass through.
void frmFonteDadosConfig::Protegido(const QString& rotina, const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const platform::RuntimeError& e) {
        mdlPublic::ShowError(this, rotina, e);
    }
}

const QStringList& frmFonteDadosConfig::Formatos()
{
    // Built once, on first use. The backslashes in the fraction format break up the sequence of
    // two question marks and a slash, which a compiler with trigraphs enabled would read as a
    // backslash. The resulting text has plain question marks.
    static const QStringList formatos = {
        QStringLiteral("0.00"), QStringLiteral("#,##0"), QStringLiteral("#,##0.00"), QStringLiteral("#,##0;(#,##0)"),
        QStringLiteral("#,##0.00;(#,##0.00)"), QStringLiteral("$#,##0;($#,##0)"), QStringLiteral("$#,##0.00;($#,##0.00)"),
        QStringLiteral("0%"), QStringLiteral("0.00%"), QStringLiteral("0.00E+00"), QStringLiteral("##0.0E+0"),
        QStringLiteral("# ?/?"), QStringLiteral("# ?\?/?\?"), QStringLiteral("m/d/yy"), QStringLiteral("d-mmm-yy"),
        QStringLiteral("d-mmm"), QStringLiteral("mmm-yy"), QStringLiteral("h:mm AM/PM"), QStringLiteral("h:mm:ss AM/PM"),
        QStringLiteral("h:mm"), QStringLiteral("h:mm:ss"), QStringLiteral("m/d/yy h:mm"), QStringLiteral("mm:ss"),
        QStringLiteral("mm:ss.0"), QStringLiteral("@"), QStringLiteral("[h]:mm:ss"),
    };
    return formatos;
}

// Creates the controls without texts or data. Positions inside a group are relative to that group,
// so a group can be moved without touching its contents.
void frmFonteDadosConfig::CriarControles()
{
    // The three upper groups form columns with gaps of 225: 240 + 3735 = 3975, and the next begins
    // at 4200. The last one ends at 8160 + 3735 = 11895, which is also the right edge of the wide
    // group below, 240 + 11655.
    m_grpTipo = grupo(this, QStringLiteral("grpTipo"), twips(240, 1080, 3735, 4215));
    m_groupBox1 = grupo(this, QStringLiteral("GroupBox1"), twips(4200, 1080, 3735, 4215));
    m_groupBox2 = grupo(this, QStringLiteral("GroupBox2"), twips(8160, 1080, 3735, 4215));
    m_groupBox3 = grupo(this, QStringLiteral("GroupBox3"), twips(240, 5400, 11655, 2295));

    m_lblVariavel = rotulo(m_grpTipo, QStringLiteral("lblVariavel"), 360, TopoRotulo[0]);
    m_txtVariavel = caixa(m_grpTipo, QStringLiteral("txtVariavel"), 360, TopoCaixa[0]);
    m_lblTituloCampo = rotulo(m_grpTipo, QStringLiteral("lblTituloCampo"), 360, TopoRotulo[1]);
    m_txtTituloCampo = caixa(m_grpTipo, QStringLiteral("txtTituloCampo"), 360, TopoCaixa[1]);
    m_lblFormula = rotulo(m_grpTipo, QStringLiteral("lblFormula"), 360, TopoRotulo[2]);
    m_txtFormula = caixa(m_grpTipo, QStringLiteral("txtFormula"), 360, TopoCaixa[2]);
    // The two links take the place of a fourth label and box. The formula box ends at 2640 + 360 =
    // 3000, so they start just under it at 3120 and 3480.
    m_lblFormatoData = new RotuloLigacao(QStringLiteral("lblFormatoData"), m_grpTipo);
    m_lblFormatoData->setGeometry(twips(360, 3120, 3015, 300));
    m_lblFormatoData->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblInserirMedida = new RotuloLigacao(QStringLiteral("lblInserirMedida"), m_grpTipo);
    m_lblInserirMedida->setGeometry(twips(360, 3480, 3015, 300));
    m_lblInserirMedida->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_lblAgregacao = rotulo(m_groupBox1, QStringLiteral("lblAgregacao"), 360, TopoRotulo[0]);
    m_cboAgregacao = lista(m_groupBox1, QStringLiteral("cboAgregacao"), 360, TopoCaixa[0]);
    m_lblFormato = rotulo(m_groupBox1, QStringLiteral("lblFormato"), 360, TopoRotulo[1]);
    m_cboFormato = lista(m_groupBox1, QStringLiteral("cboFormato"), 360, TopoCaixa[1]);
    // Editable, so that a format outside the offered list can be shown and typed. NoInsert keeps
    // Enter from adding the typed text to the list.
    m_cboFormato->setEditable(true);
    m_cboFormato->setInsertPolicy(QComboBox::NoInsert);
    m_lblMostrarComo = rotulo(m_groupBox1, QStringLiteral("lblMostrarComo"), 360, TopoRotulo[2]);
    m_cboMostrarComo = lista(m_groupBox1, QStringLiteral("cboMostrarComo"), 360, TopoCaixa[2]);
    m_lblTipoDados = rotulo(m_groupBox1, QStringLiteral("lblTipoDados"), 360, TopoRotulo[3]);
    m_cboTipoDados = lista(m_groupBox1, QStringLiteral("cboTipoDados"), 360, TopoCaixa[3]);

    m_lblTextoTotal = rotulo(m_groupBox2, QStringLiteral("lblTextoTotal"), 360, TopoRotulo[0]);
    m_txtTextoTotal = caixa(m_groupBox2, QStringLiteral("txtTextoTotal"), 360, TopoCaixa[0]);
    m_lblAgregacaoTotal = rotulo(m_groupBox2, QStringLiteral("lblAgregacaoTotal"), 360, TopoRotulo[1]);
    m_cboAgregacaoTotal = lista(m_groupBox2, QStringLiteral("cboAgregacaoTotal"), 360, TopoCaixa[1]);
    m_lblAgregarPor = rotulo(m_groupBox2, QStringLiteral("lblAgregarPor"), 360, TopoRotulo[2]);
    m_cboAgregarPor = lista(m_groupBox2, QStringLiteral("cboAgregarPor"), 360, TopoCaixa[2]);
    m_lblFormulaTotal = rotulo(m_groupBox2, QStringLiteral("lblFormulaTotal"), 360, TopoRotulo[3]);
    // Narrower than the other boxes to leave room for the help icon. The box ends at 360 + 2655 =
    // 3015 and the icon at 3135 + 240 = 3375, the right edge of the full-width boxes above.
    m_txtFormulaTotal = caixa(m_groupBox2, QStringLiteral("txtFormulaTotal"), 360, TopoCaixa[3], 2655);
    m_picAjuda1 = new QLabel(m_groupBox2);
    m_picAjuda1->setObjectName(QStringLiteral("picAjuda1"));
    // The offset of 60 centres the icon, 240 high, on the box, which is 360 high.
    m_picAjuda1->setGeometry(twips(3135, TopoCaixa[3] + 60, 240, 240));
    m_picAjuda1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(m_picAjuda1->size()));
    m_picAjuda1->setScaledContents(true);

    m_lblOrdenacao = rotulo(m_groupBox3, QStringLiteral("lblOrdenacao"), 360, 360);
    m_cboOrdenacao = lista(m_groupBox3, QStringLiteral("cboOrdenacao"), 360, 720);
    m_lblOrdenarPor = rotulo(m_groupBox3, QStringLiteral("lblOrdenarPor"), 3720, 360);
    m_cboOrdenarPor = lista(m_groupBox3, QStringLiteral("cboOrdenarPor"), 3720, 720);
    m_lblClassificacao = rotulo(m_groupBox3, QStringLiteral("lblClassificacao"), 360, 1320);
    m_cboClassificacao = lista(m_groupBox3, QStringLiteral("cboClassificacao"), 360, 1680);

    m_cmdOK = new QPushButton(this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setGeometry(twips(9120, 8160, 1335, 615));
    // Qt makes buttons inside a QDialog auto-default, which lets Enter in another control press
    // them. Switching that off keeps Enter in a text box from saving the form through this button.
    m_cmdOK->setAutoDefault(false);
}

// Sets the texts of labels, button and tooltip. List entries and menu items are translated when
// PreencherListas and CriarMenus create them, so calling this again does not retranslate those.
void frmFonteDadosConfig::AplicarIdioma()
{
    shell::FramedDialog::AplicarIdioma();
    // The link labels sit in the same table as the plain ones because they convert to QLabel
    // pointers.
    const std::pair<QLabel*, Texto> textos[] = {
        {m_lblVariavel, Texto::RotuloNomeVariavel}, {m_lblTituloCampo, Texto::RotuloTitulo},
        {m_lblFormula, Texto::RotuloFormula}, {m_lblFormatoData, Texto::FormatoData},
        {m_lblInserirMedida, Texto::InserirMedida}, {m_lblAgregacao, Texto::RotuloAgregacao},
        {m_lblFormato, Texto::RotuloFormato}, {m_lblMostrarComo, Texto::RotuloMostrarComo},
        {m_lblTipoDados, Texto::RotuloTipoDados}, {m_lblTextoTotal, Texto::RotuloTextoTotal},
        {m_lblAgregacaoTotal, Texto::RotuloAgregacaoTotal}, {m_lblAgregarPor, Texto::RotuloAgregarPor},
        {m_lblFormulaTotal, Texto::RotuloFormulaTotal}, {m_lblOrdenacao, Texto::RotuloOrdenacao},
        {m_lblOrdenarPor, Texto::RotuloOrdenarPor}, {m_lblClassificacao, Texto::RotuloClassificacao},
    };
    for (const auto& [controle, texto] : textos)
        controle->setText(modSistema::ObterTexto(texto));
    m_cmdOK->setText(modSistema::ObterTexto(Texto::OK));
    m_picAjuda1->setToolTip(modSistema::ObterTexto(Texto::ExemploFormula));
}

// Fills the fixed lists with their codes and the two measure lists from the data source. The codes
// are what the row stores, so an entry may be moved or renamed but its number must stay.
void frmFonteDadosConfig::PreencherListas()
{
    for (QComboBox* c : {m_cboAgregacao, m_cboFormato, m_cboTipoDados, m_cboMostrarComo, m_cboOrdenacao,
                         m_cboClassificacao, m_cboAgregacaoTotal}) {
        // Clearing a box changes its current index. The blocker keeps that from reaching the
        // handlers if the lists are filled while they are connected.
        const QSignalBlocker bloqueio(c);
        c->clear();
    }
    preencher(m_cboAgregacao, {{Texto::Soma, 0}, {Texto::Contagem, 1}, {Texto::Media, 2}, {Texto::Maximo, 3},
                               {Texto::Minimo, 4}, {Texto::DesvioPadraoAmostra, 5}, {Texto::DesvioPadraoPopulacao, 6},
                               {Texto::VarianciaAmostra, 7}, {Texto::VarianciaPopulacao, 8}});
    m_cboFormato->addItems(Formatos());
    preencher(m_cboTipoDados, {{Texto::TipoDadosTexto, 1}, {Texto::TipoDadosNumero, 2}});
    preencher(m_cboMostrarComo, {{Texto::Normal, 0}, {Texto::PercentualLinha, 1}, {Texto::PercentualColuna, 2},
                                 {Texto::PercentualTotal, 3}});
    {
        // The first entry added to an empty combo box becomes the current one and emits
        // currentIndexChanged, which the blocker holds back for the length of this scope.
        const QSignalBlocker bloqueio(m_cboOrdenacao);
        preencher(m_cboOrdenacao, {{Texto::Nenhuma, 0}, {Texto::Crescente, 1}, {Texto::Decrescente, 2}});
    }
    CarregarMedidasOrdenacao();
    preencher(m_cboClassificacao, {{Texto::Crescente, 0}, {Texto::Decrescente, 1}});
    {
        const QSignalBlocker bloqueio(m_cboAgregacaoTotal);
        // These codes are separate from those of the field's own aggregation above: a sum is 1
        // here but 0 there, a count 3 here but 1 there. Code 4 has to stay equal to
        // TotalCalculado.
        preencher(m_cboAgregacaoTotal, {{Texto::Nenhuma, 0}, {Texto::Soma, 1}, {Texto::Media, 2},
                                        {Texto::Contagem, 3}, {Texto::AgregacaoCalculado, 4}, {Texto::Minimo, 5},
                                        {Texto::Maximo, 6}});
    }
    CarregarMedidasAgregacao();
}

// Offers the source's fields in the data position as ranking measures. The item data is the
// measure's Ordem, the number that RankOn is matched against when the row is loaded. With no open
// recordset the list stays empty.
void frmFonteDadosConfig::CarregarMedidasOrdenacao()
{
    m_cboOrdenarPor->clear();
    platform::ado::RecordsetPtr campos = clsFonte_Dados_Campos::instance().ListarPorID(m_idFonte);
    if (!campos || !campos->isOpen())
        return;
    for (; !campos->isEOF(); campos->MoveNext()) {
        if (campos->value(QStringLiteral("Posicao")).toString() == LayoutCampos::Dados)
            m_cboOrdenarPor->addItem(campos->value(QStringLiteral("Nome")).toString(),
                                     campos->value(QStringLiteral("Ordem")).toInt());
    }
}

// Offers the same measures as the ranking list, but keyed by VarName because AgregarPor holds a
// text. An empty list leaves no selection, and cmdOK_Click then does not accept a total row.
void frmFonteDadosConfig::CarregarMedidasAgregacao()
{
    m_cboAgregarPor->clear();
    platform::ado::RecordsetPtr campos = clsFonte_Dados_Campos::instance().ListarPorID(m_idFonte);
    if (!campos || !campos->isOpen())
        return;
    for (; !campos->isEOF(); campos->MoveNext()) {
        if (campos->value(QStringLiteral("Posicao")).toString() == LayoutCampos::Dados)
            m_cboAgregarPor->addItem(campos->value(QStringLiteral("Nome")).toString(),
                                     campos->value(QStringLiteral("VarName")).toString());
    }
}

// Loads the row into the shared instance and copies it to the controls. The instance stays filled
// afterwards, and HabilitarControles, FormulasConhecidas and cmdOK_Click rely on that.
void frmFonteDadosConfig::CarregarCampo(qint32 id)
{
    clsFonte_Dados_Campos& campo = clsFonte_Dados_Campos::instance();
    campo.ID_Fonte_Dados_Campo = id;
    campo.Consultar();
    m_txtTituloCampo->setText(campo.Caption);
    m_txtVariavel->setText(campo.VarName);
    m_txtFormula->setText(campo.Name_Formula);
    selecionar(m_cboAgregacao, campo.AggregateFunc);
    // A stored format that is none of the offered ones is shown as it is.
    m_cboFormato->setCurrentIndex(m_cboFormato->findText(campo.NumberFormat, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Must follow setCurrentIndex, which overwrites the edit text. A stored "h:mm" is found and
    // selected. A stored "000" is not in the list, so the index becomes -1 and the text is put
    // back here.
    m_cboFormato->setEditText(campo.NumberFormat);
    selecionar(m_cboTipoDados, campo.DataType);
    m_txtTextoTotal->setText(campo.GroupFooterCaption);
    selecionar(m_cboMostrarComo, campo.DisplayAs);
    selecionar(m_cboOrdenacao, campo.RankStyle);
    selecionar(m_cboOrdenarPor, campo.RankOn);
    selecionar(m_cboClassificacao, campo.SortType);
    selecionar(m_cboAgregacaoTotal, campo.GroupFooterType);
    // This box carries texts (the measures' VarName) as its item data.
    m_cboAgregarPor->setCurrentIndex(m_cboAgregarPor->findData(campo.AgregarPor));
    m_txtFormulaTotal->setText(campo.GroupFooterExpression);
}

// Enables controls by the position of the loaded field. A calculated measure gets the formula box
// and the insert link, a row field gets the total group, and fields outside the data position get
// ranking and the date link.
void frmFonteDadosConfig::HabilitarControles()
{
    const clsFonte_Dados_Campos& campo = clsFonte_Dados_Campos::instance();
    const bool dado = campo.Posicao == LayoutCampos::Dados;
    // The calculated flag counts just for a field in the data position, the same condition
    // FormulasConhecidas uses to decide whether the formula is checked.
    const bool calculado = dado && campo.Calculado;
    const bool linha = campo.Posicao == LayoutCampos::Linhas;
    m_txtTituloCampo->setEnabled(true);
    m_txtVariavel->setEnabled(false);
    m_txtFormula->setEnabled(calculado);
    m_lblInserirMedida->setEnabled(calculado);
    m_lblFormatoData->setEnabled(!dado);
    for (QWidget* w : {static_cast<QWidget*>(m_cboAgregacao), static_cast<QWidget*>(m_cboFormato),
                       static_cast<QWidget*>(m_cboMostrarComo)})
        w->setEnabled(dado);
    m_cboTipoDados->setEnabled(true);
    m_cboClassificacao->setEnabled(true);
    m_cboOrdenacao->setEnabled(!dado);
    m_cboOrdenarPor->setEnabled(!dado);
    // The casts give the braced list a single element type. It mixes line edits and combo boxes,
    // and the loop could not deduce a type from them otherwise.
    for (QWidget* w : {static_cast<QWidget*>(m_txtTextoTotal), static_cast<QWidget*>(m_cboAgregacaoTotal),
                       static_cast<QWidget*>(m_cboAgregarPor), static_cast<QWidget*>(m_txtFormulaTotal)})
        w->setEnabled(linha);
}

// Builds the popup for date expressions, with one submenu per database, and the popup listing the
// measures a formula can use. Both send their choice to Menu_Execute.
void frmFonteDadosConfig::CriarMenus()
{
    m_menuFormatoData = new QMenu(QStringLiteral("Context Menu"), this);
    m_menuFormatoData->setObjectName(QStringLiteral("Menu9"));
    const std::pair<int, QString> bancos[] = {{91, QStringLiteral("Microsoft Access")},
                                              {92, QStringLiteral("Microsoft SQL Server")},
                                              {93, QStringLiteral("Oracle")}};
    for (const auto& [idBanco, nomeBanco] : bancos) {
        QMenu* submenu = m_menuFormatoData->addMenu(nomeBanco);
        submenu->menuAction()->setData(idBanco);
        const std::pair<int, Texto> partes[] = {{1, Texto::Ano}, {2, Texto::Mes}, {3, Texto::Semana}};
        for (const auto& [n, texto] : partes) {
            QAction* acao = submenu->addAction(modSistema::ObterTexto(texto));
            // Gives the key into partesData: Oracle, 93, with the week, 3, becomes 933.
            const int id = idBanco * 10 + n;
            acao->setData(id);
            connect(acao, &QAction::triggered, this,
                    [this, id] { Protegido(QStringLiteral("Menu_Execute"), [this, id] { Menu_Execute(id, QString()); }); },
                    Qt::DirectConnection);
        }
    }

    m_menuMedidas = new QMenu(QStringLiteral("Context Menu"), this);
    m_menuMedidas->setObjectName(QStringLiteral("Menu1"));
    platform::ado::RecordsetPtr medidas = clsFonte_Dados_Campos::instance().ListarMedidasPorID(m_idFonte);
    // Measure entries count up from 11. Menu_Execute looks for the id among the date parts first,
    // so these numbers have to stay below 911.
    int id = 11;
    if (medidas && medidas->isOpen()) {
        for (; !medidas->isEOF(); medidas->MoveNext()) {
            // Leaves out the field being edited, since a formula that uses its own field is
            // circular. The id does not advance for it, so numbering stays continuous.
            if (medidas->value(QStringLiteral("ID_Fonte_Dados_Campo")).toInt() == m_idCampo)
                continue;
            const QString varName = medidas->value(QStringLiteral("VarName")).toString();
            QAction* acao = m_menuMedidas->addAction(medidas->value(QStringLiteral("Caption")).toString()
                                                     + QStringLiteral(" (") + varName + QLatin1Char(')'));
            acao->setData(id);
            acao->setProperty("parametro", varName);
            // The lambda holds its own copies of id and name, so it does not depend on the
            // recordset, which has moved on by the time an entry is chosen.
            connect(acao, &QAction::triggered, this,
                    [this, id, varName] {
                        Protegido(QStringLiteral("Menu_Execute"), [this, id, varName] { Menu_Execute(id, varName); });
                    },
                    Qt::DirectConnection);
            ++id;
        }
    }
    // With no measure to offer, the link would open an empty menu. This overrides what
    // HabilitarControles set, so it has to run later.
    if (m_menuMedidas->actions().isEmpty())
        m_lblInserirMedida->setEnabled(false);
}

// Handles both popups. A date part replaces the whole formula and ignores parametro, while a
// measure name goes in at the cursor, replacing any selected text, so a formula can be built up
// from several picks.
void frmFonteDadosConfig::Menu_Execute(int id, const QString& parametro)
{
    for (const ParteData& parte : partesData()) {
        if (parte.id != id)
            continue;
        // The source column of the field: its variable name after the first "_".
        const QString variavel = m_txtVariavel->text();
        // Splits at the first underscore, so later ones stay in the column name: dt_Data_Venda
        // gives Data_Venda.
        const qsizetype traco = variavel.indexOf(QLatin1Char('_'));
        const QString coluna = traco < 0 ? QString() : variavel.mid(traco + 1);
        m_txtFormula->setText(parte.prefixo + coluna + parte.sufixo);
        return;
    }
    m_txtFormula->insert(parametro);
}

// Keeps the total formula box in step with the chosen total type. Leaving the calculated type
// discards the typed formula, so that none is saved with a plain sum or average. Focus goes to the
// control to fill in next.
void frmFonteDadosConfig::cboAgregacaoTotal_Click()
{
    // With nothing selected currentData() is invalid and converts to 0, which takes the other
    // branch.
    if (m_cboAgregacaoTotal->currentData().toInt() == TotalCalculado) {
        m_txtFormulaTotal->setEnabled(true);
        m_txtFormulaTotal->setFocus();
    } else {
        m_txtFormulaTotal->clear();
        m_txtFormulaTotal->setEnabled(false);
        m_cboAgregarPor->setFocus();
    }
}

void frmFonteDadosConfig::cboOrdenacao_Click()
{
    // Code 0 means no ranking, so the focus moves on to the ranking measure just when a direction
    // was chosen.
    if (m_cboOrdenacao->currentIndex() >= 0 && m_cboOrdenacao->currentData().toInt() != 0)
        m_cboOrdenarPor->setFocus();
}

// Runs the checks first and writes to the shared instance only after they pass, so a rejected form
// leaves the loaded row as it was and the dialog open.
void frmFonteDadosConfig::cmdOK_Click()
{
    // Trimming is for the test alone: a title of blanks is refused, but an accepted title is
    // stored with its spaces as typed.
    if (m_txtTituloCampo->text().trimmed().isEmpty()) {
        platform::Services::instance().messageBox(modSistema::ObterTexto(Texto::InformeTitulo), platform::vbOKOnly | platform::vbExclamation,
                                                  modSistema::ObterTexto(Texto::Atencao));
        m_txtTituloCampo->setFocus();
        return;
    }
    // A total row needs the measure it is computed for.
    if (m_cboAgregacaoTotal->currentIndex() >= 0 && m_cboAgregacaoTotal->currentData().toInt() != 0
        && m_cboAgregarPor->currentIndex() < 0)
        return;
    // The check shows its own message and sets the focus, so there is nothing more to report here.
    if (!FormulasConhecidas())
        return;
    // The instance still holds the loaded row, so properties without a control here keep their
    // values when it is saved.
    clsFonte_Dados_Campos& campo = clsFonte_Dados_Campos::instance();
    campo.Caption = m_txtTituloCampo->text();
    campo.VarName = m_txtVariavel->text();
    campo.Name_Formula = m_txtFormula->text();
    lerCodigo(m_cboAgregacao, campo.AggregateFunc);
    campo.NumberFormat = m_cboFormato->currentText();
    lerCodigo(m_cboTipoDados, campo.DataType);
    campo.GroupFooterCaption = m_txtTextoTotal->text();
    lerCodigo(m_cboMostrarComo, campo.DisplayAs);
    lerCodigo(m_cboOrdenacao, campo.RankStyle);
    lerCodigo(m_cboOrdenarPor, campo.RankOn);
    lerCodigo(m_cboClassificacao, campo.SortType);
    lerCodigo(m_cboAgregacaoTotal, campo.GroupFooterType);
    // lerCodigo cannot serve here because the item data is a text, not a number. As with the
    // codes, no selection keeps the loaded value.
    if (m_cboAgregarPor->currentIndex() >= 0)
        campo.AgregarPor = m_cboAgregarPor->currentData().toString();
    campo.GroupFooterExpression = m_txtFormulaTotal->text();
    // A runtime error while saving is caught by Protegido before accept() is reached, so the
    // dialog stays open with the user's input.
    campo.Alterar();
    accept();
}

// Returns true when the formulas in use refer to known fields and the field's own formula does not
// lead back to itself. It stops at the first problem, names the offending field in a message and
// puts the focus on that box.
bool frmFonteDadosConfig::FormulasConhecidas()
{
    clsFonte_Dados_Campos& campo = clsFonte_Dados_Campos::instance();
    const bool medidaCalculada = campo.Posicao == LayoutCampos::Dados && campo.Calculado;
    const bool totalCalculado = m_cboAgregacaoTotal->currentIndex() >= 0
                                && m_cboAgregacaoTotal->currentData().toInt() == TotalCalculado;
    // A formula not in use is not checked, and with neither in use the field list is not read at
    // all.
    if (!medidaCalculada && !totalCalculado)
        return true;
    QStringList nomes;
    // The formulas of the other calculated fields, by which this one might come back to itself.
    QHash<QString, QString> outras;
    platform::ado::RecordsetPtr campos = campo.ListarPorID(m_idFonte);
    for (; campos && campos->isOpen() && !campos->isEOF(); campos->MoveNext()) {
        const QString nome = campos->value(QStringLiteral("VarName")).toString();
        // The edited field's own name goes in as well, so using it counts as known here and is
        // left to the circular test, which has a more fitting message.
        nomes << nome;
        // The edited field is left out because its stored formula may be outdated. The circular
        // test receives the text now in the box instead.
        if (campos->value(QStringLiteral("Calculado")).toBool()
            && campos->value(QStringLiteral("ID_Fonte_Dados_Campo")).toInt() != m_idCampo)
            outras.insert(nome, campos->value(QStringLiteral("Name_Formula")).toString());
    }
    const std::pair<QLineEdit*, bool> formulas[] = {{m_txtFormula, medidaCalculada}, {m_txtFormulaTotal, totalCalculado}};
    for (const auto& [caixa, verificar] : formulas) {
        if (!verificar)
            continue;
        Texto motivo = Texto::FormulaCampoInexistente;
        // An empty result means that no unknown name was found. The second argument tells the
        // helper whether it is looking at the total formula.
        QString nome = VerificacaoFormula::NomeDesconhecido(caixa->text(), caixa == m_txtFormulaTotal, nomes);
        // The circular test applies to the field's own formula, and just after its names proved
        // known. For example, M1 typed as M2+1 while M2 is stored as M1*2 would lead back to M1.
        if (nome.isEmpty() && caixa == m_txtFormula) {
            motivo = Texto::FormulaUsaProprioCampo;
            nome = VerificacaoFormula::NomeCircular(m_txtVariavel->text(), caixa->text(), outras);
        }
        if (nome.isEmpty())
            continue;
        platform::Services::instance().messageBox(modSistema::ObterTexto(motivo) + QLatin1Char(' ') + nome,
                                                  platform::vbOKOnly | platform::vbExclamation,
                                                  modSistema::ObterTexto(Texto::Atencao));
        caixa->setFocus();
        return false;
    }
    return true;
}
