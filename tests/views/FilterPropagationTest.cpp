#include "views/PainelVendas.h"

#include "canvas/RepositorioTeste.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivot/UpdateBatch.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"
#include "views/FilterPropagation.h"
#include "views/ViewController.h"
#include "views/frmFiltrosRapidos.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QDir>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <vector>

using pivotcontrol::Quadrixtended;
using platform::Variant;

namespace views_test {
namespace {

using namespace painel;

// Counts the refills of the quick-filter pane: its dimension list holds a marker entry that every
// emptying removes and that is put back at once.
class RecargasDoPainel {
public:
    RecargasDoPainel()
    {
        QComboBox* lista = frmFiltrosRapidos::Instancia()->cboDimensao();
        lista->addItem(QStringLiteral("marca"));
        m_ligacao = QObject::connect(lista->model(), &QAbstractItemModel::rowsRemoved, [this, lista] {
            ++m_recargas;
            if (lista->count() == 0)
                lista->addItem(QStringLiteral("marca"));
        });
    }
    ~RecargasDoPainel() { QObject::disconnect(m_ligacao); }
    int vezes() const { return m_recargas; }

private:
    QMetaObject::Connection m_ligacao;
    int m_recargas = 0;
};

QStringList lista(std::initializer_list<const char*> itens)
{
    QStringList l;
    for (const char* i : itens)
        l << QString::fromUtf8(i);
    return l;
}

// ---- the rule itself, on plain cubes

// A view's cube as the dashboard loads it: fields by Name, caption and area, and its rows.
std::unique_ptr<pivot::PivotCube> cuboDe(const QList<canvas_test::CampoCubo>& campos, const QList<QVariantList>& linhas)
{
    auto cubo = std::make_unique<pivot::PivotCube>();
    for (const canvas_test::CampoCubo& c : campos)
        cubo->Fields().Add(QString::fromLatin1(c.nome), QString::fromUtf8(c.legenda), c.area);
    for (const QVariantList& linha : linhas)
        cubo->AddRow(linha);
    cubo->setAutoDataRefresh(true);
    return cubo;
}

// The items of a cube's field that are hidden, in item order.
QStringList ocultosNoCubo(pivot::PivotCube& cubo, const char* campo)
{
    QStringList l;
    const pivot::ItemCollection itens = cubo.Fields().Item(QString::fromLatin1(campo)).DataItems();
    for (int i = 0; i < itens.Count(); ++i)
        if (!itens.Item(i).Visible())
            l << itens.Item(i).Caption();
    return l;
}

void ocultar(pivot::PivotCube& cubo, const char* campo, const QStringList& itens)
{
    const pivot::UpdateBatch lote(&cubo);
    for (const QString& item : itens)
        cubo.Fields().Item(QString::fromLatin1(campo)).DataItems().Item(item).setVisible(false);
}

// The origin's item states reach each other view that takes external filters, in the fields of the same
// Name (case counts), items matched by caption without regard to case; what the origin lacks is shown, and
// each view changes in one batch: one filter event.
TEST(FilterPropagationRule, TheOriginsItemStatesReachTheFieldsOfItsNameInTheViewsThatTakeThem)
{
    const QList<canvas_test::CampoCubo> vendas = {
        {"Regiao", "Região", pivot::RowArea}, {"Produto", "Produto", pivot::ColumnArea}, {"Valor", "Valor", pivot::DataArea}};
    const QList<QVariantList> linhas = {{"Norte", "A", 1}, {"Sul", "B", 2}, {"Leste", "A", 3}};
    auto origem = cuboDe(vendas, linhas);
    ocultar(*origem, "Regiao", {QStringLiteral("Norte"), QStringLiteral("Leste")});

    struct Alvo {
        const char* caso;
        std::unique_ptr<pivot::PivotCube> cubo;
        bool ignora;
        const char* campo;
        QStringList antes, depois;
        int filtros;
    };
    Alvo alvos[] = {
        {"the same source", cuboDe(vendas, linhas), false, "Regiao", {}, {"Leste", "Norte"}, 1},
        {"ignores external filters", cuboDe(vendas, linhas), true, "Regiao", {"Sul"}, {"Sul"}, 0},
        {"another source, items in capitals, one the origin lacks",
         cuboDe({{"Regiao", "Região do cliente", pivot::RowArea}, {"Valor", "Valor", pivot::DataArea}},
                {{"NORTE", 5}, {"Centro", 7}}),
         false, "Regiao", {"Centro"}, {"NORTE"}, 1},
        {"a field named in another case",
         cuboDe({{"regiao", "Região", pivot::RowArea}, {"Valor", "Valor", pivot::DataArea}}, {{"Norte", 5}}), false,
         "regiao", {}, {}, 0},
    };
    QList<FilterPropagation::Visao> visoes = {{1, origem.get(), false}};
    std::vector<std::unique_ptr<QSignalSpy>> filtros;
    for (Alvo& a : alvos) {
        ocultar(*a.cubo, a.campo, a.antes);
        visoes.append({int(visoes.size()) + 1, a.cubo.get(), a.ignora});
        filtros.push_back(std::make_unique<QSignalSpy>(a.cubo.get(), &pivot::PivotCube::Filter));
    }
    QSignalSpy filtroOrigem(origem.get(), &pivot::PivotCube::Filter);

    FilterPropagation propagacao;
    propagacao.AplicarFiltrosOutrasVisoes(visoes.first(), visoes);

    for (std::size_t i = 0; i < std::size(alvos); ++i) {
        SCOPED_TRACE(alvos[i].caso);
        EXPECT_EQ(ocultosNoCubo(*alvos[i].cubo, alvos[i].campo), alvos[i].depois);
        EXPECT_EQ(filtros[i]->count(), alvos[i].filtros);
    }
    EXPECT_EQ(ocultosNoCubo(*origem, "Regiao"), lista({"Leste", "Norte"}));
    EXPECT_EQ(filtroOrigem.count(), 0);
}

// The chain guard: the first view to filter becomes the origin and only it passes; nothing passes while
// the window filters several views at once.
TEST(FilterPropagationRule, OnlyTheOriginPassesTheGuardAndNothingDoesWhileAQuickFilterWorks)
{
    const struct {
        qint32 origem;
        int visao;
        bool filtroRapido;
        bool passa;
        qint32 origemDepois;
    } casos[] = {
        {0, 2, false, true, 2}, {2, 2, false, true, 2}, {1, 2, false, false, 1}, {0, 2, true, false, 0}, {2, 2, true, false, 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << "origin " << c.origem << ", view " << c.visao << ", quick " << c.filtroRapido);
        FilterPropagation propagacao;
        propagacao.setVisaoOrigemFiltro(c.origem);
        EXPECT_EQ(propagacao.PassaGuarda(c.visao, c.filtroRapido), c.passa);
        EXPECT_EQ(propagacao.VisaoOrigemFiltro(), c.origemDepois);
    }
}

// ---- the chain across the views' filter events, through the view controller on the fake dashboard

TEST_F(PainelVendasTest, HidingAnItemInAViewThatAppliesItsFiltersReachesTheViewsThatTakeThem)
{
    QSignalSpy filtroA(visao('A'), &Quadrixtended::Filter);
    QSignalSpy filtroB(visao('B'), &Quadrixtended::Filter);
    QSignalSpy filtroC(visao('C'), &Quadrixtended::Filter);
    QSignalSpy filtroD(visao('D'), &Quadrixtended::Filter);
    RecargasDoPainel recargas;

    mostrar(visao('A'), "Regiao", "Norte", false);

    EXPECT_EQ(ocultos(A), lista({"ID7_Regiao=Norte"}));
    EXPECT_EQ(ocultos(B), lista({"ID7_Regiao=Norte"}));
    EXPECT_EQ(ocultos(C), lista({"ID7_Regiao=Sul"}));
    // D's field has the Name, not the VarName: NORTE matches Norte without regard to case, and
    // Centro, which A does not have, is shown.
    EXPECT_EQ(ocultos(D), lista({"ID8_Regiao=NORTE"}));
    EXPECT_FALSE(visivel(visao('B'), "Regiao", "Norte"));
    EXPECT_TRUE(visivel(visao('B'), "Regiao", "Sul"));
    EXPECT_TRUE(visivel(visao('C'), "Regiao", "Norte"));
    EXPECT_FALSE(visivel(visao('C'), "Regiao", "Sul"));
    EXPECT_FALSE(visivel(visao('D'), "Regiao", "NORTE"));
    EXPECT_TRUE(visivel(visao('D'), "Regiao", "Centro"));

    // One filter event per view changed, none coming back to A.
    EXPECT_EQ(filtroA.count(), 1);
    EXPECT_EQ(filtroB.count(), 1);
    EXPECT_EQ(filtroC.count(), 0);
    EXPECT_EQ(filtroD.count(), 1);
    EXPECT_EQ(host->Visoes().Propagacao().VisaoOrigemFiltro(), 1);
    EXPECT_EQ(recargas.vezes(), 1);
    EXPECT_EQ(frmFiltrosRapidos::Instancia()->FormularioPainel, host->Janela());
}

// The chain: its origin passes its states on as often as it filters; another view only stores
// until a press on a view ends the chain.
TEST_F(PainelVendasTest, OnlyTheOriginPassesItsFiltersOnUntilAPressStartsANewChain)
{
    const struct {
        const char* passo;
        std::function<void()> acao;
        QStringList a, b, d;
        int origem;
    } passos[] = {
        {"A hides Norte", [&] { mostrar(visao('A'), "Regiao", "Norte", false); },
         lista({"ID7_Regiao=Norte"}), lista({"ID7_Regiao=Norte"}), lista({"ID8_Regiao=NORTE"}), 1},
        {"A hides Leste, no press between", [&] { mostrar(visao('A'), "Regiao", "Leste", false); },
         lista({"ID7_Regiao=Leste", "ID7_Regiao=Norte"}), lista({"ID7_Regiao=Leste", "ID7_Regiao=Norte"}),
         lista({"ID8_Regiao=NORTE"}), 1},
        {"B shows Leste while A leads", [&] { mostrar(visao('B'), "Regiao", "Leste", true); },
         lista({"ID7_Regiao=Leste", "ID7_Regiao=Norte"}), lista({"ID7_Regiao=Norte"}), lista({"ID8_Regiao=NORTE"}), 1},
        {"a press on B", [&] { clicar(visao('B'), Qt::LeftButton); },
         lista({"ID7_Regiao=Leste", "ID7_Regiao=Norte"}), lista({"ID7_Regiao=Norte"}), lista({"ID8_Regiao=NORTE"}), 0},
        {"B shows Norte", [&] { mostrar(visao('B'), "Regiao", "Norte", true); }, {}, {}, {}, 2},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.passo);
        p.acao();
        EXPECT_EQ(ocultos(A), p.a);
        EXPECT_EQ(ocultos(B), p.b);
        EXPECT_EQ(ocultos(C), lista({"ID7_Regiao=Sul"}));
        EXPECT_EQ(ocultos(D), p.d);
        EXPECT_EQ(host->Visoes().Propagacao().VisaoOrigemFiltro(), p.origem);
    }
    EXPECT_TRUE(visivel(visao('D'), "Regiao", "Centro"));
    // A press with the other button ends a chain as well.
    clicar(visao('C'), Qt::RightButton);
    host->mnuObjeto()->hide();
    EXPECT_EQ(host->Visoes().Propagacao().VisaoOrigemFiltro(), 0);
}

TEST_F(PainelVendasTest, AViewThatAppliesNothingOrAQuickFilterAtWorkStoresAndPassesNothingOn)
{
    const struct {
        const char* caso;
        bool aplica;
        bool filtroRapido;
        int origem;
    } casos[] = {
        {"A applies no filters", false, false, 1},
        {"the quick filter is at work", true, true, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        abrir();
        host->PosicaoInicial(host->IndicePosicaoInicial(A, false)).Aplicar_Filtros = c.aplica;
        host->setProcessandoFiltroRapido(c.filtroRapido);
        QSignalSpy filtroB(visao('B'), &Quadrixtended::Filter);
        RecargasDoPainel recargas;
        mostrar(visao('A'), "Regiao", "Norte", false);
        EXPECT_EQ(ocultos(A), lista({"ID7_Regiao=Norte"}));
        EXPECT_EQ(ocultos(B), QStringList());
        EXPECT_TRUE(visivel(visao('B'), "Regiao", "Norte"));
        EXPECT_EQ(filtroB.count(), 0);
        EXPECT_EQ(host->Visoes().Propagacao().VisaoOrigemFiltro(), c.origem);
        EXPECT_EQ(recargas.vezes(), 0);
        mostrar(visao('A'), "Regiao", "Norte", true);
    }
}

// A view's filter stores its layout too, but only when a chart built on it is on the window.
TEST_F(PainelVendasTest, AFilterStoresTheLayoutOnlyWhenAChartIsBuiltOnTheView)
{
    auto linhasDeLayout = [] {
        return sql(QStringLiteral("SELECT COUNT(*) FROM Paineis_Objetos_Config WHERE ID_Painel_Objeto = 10"))->value(0).toInt();
    };
    const struct {
        const char* caso;
        bool linhaDoGrafico;
        bool reabrir;
        int linhas;
    } casos[] = {
        {"no chart on the view", false, false, 0},
        {"a chart row whose chart is not on the window", true, false, 0},
        {"a chart on the window", false, true, 5},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.linhaDoGrafico)
            sql(QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                               "Altura, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Visivel) "
                               "VALUES (30, 1, 'crtGrafico', 0, 0, 3000, 3000, 1, 1, 10, 1)"));
        if (c.reabrir)
            abrir();
        mostrar(visao('A'), "Regiao", "Norte", false);
        EXPECT_EQ(ocultos(A), lista({"ID7_Regiao=Norte"}));
        EXPECT_EQ(linhasDeLayout(), c.linhas);
        clicar(visao('A'), Qt::LeftButton);
        mostrar(visao('A'), "Regiao", "Norte", true);
    }
}

// The flag commands store the reverse of the mark the menu showed and change no item at once.
TEST_F(PainelVendasTest, FlagCommandsStoreTheReverseOfTheMarkShownAndFilterNothing)
{
    QSignalSpy filtroB(visao('B'), &Quadrixtended::Filter);
    auto coluna = [](const char* nome) {
        auto rs = sql(QStringLiteral("SELECT %1 FROM Paineis_Objetos WHERE ID_Painel_Objeto = ?").arg(QLatin1String(nome)),
                      {Variant(B)});
        return rs->value(0).toBool();
    };
    const struct {
        const char* item;
        const char* coluna;
        bool clsObjetos::*flag;
    } casos[] = {
        {"mnuIgnorarFiltros", "Ignorar_Filtros_Externos", &clsObjetos::Ignorar_Filtros_Externos},
        {"mnuAplicarFiltros", "Aplicar_Filtros", &clsObjetos::Aplicar_Filtros},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.item);
        const clsObjetos& slot = host->PosicaoInicial(host->IndicePosicaoInicial(B, false));
        for (int vez = 0; vez < 2; ++vez) {
            const bool antes = slot.*c.flag;
            clicar(visao('B'), Qt::RightButton);
            QAction* item = host->Menu(QString::fromLatin1(c.item));
            EXPECT_EQ(item->isChecked(), antes);
            item->trigger();
            host->mnuObjeto()->hide();
            EXPECT_EQ(slot.*c.flag, !antes);
            EXPECT_EQ(coluna(c.coluna), !antes);
        }
    }
    EXPECT_EQ(filtroB.count(), 0);
    EXPECT_EQ(ocultos(B), QStringList());

    // Ignoring external filters keeps B out of A's next chain.
    host->PosicaoInicial(host->IndicePosicaoInicial(B, false)).Ignorar_Filtros_Externos = true;
    mostrar(visao('A'), "Regiao", "Norte", false);
    EXPECT_TRUE(visivel(visao('B'), "Regiao", "Norte"));
    EXPECT_EQ(ocultos(D), lista({"ID8_Regiao=NORTE"}));
}

// A source with 999 of its 1000 items hidden: each view it reaches filters once and is rewritten once.
TEST_F(PainelVendasTest, ALargeFilterReachesEachViewAsOneFilterEventAndOneRewrite)
{
    {
        pivot::PivotCube cubo;
        cubo.Fields().Add(QStringLiteral("Produto"), QStringLiteral("Produto"), pivot::RowArea).setVarName(QStringLiteral("ID9_Produto"));
        cubo.Fields().Add(QStringLiteral("Valor"), QStringLiteral("Valor"), pivot::DataArea).setVarName(QStringLiteral("ID9_Valor"));
        QVariantList linhas;
        for (int i = 0; i < 1000; ++i)
            linhas << QVariant(QVariantList{QStringLiteral("Produto %1").arg(i, 4, 10, QLatin1Char('0')), i});
        cubo.AddRowEx(linhas);
        cubo.setPassword(modSistema::SenhaCubo);
        int opcoes = 3;
        ASSERT_TRUE(cubo.Save(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("9.cub")), &opcoes));
    }
    sql(QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria, Cor) VALUES (2, 'Produtos', 1, '16777215')"));
    sql(QStringLiteral("INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (9, 'Produtos', 1)"));
    // Views 20 to 22 show the products; 23, over source 8, has no field of that name.
    for (qint32 id : {20, 21, 22, 23})
        sql(QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                           "Altura, ID_Fonte_Dados, Aplicar_Filtros, Ignorar_Filtros_Externos, ID_Marcador, ID_Meta, "
                           "ID_Painel_Objeto_Base, Visivel) VALUES (?, 2, 'cubCubo', 0, 0, 3000, 3000, ?, 1, 0, 1, 1, 0, 1)"),
            {Variant(id), Variant(id == 23 ? 8 : 9)});
    // Rows written per view.
    sql(QStringLiteral("CREATE TABLE Contagem (ID INTEGER PRIMARY KEY, n INTEGER)"));
    sql(QStringLiteral("CREATE TEMP TRIGGER contar AFTER INSERT ON Itens_Selecionados BEGIN "
                       "INSERT OR IGNORE INTO Contagem VALUES (NEW.ID_Painel_Objeto, 0); "
                       "UPDATE Contagem SET n = n + 1 WHERE ID = NEW.ID_Painel_Objeto; END"));
    host = std::make_unique<FakeDashboard>();
    host->Abrir(2);

    std::vector<std::unique_ptr<QSignalSpy>> filtros;
    std::vector<int> recalculos;
    for (int i = 1; i <= 4; ++i) {
        filtros.push_back(std::make_unique<QSignalSpy>(host->cubCubo(i), &Quadrixtended::Filter));
        pivot::PivotCube* cubo = ViewController::Cubo(host->cubCubo(i));
        ASSERT_GT(cubo->RowCount(), 0);
        // Loading the view computed nothing that its first read does not use.
        EXPECT_EQ(cubo->recomputeCount(), 1) << "view " << i;
        recalculos.push_back(cubo->recomputeCount());
    }
    pivot::PivotCube* origem = ViewController::Cubo(host->cubCubo(1));
    const pivot::ItemCollection itens = origem->Fields().Item(QStringLiteral("Produto")).DataItems();
    origem->beginUpdate();
    for (int i = 0; i < itens.Count(); ++i)
        itens.Item(i).setVisible(i == 500);
    origem->endUpdate();

    auto rs = sql(QStringLiteral("SELECT ID, n FROM Contagem ORDER BY ID"));
    QList<std::pair<int, int>> contagem;
    for (; !rs->isEOF(); rs->MoveNext())
        contagem.append({rs->value(0).toInt(), rs->value(1).toInt()});
    EXPECT_EQ(contagem, (QList<std::pair<int, int>>{{20, 999}, {21, 999}, {22, 999}}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(filtros[i]->count(), 1) << "view " << i + 1;
    EXPECT_EQ(filtros[3]->count(), 0);
    // Read as the next paint reads: every view that shows the products has recomputed once, the other not at all.
    for (int i = 0; i < 4; ++i) {
        pivot::PivotCube* cubo = ViewController::Cubo(host->cubCubo(i + 1));
        EXPECT_GT(cubo->RowCount(), 0);
        EXPECT_EQ(cubo->recomputeCount() - recalculos[std::size_t(i)], i < 3 ? 1 : 0) << "view " << i + 1;
    }
    const pivot::Field alvo = host->cubCubo(3)->GetFieldbyName(QStringLiteral("Produto"));
    EXPECT_EQ(alvo.HiddenItems().Count(), 999);
    EXPECT_TRUE(alvo.DataItems().Item(500).Visible());
}

struct FimDoPrograma {};

// Services whose ending of the program does not come back, as the real program's end does not.
class ServicosQueEncerram : public platform::ScriptedServices {
public:
    void endProgram(int codigo) override
    {
        ScriptedServices::endProgram(codigo);
        throw FimDoPrograma{};
    }
};

// A rewrite never leaves half a set: a row the database refuses is left out, a failure midway
// keeps the rows that were there before.
TEST_F(PainelVendasTest, ARewriteSkipsARefusedRowAndAFailureMidwayKeepsThePreviousRows)
{
    Quadrixtended* a = visao('A');
    {
        pivot::EventSuppressor quieto(ViewController::Cubo(a));
        for (const char* regiao : {"Norte", "Sul", "Leste"})
            mostrar(a, "Regiao", regiao, false);
        a->Fields().Item(QStringLiteral("Qtd")).setVisible(false);
    }
    auto layout = [] {
        QStringList l;
        auto rs = sql(QStringLiteral("SELECT Posicao, Ordem FROM Paineis_Objetos_Config WHERE ID_Painel_Objeto = ? "
                                     "ORDER BY ID_Painel_Objeto_Config"),
                      {Variant(A)});
        for (; !rs->isEOF(); rs->MoveNext())
            l << rs->value(0).toString() + rs->value(1).toString();
        return l;
    };
    const struct {
        const char* caso;
        const char* gatilho;
        bool encerra;
        QStringList itens;
        QStringList layout;
    } casos[] = {
        {"a hidden item refused",
         "CREATE TEMP TRIGGER falha BEFORE INSERT ON Itens_Selecionados WHEN NEW.Texto_Item = 'Sul' "
         "BEGIN SELECT RAISE(ABORT, 'recusado'); END",
         false, lista({"ID7_Regiao=Leste", "ID7_Regiao=Norte"}), lista({"1L1", "2C1", "3F1", "4D1", "4D2"})},
        {"a hidden item fails",
         "CREATE TEMP TRIGGER falha BEFORE INSERT ON Itens_Selecionados WHEN NEW.Texto_Item = 'Sul' "
         "BEGIN SELECT abs(-9223372036854775807 - 1); END",
         true, lista({"ID7_Regiao=Velho"}), lista({"9X9"})},
        {"a layout row fails",
         "CREATE TEMP TRIGGER falha BEFORE INSERT ON Paineis_Objetos_Config WHEN NEW.Posicao = '3F' "
         "BEGIN SELECT abs(-9223372036854775807 - 1); END",
         true, lista({"ID7_Regiao=Leste", "ID7_Regiao=Norte", "ID7_Regiao=Sul"}), lista({"9X9"})},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        sql(QStringLiteral("DELETE FROM Itens_Selecionados WHERE ID_Painel_Objeto = 10"));
        sql(QStringLiteral("DELETE FROM Paineis_Objetos_Config WHERE ID_Painel_Objeto = 10"));
        sql(QStringLiteral("INSERT INTO Itens_Selecionados (ID_Painel_Objeto, Caption, Texto_Item, Selecionado) "
                           "VALUES (10, 'ID7_Regiao', 'Velho', 0)"));
        sql(QStringLiteral("INSERT INTO Paineis_Objetos_Config (ID_Painel_Objeto, Posicao, Ordem) VALUES (10, '9X', 9)"));
        sql(QString::fromLatin1(c.gatilho));
        if (c.encerra) {
            ServicosQueEncerram encerrando;
            EXPECT_THROW(
                {
                    host->GravarItensSelecionados(1, A);
                    host->SincronizarCampos(1);
                },
                FimDoPrograma);
            EXPECT_TRUE(encerrando.exitCode.has_value());
        } else {
            host->GravarItensSelecionados(1, A);
            host->SincronizarCampos(1);
            // The refusal was reported by the repository's error box.
            EXPECT_EQ(caixas().size(), 1);
        }
        EXPECT_EQ(ocultos(A), c.itens);
        EXPECT_EQ(layout(), c.layout);
        sql(QStringLiteral("DROP TRIGGER falha"));
        services.requests.clear();
    }
}

} // namespace
} // namespace views_test
