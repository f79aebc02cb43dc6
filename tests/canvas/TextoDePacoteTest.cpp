// A package whose texts hold markup (a picture and a style sheet naming files, a link) opened in the real
// main window: every place that shows them, pointed at as the user points, shows them as they stand, and
// nothing reads the files the markup names.

#include "canvas/JanelaPrincipalFixture.h"
#include "canvas/PictureControl.h"
#include "charts/chartcontrol/ChartControl.h"
#include "common/AberturasVigiadas.h"
#include "common/PainelGraficosBase.h"
#include "common/PaineisAbertos.h"
#include "common/TextoMostrado.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/modADO.h"
#include "shell/frmBarraLateral.h"
#include "shell/frmMenu.h"
#include "platform/ShownText.h"
#include "ui/IDashboardHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace canvas_test {
namespace {

using testing_support::Mostrado;

// The places of the package that hold markup, each naming files of its own in the bait folder.
const char* const kLugares[] = {"nome", "descricao", "campo", "item", "texto", "ligacao", "nova-descricao"};

class TextoDePacoteTest : public JanelaPrincipalFixture {
protected:
    void SetUp() override
    {
        JanelaPrincipalFixture::SetUp();
        ASSERT_TRUE(oficina.isValid());
        ASSERT_TRUE(isca.isValid());
        // Real files behind every name the markup gives, so that a read of one would be seen.
        QImage ponto(1, 1, QImage::Format_RGB32);
        ponto.fill(Qt::red);
        for (const char* lugar : kLugares) {
            ASSERT_TRUE(ponto.save(naIsca(lugar, "png")));
            QFile estilo(naIsca(lugar, "css"));
            ASSERT_TRUE(estilo.open(QIODevice::WriteOnly));
            estilo.write("p { color: red; }\n");
        }
    }
    void TearDown() override
    {
        QToolTip::hideText();
        JanelaPrincipalFixture::TearDown();
    }

    QString naIsca(const char* lugar, const char* tipo) const
    {
        return QDir(isca.path()).filePath(QStringLiteral("%1.%2").arg(QLatin1String(lugar), QLatin1String(tipo)));
    }

    // The text of a place: a picture and a style sheet of the bait folder, a link, an entity.
    QString marcacao(const char* lugar) const
    {
        return QStringLiteral("<img src=\"%1\"><a href=\"http://127.0.0.1:9/%3\">%3</a>"
                              "<style>@import url(%2);</style> &amp; fim")
            .arg(naIsca(lugar, "png"), naIsca(lugar, "css"), QLatin1String(lugar));
    }

    // Temp/7.cub built from a small SQLite source whose first region is the item's markup, its region
    // field captioned with the field's.
    void gravarCubo()
    {
        const QString origem = QDir(oficina.path()).filePath(QStringLiteral("vendas.db"));
        {
            QSqlDatabase banco = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("texto-de-pacote"));
            banco.setDatabaseName(origem);
            ASSERT_TRUE(banco.open());
            QSqlQuery q(banco);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE vendas (regiao TEXT, valor REAL)")));
            ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO vendas VALUES (?, 10), ('Sul', 20)")));
            q.addBindValue(marcacao("item"));
            ASSERT_TRUE(q.exec());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("texto-de-pacote"));
        pivot::PivotCube cubo;
        cubo.setDCConnect(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(origem));
        cubo.setDCRecordSource(QStringLiteral("SELECT regiao, valor FROM vendas"));
        cubo.Fields().Add(QStringLiteral("regiao"), marcacao("campo"), pivot::RowArea).setVarName(QStringLiteral("ID7_regiao"));
        cubo.Fields().Add(QStringLiteral("valor"), QStringLiteral("Valor"), pivot::DataArea).setVarName(QStringLiteral("ID7_valor"));
        cubo.RefreshData();
        cubo.setPassword(modSistema::SenhaCubo);
        int opcoes = 3;
        ASSERT_TRUE(cubo.Save(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("7.cub")), &opcoes));
    }

    // The package: dashboard 1, named and described with markup, holding a view of the cube, a chart
    // built on it, a text and a link text.
    QString criarPacote()
    {
        using charts_test::painel::incluir;
        return salvarPacote(QDir(oficina.path()).filePath(QStringLiteral("marcacao.lum")), [this] {
            modADO::ExecutaComando(QStringLiteral("DELETE FROM Paineis"));
            gravarCubo();
            modADO::ExecutaComando(
                QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, "
                               "Barra_Vertical, Exibir_Barras, Cor, Largura, Altura) "
                               "VALUES (1, ?, ?, 1, 0, 0, 0, '16777215', 18000, 12000)"),
                {platform::Variant(marcacao("nome")), platform::Variant(marcacao("descricao"))});
            modADO::ExecutaComando(
                QStringLiteral("INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (7, 'Vendas', 1)"));
            modADO::ExecutaComando(QStringLiteral("INSERT INTO Fonte_Dados_Campos (ID_Fonte_Dados, Nome, Caption, VarName) "
                                                  "VALUES (7, 'regiao', ?, 'ID7_regiao'), (7, 'valor', 'Valor', 'ID7_valor')"),
                                   {platform::Variant(marcacao("campo"))});
            incluir(QStringLiteral("cubCubo"), {150, 150, 6000, 3000}, [](clsPaineis_Objetos& o) {
                o.ID_Fonte_Dados = 7;
                o.Cor = QStringLiteral("0");
            }, 10);
            incluir(QStringLiteral("crtGrafico"), {150, 3300, 9000, 4500}, [](clsPaineis_Objetos& o) {
                o.ID_Painel_Objeto_Base = 10;
                o.Tipo_Grafico = 2;
                o.Paleta_Grafico = 1;
                o.Legenda = true;
                o.Interacao = true;
            }, 20);
            for (const auto& [tipo, lugar, topo] :
                 {std::tuple{"lblTexto", "texto", 8000}, std::tuple{"lblTextoLigacao", "ligacao", 8600}})
                incluir(QString::fromLatin1(tipo), {150, topo, 6000, 450}, [this, lugar = lugar](clsPaineis_Objetos& o) {
                    o.Texto = marcacao(lugar);
                    o.Fonte = QStringLiteral("Segoe UI");
                    o.Fonte_Tamanho = 9;
                    o.Cor = QStringLiteral("0");
                });
        });
    }

    // The package opened from the command line, then its dashboard from the tree.
    IDashboardHost* abrirPainel()
    {
        abrirJanela(criarPacote());
        return testing_support::PaineisAbertos::abrirPelaArvore(marcacao("nome"));
    }

    // The tooltip shown when the pointer rests on a point of the widget. A tip put up beforehand stays when
    // the widget shows none, so a place that shows nothing is not taken for one that shows an old tip.
    static Mostrado dicaEm(QWidget* alvo, const QPoint& ponto)
    {
        QToolTip::showText(alvo->mapToGlobal(QPoint(0, 0)), QStringLiteral("(nenhuma)"), alvo);
        QHelpEvent ajuda(QEvent::ToolTip, ponto, alvo->mapToGlobal(ponto));
        QApplication::sendEvent(alvo, &ajuda);
        return testing_support::dicaAtual();
    }

    QTemporaryDir oficina;
    QTemporaryDir isca;
};

// Where on the chart the pointer rests for a data point or a legend item whose tip holds the text, found
// the way a user finds it: by pointing at every pixel.
QPoint pontoDoGrafico(charts::ChartControl* grafico, int tipo, const QString& texto)
{
    for (int y = 0; y < grafico->height(); ++y) {
        for (int x = 0; x < grafico->width(); ++x) {
            const QPoint p(x, y);
            if (grafico->hitAt(p).hitType == tipo && grafico->tipTextAt(p).contains(texto))
                return p;
        }
    }
    return QPoint(-1, -1);
}

TEST_F(TextoDePacoteTest, EveryPlaceShowsThePackagesTextsAsTheyStandAndReadsNothingTheyName)
{
    testing_support::AberturasVigiadas aberturas(isca.path());
    ASSERT_TRUE(aberturas.vigiando());
    IDashboardHost* painel = abrirPainel();
    ASSERT_NE(painel, nullptr);
    QTreeWidget* arvore = frmBarraLateral::Instancia()->tvwBarraLateral();
    const auto noDoPainel = [] { return frmBarraLateral::Instancia()->LocalizarNo(QStringLiteral("P1")); };
    pivotcontrol::Quadrixtended* visao = painel->cubCubo(1);
    ASSERT_NE(visao, nullptr);
    auto* grade = qobject_cast<pivotgrid::PivotGrid*>(visao->cubCubo());
    ASSERT_NE(grade, nullptr);
    charts::ChartControl* grafico = painel->crtGrafico(1);
    ASSERT_NE(grafico, nullptr);
    const QString item = marcacao("item");

    const struct {
        const char* lugar;
        std::function<Mostrado()> mostrado;
        QString esperado;
    } casos[] = {
        {"the dashboard's description on its tree node",
         [&] { return dicaEm(arvore->viewport(), arvore->visualItemRect(noDoPainel()).center()); }, marcacao("descricao")},
        {"the dashboard's name on its tab",
         [&] {
             auto* abas = janela->mdiArea()->findChild<QTabBar*>();
             return dicaEm(abas, abas->tabRect(abas->currentIndex()).center());
         },
         marcacao("nome")},
        {"the cube's item on its row heading",
         [&] { return dicaEm(grade->viewport(), grade->rowHeadingRect(0, 1).center()); }, item},
        {"the field's caption on its button",
         [&] { return dicaEm(grade->viewport(), grade->fieldButtonRect(visao->GetFieldbyName(QStringLiteral("regiao"))).center()); },
         marcacao("campo")},
        {"the cube's item on its bar",
         [&] { return dicaEm(grafico, pontoDoGrafico(grafico, charts::ChartHit::Point, item)); },
         grafico->tipTextAt(pontoDoGrafico(grafico, charts::ChartHit::Point, item))},
        {"the cube's item in the chart's legend",
         [&] { return dicaEm(grafico, pontoDoGrafico(grafico, charts::ChartHit::LegendItem, item)); }, item},
        {"a text", [&] { return testing_support::rotulo(painel->lblTexto(1)); }, marcacao("texto")},
        {"a link text", [&] { return testing_support::rotulo(painel->lblTextoLigacao(1)); }, marcacao("ligacao")},
        {"a description given from the tree's menu",
         [&] {
             arvore->setCurrentItem(noDoPainel());
             services.inputBoxAnswers.enqueue(marcacao("nova-descricao"));
             frmMenu::Instancia()->mnuAlterarDescricaoPainel_Click();
             return dicaEm(arvore->viewport(), arvore->visualItemRect(noDoPainel()).center());
         },
         marcacao("nova-descricao")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lugar);
        ASSERT_TRUE(c.esperado.contains(QStringLiteral("<img"))) << c.esperado.toStdString();
        EXPECT_EQ(c.mostrado(), testing_support::literal(c.esperado));
        EXPECT_EQ(aberturas.abertos(), QStringList());
    }

    // No label and no tip of the open windows asks for a resource, whatever it holds.
    for (QWidget* w : QApplication::allWidgets()) {
        SCOPED_TRACE(w->objectName().toStdString());
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            EXPECT_EQ(testing_support::rotulo(l).recursos, QStringList());
        }
        EXPECT_EQ(testing_support::dica(w->toolTip()).recursos, QStringList());
        if (const auto* abas = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < abas->count(); ++i)
                EXPECT_EQ(testing_support::dica(abas->tabToolTip(i)).recursos, QStringList());
        }
    }
    for (QTreeWidgetItemIterator it(arvore); *it; ++it)
        EXPECT_EQ(testing_support::dica((*it)->toolTip(0)).recursos, QStringList());
    EXPECT_TRUE(services.requestsOf(QStringLiteral("messageBox")).isEmpty());
}

// A dashboard described in 30,000 characters: the tree's tooltip for it shows the start of the description, a few
// hundred characters, in lines that fit beside the pointer.
TEST_F(TextoDePacoteTest, ALongDescriptionShowsCutInATipThatFits)
{
    const QString longo = QStringLiteral("Vendas do trimestre na região ").repeated(1000);
    const QString caminho = salvarPacote(QDir(oficina.path()).filePath(QStringLiteral("longo.lum")), [&] {
        modADO::ExecutaComando(QStringLiteral("DELETE FROM Paineis"));
        modADO::ExecutaComando(QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, "
                                              "Barra_Vertical, Exibir_Barras, Cor, Largura, Altura) "
                                              "VALUES (1, 'Painel', ?, 1, 0, 0, 0, '16777215', 18000, 12000)"),
                               {platform::Variant(longo)});
    });
    abrirJanela(caminho);
    QTreeWidget* arvore = frmBarraLateral::Instancia()->tvwBarraLateral();
    QTreeWidgetItem* no = frmBarraLateral::Instancia()->LocalizarNo(QStringLiteral("P1"));
    ASSERT_NE(no, nullptr);
    const QString mostrado = dicaEm(arvore->viewport(), arvore->visualItemRect(no).center()).texto;
    EXPECT_LE(mostrado.size(), platform::ShownText::TipMaximo + platform::ShownText::TipMaximo / 4);
    EXPECT_TRUE(mostrado.startsWith(QStringLiteral("Vendas do trimestre")));
    EXPECT_TRUE(mostrado.endsWith(QChar(0x2026)));
    const QWidget* dica = nullptr;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            dica = w;
    ASSERT_NE(dica, nullptr);
    EXPECT_LE(dica->width(), QFontMetrics(dica->font()).horizontalAdvance(QString(platform::ShownText::LinhaMaxima + 8, QLatin1Char('W'))));
}

// A picture past its bound shows its name, which the package gives, as it stands.
TEST_F(TextoDePacoteTest, APicturesNoteShowsItsNameAsItStands)
{
    testing_support::AberturasVigiadas aberturas(isca.path());
    PictureControl imagem;
    imagem.resize(100, 100);
    imagem.show();
    imagem.setNote(marcacao("nome"));
    EXPECT_EQ(dicaEm(&imagem, QPoint(50, 50)), testing_support::literal(marcacao("nome")));
    EXPECT_EQ(aberturas.abertos(), QStringList());
}

} // namespace
} // namespace canvas_test
