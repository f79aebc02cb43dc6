// The demo package as the program meets it: opened in the main window, its dashboards opened from
// their nodes of the tree, its views checked against the Chinook file itself.

#include "demo/DemoFixture.h"

#include "charts/chartcontrol/ChartControl.h"
#include "core/modSistema.h"
#include "datasources/modCubo.h"
#include "datasources/modTextoConexao.h"
#include "pivot/DataItem.h"
#include "pivot/Field.h"
#include "pivot/ItemCollection.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/Color.h"
#include "repository/clsPaineis.h"
#include "shell/frmPrincipal.h"
#include "ui/IDashboardHost.h"
#include "ui/clsObjetos.h"
#include "views/frmFiltrosRapidos.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

namespace demo_test {
namespace {

// The labels of a kind on a window, in element order.
QList<QLabel*> rotulos(const IDashboardRegistry* janela, const char* tipo)
{
    QList<QLabel*> lista;
    for (int i = 1;; ++i) {
        auto* rotulo = qobject_cast<QLabel*>(janela->Elemento(QString::fromLatin1(tipo), i));
        if (!rotulo)
            return lista;
        lista << rotulo;
    }
}

// A chart filled from its base view: one series whose points are the view's items in the view's
// order, as many as the chart's item limit keeps (all of them for 0), with their headings and
// values. With a point holding a value the chart draws no "Sem dados disponíveis.".
void conferirGrafico(charts::ChartControl* grafico, pivotcontrol::Quadrixtended* base, int limite)
{
    ASSERT_NE(grafico, nullptr);
    ASSERT_NE(base, nullptr);
    QList<Ponto> esperados = itensDaPrimeiraMedida(base);
    if (limite > 0)
        esperados = esperados.mid(0, limite);
    ASSERT_FALSE(esperados.isEmpty());
    EXPECT_EQ(grafico->NSeries(), 1);
    EXPECT_TRUE(grafico->model().hasData());
    const QList<Ponto> vistos = pontos(grafico);
    ASSERT_EQ(vistos.size(), esperados.size());
    for (int i = 0; i < vistos.size(); ++i) {
        EXPECT_EQ(vistos.at(i).first, esperados.at(i).first) << i;
        // The chart reads the cells as shown, to the cent.
        EXPECT_NEAR(vistos.at(i).second, esperados.at(i).second, 0.005) << vistos.at(i).first.toStdString();
    }
}

// The data source of a view of the open package.
qint32 fonteDe(qint32 idObjeto)
{
    return consultarRepositorio(QStringLiteral("SELECT ID_Fonte_Dados FROM Paineis_Objetos WHERE ID_Painel_Objeto = %1").arg(idObjeto))
        .value(0)
        .value(0)
        .toInt();
}

double soma(const QList<Ponto>& lista)
{
    double total = 0;
    for (const Ponto& p : lista)
        total += p.second;
    return total;
}

TEST_F(DemoTest, ThePackageHoldsTheAreasDashboardsAndSourcesInASoundRepository)
{
    // Every entry of the archive is AES-256 encrypted: the repository and one cube per source.
    QProcess lista;
    lista.start(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-p") + modSistema::SenhaPacote,
                                       pacote()});
    ASSERT_TRUE(lista.waitForFinished(60000));
    QStringList entradas;
    int cifradas = 0;
    for (const QString& linha : QString::fromUtf8(lista.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (linha.startsWith(QLatin1String("Path = ")) && !linha.endsWith(QFileInfo(pacote()).fileName()))
            entradas << linha.mid(7).trimmed();
        if (linha.startsWith(QLatin1String("Method = ")) && linha.contains(QLatin1String("AES-256")))
            ++cifradas;
    }
    EXPECT_EQ(entradas, (QStringList{QStringLiteral("2.cub"), QStringLiteral("3.cub"), QStringLiteral("4.cub"),
                                     QStringLiteral("5.cub"), QStringLiteral("Repository.dat")}));
    EXPECT_EQ(cifradas, entradas.size());

    ASSERT_TRUE(abrirPacote());
    EXPECT_EQ(consultarRepositorio(QStringLiteral("SELECT ID_Categoria, Nome FROM Categorias ORDER BY ID_Categoria")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Vendas")}, {QStringLiteral("2"), QStringLiteral("Catálogo")}}));
    EXPECT_EQ(consultarRepositorio(QStringLiteral("SELECT ID_Painel, Nome, ID_Categoria FROM Paineis ORDER BY ID_Painel")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Visão geral de vendas"), QStringLiteral("1")},
                                  {QStringLiteral("2"), QStringLiteral("Equipe de vendas"), QStringLiteral("1")},
                                  {QStringLiteral("3"), QStringLiteral("Catálogo"), QStringLiteral("2")}}));

    // Every layout row names a field of its own view's source.
    EXPECT_GT(consultarRepositorio(QStringLiteral("SELECT COUNT(*) FROM Paineis_Objetos_Config")).at(0).at(0).toInt(), 0);
    EXPECT_EQ(consultarRepositorio(QStringLiteral(
                  "SELECT COUNT(*) FROM Paineis_Objetos_Config c "
                  "LEFT JOIN Fonte_Dados_Campos f ON f.ID_Fonte_Dados_Campo = c.ID_Fonte_Dados_Campo "
                  "LEFT JOIN Paineis_Objetos o ON o.ID_Painel_Objeto = c.ID_Painel_Objeto "
                  "WHERE f.ID_Fonte_Dados_Campo IS NULL OR o.ID_Fonte_Dados IS NOT f.ID_Fonte_Dados")),
              QList<QStringList>{{QStringLiteral("0")}});
    // Every chart stands on a hidden view of its own dashboard with a smaller id.
    EXPECT_EQ(consultarRepositorio(QStringLiteral(
                  "SELECT COUNT(*) FROM Paineis_Objetos g LEFT JOIN Paineis_Objetos b "
                  "ON b.ID_Painel_Objeto = g.ID_Painel_Objeto_Base AND b.Nome = 'cubCubo' AND b.ID_Painel = g.ID_Painel "
                  "AND b.ID_Painel_Objeto < g.ID_Painel_Objeto AND NOT b.Visivel AND b.Ocultar_Totais "
                  "WHERE g.Nome = 'crtGrafico' AND b.ID_Painel_Objeto IS NULL")),
              QList<QStringList>{{QStringLiteral("0")}});
    EXPECT_EQ(consultarRepositorio(QStringLiteral("PRAGMA integrity_check")), QList<QStringList>{{QStringLiteral("ok")}});
    EXPECT_TRUE(consultarRepositorio(QStringLiteral("PRAGMA foreign_key_check")).isEmpty());

    // The stored connection texts read back under the empty developer password and name the
    // Chinook file; every source imports its data into its cube file.
    const QString conexao = QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(QFileInfo(chinook()).absoluteFilePath());
    const QList<QStringList> textos = consultarRepositorio(QStringLiteral(
        "SELECT Texto_Conexao FROM Fonte_Dados WHERE ID_Fonte_Dados > 1 UNION ALL SELECT Texto_Conexao FROM Carga_Variaveis"));
    ASSERT_EQ(textos.size(), 5);
    for (const QStringList& t : textos) {
        EXPECT_NE(t.at(0), conexao);
        EXPECT_EQ(modTextoConexao::DecifrarTextoConexao(t.at(0)).value_or(QString()), conexao);
    }
    for (const QStringList& fonte :
         consultarRepositorio(QStringLiteral("SELECT ID_Fonte_Dados, Ativo, Importar_Dados FROM Fonte_Dados WHERE ID_Fonte_Dados > 1"))) {
        EXPECT_TRUE(QFileInfo(modCubo::CaminhoCubo(fonte.at(0).toInt())).isFile()) << fonte.at(0).toStdString();
        EXPECT_EQ(fonte.mid(1), (QStringList{QStringLiteral("True"), QStringLiteral("True")})) << fonte.at(0).toStdString();
    }
}

TEST_F(DemoTest, EveryDashboardOpensInViewModeWithItsViewsFilledItsChartsOnHiddenViewsAndItsQuickFilters)
{
    ASSERT_TRUE(abrirPacote());
    const struct {
        qint32 painel;
        int visoes;
        QList<int> pontos;  // of each chart, in id order
        QStringList dimensoes;
    } casos[] = {// Years by line; the eight genres sold most by bars (their limit), of 24.
                 {1, 3, {5, 8}, {QStringLiteral("Ano"), QStringLiteral("Gênero"), QStringLiteral("País")}},
                 // The three sales people by slices.
                 {2, 3, {3}, {QStringLiteral("Ano"), QStringLiteral("País"), QStringLiteral("Vendedor")}},
                 // The five media types by bars.
                 {3, 4, {5},
                  {QStringLiteral("Artista"), QStringLiteral("Faixa"), QStringLiteral("Gênero"), QStringLiteral("Mídia"),
                   QStringLiteral("Álbum")}}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.painel);
        IDashboardHost* janela = abrirPainel(c.painel);
        ASSERT_NE(janela, nullptr);
        EXPECT_FALSE(janela->EmModoEdicao());
        const auto visoes = objetos(c.painel, "cubCubo");
        ASSERT_EQ(visoes.size(), c.visoes);
        for (const auto& [id, mostrada] : visoes) {
            pivotcontrol::Quadrixtended* v = visao(janela, id);
            ASSERT_NE(v, nullptr) << id;
            EXPECT_GT(v->RowCount(), 0) << id;
            EXPECT_GT(v->ColCount(), 0) << id;
            EXPECT_EQ(v->isVisible(), mostrada) << id;
        }
        const auto graficos = objetos(c.painel, "crtGrafico");
        ASSERT_EQ(graficos.size(), c.pontos.size());
        for (int i = 0; i < graficos.size(); ++i) {
            const auto& [id, mostrado] = graficos.at(i);
            SCOPED_TRACE(id);
            const clsObjetos& slot = janela->PosicaoInicial(janela->IndicePosicaoInicial(id, false));
            pivotcontrol::Quadrixtended* base = visao(janela, slot.ID_Painel_Objeto_Base);
            ASSERT_NE(base, nullptr);
            EXPECT_FALSE(base->isVisible());
            EXPECT_TRUE(mostrado);
            charts::ChartControl* g = grafico(janela, id);
            ASSERT_NE(g, nullptr);
            EXPECT_TRUE(g->isVisible());
            EXPECT_EQ(g->NValues(), c.pontos.at(i));
            conferirGrafico(g, base, slot.TopMaximo);
        }
        // The header band: a shape across the top, behind the title.
        QLabel* faixa = janela->shpForma(1);
        ASSERT_NE(faixa, nullptr);
        EXPECT_TRUE(faixa->isVisible());
        EXPECT_EQ(faixa->pos(), QPoint(0, 0));
        EXPECT_GE(faixa->width(), janela->Janela()->width());
        EXPECT_EQ(platform::Color::toVb(faixa->palette().color(QPalette::Window)), 16 | (94 << 8) | (145 << 16));
        QLabel* titulo = janela->lblTexto(1);
        ASSERT_NE(titulo, nullptr);
        EXPECT_EQ(titulo->text(), clsPaineis::instance().ObterNome(c.painel));
        EXPECT_TRUE(faixa->geometry().contains(titulo->geometry()));
        EXPECT_LT(janela->Janela()->children().indexOf(faixa), janela->Janela()->children().indexOf(titulo));

        // The quick-filter pane serves the dashboard just opened with its dimensions, each once.
        EXPECT_EQ(frmFiltrosRapidos::Instancia()->FormularioPainel, janela->Janela());
        QStringList dimensoes;
        for (int i = 0; i < frmFiltrosRapidos::Instancia()->cboDimensao()->count(); ++i)
            dimensoes << frmFiltrosRapidos::Instancia()->cboDimensao()->itemText(i);
        dimensoes.sort();
        EXPECT_EQ(dimensoes, c.dimensoes);
    }
}

TEST_F(DemoTest, TheCountryByYearViewShowsTheSumsOfTheInvoiceLines)
{
    ASSERT_TRUE(abrirPacote());
    IDashboardHost* janela = abrirPainel(1);
    ASSERT_NE(janela, nullptr);
    pivotcontrol::Quadrixtended* vendas = visao(janela, objetos(1, "cubCubo").at(0).first);
    ASSERT_NE(vendas, nullptr);

    QMap<std::pair<QString, QString>, double> esperado;
    for (const QStringList& l : consultarChinook(QStringLiteral(
             "SELECT c.Country, strftime('%Y', i.InvoiceDate), SUM(l.UnitPrice * l.Quantity) FROM InvoiceLine l "
             "JOIN Invoice i ON i.InvoiceId = l.InvoiceId JOIN Customer c ON c.CustomerId = i.CustomerId "
             "GROUP BY 1, 2"))) {
        const double v = l.at(2).toDouble();
        esperado[{l.at(0), l.at(1)}] += v;
        esperado[{l.at(0), QStringLiteral("*")}] += v;
        esperado[{QStringLiteral("*"), l.at(1)}] += v;
        esperado[{QStringLiteral("*"), QStringLiteral("*")}] += v;
    }
    const QMap<std::pair<QString, QString>, double> visto = celulas(vendas);
    EXPECT_EQ(vendas->RowCount(), 25);
    EXPECT_EQ(vendas->ColCount(), 6);
    for (auto it = visto.cbegin(); it != visto.cend(); ++it) {
        const double e = esperado.value(it.key(), 0.0);
        EXPECT_NEAR(std::isnan(it.value()) ? 0.0 : it.value(), e, 1e-6)
            << it.key().first.toStdString() << " x " << it.key().second.toStdString();
    }
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
        EXPECT_TRUE(visto.contains(it.key())) << it.key().first.toStdString() << " x " << it.key().second.toStdString();
    EXPECT_NEAR(visto.value({QStringLiteral("*"), QStringLiteral("*")}), 2328.60, 0.005);
    EXPECT_NEAR(visto.value({QStringLiteral("*"), QStringLiteral("2021")}), 449.46, 0.005);
    // Countries by what they bought, the largest first.
    EXPECT_EQ(vendas->RowHeading(0, 1).toString(), QStringLiteral("USA"));
    EXPECT_EQ(vendas->RowHeading(1, 1).toString(), QStringLiteral("Canada"));
}

// Every track is one item: a name that several tracks share is followed by the album, and where an album has
// it more than once, by the track's place among them; captions differ also without regard to case. The view
// shows each track's own minutes and sales, the best-selling first.
TEST_F(DemoTest, TheTracksViewShowsEveryTrackOnceWithItsMinutesAndSales)
{
    ASSERT_TRUE(abrirPacote());
    IDashboardHost* janela = abrirPainel(3);
    ASSERT_NE(janela, nullptr);
    pivotcontrol::Quadrixtended* faixas = nullptr;
    for (const auto& [id, mostrada] : objetos(3, "cubCubo"))
        if (fonteDe(id) == 5)
            faixas = visao(janela, id);
    ASSERT_NE(faixas, nullptr);
    EXPECT_TRUE(faixas->isVisible());

    // The tracks by id, with their own figures.
    const QList<QStringList> linhas = consultarChinook(QStringLiteral(
        "SELECT t.TrackId, t.AlbumId, t.Name, al.Title, t.Milliseconds / 60000.0, "
        "(SELECT COALESCE(SUM(l.UnitPrice * l.Quantity), 0) FROM InvoiceLine l WHERE l.TrackId = t.TrackId) "
        "FROM Track t JOIN Album al ON al.AlbumId = t.AlbumId ORDER BY t.TrackId"));
    ASSERT_EQ(linhas.size(), 3503);
    QHash<QString, int> porNome, porNomeNoAlbum, lugarNoAlbum;
    for (const QStringList& l : linhas) {
        ++porNome[l.at(2).toLower()];
        ++porNomeNoAlbum[l.at(1) + QLatin1Char('|') + l.at(2).toLower()];
    }
    QMap<std::pair<QString, QString>, double> esperado;
    QSet<QString> legendas;
    QStringList trooper;
    for (const QStringList& l : linhas) {
        const QString noAlbum = l.at(1) + QLatin1Char('|') + l.at(2).toLower();
        const int lugar = ++lugarNoAlbum[noAlbum];
        QString legenda = l.at(2);
        if (porNome.value(l.at(2).toLower()) > 1)
            legenda += QStringLiteral(" (") + l.at(3)
                       + (porNomeNoAlbum.value(noAlbum) > 1 ? QStringLiteral(", %1").arg(lugar) : QString()) + QLatin1Char(')');
        EXPECT_FALSE(legendas.contains(legenda.toLower())) << legenda.toStdString();
        legendas.insert(legenda.toLower());
        if (l.at(2) == QStringLiteral("The Trooper"))
            trooper << legenda;
        for (const auto& [coluna, valor] : {std::pair{QStringLiteral("Minutos"), l.at(4)}, std::pair{QStringLiteral("Vendas"), l.at(5)}}) {
            esperado[{legenda, coluna}] = valor.toDouble();
            esperado[{QStringLiteral("*"), coluna}] += valor.toDouble();
        }
    }
    EXPECT_EQ(trooper.size(), 5);
    EXPECT_TRUE(trooper.contains(QStringLiteral("The Trooper (Live After Death)"))) << trooper.join(" | ").toStdString();
    EXPECT_EQ(faixas->RowCount(), linhas.size() + 1);
    EXPECT_EQ(faixas->ColCount(), 2);

    // The columns are the data fields, headed by their captions.
    const QHash<QString, QString> porLegenda{{QStringLiteral("Valor vendido"), QStringLiteral("Vendas")},
                                             {QStringLiteral("Minutos"), QStringLiteral("Minutos")}};
    QMap<int, QString> colunas;
    for (int k = 0; k < faixas->ColCount(); ++k)
        colunas[k] = porLegenda.value(faixas->ColHeading(k, 1).toString(), faixas->ColHeading(k, 1).toString());
    ASSERT_EQ(colunas.values(), (QStringList{QStringLiteral("Vendas"), QStringLiteral("Minutos")}));
    int conferidas = 0;
    double anterior = std::numeric_limits<double>::infinity();
    for (int r = 0; r < faixas->RowCount(); ++r) {
        const QString linha = faixas->GetRowDepth(r) == 0 ? QStringLiteral("*") : faixas->RowHeading(r, 1).toString();
        for (int k = 0; k < faixas->ColCount(); ++k) {
            const std::pair<QString, QString> chave{linha, colunas[k]};
            ASSERT_TRUE(esperado.contains(chave)) << linha.toStdString();
            EXPECT_NEAR(faixas->DataValue(r, k), esperado.value(chave), 1e-6) << linha.toStdString() << " " << colunas[k].toStdString();
            ++conferidas;
        }
        if (linha != QStringLiteral("*")) {
            EXPECT_LE(faixas->DataValue(r, 0), anterior) << linha.toStdString();
            anterior = faixas->DataValue(r, 0);
        }
    }
    EXPECT_EQ(conferidas, esperado.size());
}

TEST_F(DemoTest, TextsShowTheVariablesAndMarkersSitOnATextAndAView)
{
    ASSERT_TRUE(abrirPacote());
    // What the variables hold, from the source: the country that bought most, the genre with most tracks, and
    // counts under a thousand.
    const QList<QStringList> soma = consultarChinook(QStringLiteral(
        "SELECT (SELECT c.Country FROM Invoice i JOIN Customer c ON c.CustomerId = i.CustomerId GROUP BY c.Country "
        "ORDER BY SUM(i.Total) DESC LIMIT 1), COUNT(*) FROM Invoice"));
    const QList<QStringList> catalogo = consultarChinook(QStringLiteral(
        "SELECT (SELECT g.Name FROM Track t JOIN Genre g ON g.GenreId = t.GenreId GROUP BY g.Name ORDER BY COUNT(*) DESC "
        "LIMIT 1), COUNT(DISTINCT al.ArtistId), round(SUM(t.Milliseconds) / 3600000.0) FROM Track t JOIN Album al ON al.AlbumId = t.AlbumId"));
    EXPECT_EQ(soma.at(0).at(0), QStringLiteral("USA"));
    EXPECT_EQ(catalogo.at(0).at(0), QStringLiteral("Rock"));

    QStringList textos;
    for (qint32 painel : {1, 2, 3}) {
        IDashboardHost* janela = abrirPainel(painel);
        ASSERT_NE(janela, nullptr);
        for (const char* tipo : {"lblTexto", "lblTextoLigacao"}) {
            for (QLabel* r : rotulos(janela, tipo)) {
                EXPECT_FALSE(r->text().contains(QLatin1Char('{'))) << r->text().toStdString();
                textos << r->text();
            }
        }
    }
    EXPECT_TRUE(textos.contains(QStringLiteral("Maior mercado: ") + soma.at(0).at(0))) << textos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(textos.contains(catalogo.at(0).at(0)));
    EXPECT_TRUE(textos.contains(catalogo.at(0).at(1)));
    EXPECT_TRUE(textos.contains(QString::number(qRound(catalogo.at(0).at(2).toDouble()))));
    // The largest market heads the view of the countries beside it.
    IDashboardHost* vendas = janelaDoPainel(1);
    const QList<Ponto> paises = itensDaPrimeiraMedida(visao(vendas, objetos(1, "cubCubo").at(0).first));
    ASSERT_FALSE(paises.isEmpty());
    EXPECT_EQ(paises.first().first, soma.at(0).at(0));

    // The count of invoices carries a marker: above its green threshold it takes the good colour.
    IDashboardHost* equipe = janelaDoPainel(2);
    QLabel* faturas = nullptr;
    for (QLabel* r : rotulos(equipe, "lblTexto")) {
        if (r->text() == soma.at(0).at(1))
            faturas = r;
    }
    ASSERT_NE(faturas, nullptr);
    EXPECT_EQ(platform::Color::toVb(faturas->palette().color(QPalette::WindowText)), 0x71B33C);
    // The staff's year view colours its totals by the other marker.
    const qint32 vendedores = objetos(2, "cubCubo").at(1).first;
    const clsObjetos& marcada = equipe->PosicaoInicial(equipe->IndicePosicaoInicial(vendedores, false));
    EXPECT_EQ(marcada.Marcador_Nome, QStringLiteral("Meta anual por vendedor"));
    EXPECT_EQ(marcada.Marcador_Medida, QStringLiteral("Total"));
    EXPECT_EQ(visao(equipe, vendedores)->DataFields().Item(0).Name(), marcada.Marcador_Medida);

}

// Each sales dashboard links to the other: a left click on the link in view mode opens the other
// one, in view mode with its views filled.
TEST_F(DemoTest, ALeftClickOnTheLinkTextOpensTheOtherSalesDashboard)
{
    ASSERT_TRUE(abrirPacote());
    const struct {
        qint32 de, para;
        const char* texto;
    } casos[] = {{1, 2, "Equipe de vendas \u203A"}, {2, 1, "\u2039 Visão geral de vendas"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.de);
        principal->FecharPaineis();
        IDashboardHost* janela = abrirPainel(c.de);
        ASSERT_NE(janela, nullptr);
        ASSERT_EQ(janelaDoPainel(c.para), nullptr);
        EXPECT_FALSE(janela->EmModoEdicao());
        QLabel* ligacao = janela->lblTextoLigacao(1);
        ASSERT_NE(ligacao, nullptr);
        EXPECT_EQ(ligacao->text(), QString::fromUtf8(c.texto));
        EXPECT_TRUE(ligacao->font().underline());
        EXPECT_TRUE(ligacao->testAttribute(Qt::WA_SetCursor));

        QTest::mouseClick(ligacao, Qt::LeftButton, Qt::NoModifier, ligacao->rect().center());
        QApplication::processEvents();
        IDashboardHost* outra = janelaDoPainel(c.para);
        ASSERT_NE(outra, nullptr);
        EXPECT_EQ(outra->Caption(), clsPaineis::instance().ObterNome(c.para));
        EXPECT_FALSE(outra->EmModoEdicao());
        EXPECT_TRUE(outra->Janela()->isVisible());
        for (const auto& [id, mostrada] : objetos(c.para, "cubCubo")) {
            EXPECT_GT(visao(outra, id)->RowCount(), 0) << id;
        }
        EXPECT_TRUE(services.requestsOf(QStringLiteral("messageBox")).isEmpty());
    }
}

TEST_F(DemoTest, TheStoredHiddenItemIsHiddenInItsViewOnly)
{
    ASSERT_TRUE(abrirPacote());
    IDashboardHost* janela = abrirPainel(3);
    ASSERT_NE(janela, nullptr);
    const QString video = QStringLiteral("Protected MPEG-4 video file");
    EXPECT_EQ(consultarRepositorio(QStringLiteral("SELECT ID_Painel_Objeto, Caption, Texto_Item, Selecionado FROM Itens_Selecionados")),
              (QList<QStringList>{{QString::number(objetos(3, "cubCubo").at(1).first), QStringLiteral("ID11_Midia"), video,
                                   QStringLiteral("False")}}));
    const auto visoes = objetos(3, "cubCubo");
    for (int i = 0; i < visoes.size(); ++i) {
        pivotcontrol::Quadrixtended* v = visao(janela, visoes.at(i).first);
        ASSERT_NE(v, nullptr);
        // The tracks view has no media field.
        if (fonteDe(visoes.at(i).first) != 4)
            continue;
        EXPECT_EQ(v->GetFieldbyName(QStringLiteral("Midia")).DataItems().Item(video).Visible(), i != 1) << i;
    }
    // The audio view counts the audio tracks only.
    const QList<QStringList> audio = consultarChinook(QStringLiteral(
        "SELECT COUNT(*) FROM Track t JOIN MediaType m ON m.MediaTypeId = t.MediaTypeId WHERE m.Name <> 'Protected MPEG-4 video file'"));
    pivotcontrol::Quadrixtended* midias = visao(janela, visoes.at(1).first);
    EXPECT_EQ(midias->RowCount(), 5);
    EXPECT_DOUBLE_EQ(celulas(midias).value({QStringLiteral("*"), QStringLiteral("Faixas")}), audio.at(0).at(0).toDouble());
}

// A filter in a view that applies its filters reaches every other view of the dashboard that has a
// field of that name, the hidden chart bases included, and each of them stores it; a view that
// ignores external filters keeps what it showed, its own hidden item included.
TEST_F(DemoTest, HidingAnItemCarriesToEveryOtherViewWithThatField)
{
    ASSERT_TRUE(abrirPacote());
    const struct {
        qint32 painel;
        int origem;  // position among the dashboard's views
        const char* campo;
        const char* item;
        const char* soma;  // the origin's new grand total, from the Chinook file
        int ignoram = 0;   // views that ignore external filters
        const char* somaFaixas = nullptr;  // the new grand total of the tracks view, which sums sales
    } casos[] = {
        {1, 0, "Pais", "USA",
         "SELECT SUM(l.UnitPrice * l.Quantity) FROM InvoiceLine l JOIN Invoice i ON i.InvoiceId = l.InvoiceId "
         "JOIN Customer c ON c.CustomerId = i.CustomerId WHERE c.Country <> 'USA'"},
        {2, 1, "Vendedor", "Jane Peacock",
         "SELECT SUM(i.Total) FROM Invoice i JOIN Customer c ON c.CustomerId = i.CustomerId "
         "JOIN Employee e ON e.EmployeeId = c.SupportRepId WHERE e.FirstName <> 'Jane'"},
        {3, 0, "Genero", "Rock",
         "SELECT COUNT(*) FROM Track t JOIN Genre g ON g.GenreId = t.GenreId WHERE g.Name <> 'Rock'", 1,
         "SELECT SUM(l.UnitPrice * l.Quantity) FROM InvoiceLine l JOIN Track t ON t.TrackId = l.TrackId "
         "JOIN Genre g ON g.GenreId = t.GenreId WHERE g.Name <> 'Rock'"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.painel);
        IDashboardHost* janela = abrirPainel(c.painel);
        ASSERT_NE(janela, nullptr);
        const auto visoes = objetos(c.painel, "cubCubo");
        pivotcontrol::Quadrixtended* origem = visao(janela, visoes.at(c.origem).first);
        const QString campo = QString::fromLatin1(c.campo);
        const QString item = QString::fromUtf8(c.item);
        QList<double> antes;
        for (const auto& [id, mostrada] : visoes)
            antes << somaDaPrimeiraMedida(visao(janela, id));
        origem->GetFieldbyName(campo).DataItems().Item(item).setVisible(false);
        QApplication::processEvents();

        const double esperado = consultarChinook(QString::fromLatin1(c.soma)).at(0).at(0).toDouble();
        const double esperadoFaixas =
            c.somaFaixas ? consultarChinook(QString::fromLatin1(c.somaFaixas)).at(0).at(0).toDouble() : 0.0;
        int ignoram = 0;
        for (int i = 0; i < visoes.size(); ++i) {
            pivotcontrol::Quadrixtended* v = visao(janela, visoes.at(i).first);
            if (janela->PosicaoInicial(janela->IndicePosicaoInicial(visoes.at(i).first, false)).Ignorar_Filtros_Externos) {
                ++ignoram;
                EXPECT_TRUE(v->GetFieldbyName(campo).DataItems().Item(item).Visible()) << i;
                EXPECT_EQ(somaDaPrimeiraMedida(v), antes.at(i)) << i;
                continue;
            }
            EXPECT_FALSE(v->GetFieldbyName(campo).DataItems().Item(item).Visible()) << i;
            EXPECT_EQ(consultarRepositorio(QStringLiteral("SELECT Texto_Item FROM Itens_Selecionados WHERE ID_Painel_Objeto = %1 "
                                                          "AND Texto_Item = '%2'")
                                               .arg(visoes.at(i).first)
                                               .arg(item)),
                      QList<QStringList>{{item}})
                << i;
            // What every view sums is what is left.
            EXPECT_NEAR(somaDaPrimeiraMedida(v), fonteDe(visoes.at(i).first) == 5 ? esperadoFaixas : esperado, 1e-6)
                << i;
        }
        EXPECT_EQ(ignoram, c.ignoram);
        // Every chart is filled again from its base view; one that keeps every item sums to what is
        // left (the eight genres sold most sum to less).
        for (const auto& [id, mostrado] : objetos(c.painel, "crtGrafico")) {
            SCOPED_TRACE(id);
            const clsObjetos& slot = janela->PosicaoInicial(janela->IndicePosicaoInicial(id, false));
            charts::ChartControl* g = grafico(janela, id);
            conferirGrafico(g, visao(janela, slot.ID_Painel_Objeto_Base), slot.TopMaximo);
            if (slot.TopMaximo == 0) {
                EXPECT_NEAR(soma(pontos(g)), esperado, 0.005);
            }
        }
    }
}

} // namespace
} // namespace demo_test
