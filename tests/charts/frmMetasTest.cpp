// The goal-line editor: its defaults, what it refuses and where it puts the focus, what it stores
// (values in invariant form), deleting with a question and a line that a chart uses, and the colour
// cycle.

#include "charts/PainelGraficos.h"

#include "charts/PreenchimentoGrafico.h"
#include "charts/chartcontrol/ChartControl.h"
#include "charts/frmMetas.h"
#include "common/TestPaths.h"
#include "ui/BotaoCor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using platform::Variant;

namespace charts_test {
namespace {

// Colours are packed as 0xBBGGRR, blue in the high byte: Vermelho is red C4, green 30, blue 2B.
constexpr qint32 Vermelho = 0x2B30C4, Amarelo = 0x5EDAFA, Verde = 0x71B33C;

// The Metas rows but the reserved one, as "id Nome|Valor|Cor|Espessura|Estilo|Eixo", by id.
QStringList metas()
{
    QStringList linhas;
    auto rs = painel::sql(QStringLiteral("SELECT * FROM Metas WHERE ID_Meta <> 1 ORDER BY ID_Meta"));
    for (; !rs->isEOF(); rs->MoveNext()) {
        QStringList campos;
        // Fields are read by position, so the text depends on the column order that SELECT *
        // gives: column 0 is the id, 1 to 6 the fields.
        for (int i = 1; i < 7; ++i)
            campos << rs->value(i).toString();
        linhas << QString::number(rs->value(0).toInt()) + QLatin1Char(' ') + campos.join(QLatin1Char('|'));
    }
    return linhas;
}

// Joins caption and data as "Teto=7", so that one comparison checks the texts, the ids behind them
// and their order.
QStringList entradas(const QComboBox* lista)
{
    QStringList textos;
    for (int i = 0; i < lista->count(); ++i)
        textos << lista->itemText(i) + QLatin1Char('=') + lista->itemData(i).toString();
    return textos;
}

// The state of a new line. Opening, saving and a confirmed delete, even a refused one, must all
// end here, so the tests share this check.
void esperarPadroes(const frmMetas& d)
{
    EXPECT_EQ(d.cboLinhaMeta()->currentIndex(), 0);
    EXPECT_FALSE(d.cmdExcluir()->isEnabled());
    EXPECT_TRUE(d.txtNome()->text().isEmpty());
    EXPECT_EQ(d.txtValor()->text(), QStringLiteral("0"));
    EXPECT_EQ(d.cboCor()->Cor(), Vermelho);
    EXPECT_EQ(d.txtEspessura()->text(), QStringLiteral("1"));
    EXPECT_EQ(d.cboEstilo()->currentText(), QString::fromUtf8("Sólida"));
    EXPECT_EQ(d.cboEixo()->currentText(), QStringLiteral("Y"));
}

class EditorMetasTest : public PainelGraficosTest {
protected:
    // An editor that reads numbers the Brazilian way, shown and active.
    std::unique_ptr<frmMetas> abrirEditor()
    {
        auto d = std::make_unique<frmMetas>();
        // The locale decides how numbers are read and shown, so it is set before a test types a
        // value or picks a stored line.
        d->setLocale(QLocale(QStringLiteral("pt_BR")));
        d->show();
        d->activateWindow();
        // An ASSERT cannot be used in a function that returns a value. The wait matters because
        // QApplication::focusWidget() is null while no window of the program is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        return d;
    }
};

TEST_F(EditorMetasTest, OpensOnANewLineAndNamesTheFirstFieldThatFails)
{
    painel::meta(QStringLiteral("Teto"), QStringLiteral("100"));
    auto d = abrirEditor();
    esperarPadroes(*d);
    EXPECT_EQ(d->lblTitulo()->text(), QStringLiteral("Linhas de meta"));
    // The id is the first word of the row, cut out here because the database hands it out.
    EXPECT_EQ(entradas(d->cboLinhaMeta()), (QStringList{"<Adicionar>=0", QStringLiteral("Teto=%1").arg(metas().first().section(' ', 0, 0))}));
    EXPECT_EQ(entradas(d->cboEstilo()), (QStringList{QString::fromUtf8("Sólida=1"), QStringLiteral("Pontilhada=2")}));
    EXPECT_EQ(entradas(d->cboEixo()), (QStringList{"X=1", "Y=2"}));
    // Kept under the build folder for a look.
    const QString pasta = testing_support::buildPath(QStringLiteral("screenshots"));
    QDir().mkpath(pasta);
    EXPECT_TRUE(d->grab().save(QDir(pasta).filePath(QStringLiteral("frmMetas.png"))));

    const QStringList antes = metas();
    // Each case gives the name, the value, the number of the expected text and the field that must
    // get the focus. A blank name gives 307, a blank value 308, and a list with a part that is no
    // number 309: "10;" fails for its empty second part.
    const struct {
        const char *nome, *valor;
        int texto;
        QWidget* foco;
    } casos[] = {
        {"", "10", 307, d->txtNome()},
        {"   ", "10", 307, d->txtNome()},
        {"Meta", "", 308, d->txtValor()},
        {"Meta", "   ", 308, d->txtValor()},
        {"Meta", "10;", 309, d->txtValor()},
        {"Meta", ";10", 309, d->txtValor()},
        {"Meta", "10;;20", 309, d->txtValor()},
        {"Meta", "abc", 309, d->txtValor()},
        {"Meta", "10; ;20", 309, d->txtValor()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.nome) + " / " + c.valor);
        // Emptied for each case, or the count of one box below would include those of the cases
        // before.
        services.requests.clear();
        d->txtNome()->setText(QString::fromUtf8(c.nome));
        d->txtValor()->setText(QString::fromUtf8(c.valor));
        // The focus starts on the button, so a field that still had it from the previous case
        // cannot pass the check by chance.
        d->cmdSalvar()->setFocus();
        d->cmdSalvar()->click();
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().text, modSistema::ObterTexto(c.texto));
        EXPECT_EQ(caixas().first().title, QStringLiteral("Atenção"));
        // The mask keeps only the icon bits of the style, leaving the buttons out of the
        // comparison.
        EXPECT_EQ(caixas().first().style & 0x70, platform::vbExclamation);
        EXPECT_EQ(QApplication::focusWidget(), c.foco);
        // The fields stay as typed.
        EXPECT_EQ(d->txtValor()->text(), QString::fromUtf8(c.valor));
        EXPECT_EQ(metas(), antes);
    }
}

TEST_F(EditorMetasTest, SavesNewAndChangedLinesWithTheirValuesInInvariantForm)
{
    auto d = abrirEditor();
    // A new line; the width takes digits only, up to 100.
    d->txtNome()->setText(QStringLiteral("Meta"));
    // In pt_BR the point groups thousands and the comma marks decimals, so this must be stored as
    // 1500.75.
    d->txtValor()->setText(QStringLiteral("1.500,75"));
    d->cboEixo()->setCurrentIndex(0);
    d->cboEstilo()->setCurrentIndex(1);
    d->txtEspessura()->setFocus();
    d->txtEspessura()->selectAll();
    // The "x" is refused and the 3 replaces the selected 1.
    QTest::keyClicks(d->txtEspessura(), QStringLiteral("x3"));
    EXPECT_EQ(d->txtEspessura()->value(), 3);
    // 3 + 200 would be 203, and the box stops at its maximum of 100. The width then goes back to 3
    // for the row expected below.
    d->txtEspessura()->stepBy(200);
    EXPECT_EQ(d->txtEspessura()->value(), 100);
    d->txtEspessura()->setValue(3);
    // The answer is queued before the click, because the click itself opens the colour dialog that
    // takes it.
    services.colorAnswers.enqueue(QColor(1, 2, 3));
    d->cboCor()->click();
    d->cmdSalvar()->click();
    EXPECT_TRUE(caixas().isEmpty());
    ASSERT_EQ(metas().size(), 1);
    const QString id = metas().first().section(' ', 0, 0);
    // QColor(1, 2, 3) packs to 0x030201, which the row shows in decimal as 197121. Style 2 is the
    // data of the second entry, not its index.
    EXPECT_EQ(metas().first(), id + QStringLiteral(" Meta|1500.75|%1|3|2|X").arg(0x030201));
    // Back to a new line, the list read again.
    esperarPadroes(*d);
    EXPECT_EQ(entradas(d->cboLinhaMeta()), (QStringList{"<Adicionar>=0", "Meta=" + id}));

    // Chosen again: shown in the user's form, and changed in place.
    d->cboLinhaMeta()->setCurrentIndex(1);
    EXPECT_TRUE(d->cmdExcluir()->isEnabled());
    EXPECT_EQ(d->txtNome()->text(), QStringLiteral("Meta"));
    // The stored 1500.75 comes back with a decimal comma but without the thousands point that was
    // typed.
    EXPECT_EQ(d->txtValor()->text(), QStringLiteral("1500,75"));
    EXPECT_EQ(d->cboCor()->Cor(), 0x030201);
    EXPECT_EQ(d->txtEspessura()->value(), 3);
    EXPECT_EQ(d->cboEstilo()->currentData().toInt(), 2);
    EXPECT_EQ(d->cboEixo()->currentText(), QStringLiteral("X"));
    d->txtValor()->setText(QStringLiteral("10;20;30"));
    d->cmdSalvar()->click();
    // The same id and a single row show that the save updated the line instead of adding one.
    EXPECT_EQ(metas(), QStringList{id + QStringLiteral(" Meta|10;20;30|%1|3|2|X").arg(0x030201)});

    // Three marks on a chart; a second line of the same name is listed too.
    charts::ChartControl g;
    // Each value of "10;20;30" becomes a constant line of its own, in the order written, so index
    // 2 holds 30.
    PreenchimentoGrafico::DesenharLinhasMeta(g, id.toInt(), QLocale(QStringLiteral("pt_BR")));
    ASSERT_EQ(g.model().ConstantLines().Count(), 3);
    EXPECT_EQ(g.model().ConstantLines().at(2).value(), 30);
    // The save above left the editor on a new line, so this inserts a second row. The count of 3
    // is <Adicionar> and the two named Meta.
    d->txtNome()->setText(QStringLiteral("Meta"));
    d->cmdSalvar()->click();
    EXPECT_EQ(d->cboLinhaMeta()->count(), 3);
    EXPECT_EQ(d->cboLinhaMeta()->itemText(2), QStringLiteral("Meta"));
}

TEST_F(EditorMetasTest, StoredLinesShowAsTheListKnowsThem)
{
    // Rows as older packages may hold them: a lower-case axis, a style the list lacks, a value
    // written in the user's form.
    painel::sql(QStringLiteral("INSERT INTO Metas (Nome, Valor, Cor, Espessura, Estilo, Eixo) VALUES "
                               "('Antiga', '2,5;7', 255, 4, 3, 'x')"));
    auto d = abrirEditor();
    d->cboLinhaMeta()->setCurrentIndex(1);
    EXPECT_EQ(d->txtValor()->text(), QStringLiteral("2,5;7"));
    // Style 3 matches no entry, so nothing is selected, while the lower-case axis falls back to Y.
    EXPECT_EQ(d->cboEstilo()->currentIndex(), -1);
    EXPECT_EQ(d->cboEixo()->currentText(), QStringLiteral("Y"));
    d->cmdSalvar()->click();
    ASSERT_EQ(metas().size(), 1);
    // Saving untouched normalises the row: "2,5" becomes "2.5", the missing style is written as 1
    // and the axis as Y. Colour and width stay.
    EXPECT_TRUE(metas().first().endsWith(QStringLiteral(" Antiga|2.5;7|255|4|1|Y")));
}

TEST_F(EditorMetasTest, DeleteAsksFirstAndALineInUseStays)
{
    const qint32 livre = painel::meta(QStringLiteral("Livre"), QStringLiteral("10"));
    const qint32 usada = painel::meta(QStringLiteral("Usada"), QStringLiteral("20"));
    // Ties the second line to a chart of the dashboard, which is what makes its deletion fail
    // further down.
    painel::sql(QStringLiteral("UPDATE Paineis_Objetos SET ID_Meta = ? WHERE ID_Painel_Objeto = ?"),
                {Variant(usada), Variant(painel::Grafico)});
    auto d = abrirEditor();

    // Index 0 is <Adicionar>, so 1 is Livre.
    d->cboLinhaMeta()->setCurrentIndex(1);
    services.messageBoxAnswers.enqueue(platform::vbNo);
    d->cmdExcluir()->click();
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_EQ(caixas().first().text, QStringLiteral("Você realmente deseja excluir esta linha de meta?"));
    EXPECT_EQ(caixas().first().title, QString::fromUtf8("Confirmação de Exclusão"));
    // The second button, No, is the default, so pressing Enter by mistake deletes nothing.
    EXPECT_EQ(caixas().first().style, platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2);
    EXPECT_EQ(metas().size(), 2);
    EXPECT_EQ(d->cboLinhaMeta()->currentIndex(), 1);

    // After the No the editor still has Livre selected, so the second click needs no new choice.
    services.messageBoxAnswers.enqueue(platform::vbYes);
    d->cmdExcluir()->click();
    EXPECT_EQ(metas().size(), 1);
    // The space ends the id, so that an id of 2 is not found at the start of "20 Usada".
    EXPECT_FALSE(metas().first().startsWith(QString::number(livre) + QLatin1Char(' ')));
    esperarPadroes(*d);

    // The line a dashboard chart uses: the repository refuses and says why; the list comes back.
    services.requests.clear();
    // With Livre gone, Usada has moved up to index 1. Two boxes follow: the question, then the
    // refusal.
    d->cboLinhaMeta()->setCurrentIndex(1);
    services.messageBoxAnswers.enqueue(platform::vbYes);
    d->cmdExcluir()->click();
    ASSERT_EQ(caixas().size(), 2);
    EXPECT_EQ(caixas().last().style & 0x70, platform::vbCritical);
    EXPECT_EQ(metas().size(), 1);
    esperarPadroes(*d);
    EXPECT_EQ(d->cboLinhaMeta()->count(), 2);
}

TEST_F(EditorMetasTest, AlternarStepsThroughThreeColours)
{
    auto d = abrirEditor();
    QList<qint32> cores;
    for (int i = 0; i < 4; ++i) {
        d->cmdAlternar()->click();
        cores << d->cboCor()->Cor();
    }
    // A new line starts at Vermelho, so the first click gives Amarelo and the fourth begins the
    // round again.
    EXPECT_EQ(cores, (QList<qint32>{Amarelo, Verde, Vermelho, Amarelo}));
    services.colorAnswers.enqueue(QColor(10, 20, 30));
    d->cboCor()->click();
    EXPECT_EQ(d->cboCor()->Cor(), 0x1E140A);
    d->cmdAlternar()->click();
    // A colour from outside the cycle leads to Vermelho, not to the colour after the last one
    // stepped to.
    EXPECT_EQ(d->cboCor()->Cor(), Vermelho);
    // A cancelled colour dialog keeps the colour.
    d->cboCor()->click();
    // No answer was queued for this click, which the test services treat as a cancel.
    EXPECT_EQ(d->cboCor()->Cor(), Vermelho);
}

TEST_F(EditorMetasTest, CaptionsOfTheOtherLanguage)
{
    // Set before the editor is built, so that its captions and lists come up in this language.
    modSistema::Idioma = 2;
    frmMetas d;
    EXPECT_EQ(d.lblTitulo()->text(), QStringLiteral("Target lines"));
    EXPECT_EQ(d.cmdAlternar()->text(), QStringLiteral("Alternate"));
    EXPECT_EQ(d.cboLinhaMeta()->itemText(0), QStringLiteral("<Add>"));
    EXPECT_EQ(d.cboEstilo()->itemText(1), QStringLiteral("Dotted"));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblEspessura"))->text(), QStringLiteral("Width:"));
    // The language is global, so it is put back for the tests that follow. An ASSERT above would
    // return early and skip this.
    modSistema::Idioma = 1;
}

} // namespace
} // namespace charts_test
