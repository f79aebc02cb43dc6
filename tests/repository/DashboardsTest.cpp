/*
 * Checks how dashboards, their objects, layout rows and hidden items are stored, listed and copied
 * as a whole. The helpers fill the fields of the shared entity objects and call Incluir, and
 * montarPainel joins them into one complete dashboard that the copy tests use as their source.
 * Because these objects are shared, a field that is not set again carries its last value into the
 * next insert. Copies are judged from the rows in the database: a successful one has new keys and
 * inner references that follow them, and a failed one leaves a text dump of the tables unchanged.
 */
#include "core/modSistema.h"
#include "repository/RepositoryFixture.h"
#include "repository/clsCategorias.h"
#include "repository/clsItens_Selecionados.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/clsPaineis_Objetos_Config.h"

using platform::Variant;

namespace {

// ASSERT_TRUE leaves only this function when it fails, so the calling test records the failure but
// goes on with its next line.
void sql(const QString& text)
{
    ASSERT_TRUE(modADO::ExecutaGravacao(text, {})) << text.toStdString();
}

// Every row of every table, to show that a failed copy changed nothing.
QString dump()
{
    QString out;
    // sqlite_sequence holds the last key given out for tables with AUTOINCREMENT, so a failed copy
    // that used up keys would show here even with its rows gone. Ordering by the first column
    // keeps two dumps of the same data comparable.
    for (const char* t : {"Categorias", "Paineis", "Paineis_Objetos", "Paineis_Objetos_Config", "Itens_Selecionados",
                          "sqlite_sequence"}) {
        auto rs = modADO::Conexao->execute(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(t)));
        for (; !rs->isEOF(); rs->MoveNext()) {
            out += QLatin1String(t);
            for (int i = 0; i < rs->fieldCount(); ++i)
                out += QLatin1Char('|') + rs->value(i).toString();
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// Adds a dashboard through the shared clsPaineis object, which keeps these values afterwards.
// EXPECT_TRUE is used because a function that returns a value cannot contain the ASSERT forms.
qint32 inserirPainel(const QString& nome, qint32 categoria)
{
    auto& p = clsPaineis::instance();
    p.Nome = nome;
    p.Descricao = "descrição";
    p.ID_Categoria = categoria;
    p.Barra_Horizontal = 10;
    p.Barra_Vertical = 20;
    p.Exibir_Barras = true;
    p.Cor = "16777215";
    p.Largura = 19200;
    p.Altura = 10800;
    EXPECT_TRUE(p.Incluir());
    // The key comes from the connection, so this has to run right after the insert, before another
    // row is added.
    return modADO::Conexao->lastInsertId();
}

// Adds an object and returns the key that Incluir puts in ID_Painel_Objeto. A base of 0 means the
// object hangs on no view. Fields not set here, such as the text and the font, keep what the
// shared object last held.
qint32 inserirObjeto(qint32 painel, const QString& tipo, qint32 base = 0, const QString& ligacao = QString())
{
    auto& o = clsPaineis_Objetos::instance();
    o.ID_Painel = painel;
    o.Nome = tipo;
    o.Posicao_X = 100;
    o.ID_Marcador = 1;
    o.ID_Meta = 1;
    o.ID_Painel_Objeto_Base = base;
    o.ID_Painel_Ligacao = ligacao;
    o.Visivel = true;
    EXPECT_TRUE(o.Incluir());
    return o.ID_Painel_Objeto;
}

// Dashboard 1 ("Vendas") with a view (3 layout rows, 2 hidden items), a chart on the view, a
// text and a link text pointing at the dashboard itself.
struct Fonte {
    // Keys of the inserted rows. ligacao is the last object added and so has the highest object
    // key of the source, which the copy test relies on.
    qint32 painel, visao, grafico, texto, ligacao;
};

// The order is fixed by the keys: the dashboard comes first, then the view, because the layout
// rows, the hidden items and the chart all store the view's key.
Fonte montarPainel()
{
    Fonte f{};
    f.painel = inserirPainel("Vendas", 1);
    f.visao = inserirObjeto(f.painel, "cubCubo");
    auto& cfg = clsPaineis_Objetos_Config::instance();
    const char* posicoes[] = {"1L", "2C", "4D"};
    // Gives fields 10, 11 and 12 one place each in 1L, 2C and 4D. Only the 1L row carries a sort
    // text.
    for (int i = 0; i < 3; ++i) {
        cfg.ID_Fonte_Dados_Campo = 10 + i;
        cfg.ID_Painel_Objeto = f.visao;
        cfg.Posicao = posicoes[i];
        cfg.Ordem = 1;
        cfg.Visivel = true;
        cfg.Ordenacao = i == 0 ? "2, 1" : "";
        EXPECT_TRUE(cfg.Incluir());
    }
    auto& itens = clsItens_Selecionados::instance();
    // Selecionado false is what marks an item as hidden.
    for (const char* item : {"Norte", "Sul"}) {
        itens.ID_Painel_Objeto = f.visao;
        itens.Caption = "ID10_Regiao";
        itens.Texto_Item = item;
        itens.Selecionado = false;
        EXPECT_TRUE(itens.Incluir());
    }
    f.grafico = inserirObjeto(f.painel, "crtGrafico", f.visao);
    f.texto = inserirObjeto(f.painel, "lblTexto");
    f.ligacao = inserirObjeto(f.painel, "lblTextoLigacao", 0, QString::number(f.painel));
    return f;
}

} // namespace

TEST_F(RepositoryTest, AreasAndDashboardsAreListedByNameWithoutCaseOrAccents)
{
    // Lower case on purpose. In plain byte order "Área Vazia" would come after "vendas", and
    // "ábaco" after "Zeta", so the expected list holds only if both case and accents are ignored.
    sql(QStringLiteral("UPDATE Categorias SET Nome = 'vendas' WHERE ID_Categoria = 1"));
    auto& c = clsCategorias::instance();
    for (const char* n : {"Área Vazia", "Compras"}) {
        c.Nome = n;
        ASSERT_TRUE(c.Incluir());
    }
    for (const char* n : {"Zeta", "ábaco", "Beta"})
        inserirPainel(n, 1);
    auto rs = clsPaineis::instance().ListarCategoriaPainel();
    ASSERT_TRUE(rs);
    // An area without dashboards still yields one row, whose ID_Painel is Null. It is shown as
    // <null> to tell it from a dashboard with an empty name.
    QStringList linhas;
    for (; !rs->isEOF(); rs->MoveNext())
        linhas << rs->value(QStringLiteral("Nome_Categoria")).toString() + QLatin1Char('/') +
                      (rs->value(QStringLiteral("ID_Painel")).isNull() ? QStringLiteral("<null>")
                                                                       : rs->value(QStringLiteral("Nome_Painel")).toString());
    EXPECT_EQ(linhas, (QStringList{"Área Vazia/<null>", "Compras/<null>", "vendas/ábaco", "vendas/Beta", "vendas/Zeta"}));
}

TEST_F(RepositoryTest, DashboardLookupsByNameAndId)
{
    const qint32 id = inserirPainel("Resultados Área", 1);
    auto& p = clsPaineis::instance();
    // The whole name has to match, without regard to case even in the accented letter; the
    // beginning of a name is not enough.
    EXPECT_TRUE(p.ConsultarPorNome("RESULTADOS ÁREA"));
    EXPECT_FALSE(p.ConsultarPorNome("Resultados"));
    EXPECT_EQ(p.ObterNome(id), QStringLiteral("Resultados Área"));
    EXPECT_EQ(p.ObterNome(id + 100), QString());
    p.ID_Painel = id + 100;
    // A key without a row is no failure: Consultar returns true and clears the fields, so a caller
    // has to look at ID_Painel for 0.
    EXPECT_TRUE(p.Consultar());
    EXPECT_EQ(p.ID_Painel, 0);
    EXPECT_TRUE(p.Nome.isEmpty());
    auto lista = p.Listar();
    // Fixes the end of the column list: Altura is the ninth field, Largura the tenth, and nothing
    // follows. Code that reads the fields by position depends on this.
    EXPECT_EQ(lista->fieldNames().mid(8), (QStringList{"Altura", "Largura"}));
}

TEST_F(RepositoryTest, DuplicarCopiesEverythingUnderNewIds)
{
    const Fonte f = montarPainel();
    // Both rounds copy the same source, so the second one also shows that an earlier copy does not
    // get in the way. The language decides the first word of the new name.
    for (int idioma : {1, 2}) {
        SCOPED_TRACE(idioma);
        modSistema::Idioma = idioma;
        // Read before the copy, since the name is built from this number and the copy itself moves
        // the next key on.
        const qint32 proximo = clsPaineis::instance().ProximoID();
        ASSERT_TRUE(clsPaineis::instance().Duplicar(f.painel));
        const qint32 copia = modADO::Conexao->execute(QStringLiteral("SELECT MAX(ID_Painel) FROM Paineis"))->value(0).toInt();
        ASSERT_GT(copia, f.painel);
        EXPECT_EQ(clsPaineis::instance().ObterNome(copia),
                  (idioma == 1 ? QStringLiteral("Painel ") : QStringLiteral("Dashboard ")) + QString::number(proximo));

        auto& o = clsPaineis_Objetos::instance();
        auto objetos = o.ListarPorID(copia);
        ASSERT_EQ(objetos->RecordCount(), 4);
        QHash<QString, qint32> ids;
        QHash<QString, QString> ligacoes;
        for (; !objetos->isEOF(); objetos->MoveNext()) {
            const QString tipo = objetos->value(QStringLiteral("Nome")).toString();
            ids[tipo] = objetos->value(QStringLiteral("ID_Painel_Objeto")).toInt();
            ligacoes[tipo] = objetos->value(QStringLiteral("ID_Painel_Ligacao")).toString();
            // f.ligacao is the highest object key of the source, so a larger key proves a new row
            // and not one of the source.
            EXPECT_GT(ids[tipo], f.ligacao);
        }
        // The copied chart must point at the copied view. Had it kept the old base, changes to the
        // source view would reach into the copy.
        EXPECT_EQ(o.ObterCuboVinculado(ids["crtGrafico"]), ids["cubCubo"]);
        EXPECT_GT(ids["crtGrafico"], ids["cubCubo"]);
        // A link to a dashboard is copied as it stands, even when it names the source itself: the
        // copied text still leads to the source and not to the copy.
        EXPECT_EQ(ligacoes["lblTextoLigacao"], QString::number(f.painel));

        // The rows are counted by the key of the copied view, because the source has three layout
        // rows of its own in the same table.
        auto layout = clsPaineis_Objetos_Config::instance().Listar();
        int linhasCopiadas = 0;
        for (; !layout->isEOF(); layout->MoveNext())
            if (layout->value(QStringLiteral("ID_Painel_Objeto")).toInt() == ids["cubCubo"])
                ++linhasCopiadas;
        EXPECT_EQ(linhasCopiadas, 3);
        EXPECT_EQ(clsItens_Selecionados::instance().ListarEx(ids["cubCubo"], "ID10_Regiao")->RecordCount(), 2);
        // The source keeps its own rows.
        EXPECT_EQ(clsItens_Selecionados::instance().ListarEx(f.visao, "ID10_Regiao")->RecordCount(), 2);
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(RepositoryTest, DuplicarPicksTheNextFreeName)
{
    modSistema::Idioma = 1;
    const qint32 id = inserirPainel("Vendas", 1);
    // The two dashboards have keys 1 and 2, so the proposed name is "Painel 3". It is taken in
    // spite of the different case, and the search moves on to 4.
    inserirPainel("PAINEL 3", 1); // ProximoID will propose 3
    ASSERT_TRUE(clsPaineis::instance().Duplicar(id));
    EXPECT_TRUE(clsPaineis::instance().ConsultarPorNome("Painel 4"));
}

TEST_F(RepositoryTest, DuplicarOfANameThatDoesNotExistInsertsNothing)
{
    const QString antes = dump();
    // A source key without a row counts as success with nothing to do; the proof is the unchanged
    // dump, not the return value.
    EXPECT_TRUE(clsPaineis::instance().Duplicar(77));
    EXPECT_EQ(dump().toStdString(), antes.toStdString());
}

TEST_F(RepositoryTest, AFailedDuplicarLeavesEveryTableAsItWas)
{
    const Fonte f = montarPainel();
    struct Case {
        const char* name;
        QString trigger;
    };
    // Each trigger stops the copy at a different depth: at the dashboard row, after one object has
    // gone in, or at the hidden items, when most rows are written. The first one spares the source
    // by its key and fires once the copy already has one object.
    const Case cases[] = {
        {"second object refused",
         QStringLiteral("CREATE TEMP TRIGGER recusa BEFORE INSERT ON Paineis_Objetos WHEN NEW.ID_Painel <> %1 AND "
                        "(SELECT COUNT(*) FROM Paineis_Objetos WHERE ID_Painel = NEW.ID_Painel) >= 1 "
                        "BEGIN SELECT RAISE(ABORT, 'recusado'); END")
             .arg(f.painel)},
        {"copy row refused",
         QStringLiteral("CREATE TEMP TRIGGER recusa BEFORE INSERT ON Paineis BEGIN SELECT RAISE(ABORT, 'recusado'); END")},
        {"hidden items refused",
         QStringLiteral("CREATE TEMP TRIGGER recusa BEFORE INSERT ON Itens_Selecionados BEGIN SELECT RAISE(ABORT, 'recusado'); END")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modADO::Conexao->executeScript(c.trigger);
        const QString antes = dump();
        // Cleared so that a message seen below belongs to this case and not to the one before.
        services->requests.clear();
        EXPECT_FALSE(clsPaineis::instance().Duplicar(f.painel));
        EXPECT_EQ(dump().toStdString(), antes.toStdString());
        EXPECT_FALSE(boxes().isEmpty());
        // A refused copy is reported to the user but must not end the program.
        EXPECT_FALSE(services->exitCode.has_value());
        // The trigger has to go before the next case, which creates one with the same name, and
        // before the last copy, which must succeed.
        modADO::Conexao->executeScript(QStringLiteral("DROP TRIGGER recusa"));
    }
    // The same copy works after three failures, so none of them left a transaction open or the
    // connection closed.
    EXPECT_TRUE(clsPaineis::instance().Duplicar(f.painel));
}

TEST_F(RepositoryTest, SortTextIsWrittenToRowFieldsAndNullElsewhere)
{
    const qint32 painel = inserirPainel("P", 1);
    const qint32 visao = inserirObjeto(painel, "cubCubo");
    const qint32 outra = inserirObjeto(painel, "cubCubo");
    auto& cfg = clsPaineis_Objetos_Config::instance();
    // Ordenacao starts as "1, 0" on every row, so the checks can tell a row that was rewritten
    // from one left alone.
    auto linha = [&](qint32 objeto, const char* posicao, qint32 ordem) {
        cfg.ID_Fonte_Dados_Campo = 1;
        cfg.ID_Painel_Objeto = objeto;
        cfg.Posicao = posicao;
        cfg.Ordem = ordem;
        cfg.Ordenacao = "1, 0";
        ASSERT_TRUE(cfg.Incluir());
    };
    linha(visao, "1L", 1);
    linha(visao, "1L", 2);
    linha(visao, "2C", 1);
    linha(visao, "4D", 1);
    linha(outra, "1L", 1);
    // Writes "2,1", without a blank, to the 1L rows of this view and Null to its rows in other
    // areas, wiping the "1, 0" they held.
    EXPECT_TRUE(cfg.AtualizarOrdenacao(visao, 2, 1));
    auto rs = modADO::Conexao->execute(
        QStringLiteral("SELECT Posicao, Ordenacao FROM Paineis_Objetos_Config WHERE ID_Painel_Objeto = ? ORDER BY 1"), {Variant(visao)});
    QStringList got;
    for (; !rs->isEOF(); rs->MoveNext())
        got << rs->value(0).toString() + QLatin1Char('=') + (rs->value(1).isNull() ? QStringLiteral("null") : rs->value(1).toString());
    EXPECT_EQ(got, (QStringList{"1L=2,1", "1L=2,1", "2C=null", "4D=null"}));
    // The other view keeps its text with the blank, so the update is limited to the key it was
    // given.
    EXPECT_EQ(modADO::Conexao->execute(QStringLiteral("SELECT Ordenacao FROM Paineis_Objetos_Config WHERE ID_Painel_Objeto = ?"),
                                       {Variant(outra)})->value(0).toString(),
              QStringLiteral("1, 0"));
    // A position of 0 with -1, and a view without rows, are both accepted as success and show no
    // message.
    EXPECT_TRUE(cfg.AtualizarOrdenacao(visao, 0, -1));
    EXPECT_TRUE(cfg.AtualizarOrdenacao(9999, 2, 1));
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(RepositoryTest, LayoutListIsOrderedByAreaThenPlaceAndReadsBothSortForms)
{
    sql(QStringLiteral("INSERT INTO Fonte_Dados_Campos (ID_Fonte_Dados_Campo, ID_Fonte_Dados, VarName) VALUES "
                       "(1, 1, 'ID1_A'), (2, 1, 'ID2_B'), (3, 1, 'ID3_C'), (4, 1, 'ID4_D'), (5, 1, 'ID5_E')"));
    const qint32 painel = inserirPainel("P", 1);
    const qint32 visao = inserirObjeto(painel, "cubCubo");
    auto& cfg = clsPaineis_Objetos_Config::instance();
    struct Linha {
        qint32 campo;
        const char* posicao;
        qint32 ordem;
        const char* ordenacao;
    };
    // Inserted out of order so that the listing has to sort: by area first, then by Ordem within
    // it, which puts field 1 before field 2. Field 99 has no row in Fonte_Dados_Campos.
    const Linha linhas[] = {{4, "4D", 1, ""}, {3, "3F", 1, ""}, {2, "1L", 2, "2,1"}, {5, "2C", 1, ""},
                            {1, "1L", 1, "2, 1"}, {99, "1L", 3, ""}};
    for (const Linha& l : linhas) {
        cfg.ID_Fonte_Dados_Campo = l.campo;
        cfg.ID_Painel_Objeto = visao;
        cfg.Posicao = l.posicao;
        cfg.Ordem = l.ordem;
        cfg.Ordenacao = l.ordenacao;
        ASSERT_TRUE(cfg.Incluir());
    }
    auto rs = cfg.ListarEx(visao);
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RecordCount(), 5); // the row of a field that no longer exists drops out
    QStringList ordem;
    for (; !rs->isEOF(); rs->MoveNext())
        ordem << rs->value(QStringLiteral("VarName")).toString();
    EXPECT_EQ(ordem, (QStringList{"ID1_A", "ID2_B", "ID5_E", "ID3_C", "ID4_D"}));
    // The loop above left the recordset past its last row, so it has to go back before the first
    // two rows are read.
    rs->MoveFirst();
    // The first row holds "2, 1" and the second "2,1". Both must read as posicao 1 and ordem 1, so
    // the stored 2 does not come back as it stands.
    const auto a = clsPaineis_Objetos_Config::LerOrdenacao(rs->value(QStringLiteral("Ordenacao")));
    rs->MoveNext();
    const auto b = clsPaineis_Objetos_Config::LerOrdenacao(rs->value(QStringLiteral("Ordenacao")));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->posicao, 1);
    EXPECT_EQ(a->ordem, 1);
    EXPECT_EQ(b->posicao, a->posicao);
    EXPECT_EQ(b->ordem, a->ordem);
    // Null and the empty text both mean that no sort is set, and give no value at all instead of a
    // pair of zeros.
    EXPECT_FALSE(clsPaineis_Objetos_Config::LerOrdenacao(Variant::null()));
    EXPECT_FALSE(clsPaineis_Objetos_Config::LerOrdenacao(Variant("")));
    EXPECT_TRUE(cfg.ExcluirPorIDPainelObjeto(visao));
    EXPECT_TRUE(cfg.ListarEx(visao)->isEOF());
}

TEST_F(RepositoryTest, HiddenItemsAreKeptPerViewAndField)
{
    const qint32 painel = inserirPainel("P", 1);
    const qint32 visao = inserirObjeto(painel, "cubCubo");
    auto& itens = clsItens_Selecionados::instance();
    // A marker value: Incluir of this class does not read the new key back, so 123 must still be
    // there after two inserts.
    itens.ID_Item_Selecionado = 123;
    for (const char* campo : {"ID1_Regiao", "ID2_Filial"}) {
        itens.ID_Painel_Objeto = visao;
        itens.Caption = campo;
        itens.Texto_Item = "Norte";
        itens.Selecionado = false;
        ASSERT_TRUE(itens.Incluir());
    }
    EXPECT_EQ(itens.ID_Item_Selecionado, 123);
    // A hidden item is found by view, field and text together; another text under the same view
    // and field is not a match.
    EXPECT_TRUE(itens.ConsultarItemFiltro(visao, "ID1_Regiao", "Norte"));
    EXPECT_FALSE(itens.ConsultarItemFiltro(visao, "ID1_Regiao", "Sul"));
    auto rs = itens.ListarEx(visao, "ID2_Filial");
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_FALSE(rs->value(QStringLiteral("Selecionado")).toBool());
    // Removes by view alone, whatever the field, so the items of ID1_Regiao go without being
    // named.
    EXPECT_TRUE(itens.ExcluirTodos(visao));
    EXPECT_TRUE(itens.ListarEx(visao, "ID1_Regiao")->isEOF());
}
