/*
 * Drives the field layout of the source designer: dropping columns on the area lists, reordering
 * and deleting fields, opening a field's dialog, and the check of the layout's columns on Save.
 * The tests mostly call the window's own handlers with a list and a point, key code or origin
 * name, instead of sending real mouse events. They then compare what the list shows with the rows
 * of Fonte_Dados_Campos, since a change must reach both. Rows that a test needs beforehand are
 * added before the source is selected, because selecting it is what fills the lists.
 */
#include "datasources/DesignerFixture.h"

#include "common/TestMain.h"
#include "datasources/EditorSql.h"
#include "datasources/LayoutCampos.h"
#include "datasources/ListaCampos.h"
#include "datasources/frmFonteDados.h"
#include "datasources/frmFonteDadosConfig.h"
#include "repository/modADO.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

using platform::Variant;

class LayoutListsTest : public DesignerTest {
protected:
    // The designer on a source (0: the new one) with the statement's columns listed.
    void open(frmFonteDados& janela, int entrada = 0)
    {
        // The entry is chosen before the texts are set, because choosing a source loads its own
        // connection and statement into these fields. The field lists are looked at last, once the
        // page at index 2 is current.
        janela.show();
        janela.cboFonteDadosMultidimensional()->setCurrentIndex(entrada);
        janela.txtTextoConexao()->setText(connectionText);
        janela.txtInstrucaoSQL()->setText(statement);
        janela.tabOpcoes()->setCurrentIndex(2);
        // The two dimensions are Data and Loja. A failed ASSERT returns from this helper only, so
        // the calling test still goes on.
        ASSERT_EQ(janela.lstDimensoes()->count(), 2);
    }
    void drop(frmFonteDados& janela, QListWidget* alvo, ListaCampos* origem, const QString& item)
    {
        // The handler receives the origin as an object name and takes the item from that list's
        // selection, so the item must be selected before the call.
        select(origem, item);
        janela.lstLayout_DragDrop(alvo, origem->objectName());
    }
    // Ordem of the fields of one area of a source, in list order.
    QList<int> orders(qint32 source, const QString& area) const
    {
        // Fields with the same Ordem come in the order they were inserted, by id. Such ties do
        // occur: a drop after a delete can give 1, 3, 3.
        QList<int> o;
        auto rs = modADO::Conexao->execute(QStringLiteral("SELECT Ordem FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados = ? AND "
                                                          "Posicao = ? ORDER BY Ordem, ID_Fonte_Dados_Campo"),
                                           {Variant(source), Variant(area)});
        for (; !rs->isEOF(); rs->MoveNext())
            o << rs->value(0).toInt();
        return o;
    }
};

// The target list decides most of what is stored. Loja dropped on the filters gets function -1, no
// number format and type 1; the same Loja dropped on the values gets function 0, the format #,##0
// and type 2.
TEST_F(LayoutListsTest, ADropWritesAFieldWithTheTargetListsDefaults)
{
    frmFonteDados janela;
    open(janela);
    // The lists are kept as pointers to the window's accessors and resolved against janela in each
    // case, so one table can pair a target with its origin.
    struct Caso {
        ListaCampos* (frmFonteDados::*alvo)() const;
        ListaCampos* (frmFonteDados::*origem)() const;
        const char* item;
        const char* posicao;
        int aggregateFunc;
        const char* numberFormat;
        int dataType;
        QString rodape;
    };
    const Caso casos[] = {
        {&frmFonteDados::lstFiltros, &frmFonteDados::lstDimensoes, "Loja", "3F", -1, "", 1, QStringLiteral("Total")},
        {&frmFonteDados::lstColunas, &frmFonteDados::lstMedidas, "Valor", "2C", -1, "", 2, QStringLiteral("Total")},
        {&frmFonteDados::lstLinhas, &frmFonteDados::lstDimensoes, "Data", "1L", -1, "", 1, QStringLiteral("Total")},
        {&frmFonteDados::lstDados, &frmFonteDados::lstDimensoes, "Loja", "4D", 0, "#,##0", 2, texto(360)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.posicao);
        // The id the new row will get, read before the drop because VarName is built from it. On
        // the empty table MAX is null, IFNULL turns it into 0, and the first drop is expected to
        // store ID1_Loja.
        const int proximo = count(QStringLiteral("SELECT IFNULL(MAX(ID_Fonte_Dados_Campo), 0) + 1 FROM Fonte_Dados_Campos"));
        drop(janela, (janela.*c.alvo)(), (janela.*c.origem)(), QString::fromUtf8(c.item));
        // The highest id is the row just dropped. The checks below read the values by position, so
        // a column added to this SELECT belongs at its end.
        auto rs = modADO::Conexao->execute(QStringLiteral(
            "SELECT ID_Fonte_Dados, Nome, Posicao, Ordem, Caption, VarName, Name_Formula, AggregateFunc, NumberFormat, DataType, "
            "GroupFooterCaption, DisplayAs, RankStyle, RankOn, SortType, Calculado, GroupFooterType, AgregarPor, "
            "GroupFooterExpression FROM Fonte_Dados_Campos ORDER BY ID_Fonte_Dados_Campo DESC LIMIT 1"));
        const QString item = QString::fromUtf8(c.item);
        // The new entry has no stored source yet, so its fields are kept under the temporary
        // source, id 1.
        EXPECT_EQ(rs->value(0).toInt(), 1);
        EXPECT_EQ(rs->value(1).toString(), item);
        EXPECT_EQ(rs->value(2).toString(), QString::fromUtf8(c.posicao));
        // Ordem counts within one area: it is 1 in the four cases although the table grows from
        // one row to four.
        EXPECT_EQ(rs->value(3).toInt(), 1);
        EXPECT_EQ(rs->value(4).toString(), item);
        EXPECT_EQ(rs->value(5).toString(), QStringLiteral("ID%1_%2").arg(proximo).arg(item));
        EXPECT_EQ(rs->value(6).toString(), item);
        EXPECT_EQ(rs->value(7).toInt(), c.aggregateFunc);
        EXPECT_EQ(rs->value(8).toString(), QString::fromUtf8(c.numberFormat));
        EXPECT_EQ(rs->value(9).toInt(), c.dataType);
        EXPECT_EQ(rs->value(10).toString(), c.rodape);
        // From here on the expected values are the same whichever list took the drop.
        EXPECT_EQ(rs->value(11).toInt(), 0);
        EXPECT_EQ(rs->value(12).toInt(), 0);
        EXPECT_EQ(rs->value(13).toInt(), -1);
        EXPECT_EQ(rs->value(14).toInt(), 0);
        EXPECT_FALSE(rs->value(15).toBool());
        EXPECT_EQ(rs->value(16).toInt(), 0);
        EXPECT_TRUE(rs->value(17).toString().isEmpty());
        EXPECT_TRUE(rs->value(18).toString().isEmpty());
        // A list shows the caption, then the column name in brackets. A drop stores the same text
        // for both, hence Loja (Loja).
        EXPECT_EQ(items((janela.*c.alvo)()), QStringList{item + QStringLiteral(" (") + item + QLatin1Char(')')});
    }

    // The calculated entry: only the value list takes it.
    for (QListWidget* l : {static_cast<QListWidget*>(janela.lstFiltros()), static_cast<QListWidget*>(janela.lstColunas()),
                           static_cast<QListWidget*>(janela.lstLinhas())})
        drop(janela, l, janela.lstMedidas(), QStringLiteral("<Campo Calculado>"));
    // Still the four rows of the cases above, so the three drops just made stored nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados_Campos")), 4);
    // No IFNULL is needed here, as the table already has rows. With ids 1 to 4 taken, the
    // calculated field becomes ID5_Calculado.
    const int proximo = count(QStringLiteral("SELECT MAX(ID_Fonte_Dados_Campo) + 1 FROM Fonte_Dados_Campos"));
    drop(janela, janela.lstDados(), janela.lstMedidas(), QStringLiteral("<Campo Calculado>"));
    auto calc = modADO::Conexao->execute(QStringLiteral(
        "SELECT Nome, Caption, Name_Formula, VarName, Calculado, Ordem FROM Fonte_Dados_Campos ORDER BY ID_Fonte_Dados_Campo DESC LIMIT 1"));
    EXPECT_EQ(calc->value(0).toString(), QStringLiteral("Calculado"));
    EXPECT_EQ(calc->value(1).toString(), QStringLiteral("Calculado"));
    EXPECT_EQ(calc->value(2).toString(), QStringLiteral("Calculado"));
    EXPECT_EQ(calc->value(3).toString(), QStringLiteral("ID%1_Calculado").arg(proximo));
    EXPECT_TRUE(calc->value(4).toBool());
    // The value list already holds Loja at 1, so the calculated field comes second.
    EXPECT_EQ(calc->value(5).toInt(), 2);

    // Anything but the two available lists, and a list without a selection, is ignored.
    janela.lstLayout_DragDrop(janela.lstDados(), QStringLiteral("lstTabelas"));
    // The filter list does hold a field by now, but a layout list is not accepted as the origin of
    // a drop.
    janela.lstLayout_DragDrop(janela.lstDados(), QStringLiteral("lstFiltros"));
    janela.lstDimensoes()->clearSelection();
    janela.lstLayout_DragDrop(janela.lstDados(), QStringLiteral("lstDimensoes"));
    // Four fields and the calculated one. The ignored drops also show no message.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados_Campos")), 5);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
}

// The same column may be dropped many times on one list, since each field has its own id and so
// its own VarName. The limit counts fields, not different columns.
TEST_F(LayoutListsTest, AListTakesFifteenFieldsAndAStoredSourceOwnsItsDrops)
{
    frmFonteDados janela;
    open(janela, 2);
    // One drop more than the list takes; the sixteenth is ignored without a message.
    for (int i = 0; i < 16; ++i)
        drop(janela, janela.lstFiltros(), janela.lstDimensoes(), QStringLiteral("Loja"));
    EXPECT_EQ(janela.lstFiltros()->count(), 15);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados = ?"), {Variant(vendas)}), 15);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT VarName) FROM Fonte_Dados_Campos")), 15);
    // A drop takes the number of fields in the list plus one, so the fifteenth, finding fourteen,
    // gets 15.
    EXPECT_EQ(orders(vendas, QStringLiteral("3F")).last(), 15);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(LayoutListsTest, MovingAnItemSwapsItWithTheRowItLandsOnAndTheReleaseStoresTheOrder)
{
    struct Caso {
        const char* nome;
        QList<int> caminho;  // rows the pointer passes, after the press on row 0
        QStringList esperado;
    };
    // From A B C D, a jump straight to row 3 swaps only A and D. Passing rows 1, 2 and 3 swaps
    // three times: B A C D, B C A D, B C D A. Going to row 2 gives C B A D, and back to row 0
    // restores the start. The result therefore depends on the path, not just on where the pointer
    // ends.
    const Caso casos[] = {
        {"one step", {3}, {QStringLiteral("D (D)"), QStringLiteral("B (B)"), QStringLiteral("C (C)"), QStringLiteral("A (A)")}},
        {"row by row", {1, 2, 3}, {QStringLiteral("B (B)"), QStringLiteral("C (C)"), QStringLiteral("D (D)"), QStringLiteral("A (A)")}},
        {"there and back", {2, 0}, {QStringLiteral("A (A)"), QStringLiteral("B (B)"), QStringLiteral("C (C)"), QStringLiteral("D (D)")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case begins with its own four rows, since the one before may have stored another
        // order.
        run(QStringLiteral("DELETE FROM Fonte_Dados_Campos"));
        // The letter gives the place: A is 1 and D is 4.
        for (const char* nome : {"A", "B", "C", "D"})
            addField(vendas, QString::fromUtf8(nome), QStringLiteral("1L"), static_cast<int>(nome[0] - 'A') + 1);
        frmFonteDados janela;
        open(janela, 2);
        QListWidget* linhas = janela.lstLinhas();
        janela.lstLayout_MouseDown(linhas, pointOf(linhas, 0));
        for (const int linha : c.caminho)
            janela.lstLayout_MouseMove(linhas, pointOf(linhas, linha));
        // Off the items nothing changes.
        janela.lstLayout_MouseMove(linhas, QPoint(5, linhas->viewport()->height() - 2));
        EXPECT_EQ(items(linhas), c.esperado);
        // Nothing is written before the release.
        EXPECT_EQ(count(QStringLiteral("SELECT Ordem FROM Fonte_Dados_Campos WHERE Nome = 'A'")), 1);
        janela.lstLayout_MouseUp(linhas);
        QStringList gravado;
        // The query builds the same text the list shows, so the stored order can be compared with
        // the expected list directly.
        auto rs = modADO::Conexao->execute(QStringLiteral("SELECT Caption || ' (' || Nome || ')' FROM Fonte_Dados_Campos ORDER BY Ordem"));
        for (; !rs->isEOF(); rs->MoveNext())
            gravado << rs->value(0).toString();
        EXPECT_EQ(gravado, c.esperado);
        // The release numbers the rows from the top without gaps. In the first case D takes 1 and
        // A takes 4.
        EXPECT_EQ(orders(vendas, QStringLiteral("1L")), (QList<int>{1, 2, 3, 4}));
        // A move after the release moves nothing.
        janela.lstLayout_MouseMove(linhas, pointOf(linhas, 1));
        EXPECT_EQ(items(linhas), c.esperado);
    }
}

TEST_F(LayoutListsTest, DeleteRemovesTheSelectedFieldAndLeavesAGapUntilTheNextRelease)
{
    for (const char* nome : {"A", "B", "C"})
        addField(vendas, QString::fromUtf8(nome), QStringLiteral("1L"), static_cast<int>(nome[0] - 'A') + 1);
    frmFonteDados janela;
    open(janela, 2);
    QListWidget* linhas = janela.lstLinhas();
    // Other keys, and no selection, do nothing.
    linhas->setCurrentRow(1);
    // Row 1 is selected here, so only the key code can be why nothing is removed. The next call
    // has the right code but no selection.
    janela.lstLayout_KeyDown(linhas, 45);
    linhas->clearSelection();
    janela.lstLayout_KeyDown(linhas, ListaCampos::TeclaDelete);
    EXPECT_EQ(linhas->count(), 3);

    linhas->setCurrentRow(1);
    janela.lstLayout_KeyDown(linhas, ListaCampos::TeclaDelete);
    EXPECT_EQ(items(linhas), (QStringList{QStringLiteral("A (A)"), QStringLiteral("C (C)")}));
    // Deleting B does not renumber the others: C keeps 3.
    EXPECT_EQ(orders(vendas, QStringLiteral("1L")), (QList<int>{1, 3}));
    // The next drop takes the count plus one, the place the last field holds, and lists after it.
    drop(janela, linhas, janela.lstDimensoes(), QStringLiteral("Loja"));
    // Two fields remain, so the new one gets 2 + 1 = 3, the same as C. Its higher id is what lists
    // it after C.
    EXPECT_EQ(orders(vendas, QStringLiteral("1L")), (QList<int>{1, 3, 3}));
    EXPECT_EQ(items(linhas), (QStringList{QStringLiteral("A (A)"), QStringLiteral("C (C)"), QStringLiteral("Loja (Loja)")}));
    // A plain click rewrites the places.
    janela.lstLayout_MouseDown(linhas, pointOf(linhas, 0));
    // The release writes the places even though no row moved, turning 1, 3, 3 into 1, 2, 3.
    janela.lstLayout_MouseUp(linhas);
    EXPECT_EQ(orders(vendas, QStringLiteral("1L")), (QList<int>{1, 2, 3}));

    linhas->setCurrentRow(2);
    janela.lstLayout_KeyDown(linhas, ListaCampos::TeclaDecimal);
    EXPECT_EQ(linhas->count(), 2);

    // The list turns the keys into those codes.
    QList<int> codigos;
    QObject::connect(janela.lstLinhas(), &ListaCampos::teclaPressionada, [&](int codigo) { codigos << codigo; });
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Both periods have the same key and text; only the keypad modifier tells them apart. The
    // plain period must give no code, or typing it would delete a field.
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, QStringLiteral("."));
    QKeyEvent ponto(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    for (QKeyEvent* e : {&del, &keypad, &ponto})
        QApplication::sendEvent(janela.lstLinhas(), e);
    EXPECT_EQ(codigos, (QList<int>{ListaCampos::TeclaDelete, ListaCampos::TeclaDecimal}));
}

TEST_F(LayoutListsTest, FieldsLeftUnderTheTemporarySourceGoWhenTheNewSourceIsSelected)
{
    // Left by an older version: committed under the temporary source.
    addField(1, QStringLiteral("Velho"), QStringLiteral("1L"), 1);
    // The leftover row exists before the window does, so it is the selection of the new entry that
    // has to remove it.
    frmFonteDados janela;
    open(janela);
    EXPECT_EQ(janela.lstLinhas()->count(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados = 1")), 0);

    drop(janela, janela.lstLinhas(), janela.lstDimensoes(), QStringLiteral("Loja"));
    EXPECT_EQ(janela.lstLinhas()->count(), 1);
    // Looking at a stored source and coming back gives the fields up.
    janela.cboFonteDadosMultidimensional()->setCurrentIndex(2);
    // The field dropped above was never saved, so returning to the new entry starts from an empty
    // layout again.
    janela.cboFonteDadosMultidimensional()->setCurrentIndex(0);
    EXPECT_EQ(janela.lstLinhas()->count(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Fonte_Dados_Campos WHERE ID_Fonte_Dados = 1")), 0);
}

TEST_F(LayoutListsTest, ADoubleClickPreparesTheFieldDialogTitledWithTheItem)
{
    const qint32 id = addField(vendas, QStringLiteral("VALOR"), QStringLiteral("4D"), 1);
    // The caption is made to differ from the column name, so that the title proves to carry both.
    run(QStringLiteral("UPDATE Fonte_Dados_Campos SET Caption = 'Valor'"));
    frmFonteDados janela;
    open(janela, 2);
    // Without a selected item there is no dialog, whether the list holds a field, as this one
    // does, or is empty, as the next one is.
    EXPECT_FALSE(janela.PrepararPropriedades(janela.lstDados()));
    EXPECT_FALSE(janela.PrepararPropriedades(janela.lstLinhas()));
    janela.lstDados()->setCurrentRow(0);
    std::unique_ptr<frmFonteDadosConfig> dialogo = janela.PrepararPropriedades(janela.lstDados());
    ASSERT_TRUE(dialogo);
    EXPECT_EQ(dialogo->ID_Fonte_Dados_Campos(), id);
    EXPECT_EQ(dialogo->lblTitulo()->text(), texto(77) + QStringLiteral(" [Valor (VALOR)]"));
    EXPECT_EQ(dialogo->txtTituloCampo()->text(), QStringLiteral("Valor"));
}

// Save refuses a statement that no longer returns a column a field of the layout reads, naming the field and
// showing the statement: nothing is stored and nothing is built. A column in another case, a calculated field and a
// field whose formula reads a column that is there pass; so does a source that cannot be read now, whose build
// then says why.
TEST_F(LayoutListsTest, SaveRefusesAStatementThatDropsAColumnTheLayoutReads)
{
    addField(vendas, QStringLiteral("Loja"), QStringLiteral("1L"), 1);
    addField(vendas, QStringLiteral("Valor"), QStringLiteral("4D"), 1);
    addField(vendas, QStringLiteral("Calculado"), QStringLiteral("4D"), 2, true);
    // This field is named after Data but reads it through a formula, under the caption Ano. A
    // refusal must find the column inside the formula and name the field as Ano (Data).
    const qint32 ano = addField(vendas, QStringLiteral("Data"), QStringLiteral("2C"), 1);
    run(QStringLiteral("UPDATE Fonte_Dados_Campos SET Caption = 'Ano', Name_Formula = 'substr(Data, 1, 4)' "
                       "WHERE ID_Fonte_Dados_Campo = ?"),
        {Variant(ano)});
    const QString cubo = QDir(testing_support::programFolder()).filePath(QStringLiteral("Temp/%1.cub").arg(vendas));
    const struct {
        const char* instrucao;
        QString conexao;
        const char* campo;  // the field named; none: Save goes on
    } casos[] = {
        {"SELECT Data, Valor FROM Vendas", connectionText, "Loja (Loja)"},
        {"SELECT Loja, Valor FROM Vendas", connectionText, "Ano (Data)"},
        {"SELECT Data, Loja, Qtd FROM Vendas;", connectionText, "Valor (Valor)"},
        {"SELECT Data, Loja AS loja, Valor * 2 AS VALOR FROM Vendas", connectionText, nullptr},
        {"SELECT Data FROM Vendas", QStringLiteral("Provider=QSQLITE;Data Source=/nao/ha.db"), nullptr},
    };
    frmFonteDados janela;
    janela.show();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.instrucao);
        // A case that passes may leave a cube file behind. Removing it first makes its absence
        // below say something about this case alone.
        QFile::remove(cubo);
        services->requests.clear();
        // When the source is still selected from the case before, setting the same index signals
        // nothing. The connection and statement are therefore set in every case.
        janela.cboFonteDadosMultidimensional()->setCurrentIndex(janela.cboFonteDadosMultidimensional()->findData(vendas));
        janela.txtTextoConexao()->setText(c.conexao);
        janela.txtInstrucaoSQL()->setText(QString::fromUtf8(c.instrucao));
        janela.cmdSalvar()->click();
        const QString guardada =
            scalar(QStringLiteral("SELECT Instrucao_SQL FROM Fonte_Dados WHERE ID_Fonte_Dados = ?"), {Variant(vendas)}).toString();
        if (!c.campo) {
            EXPECT_EQ(guardada, QString::fromUtf8(c.instrucao));
            // A case that passes may still show a box about its build, so only the refusal's text
            // is ruled out.
            EXPECT_FALSE(boxTexts().join(QLatin1Char('|')).contains(texto(963)));
            continue;
        }
        const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_EQ(caixas[0].text, texto(963) + QLatin1Char(' ') + QString::fromUtf8(c.campo));
        EXPECT_EQ(caixas[0].style, platform::vbOKOnly | platform::vbExclamation);
        // A refusal takes the user to the page of the statement, with the focus in its field.
        EXPECT_EQ(janela.tabOpcoes()->currentIndex(), 1);
        ASSERT_TRUE(janela.focusWidget());
        EXPECT_EQ(janela.focusWidget()->objectName(), QStringLiteral("txtInstrucaoSQL"));
        // This holds only while the refused cases stand before the passing ones in the table,
        // because a passing case stores its own statement in the same source.
        EXPECT_EQ(guardada, statement);
        EXPECT_FALSE(QFile::exists(cubo));
        // The edit transaction stays open after a refusal, so the user can correct the statement
        // and save again.
        EXPECT_TRUE(modADO::Conexao->inTransaction());
    }
}

// The check asks the source for its columns only when a field reads one.
TEST_F(LayoutListsTest, TheColumnCheckAsksTheSourceOnlyForFieldsThatReadAColumn)
{
    addField(vendas, QStringLiteral("Calculado"), QStringLiteral("4D"), 1, true);
    int perguntas = 0;
    // The columns are passed as a function, so that the check can put off the question until a
    // field needs the answer. Here it counts the calls and offers Loja alone.
    const auto colunas = [&perguntas] {
        ++perguntas;
        return QStringList{QStringLiteral("Loja")};
    };
    // The layout has just a calculated field, which reads no column: there is nothing to compare,
    // and the function is not called.
    EXPECT_FALSE(LayoutCampos::CampoSemColuna(vendas, colunas));
    EXPECT_EQ(perguntas, 0);
    addField(vendas, QStringLiteral("LOJA"), QStringLiteral("1L"), 1);
    addField(vendas, QStringLiteral("Qtd"), QStringLiteral("3F"), 1);
    // LOJA matches Loja whatever the case, so the field reported is Qtd.
    const std::optional<LayoutCampos::Item> campo = LayoutCampos::CampoSemColuna(vendas, colunas);
    ASSERT_TRUE(campo);
    EXPECT_EQ(campo->texto, QStringLiteral("Qtd (Qtd)"));
    // Two fields read a column, yet the source is asked once and the answer serves both.
    EXPECT_EQ(perguntas, 1);
}
