/*
 * Checks the text substitution that replaces {name} tokens with values from the Variaveis table,
 * and the update that fills that table from a query result. The substitution tests write rows,
 * call SubstituirVariaveis and compare the returned text, including its length limits and the
 * budget that several texts share. The update tests run a query, hand its recordset to
 * AtualizarVariaveis and read the table back. The two sides meet only in the table and the shared
 * connection, so a test that closes the connection makes the read fail. The last test checks how a
 * single value becomes text under a given locale.
 */
#include "refresh/RefreshFixture.h"

#include "platform/RuntimeError.h"
#include "platform/ado/Connection.h"
#include "refresh/EscopoVariaveis.h"
#include "refresh/SubstituicaoVariaveis.h"
#include "refresh/Variaveis.h"
#include "repository/clsVariaveis.h"
#include "repository/modADO.h"

#include <QLocale>

using platform::Variant;

namespace {

struct Var {
    const char* nome;
    Variant valor;
};

// One row of the substitution table: the variables are stored in list order, texto goes in and
// esperado must come out. The order matters for the cases where one value quotes the name of an
// earlier or a later variable.
struct CasoSubstituicao {
    const char* caso;
    QList<Var> variaveis;
    QString texto;
    QString esperado;
};

} // namespace

class SubstituicaoTest : public RefreshTest {
protected:
    // Names and values are bound as parameters, so braces, percent signs and a Null reach the
    // table as written. Rows go in with Ind_Gerado 0, the opposite of what AtualizarVariaveis
    // leaves behind.
    void criar(const QList<Var>& variaveis)
    {
        for (const Var& v : variaveis)
            run(QStringLiteral("INSERT INTO Variaveis (Nome, Valor, Ind_Gerado) VALUES (?, ?, 0)"),
                {Variant(QString::fromUtf8(v.nome)), v.valor});
    }
};

TEST_F(SubstituicaoTest, ReplacesTokensOfKnownVariables)
{
    // Two of these around two tokens give 40,004 characters after replacement, below the 64 Ki
    // cut, so the long case must come back whole.
    const QString longo = QString(20000, QLatin1Char('x'));
    // Tokens are found in the original text only. In "{A}{B}{a}" with A=1 and B=2 each token is
    // looked up by itself, giving "121"; in "{{Total}}" the inner brace opens the token, so the
    // outer pair stays as text around the 7.
    const QList<CasoSubstituicao> casos = {
        {"token in another case", {{"Total", "120"}}, "Vendas: {total}", "Vendas: 120"},
        {"three times", {{"Total", "7"}}, "{Total}+{TOTAL}={total}", "7+7=7"},
        {"unknown name keeps its braces", {{"Total", "7"}}, "{Outro} e {Total}", "{Outro} e 7"},
        {"bare name is not a token", {{"Total", "7"}}, "Total sem chaves", "Total sem chaves"},
        {"no tokens", {{"Total", "7"}}, "nada aqui", "nada aqui"},
        {"empty text", {{"Total", "7"}}, "", ""},
        {"no variables", {}, "{Total}", "{Total}"},
        {"tokens next to each other", {{"A", "1"}, {"B", "2"}}, "{A}{B}{a}", "121"},
        {"a token brought in by a value stays, whatever its name", {{"A", "{B}"}, {"B", "5"}}, "{A}", "{B}"},
        {"earlier name brought in by a value stays", {{"A", "5"}, {"B", "{A}"}}, "{B}", "{A}"},
        {"value holding its own token is not expanded again", {{"A", "{A}{A}"}}, "{A}", "{A}{A}"},
        {"value with braces kept", {{"Chave", "{x}"}}, "[{Chave}]", "[{x}]"},
        {"Null value reads as empty", {{"Vazio", Variant::null()}}, "<{Vazio}>", "<>"},
        {"accented name", {{"Região", "Sul"}}, "{REGIÃO}", "Sul"},
        {"name with spaces", {{"Meta Anual", "10"}}, "{meta anual}", "10"},
        {"long text", {{"V", "ok"}}, longo + "{V}" + longo + "{v}", longo + "ok" + longo + "ok"},
        {"unclosed token", {{"Total", "7"}}, "{Total", "{Total"},
        {"a brace before the token opens it", {{"Total", "7"}}, "{{Total}}", "{7}"},
        {"an empty token names nothing", {{"Total", "7"}}, "{}{Total}", "{}7"},
        {"a name holding a LIKE wildcard", {{"a%b", "1"}, {"axxb", "2"}}, "{A%B}", "1"},
        {"a wildcard does not stand for a letter", {{"axb", "2"}}, "{a_b}", "{a_b}"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Without this the Total of an earlier case would still be stored, and the case without
        // variables would replace its token instead of keeping it.
        run(QStringLiteral("DELETE FROM Variaveis"));
        criar(c.variaveis);
        EXPECT_EQ(modSistema::SubstituirVariaveis(c.texto), c.esperado);
    }
    EXPECT_TRUE(boxes().isEmpty());
}

// Variables that multiply text, each within the row check's limits: a value is taken once and never
// searched again, a text is cut at 64 Ki characters with an ellipsis, and the texts of one dashboard share
// one budget.
TEST_F(SubstituicaoTest, AChainOfVariablesAndALongValueStayWithinTheLimits)
{
    const qsizetype limite = SubstituicaoVariaveis::TextoMaximo;
    const QChar reticencias(0x2026);
    // V00 quotes V01 twice, V01 quotes V02 twice...: taken in turn, {V00} would become 2^20 tokens.
    const auto nome = [](int i) { return QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0')); };
    // The last row, V19, quotes V20, which has no row, so the chain ends there. Each value doubles
    // the tokens of the one before.
    for (int i = 0; i < 20; ++i)
        run(QStringLiteral("INSERT INTO Variaveis (Nome, Valor, Ind_Gerado) VALUES (?, ?, 0)"),
            {Variant(nome(i)), Variant(QStringLiteral("{%1}{%1}").arg(nome(i + 1)))});
    // One pass only: the value of V00 is put in and its two {V01} stay as plain text.
    EXPECT_EQ(modSistema::SubstituirVariaveis(QStringLiteral("{V00}")), QStringLiteral("{V01}{V01}"));

    run(QStringLiteral("INSERT INTO Variaveis (Nome, Valor, Ind_Gerado) VALUES ('Longa', ?, 0)"), {Variant(QString(limite * 3, QLatin1Char('x')))});
    const QString longa = modSistema::SubstituirVariaveis(QStringLiteral("<{Longa}>"));
    // The limit counts the text around the token too: "<" and limite - 1 letters fill it, the
    // closing ">" falls away, and the ellipsis is added on top, making limite + 1 characters.
    EXPECT_EQ(longa, QLatin1Char('<') + QString(limite - 1, QLatin1Char('x')) + reticencias);
    // A text without a token is cut the same way.
    EXPECT_EQ(modSistema::SubstituirVariaveis(QString(limite + 5, QLatin1Char('y'))), QString(limite, QLatin1Char('y')) + reticencias);

    // One dashboard: a budget of 200,000 characters takes three whole texts of 64 Ki and the start of a fourth;
    // the rest show the ellipsis alone.
    const EscopoVariaveis painel(200'000);
    qsizetype total = 0;
    QStringList textos;
    for (int i = 0; i < 50; ++i) {
        textos << modSistema::SubstituirVariaveis(QStringLiteral("{longa}"));
        total += textos.last().size();
    }
    EXPECT_EQ(textos.at(0).size(), limite + 1);
    // Three whole texts use 196,608 characters, so the fourth gets the remaining 3,392 and an
    // ellipsis.
    EXPECT_EQ(textos.at(3), QString(200'000 - 3 * limite, QLatin1Char('x')) + reticencias);
    EXPECT_EQ(textos.at(49), QString(reticencias));
    // Ellipses are not charged to the budget. Each of the 50 texts was cut and carries one: 3 x
    // 65,537 + 3,393 + 46 x 1 = 200,050.
    EXPECT_EQ(total, 200'000 + 50);
    EXPECT_EQ(painel.Restante(), 0);
    // A text without a token counts as the others: past the budget it shows the ellipsis alone.
    EXPECT_EQ(modSistema::SubstituirVariaveis(QStringLiteral("sem variáveis")), QString(reticencias));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(SubstituicaoTest, LeavesTheStoredTextAndVariablesAlone)
{
    criar({{"Total", "120"}});
    const QString texto = QStringLiteral("{total}");
    EXPECT_EQ(modSistema::SubstituirVariaveis(texto), QStringLiteral("120"));
    EXPECT_EQ(texto, QStringLiteral("{total}"));
    // The result is a new string, so the table must still hold its single row with the value as
    // stored.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Variaveis")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Valor FROM Variaveis")).toString(), QStringLiteral("120"));
}

TEST_F(SubstituicaoTest, FailureToReadTheVariablesReachesTheCaller)
{
    // With the connection closed the lookup cannot run. The error has to come out as an exception,
    // since returning the text with its token would look just like an unknown name.
    modADO::Fecha_Conexao_ADO();
    EXPECT_THROW(modSistema::SubstituirVariaveis(QStringLiteral("{Total}")), platform::RuntimeError);
    // A text without a token has nothing to read.
    EXPECT_EQ(modSistema::SubstituirVariaveis(QStringLiteral("Total")), QStringLiteral("Total"));
}

class AtualizacaoTest : public RefreshTest {
protected:
    // The returned pointer owns the recordset. In the calls below it is a temporary that lives
    // until the end of the whole statement, long enough for AtualizarVariaveis to read through the
    // reference.
    platform::ado::RecordsetPtr consulta(const QString& sql) { return modADO::Conexao->execute(sql); }
    QString valor(const QString& nome)
    {
        return scalar(QStringLiteral("SELECT Valor FROM Variaveis WHERE Nome = ?"), {Variant(nome)}).toString();
    }
    int quantas() { return scalar(QStringLiteral("SELECT COUNT(*) FROM Variaveis")).toInt(); }
};

TEST_F(AtualizacaoTest, WritesEachFieldOfTheFirstRow)
{
    // A fixed clock lets the Atualizacao stamp be compared exactly further down.
    services->clock = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    run(QStringLiteral("CREATE TABLE Origem (Total INTEGER, Nome TEXT)"));
    run(QStringLiteral("INSERT INTO Origem VALUES (120, ' Ana ')"));
    // This second row must leave no trace. ORDER BY Total in the query puts 120 first, whatever
    // order the table returns.
    run(QStringLiteral("INSERT INTO Origem VALUES (999, 'Bia')"));
    QStringList avisos;
    modSistema::AtualizarVariaveis(*consulta(QStringLiteral("SELECT Total, Nome FROM Origem ORDER BY Total")),
                                   [&](const QString& n) { avisos << n; });
    // The callback runs once for each field written, in the order of the fields in the query.
    EXPECT_EQ(avisos, (QStringList{QStringLiteral("Total"), QStringLiteral("Nome")}));
    EXPECT_EQ(quantas(), 2);
    EXPECT_EQ(valor(QStringLiteral("Total")), QStringLiteral("120"));
    // The blanks around the text are part of the value and are not trimmed.
    EXPECT_EQ(valor(QStringLiteral("Nome")), QStringLiteral(" Ana "));
    auto rs = consulta(QStringLiteral("SELECT Ind_Gerado, Atualizacao FROM Variaveis"));
    EXPECT_TRUE(rs->value(0).toBool());
    EXPECT_EQ(rs->value(1).toDateTime(), services->clock);
}

TEST_F(AtualizacaoTest, UpdatesAnExistingVariableKeepingItsName)
{
    run(QStringLiteral("INSERT INTO Variaveis (Nome, Valor, Ind_Gerado) VALUES ('Total', 'velho', 0)"));
    // Both field names differ from the stored one only in case, so both land on the same row: 5 is
    // written first, then 6 over it. The row keeps the spelling "Total", and its Ind_Gerado goes
    // from 0 to 1.
    modSistema::AtualizarVariaveis(*consulta(QStringLiteral("SELECT 5 AS TOTAL, 6 AS total")));
    EXPECT_EQ(quantas(), 1);
    auto rs = consulta(QStringLiteral("SELECT Nome, Valor, Ind_Gerado FROM Variaveis"));
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("Total"));
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("6")); // the later field of the same name remains
    EXPECT_TRUE(rs->value(2).toBool());
}

// A Null is a value like any other, written as the empty text; a result without a row has no values and writes
// nothing, every variable keeping what it held.
TEST_F(AtualizacaoTest, ANullIsAnEmptyValueAndAResultWithoutARowWritesNothing)
{
    // B starts with a value, so an update that skipped the Null would be seen as 'velho' left in
    // place. The count of 3 is this row plus new ones for A and C.
    run(QStringLiteral("INSERT INTO Variaveis (Nome, Valor, Ind_Gerado) VALUES ('B', 'velho', 0)"));
    EXPECT_TRUE(modSistema::AtualizarVariaveis(*consulta(QStringLiteral("SELECT 1 AS A, NULL AS B, 3 AS C"))));
    EXPECT_EQ(quantas(), 3);
    EXPECT_EQ(valor(QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(valor(QStringLiteral("B")), QString());
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Ind_Gerado FROM Variaveis WHERE Nome = 'B'")).toBool());
    EXPECT_EQ(valor(QStringLiteral("C")), QStringLiteral("3"));

    QStringList avisos;
    // WHERE 0 yields a result that has fields but no row. The return value is false, the callback
    // is not called, A keeps 1 and no row for D appears.
    EXPECT_FALSE(modSistema::AtualizarVariaveis(*consulta(QStringLiteral("SELECT 7 AS A, 8 AS D WHERE 0")),
                                                [&](const QString& n) { avisos << n; }));
    EXPECT_TRUE(avisos.isEmpty());
    EXPECT_EQ(quantas(), 3);
    EXPECT_EQ(valor(QStringLiteral("A")), QStringLiteral("1"));
}

TEST(TextoDoValor, FollowsTheLocale)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    // A number uses the locale's decimal comma but no thousands separator, and a whole double
    // shows no decimals. A date at midnight is written without its time; any other time adds
    // hours, minutes and seconds.
    const QList<std::pair<Variant, QString>> casos = {
        {Variant(QStringLiteral("  texto  ")), QStringLiteral("  texto  ")},
        {Variant(42), QStringLiteral("42")},
        {Variant(2.5), QStringLiteral("2,5")},
        {Variant(-1234.0), QStringLiteral("-1234")},
        {Variant(QDateTime(QDate(2024, 1, 31), QTime(0, 0))), QStringLiteral("31/01/2024")},
        {Variant(QDateTime(QDate(2024, 1, 31), QTime(13, 5, 0))), QStringLiteral("31/01/2024 13:05:00")},
        {Variant::null(), QString()},
    };
    for (const auto& [v, esperado] : casos)
        EXPECT_EQ(modSistema::TextoDoValor(v, br), esperado);
}
