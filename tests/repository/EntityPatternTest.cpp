/*
 * Checks the behaviour that the table classes have in common: how keys are proposed and read back,
 * what a lookup leaves in the fields, and how a failure is reported. Each class is one shared
 * object whose fields are the row, so a test sets fields, calls an operation and then looks at the
 * fields or the table. A missing row is not an error and shows as cleared fields, while a closed
 * connection gives a failure value and a message. Typed numbers are also followed from the text in
 * one locale, through the table, to the text in another.
 */
#include "platform/VbCompat.h"
#include "repository/NumeroDigitado.h"
#include "repository/RepositoryFixture.h"
#include "repository/clsCategorias.h"
#include "repository/clsConfiguracoes.h"
#include "repository/clsMarcadores.h"
#include "repository/clsMetas.h"
#include "repository/clsPaineis_Objetos.h"

#include <QCoreApplication>

using platform::Variant;

namespace {

void sql(const QString& text)
{
    ASSERT_TRUE(modADO::ExecutaGravacao(text, {})) << text.toStdString();
}

// A dashboard and a new object on it, as the canvas inserts one.
qint32 novoObjeto(const QString& tipo, qint32 base = 0)
{
    auto& o = clsPaineis_Objetos::instance();
    // Key 1 is the dashboard that SetUp inserts. Text, font and colour are not set here, so the
    // new row takes whatever the shared object holds at that moment.
    o.ID_Painel = 1;
    o.Nome = tipo;
    o.Posicao_X = 120;
    o.Posicao_Y = 240;
    o.Largura = 3000;
    o.Altura = 2000;
    o.ID_Marcador = 1;
    o.ID_Meta = 1;
    o.ID_Painel_Objeto_Base = base;
    // An object based on a view is stored as not visible, and one that stands alone as visible.
    o.Visivel = base == 0;
    EXPECT_TRUE(o.Incluir());
    return o.ID_Painel_Objeto;
}

class EntityTest : public RepositoryTest {
protected:
    // The base class has to prepare the database first, since the insert needs an open connection.
    // Objects made by novoObjeto belong to the dashboard added here.
    void SetUp() override
    {
        RepositoryTest::SetUp();
        sql(QStringLiteral("INSERT INTO Paineis (Nome, ID_Categoria) VALUES ('Painel 1', 1)"));
    }
};

} // namespace

TEST_F(EntityTest, ProximoIDIsTheHighestKeyPlusOne)
{
    auto& c = clsCategorias::instance();
    // Dashboards refer to their category through ID_Categoria, so they are emptied before the
    // categories.
    sql(QStringLiteral("DELETE FROM Paineis"));
    sql(QStringLiteral("DELETE FROM Categorias"));
    // An empty table gives 1. With keys 1, 2 and 7 the answer is 8: the gap after 2 is not filled.
    EXPECT_EQ(c.ProximoID(), 1);
    sql(QStringLiteral("INSERT INTO Categorias (ID_Categoria, Nome) VALUES (1, 'a'), (2, 'b'), (7, 'c')"));
    EXPECT_EQ(c.ProximoID(), 8);
}

TEST_F(EntityTest, ConsultarOfAMissingKeyClearsEverythingAndReturnsTrue)
{
    auto& o = clsPaineis_Objetos::instance();
    novoObjeto("lblTexto");
    o.Texto = "algo";
    o.Fonte = "Arial";
    // No object has this key. Consultar still returns true, so only the key, now 0, tells the
    // caller that nothing was found.
    o.ID_Painel_Objeto = 4242;
    EXPECT_TRUE(o.Consultar());
    EXPECT_EQ(o.ID_Painel_Objeto, 0);
    EXPECT_EQ(o.ID_Painel, 0);
    EXPECT_EQ(o.Nome, QString());
    EXPECT_EQ(o.Texto, QString());
    EXPECT_FALSE(o.Visivel);

    auto& m = clsMarcadores::instance();
    m.Valor_Vermelho = Variant("3");
    m.ID_Marcador = 4242;
    EXPECT_TRUE(m.Consultar());
    EXPECT_EQ(m.ID_Marcador, 0);
    // The Variant fields are reset as well, so the "3" set above cannot pass for a stored limit.
    EXPECT_TRUE(m.Valor_Vermelho.isEmpty());

    auto& cfg = clsConfiguracoes::instance();
    cfg.ID_Configuracao = 1;
    cfg.Versao_Arquivo = "2.5.17";
    EXPECT_TRUE(cfg.Alterar());
    // Cleared between the write and the read, so the version checked below can only come from the
    // table.
    cfg.Versao_Arquivo.clear();
    EXPECT_TRUE(cfg.Consultar());
    EXPECT_EQ(cfg.Versao_Arquivo, QStringLiteral("2.5.17"));
}

TEST_F(EntityTest, OnlyClassesThatReadTheKeyBackChangeItOnInsert)
{
    auto& c = clsCategorias::instance();
    c.ID_Categoria = 55;
    c.Nome = "Vendas";
    EXPECT_TRUE(c.Incluir());
    // This class leaves the key field alone on insert: 55 is neither used for the new row nor
    // replaced by its key.
    EXPECT_EQ(c.ID_Categoria, 55);

    auto& o = clsPaineis_Objetos::instance();
    const qint32 primeiro = novoObjeto("cubCubo");
    const qint32 segundo = novoObjeto("lblTexto");
    EXPECT_GT(primeiro, 0);
    EXPECT_EQ(segundo, primeiro + 1);
    // Objects do read the key back, which lets the caller go on with the new row at once.
    EXPECT_EQ(o.ID_Painel_Objeto, segundo);
    // A refused insert keeps the key as it was.
    o.ID_Marcador = 999;
    // There is no marker 999, so the insert is refused. The field must keep the last good key, or
    // later calls would work on a row that does not exist.
    EXPECT_FALSE(o.Incluir());
    EXPECT_EQ(o.ID_Painel_Objeto, segundo);
}

TEST_F(EntityTest, AWholeRowWriteCarriesTheValuesLastRead)
{
    auto& o = clsPaineis_Objetos::instance();
    // These fields are set before novoObjeto, which does not touch them, so they go into the
    // text's row.
    o.Texto = "Faturamento {Ano}";
    o.Fonte = "Tahoma";
    o.Fonte_Negrito = true;
    o.Cor = "255";
    const qint32 texto = novoObjeto("lblTexto");
    // Emptied so that the values written with the next object can only come from the Consultar
    // below, which loads the text's row into the fields.
    o.Texto.clear();
    o.Fonte.clear();
    o.Fonte_Negrito = false;
    o.ID_Painel_Objeto = texto;
    ASSERT_TRUE(o.Consultar());
    // A new shape set up with only its kind and geometry takes the rest from the text read.
    o.Nome = "shpForma";
    // Overrides the 120 read from the text, while the width of 3000 is left as read and goes into
    // the new row with the font and the colour.
    o.Posicao_X = 5;
    ASSERT_TRUE(o.Incluir());
    const qint32 forma = o.ID_Painel_Objeto;
    o.ID_Painel_Objeto = forma;
    // Reads the new row back from the table, so the checks below see what was stored and not what
    // the fields still held.
    ASSERT_TRUE(o.Consultar());
    EXPECT_EQ(o.Nome, QStringLiteral("shpForma"));
    EXPECT_EQ(o.Posicao_X, 5);
    EXPECT_EQ(o.Texto, QStringLiteral("Faturamento {Ano}"));
    EXPECT_EQ(o.Fonte, QStringLiteral("Tahoma"));
    EXPECT_TRUE(o.Fonte_Negrito);
    EXPECT_EQ(o.Cor, QStringLiteral("255"));
    EXPECT_EQ(o.Largura, 3000);
}

TEST_F(EntityTest, AreaNamesCompareWithoutCaseIncludingAccents)
{
    auto& c = clsCategorias::instance();
    c.Nome = "Área Comercial";
    ASSERT_TRUE(c.Incluir());
    c.Nome = "sem mudança";
    struct Case {
        const char* nome;
        bool existe;
    };
    // Letters match in either case, accented ones too, but an accent still counts: "Area" is not
    // "Área". The empty name is not found as long as no category has one.
    const Case cases[] = {{"ÁREA COMERCIAL", true}, {"área comercial", true}, {"Area Comercial", false}, {"", false}};
    for (const Case& k : cases)
        EXPECT_EQ(c.ConsultarPorNome(QString::fromUtf8(k.nome)), k.existe) << k.nome;
    // Looking up a name takes it as an argument and answers yes or no; it must not load the row
    // found into the fields.
    EXPECT_EQ(c.Nome, QStringLiteral("sem mudança"));
    c.Nome = "";
    ASSERT_TRUE(c.Incluir());
    // A null QString finds the category stored with the empty name, so the two count as the same
    // name here.
    EXPECT_TRUE(c.ConsultarPorNome(QString()));
}

TEST_F(EntityTest, BaseViewAndChartLookups)
{
    auto& o = clsPaineis_Objetos::instance();
    const qint32 visao = novoObjeto("cubCubo");
    const qint32 texto = novoObjeto("lblTexto");
    const qint32 grafico = novoObjeto("crtGrafico", visao);
    EXPECT_EQ(o.ObterCuboVinculado(grafico), visao);
    // Two answers that must not be confused: 0 for an object that exists but has no base view, and
    // -1 for a key without an object.
    EXPECT_EQ(o.ObterCuboVinculado(texto), 0);
    EXPECT_EQ(o.ObterCuboVinculado(9999), -1);
    EXPECT_EQ(o.ObterGraficoVinculado(visao), grafico);
    // The search for a chart gives -1 when no chart is based on the object.
    EXPECT_EQ(o.ObterGraficoVinculado(texto), -1);

    auto semBase = o.ListarPorIDSemBase(1);
    ASSERT_TRUE(semBase);
    QList<qint32> ids;
    for (; !semBase->isEOF(); semBase->MoveNext())
        ids << semBase->value(QStringLiteral("ID_Painel_Objeto")).toInt();
    // The chart is left out because it has a base. It turns up only under the view's key, and in
    // the full list of three.
    EXPECT_EQ(ids, (QList<qint32>{visao, texto}));
    auto comBase = o.ListarPorIDComBase(visao);
    ASSERT_EQ(comBase->RecordCount(), 1);
    EXPECT_EQ(comBase->value(QStringLiteral("ID_Painel_Objeto")).toInt(), grafico);
    EXPECT_EQ(o.ListarPorID(1)->RecordCount(), 3);
    EXPECT_TRUE(o.ListarPorID(2)->isEOF());
}

TEST_F(EntityTest, MarkerAndGoalListsLeaveOutRowOne)
{
    auto& m = clsMarcadores::instance();
    // The table already has a row with key 1, which the list leaves out. That is why the first
    // marker added below gets key 2.
    EXPECT_EQ(m.Listar()->RecordCount(), 0);
    m.Nome = "Meta de vendas";
    m.Medida = "Valor";
    m.Valor_Vermelho = Variant("10");
    m.Valor_Verde = Variant("20");
    ASSERT_TRUE(m.Incluir());
    auto lista = m.Listar();
    ASSERT_EQ(lista->RecordCount(), 1);
    EXPECT_EQ(lista->value(QStringLiteral("Nome")).toString(), QStringLiteral("Meta de vendas"));

    m.Nome = "META DE VENDAS";
    // Takes the name from the Nome field, ignoring case, and loads the whole row over the fields.
    // When nothing matches it still returns true and clears them, the searched name included.
    EXPECT_TRUE(m.ConsultarPorNome());
    EXPECT_EQ(m.ID_Marcador, 2);
    EXPECT_EQ(m.Valor_Verde.toString(), QStringLiteral("20"));
    m.Nome = "nenhum";
    EXPECT_TRUE(m.ConsultarPorNome());
    EXPECT_EQ(m.ID_Marcador, 0);
    EXPECT_TRUE(m.Nome.isEmpty());
    EXPECT_TRUE(m.Valor_Vermelho.isEmpty());

    auto& g = clsMetas::instance();
    EXPECT_EQ(g.Listar()->RecordCount(), 0);
    g.ID_Meta = 1;
    ASSERT_TRUE(g.Consultar());
    EXPECT_TRUE(g.Valor.isEmpty());
}

TEST_F(EntityTest, TypedNumbersTravelBetweenLocales)
{
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    const QLocale enUS(QLocale::English, QLocale::UnitedStates);
    auto& m = clsMarcadores::instance();
    m.Nome = "Margem";
    // Turns typed text into a form that does not depend on the locale: "10,5" becomes "10.5", and
    // in "1.500,75" the dot is dropped as a thousands separator, giving 1500.75. The result is
    // optional and is read directly because these inputs are known to be numbers.
    m.Valor_Vermelho = Variant(*NumeroDigitado::paraGravar(QStringLiteral("10,5"), ptBR));
    m.Valor_Verde = Variant(*NumeroDigitado::paraGravar(QStringLiteral("1.500,75"), ptBR));
    ASSERT_TRUE(m.Incluir());
    m.ID_Marcador = 2;
    ASSERT_TRUE(m.Consultar());
    EXPECT_EQ(m.Valor_Vermelho.toString(), QStringLiteral("10.5"));
    // The value typed in Brazilian form gives the same number under the American locale, since the
    // table holds the neutral form. Only paraExibir brings the comma back.
    EXPECT_EQ(*NumeroDigitado::ler(m.Valor_Vermelho, enUS), 10.5);
    EXPECT_EQ(*NumeroDigitado::ler(m.Valor_Verde, ptBR), 1500.75);
    EXPECT_EQ(NumeroDigitado::paraExibir(m.Valor_Vermelho, ptBR), QStringLiteral("10,5"));
    EXPECT_EQ(NumeroDigitado::paraExibir(m.Valor_Vermelho, enUS), QStringLiteral("10.5"));
    // A value stored in a locale's own form still reads.
    EXPECT_EQ(*NumeroDigitado::ler(Variant("10,5"), ptBR), 10.5);
    // Text that is not a number gives no value, so the caller can refuse it before anything is
    // stored.
    EXPECT_FALSE(NumeroDigitado::paraGravar(QStringLiteral("dez"), ptBR).has_value());

    auto& g = clsMetas::instance();
    g.Nome = "Metas";
    // A list is converted item by item, with the semicolon kept as separator. One bad item, as in
    // "1;x", rejects the whole list.
    g.Valor = *NumeroDigitado::listaParaGravar(QStringLiteral("10,5;20"), ptBR);
    ASSERT_TRUE(g.Incluir());
    g.ID_Meta = 2;
    ASSERT_TRUE(g.Consultar());
    EXPECT_EQ(g.Valor, QStringLiteral("10.5;20"));
    EXPECT_EQ(NumeroDigitado::listaParaExibir(g.Valor, ptBR), QStringLiteral("10,5;20"));
    EXPECT_FALSE(NumeroDigitado::listaParaGravar(QStringLiteral("1;x"), ptBR).has_value());
}

TEST_F(EntityTest, EveryOperationOnAClosedConnectionReportsAndFails)
{
    modADO::Fecha_Conexao_ADO();
    auto& c = clsCategorias::instance();
    auto& cfg = clsConfiguracoes::instance();
    auto& o = clsPaineis_Objetos::instance();
    auto& m = clsMarcadores::instance();
    auto& g = clsMetas::instance();
    struct Case {
        const char* nome;
        // Returns true when the operation gave its own kind of failure value: false, a null
        // recordset or 0. For the two lookups of linked objects a failure is 0 and not the -1 of a
        // missing row.
        std::function<bool()> falhou;
    };
    // The lambdas hold references to the shared objects and run only in the loop below, after the
    // connection was closed.
    const QList<Case> cases = {
        {"clsCategorias.ProximoID", [&] { return c.ProximoID() == 0; }},
        {"clsCategorias.Incluir", [&] { return !c.Incluir(); }},
        {"clsCategorias.Excluir", [&] { return !c.Excluir(); }},
        {"clsCategorias.Alterar", [&] { return !c.Alterar(); }},
        {"clsCategorias.Consultar", [&] { return !c.Consultar(); }},
        {"clsCategorias.ConsultarPorNome", [&] { return !c.ConsultarPorNome("x"); }},
        {"clsCategorias.Listar", [&] { return c.Listar() == nullptr; }},
        {"clsConfiguracoes.Consultar", [&] { return !cfg.Consultar(); }},
        {"clsConfiguracoes.Alterar", [&] { return !cfg.Alterar(); }},
        {"clsConfiguracoes.Listar", [&] { return cfg.Listar() == nullptr; }},
        {"clsPaineis_Objetos.ListarPorID", [&] { return o.ListarPorID(1) == nullptr; }},
        {"clsPaineis_Objetos.ListarPorIDSemBase", [&] { return o.ListarPorIDSemBase(1) == nullptr; }},
        {"clsPaineis_Objetos.ListarPorIDComBase", [&] { return o.ListarPorIDComBase(1) == nullptr; }},
        {"clsPaineis_Objetos.ObterCuboVinculado", [&] { return o.ObterCuboVinculado(1) == 0; }},
        {"clsPaineis_Objetos.ObterGraficoVinculado", [&] { return o.ObterGraficoVinculado(1) == 0; }},
        {"clsPaineis_Objetos.Incluir", [&] { return !o.Incluir(); }},
        {"clsPaineis_Objetos.Consultar", [&] { return !o.Consultar(); }},
        {"clsMarcadores.Listar", [&] { return m.Listar() == nullptr; }},
        {"clsMarcadores.ConsultarPorNome", [&] { return !m.ConsultarPorNome(); }},
        {"clsMetas.Consultar", [&] { return !g.Consultar(); }},
        {"clsMetas.Incluir", [&] { return !g.Incluir(); }},
    };
    for (const Case& k : cases) {
        // Cleared for each operation, so that every one has to raise a message of its own and
        // cannot pass on the message of the one before.
        services->requests.clear();
        EXPECT_TRUE(k.falhou()) << k.nome;
        EXPECT_FALSE(boxes().isEmpty()) << k.nome;
        // The failure closes the package; the next operation reports again.
        QCoreApplication::processEvents();
    }
}
