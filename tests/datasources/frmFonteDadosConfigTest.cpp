/*
 * Opens the field dialog frmFonteDadosConfig on rows of Fonte_Dados_Campos, works its controls,
 * and reads the table back to see what OK wrote or refused to write. Each fixture test starts with
 * the same six fields of one source and an open transaction; changes go through the shared
 * connection modADO::Conexao, so TearDown can roll them back. The two VerificacaoFormulaTest
 * tables call the name checks directly, without a window or a database, and the fixture tests then
 * show the same rules enforced by the OK button. Messages are not displayed but recorded by the
 * fixture, and boxTexts() accumulates them through a test unless the requests are cleared.
 */
#include "datasources/DesignerFixture.h"

#include "datasources/RotuloLigacao.h"
#include "datasources/VerificacaoFormula.h"
#include "datasources/frmFonteDadosConfig.h"
#include "repository/modADO.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using platform::Variant;

// Adds to DesignerTest a set of fields covering the four areas a field can stand in: measures (one
// of them calculated), row, column and filter. The position code tells the area: 4D for measures,
// 1L for the row, 2C for the column and 3F for the filter.
class frmFonteDadosConfigTest : public DesignerTest {
protected:
    // The base must run first, since vendas and the connection come from it. The transaction
    // begins last, so the six fields lie outside it and the rollback in TearDown undoes only what
    // the test itself changed.
    void SetUp() override
    {
        DesignerTest::SetUp();
        valor = addField(vendas, QStringLiteral("Valor"), QStringLiteral("4D"), 1);
        qtd = addField(vendas, QStringLiteral("Qtd"), QStringLiteral("4D"), 2);
        calculado = addField(vendas, QStringLiteral("Calculado"), QStringLiteral("4D"), 3, true);
        linha = addField(vendas, QStringLiteral("Data_Venda"), QStringLiteral("1L"), 1);
        // A fixed VarName with an invented prefix: the date formulas expected later read
        // Data_Venda without ID12_, so a prefix that leaked into them would show.
        run(QStringLiteral("UPDATE Fonte_Dados_Campos SET VarName = 'ID12_Data_Venda' WHERE ID_Fonte_Dados_Campo = ?"), {Variant(linha)});
        coluna = addField(vendas, QStringLiteral("Loja"), QStringLiteral("2C"), 1);
        filtro = addField(vendas, QStringLiteral("Regiao"), QStringLiteral("3F"), 1);
        // The caption now differs from the field's name, which lets the tests tell lists that show
        // names (Valor) from menus that show captions (Receita).
        run(QStringLiteral("UPDATE Fonte_Dados_Campos SET Caption = 'Receita' WHERE ID_Fonte_Dados_Campo = ?"), {Variant(valor)});
        modADO::Conexao->beginTransaction();
    }
    // The guard covers a connection that is gone or a transaction that has already ended; the
    // rollback has to come before the base tears its part down.
    void TearDown() override
    {
        if (modADO::Conexao && modADO::Conexao->inTransaction())
            modADO::Conexao->rollbackTransaction();
        DesignerTest::TearDown();
    }
    // The column name is pasted into the SQL because a placeholder can stand only for a value, so
    // pass nothing but a literal column name. The id is bound.
    Variant column(qint32 id, const QString& name) const
    {
        return scalar(QStringLiteral("SELECT %1 FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados_Campo = ?").arg(name), {Variant(id)});
    }
    // Renders each action as text=data, for example Ano=911, so that one list comparison checks
    // labels, ids and order together. Submenus are not entered; callers pass them in separately.
    static QStringList texts(const QMenu* menu)
    {
        QStringList t;
        for (const QAction* a : menu->actions())
            t << a->text() + QLatin1Char('=') + a->data().toString();
        return t;
    }

    // Ids of the rows SetUp adds; they are 0 until it has run.
    qint32 valor = 0, qtd = 0, calculado = 0, linha = 0, coluna = 0, filtro = 0;
};

// Builds one dialog per area and compares its controls with a row of nine flags. Nothing is
// clicked, so the result depends only on the stored field.
TEST_F(frmFonteDadosConfigTest, TheFieldsAreaDecidesWhichControlsAreEnabled)
{
    struct Caso {
        const char* nome;
        qint32 campo;
        // titulo variavel formula inserir formatoData agregacao/formato/mostrar tipo/classif ordenacao/por total(4)
        bool esperado[9];
    };
    // Each row reads in the order of the comment above the array. The variable box is off in all
    // five, only the calculated measure may edit a formula, and only the row field has the total
    // controls. The sorting flag is on for row, column and filter but off for both measures.
    const Caso casos[] = {
        {"calculated measure", calculado, {true, false, true, true, false, true, true, false, false}},
        {"measure", valor, {true, false, false, false, false, true, true, false, false}},
        {"row", linha, {true, false, false, false, true, false, true, true, true}},
        {"column", coluna, {true, false, false, false, true, false, true, true, false}},
        {"filter", filtro, {true, false, false, false, true, false, true, true, false}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        frmFonteDadosConfig d(c.campo, vendas);
        const bool* e = c.esperado;
        EXPECT_EQ(d.txtTituloCampo()->isEnabled(), e[0]);
        EXPECT_EQ(d.txtVariavel()->isEnabled(), e[1]);
        EXPECT_EQ(d.txtFormula()->isEnabled(), e[2]);
        EXPECT_EQ(d.lblInserirMedida()->isEnabled(), e[3]);
        EXPECT_EQ(d.lblFormatoData()->isEnabled(), e[4]);
        // The casts give the list one element type; without them the compiler could not deduce it
        // from different widget classes. The object name in the message tells which of the three
        // failed.
        for (QWidget* w : {static_cast<QWidget*>(d.cboAgregacao()), static_cast<QWidget*>(d.cboFormato()),
                           static_cast<QWidget*>(d.cboMostrarComo())})
            EXPECT_EQ(w->isEnabled(), e[5]) << w->objectName().toStdString();
        EXPECT_EQ(d.cboTipoDados()->isEnabled(), e[6]);
        EXPECT_EQ(d.cboClassificacao()->isEnabled(), e[6]);
        EXPECT_EQ(d.cboOrdenacao()->isEnabled(), e[7]);
        EXPECT_EQ(d.cboOrdenarPor()->isEnabled(), e[7]);
        for (QWidget* w : {static_cast<QWidget*>(d.txtTextoTotal()), static_cast<QWidget*>(d.cboAgregacaoTotal()),
                           static_cast<QWidget*>(d.cboAgregarPor()), static_cast<QWidget*>(d.txtFormulaTotal())})
            EXPECT_EQ(w->isEnabled(), e[8]) << w->objectName().toStdString();
    }

    // A calculated measure with no other measure has nothing to insert.
    run(QStringLiteral("DELETE FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados_Campo IN (?, ?)"), {Variant(valor), Variant(qtd)});
    // Built after the delete, so its menu sees only the calculated measure, and a field is never
    // offered for insertion into its own formula.
    frmFonteDadosConfig sozinho(calculado, vendas);
    EXPECT_TRUE(sozinho.menuMedidas()->actions().isEmpty());
    EXPECT_FALSE(sozinho.lblInserirMedida()->isEnabled());
}

// Stores known codes in the row field first, then checks both what each list offers and which
// entry the dialog selects for those codes.
TEST_F(frmFonteDadosConfigTest, TheListsCarryTheCodeTablesAndTheSourcesMeasures)
{
    // Moves Qtd from place 2 to place 1, where Valor already stands, to create a tie for the
    // order-by list.
    run(QStringLiteral("UPDATE Fonte_Dados_Campos SET Ordem = 1 WHERE ID_Fonte_Dados_Campo = ?"), {Variant(qtd)});
    // RankOn holds a measure's place, while AgregarPor holds a VarName. The other values are list
    // codes, chosen away from the first entry so that a box left at its default would fail the
    // checks below.
    run(QStringLiteral("UPDATE Fonte_Dados_Campos SET RankOn = 1, RankStyle = 2, GroupFooterType = 3, AgregarPor = ?, "
                       "SortType = 1, DataType = 2 WHERE ID_Fonte_Dados_Campo = ?"),
        {column(qtd, QStringLiteral("VarName")), Variant(linha)});
    frmFonteDadosConfig d(linha, vendas);
    // Lists a combo as text=data in display order, so wrong codes and wrong order both fail the
    // comparison.
    const auto entradas = [](const QComboBox* c) {
        QStringList t;
        for (int i = 0; i < c->count(); ++i)
            t << c->itemText(i) + QLatin1Char('=') + c->itemData(i).toString();
        return t;
    };
    // Text number and code run in step: entry n shows text 90 + n, so code 3 shows text 93.
    EXPECT_EQ(entradas(d.cboAgregacao()),
              (QStringList{texto(90) + "=0", texto(91) + "=1", texto(92) + "=2", texto(93) + "=3", texto(94) + "=4",
                           texto(95) + "=5", texto(96) + "=6", texto(97) + "=7", texto(98) + "=8"}));
    // These labels are written out in Portuguese, so the comparison holds only while the program
    // runs in that language.
    EXPECT_EQ(entradas(d.cboAgregacaoTotal()),
              (QStringList{QStringLiteral("Nenhuma=0"), QStringLiteral("Soma=1"), QStringLiteral("Média=2"),
                           QStringLiteral("Contagem=3"), QStringLiteral("Calculado=4"), QStringLiteral("Mínimo=5"),
                           QStringLiteral("Máximo=6")}));
    EXPECT_EQ(entradas(d.cboTipoDados()), (QStringList{QStringLiteral("Texto=1"), QStringLiteral("Número=2")}));
    EXPECT_EQ(entradas(d.cboMostrarComo()).size(), 4);
    EXPECT_EQ(entradas(d.cboClassificacao()), (QStringList{QStringLiteral("Crescente=0"), QStringLiteral("Decrescente=1")}));
    EXPECT_EQ(d.cboFormato()->count(), 26);
    EXPECT_EQ(d.cboFormato()->itemText(0), QStringLiteral("0.00"));
    EXPECT_EQ(d.cboFormato()->itemText(12), QStringLiteral("# ?\?/?\?"));
    EXPECT_EQ(d.cboFormato()->itemText(25), QStringLiteral("[h]:mm:ss"));
    // The source's measures in place order: by name with their place, by name with their VarName.
    EXPECT_EQ(entradas(d.cboOrdenarPor()),
              (QStringList{QStringLiteral("Valor=1"), QStringLiteral("Qtd=1"), QStringLiteral("Calculado=3")}));
    // Item 1 is Qtd in this list too, which is why the stored AgregarPor selects index 1 further
    // down.
    EXPECT_EQ(d.cboAgregarPor()->itemData(1).toString(), column(qtd, QStringLiteral("VarName")).toString());

    // Two measures at place 1: the first is the one selected.
    EXPECT_EQ(d.cboOrdenarPor()->currentIndex(), 0);
    // Looked up by code, not by position: RankStyle was stored as 2, and GroupFooterType as 3,
    // which is Contagem.
    EXPECT_EQ(d.cboOrdenacao()->currentData().toInt(), 2);
    EXPECT_EQ(d.cboAgregacaoTotal()->currentData().toInt(), 3);
    EXPECT_EQ(d.cboAgregarPor()->currentIndex(), 1);
    // Codes of this list start at 0, so the stored 1 is the second entry, Decrescente.
    EXPECT_EQ(d.cboClassificacao()->currentIndex(), 1);
    // Codes of this list start at 1, so the stored 2 is also the second entry, Número.
    EXPECT_EQ(d.cboTipoDados()->currentIndex(), 1);
    // A row field stored with a total that is not calculated still opens with the formula box enabled.
    EXPECT_TRUE(d.txtFormulaTotal()->isEnabled());
    EXPECT_EQ(d.picAjuda1()->toolTip(), texto(364));
}

// Covers the two ways a menu feeds the formula box: a date part replaces the whole text, while a
// measure is inserted at the caret or over the selection.
TEST_F(frmFonteDadosConfigTest, TheDatePartMenuComposesTheFormulaAndTheMeasureMenuInsertsAtTheCaret)
{
    frmFonteDadosConfig d(linha, vendas);
    const QList<QAction*> bancos = d.menuFormatoData()->actions();
    // Fatal on purpose, because the menus are indexed by position further down.
    ASSERT_EQ(bancos.size(), 3);
    QStringList estrutura;
    // Flattens the two levels into one list: each database entry is followed by its own three
    // parts.
    for (QAction* banco : bancos) {
        estrutura << banco->text() + QLatin1Char('=') + banco->data().toString();
        estrutura << texts(banco->menu());
    }
    EXPECT_EQ(estrutura, (QStringList{QStringLiteral("Microsoft Access=91"), QStringLiteral("Ano=911"), QStringLiteral("Mês=912"),
                                      QStringLiteral("Semana=913"), QStringLiteral("Microsoft SQL Server=92"), QStringLiteral("Ano=921"),
                                      QStringLiteral("Mês=922"), QStringLiteral("Semana=923"), QStringLiteral("Oracle=93"),
                                      QStringLiteral("Ano=931"), QStringLiteral("Mês=932"), QStringLiteral("Semana=933")}));
    struct Caso {
        int id;
        const char* formula;
    };
    // The first two digits of an id are the database entry and the last is the part: 922 is 92
    // (SQL Server) with 2 (month), and 933 is 93 (Oracle) with 3 (week).
    const Caso casos[] = {
        {922, "datepart(month,Data_Venda)"}, {933, "to_char(Data_Venda,'WW')"}, {911, "datepart('yyyy',Data_Venda)"},
        {923, "datepart(week,Data_Venda)"},  {931, "to_char(Data_Venda,'YYYY')"},
    };
    // The same dialog serves all the ids, so each comparison also shows that the earlier formula
    // was replaced and not added to.
    for (const Caso& c : casos) {
        d.Menu_Execute(c.id, QString());
        EXPECT_EQ(d.txtFormula()->text(), QString::fromUtf8(c.formula)) << c.id;
    }
    // Chosen from the menu, the action does the same.
    bancos.at(1)->menu()->actions().at(1)->trigger();
    EXPECT_EQ(d.txtFormula()->text(), QStringLiteral("datepart(month,Data_Venda)"));

    frmFonteDadosConfig c(calculado, vendas);
    // Read back from the table because, unlike the row field's, these VarNames were not fixed by
    // SetUp.
    const QString vQtd = column(qtd, QStringLiteral("VarName")).toString();
    const QString vValor = column(valor, QStringLiteral("VarName")).toString();
    // By caption, never the field itself, ids from 11.
    EXPECT_EQ(texts(c.menuMedidas()), (QStringList{QStringLiteral("Qtd (%1)=11").arg(vQtd), QStringLiteral("Receita (%1)=12").arg(vValor)}));
    c.txtFormula()->setText(QStringLiteral("a + b"));
    // Position 4 with length 1 selects the b of "a + b", so the insertion has to replace it.
    c.txtFormula()->setSelection(4, 1);
    c.menuMedidas()->actions().at(0)->trigger();
    EXPECT_EQ(c.txtFormula()->text(), QStringLiteral("a + ") + vQtd);
    // With nothing selected and the caret at 0, the name goes in front. The direct call hands over
    // id 12 with the VarName as its second argument, which the date ids left empty.
    c.txtFormula()->setCursorPosition(0);
    c.Menu_Execute(12, vValor);
    EXPECT_EQ(c.txtFormula()->text(), vValor + QStringLiteral("a + ") + vQtd);
}

// Follows two fields through OK: a measure refused for its blank title and then saved, and a row
// field refused for a total with no measure and then saved.
TEST_F(frmFonteDadosConfigTest, OkWritesTheRowUnlessTheTitleOrTheTotalsMeasureIsMissing)
{
    // Puts values in two columns this dialog will not touch, so that the save can be checked for
    // returning them unchanged, quotes included.
    run(QStringLiteral("UPDATE Fonte_Dados_Campos SET NumberFormat = '0,0 \"kg\"', GroupFooterExpression = 'x' "
                       "WHERE ID_Fonte_Dados_Campo = ?"),
        {Variant(valor)});
    {
        frmFonteDadosConfig d(valor, vendas);
        EXPECT_EQ(d.cboFormato()->currentText(), QStringLiteral("0,0 \"kg\""));
        // A title made only of spaces counts as missing.
        d.txtTituloCampo()->setText(QStringLiteral("  "));
        d.cmdOK()->click();
        EXPECT_EQ(boxTexts(), QStringList{texto(346)});
        EXPECT_EQ(services->requestsOf(QStringLiteral("messageBox")).first().title, texto(267));
        // QDialog starts with result 0 and only accept() makes it Accepted, so 0 means that OK did
        // not close the dialog with success.
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(column(valor, QStringLiteral("Caption")).toString(), QStringLiteral("Receita"));

        // The outer spaces are deliberate: the blank check ignores them, yet the title is stored
        // exactly as typed.
        d.txtTituloCampo()->setText(QStringLiteral(" Receita líquida "));
        // Selected by code here and by position on the next line; the value read back as DisplayAs
        // shows that position 3 also carries code 3.
        d.cboAgregacao()->setCurrentIndex(d.cboAgregacao()->findData(2));
        d.cboMostrarComo()->setCurrentIndex(3);
        d.cmdOK()->click();
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(column(valor, QStringLiteral("Caption")).toString(), QStringLiteral(" Receita líquida "));
    EXPECT_EQ(column(valor, QStringLiteral("AggregateFunc")).toInt(), 2);
    EXPECT_EQ(column(valor, QStringLiteral("DisplayAs")).toInt(), 3);
    // What the dialog does not change goes back as it was read.
    EXPECT_EQ(column(valor, QStringLiteral("NumberFormat")).toString(), QStringLiteral("0,0 \"kg\""));
    EXPECT_EQ(column(valor, QStringLiteral("GroupFooterExpression")).toString(), QStringLiteral("x"));
    EXPECT_EQ(column(valor, QStringLiteral("Posicao")).toString(), QStringLiteral("4D"));
    EXPECT_EQ(column(valor, QStringLiteral("Ordem")).toInt(), 1);
    // No selection in the rank-on box keeps the stored -1.
    EXPECT_EQ(column(valor, QStringLiteral("RankOn")).toInt(), -1);

    // A row field has neither an aggregate nor, so far, a measure to be ordered by, so both boxes
    // open with no selection.
    frmFonteDadosConfig r(linha, vendas);
    EXPECT_EQ(r.cboAgregacao()->currentIndex(), -1);
    EXPECT_EQ(r.cboOrdenarPor()->currentIndex(), -1);
    // Code 4 is the calculated total, the choice that opens the formula box. Going on to code 1
    // empties the box as well as disabling it, so no stale formula can be saved with a plain sum.
    r.cboAgregacaoTotal()->setCurrentIndex(r.cboAgregacaoTotal()->findData(4));
    EXPECT_TRUE(r.txtFormulaTotal()->isEnabled());
    r.txtFormulaTotal()->setText(QStringLiteral("groupsum(ID1_Valor) / 2"));
    r.cboAgregacaoTotal()->setCurrentIndex(r.cboAgregacaoTotal()->findData(1));
    EXPECT_FALSE(r.txtFormulaTotal()->isEnabled());
    EXPECT_TRUE(r.txtFormulaTotal()->text().isEmpty());
    // A total without the measure it is computed for: silently nothing.
    r.cmdOK()->click();
    EXPECT_EQ(r.result(), 0);
    EXPECT_EQ(column(linha, QStringLiteral("GroupFooterType")).toInt(), 0);
    // The one message is still that of the blank title above, which shows that this refusal added
    // none.
    EXPECT_EQ(boxTexts().size(), 1);
    // Item 0 is Valor, the measure that was missing, and OK now goes through.
    r.cboAgregarPor()->setCurrentIndex(0);
    r.cboOrdenacao()->setCurrentIndex(0);
    r.cmdOK()->click();
    EXPECT_EQ(r.result(), int(QDialog::Accepted));
    EXPECT_EQ(column(linha, QStringLiteral("GroupFooterType")).toInt(), 1);
    EXPECT_EQ(column(linha, QStringLiteral("AgregarPor")).toString(), column(valor, QStringLiteral("VarName")).toString());
    // The formula typed while the total was calculated had been cleared, so an empty expression
    // reaches the table.
    EXPECT_TRUE(column(linha, QStringLiteral("GroupFooterExpression")).toString().isEmpty());
    // The aggregate box without a selection is stored as -1, as is the rank-on box.
    EXPECT_EQ(column(linha, QStringLiteral("AggregateFunc")).toInt(), -1);
    EXPECT_EQ(column(linha, QStringLiteral("RankOn")).toInt(), -1);
    EXPECT_EQ(column(linha, QStringLiteral("RankStyle")).toInt(), 0);

    // Close writes nothing.
    frmFonteDadosConfig f(filtro, vendas);
    f.txtTituloCampo()->setText(QStringLiteral("Outro"));
    f.cmdFechar()->click();
    EXPECT_EQ(column(filtro, QStringLiteral("Caption")).toString(), QStringLiteral("Regiao"));
}

// The names a formula uses must be VarNames of the source's fields, whatever their case.
TEST(VerificacaoFormulaTest, TheFirstNameNoFieldCarriesIsTheUnknownOne)
{
    // The known names carry their ID prefix, so a bare field name such as Lucro does not match.
    const QStringList campos = {QStringLiteral("ID1_Valor"), QStringLiteral("ID2_Qtd"), QStringLiteral("ID4_Data_Venda")};
    // An empty third value means that no unknown name is found; grupos is true for the formulas
    // that use group functions. With ID9_Custo ahead of ID8_Frete the answer is ID9_Custo, so the
    // order is that of reading and not of the alphabet. Function names such as iif, abs and
    // groupsum are not reported as fields.
    const struct {
        const char* formula;
        bool grupos;
        const char* desconhecido;
    } casos[] = {
        {"ID1_Valor / ID2_Qtd", false, ""},
        {"id1_valor * 2", false, ""},
        {"ID1_Valor + ID9_Custo - ID8_Frete", false, "ID9_Custo"},
        {"iif(ID2_Qtd > 0, ID1_Valor / ID2_Qtd, 0)", false, ""},
        {"abs(Lucro)", false, "Lucro"},
        // A dimension is a field of the source: no unknown name.
        {"ID4_Data_Venda", false, ""},
        {"groupsum(ID1_Valor) / 2", true, ""},
        {"groupsum(ID7_Margem) / groupcount(ID1_Valor)", true, "ID7_Margem"},
        // Broken formulas are judged by the names read before the fault.
        {"Receita +", false, "Receita"},
        {"ID1_Valor *", false, ""},
        {"", false, ""},
        {"12 * 3", false, ""},
    };
    // The formula is added to the failure text because the loop has no other mark of which case
    // failed.
    for (const auto& c : casos)
        EXPECT_EQ(VerificacaoFormula::NomeDesconhecido(QString::fromUtf8(c.formula), c.grupos, campos),
                  QString::fromUtf8(c.desconhecido))
            << c.formula;
}

// OK refuses a calculated measure or a calculated total whose formula names a field the source
// lacks, naming it; nothing is written and the dialog stays open.
TEST_F(frmFonteDadosConfigTest, OkRefusesAFormulaNamingAFieldTheSourceLacks)
{
    const QString varValor = column(valor, QStringLiteral("VarName")).toString();
    const QString varQtd = column(qtd, QStringLiteral("VarName")).toString();
    {
        frmFonteDadosConfig d(calculado, vendas);
        // Valor is known and Margem is not, so the message must end in Margem.
        d.txtFormula()->setText(varValor + QStringLiteral(" * Margem"));
        d.cmdOK()->click();
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(boxTexts(), QStringList{texto(610) + QStringLiteral(" Margem")});
        EXPECT_EQ(services->requestsOf(QStringLiteral("messageBox")).first().title, texto(267));
        // Still the formula the field was created with, so the refused text did not reach the
        // table.
        EXPECT_EQ(column(calculado, QStringLiteral("Name_Formula")).toString(), QStringLiteral("Calculado"));

        // The lower-case name is accepted, and the table then holds it as typed, not in the case
        // of the VarName.
        d.txtFormula()->setText(varValor.toLower() + QStringLiteral(" / ") + varQtd);
        d.cmdOK()->click();
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(column(calculado, QStringLiteral("Name_Formula")).toString(), varValor.toLower() + QStringLiteral(" / ") + varQtd);

    frmFonteDadosConfig r(linha, vendas);
    r.cboAgregacaoTotal()->setCurrentIndex(r.cboAgregacaoTotal()->findData(4));
    // The measure has to be chosen too: a total without one is refused silently before any formula
    // message could be expected.
    r.cboAgregarPor()->setCurrentIndex(0);
    r.txtFormulaTotal()->setText(QStringLiteral("groupsum(ID99_Frete) / 2"));
    r.cmdOK()->click();
    EXPECT_EQ(r.result(), 0);
    // The earlier refusal in this test is still recorded, so only the last message belongs to this
    // click.
    EXPECT_EQ(boxTexts().last(), texto(610) + QStringLiteral(" ID99_Frete"));
    EXPECT_EQ(column(linha, QStringLiteral("GroupFooterType")).toInt(), 0);
    // Only the unknown name is replaced; the total type and the measure stay as chosen, and the
    // same dialog now accepts.
    r.txtFormulaTotal()->setText(QStringLiteral("groupsum(") + varQtd + QStringLiteral(") / 2"));
    r.cmdOK()->click();
    EXPECT_EQ(r.result(), int(QDialog::Accepted));
    EXPECT_EQ(column(linha, QStringLiteral("GroupFooterType")).toInt(), 4);
}

// A calculated field may not lead back to itself: by its own name, or through the formula of another calculated
// field. The first name that does so is the one named; names are matched case aside.
TEST(VerificacaoFormulaTest, AFormulaThatLeadsBackToItsOwnFieldNamesWhereItTurns)
{
    // Maps each other calculated field to its formula. ID9_Cadeia reaches ID6_Calculado in two
    // steps, through id7_margem, whose lower case must still find the key ID7_Margem.
    const QHash<QString, QString> outras = {
        {QStringLiteral("ID7_Margem"), QStringLiteral("ID1_Valor - ID6_Calculado")},
        {QStringLiteral("ID8_Dobro"), QStringLiteral("ID1_Valor * 2")},
        {QStringLiteral("ID9_Cadeia"), QStringLiteral("id7_margem / 2")},
        // A loop of two others that never comes back to the field itself.
        {QStringLiteral("ID10_A"), QStringLiteral("ID11_B + 1")},
        {QStringLiteral("ID11_B"), QStringLiteral("ID10_A + 1")},
    };
    // The name returned is the one in the checked formula, spelled as typed: ID9_Cadeia is
    // reported, not ID7_Margem further along. ID8_Dobro is harmless, so the search moves on to the
    // next name. ID10_A and ID11_B call each other for ever, so the walk has to stop on names
    // already seen and report nothing.
    const struct {
        const char* formula;
        const char* circular;
    } casos[] = {
        {"ID6_Calculado * 2", "ID6_Calculado"},
        {"ID1_Valor + id6_calculado", "id6_calculado"},
        {"ID8_Dobro + ID7_Margem", "ID7_Margem"},
        {"ID9_Cadeia", "ID9_Cadeia"},
        {"ID1_Valor / ID8_Dobro", ""},
        {"ID10_A * ID1_Valor", ""},
        {"iif(ID2_Qtd > 0, ID1_Valor / ID2_Qtd, 0)", ""},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(VerificacaoFormula::NomeCircular(QStringLiteral("ID6_Calculado"), QString::fromUtf8(c.formula), outras),
                  QString::fromUtf8(c.circular))
            << c.formula;
}

// OK refuses a calculated measure whose formula names its own field, directly or through another calculated
// field, naming where it turns back; nothing is written and the dialog stays open.
TEST_F(frmFonteDadosConfigTest, OkRefusesAFormulaThatNamesItsOwnField)
{
    const QString varValor = column(valor, QStringLiteral("VarName")).toString();
    const QString varCalculado = column(calculado, QStringLiteral("VarName")).toString();
    const qint32 outro = addField(vendas, QStringLiteral("Calculado"), QStringLiteral("4D"), 4, true);
    const QString varOutro = column(outro, QStringLiteral("VarName")).toString();
    // Gives the second field the formula of the first divided by 2, so using it inside the first
    // closes the loop. It is stored before the dialog is built.
    run(QStringLiteral("UPDATE Fonte_Dados_Campos SET Name_Formula = ? WHERE ID_Fonte_Dados_Campo = ?"),
        {Variant(varCalculado + QStringLiteral(" / 2")), Variant(outro)});
    const struct {
        QString formula;
        QString nomeado;
    } casos[] = {
        {varCalculado + QStringLiteral(" * 2"), varCalculado},
        {varValor + QStringLiteral(" + ") + varOutro, varOutro},
    };
    frmFonteDadosConfig d(calculado, vendas);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.formula.toStdString());
        // Cleared each round so that the count of one message below belongs to this formula alone.
        services->requests.clear();
        d.txtFormula()->setText(c.formula);
        d.cmdOK()->click();
        EXPECT_EQ(d.result(), 0);
        const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(caixas.size(), 1);
        // In the indirect case the message names the other field, the one the user typed, and not
        // the field being edited.
        EXPECT_EQ(caixas[0].text, texto(962) + QLatin1Char(' ') + c.nomeado);
        EXPECT_EQ(caixas[0].style, platform::vbOKOnly | platform::vbExclamation);
        EXPECT_EQ(column(calculado, QStringLiteral("Name_Formula")).toString(), QStringLiteral("Calculado"));
    }
    // After two refusals the same dialog still takes a formula without a loop, so a refusal leaves
    // nothing behind that blocks OK.
    d.txtFormula()->setText(varValor + QStringLiteral(" * 2"));
    d.cmdOK()->click();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(column(calculado, QStringLiteral("Name_Formula")).toString(), varValor + QStringLiteral(" * 2"));
}
