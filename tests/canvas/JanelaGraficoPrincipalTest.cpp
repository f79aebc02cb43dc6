// The chart window of selected cells in the real main window: cells dragged over in a view, the
// view menu's command, the window opened by the timer and drawing the next cells beside the first,
// and a goal line added in the editor that the window offers from its next opening.

#include "canvas/PainelGraficosJanela.h"

#include "canvas/frmPainel.h"
#include "charts/chartcontrol/ChartControl.h"
#include "charts/frmGrafico.h"
#include "charts/frmMetas.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"
#include "repository/clsPaineis_Objetos.h"
#include "shell/frmPrincipal.h"
#include "ui/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace charts_test {
namespace {

using platform::Variant;

// Dashboard 3 ("Comparar") holds view 40 over source 9 (Temp/9.cub): Regiao on the rows (Leste,
// Norte, Sul), Ano on the columns (2023, 2024), Vendas 5, 20, 25 in 2023 and 7, 30, 35 in 2024.
class JanelaGraficoPrincipalTest : public PainelGraficosJanelaTest {
protected:
    static constexpr qint32 Visao = 40;

    void SetUp() override
    {
        PainelGraficosJanelaTest::SetUp();
        painel::sql(QStringLiteral("INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (9, 'Comparar', 1)"));
        pivot::PivotCube cubo;
        const std::pair<const char*, int> campos[] = {
            {"Regiao", pivot::RowArea}, {"Ano", pivot::ColumnArea}, {"Vendas", pivot::DataArea}};
        for (const auto& [nome, area] : campos) {
            const QString n = QString::fromLatin1(nome);
            cubo.Fields().Add(n, n, area).setVarName(QStringLiteral("ID9_") + n);
            painel::sql(QStringLiteral("INSERT INTO Fonte_Dados_Campos (ID_Fonte_Dados, Nome, Caption, VarName) "
                                       "VALUES (9, ?, ?, ?)"),
                        {Variant(n), Variant(n), Variant(QStringLiteral("ID9_") + n)});
        }
        const QList<QVariantList> linhas = {{"Leste", "2023", 5}, {"Norte", "2023", 20}, {"Sul", "2023", 25},
                                            {"Leste", "2024", 7}, {"Norte", "2024", 30}, {"Sul", "2024", 35}};
        for (const QVariantList& linha : linhas)
            cubo.AddRow(linha);
        cubo.setPassword(modSistema::SenhaCubo);
        int opcoes = 3;
        ASSERT_TRUE(cubo.Save(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("9.cub")), &opcoes));
        painel::sql(QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria, Barra_Horizontal, Barra_Vertical, "
                                   "Exibir_Barras, Cor, Largura, Altura) VALUES (3, 'Comparar', 1, 0, 0, 0, '16777215', "
                                   "18000, 12000)"));
        painel::incluir(QStringLiteral("cubCubo"), {600, 600, 9000, 4000},
                        [](clsPaineis_Objetos& o) {
                            o.ID_Fonte_Dados = 9;
                            o.Cor = QStringLiteral("0");
                        },
                        Visao, 3);
        modSistema::LinhaComando = QStringLiteral("%1");
    }

    void TearDown() override
    {
        delete frmGrafico::Instancia();
        delete janela.data();
        delete principal.data();
        modSistema::LinhaComando.clear();
        PainelGraficosJanelaTest::TearDown();
    }

    // Drags over the cells of column coluna, rows 0 to 2, then runs the view menu's chart command.
    void graficoDaColuna(int coluna) { graficoDasCelulas({0, coluna}, {2, coluna}); }
    // Drags from cell (row, column) de to ate, then runs the view menu's chart command.
    void graficoDasCelulas(QPoint de, QPoint ate)
    {
        pivotcontrol::Quadrixtended* v = janela->cubCubo(1);
        auto* grade = qobject_cast<pivotgrid::PivotGrid*>(v->cubCubo());
        QWidget* area = grade->viewport();
        de = grade->cellRect(de.x(), de.y()).center();
        ate = grade->cellRect(ate.x(), ate.y()).center();
        QTest::mousePress(area, Qt::LeftButton, {}, de);
        QTest::mouseMove(area, ate);
        QTest::mouseRelease(area, Qt::LeftButton, {}, ate);
        QTest::mouseClick(area, Qt::RightButton, {}, ate);
        ASSERT_TRUE(janela->mnuObjeto()->isVisible());
        ASSERT_EQ(janela->Controle(), v);
        janela->Menu(QStringLiteral("mnuExibirGrafico"))->trigger();
        janela->mnuObjeto()->hide();
    }

    // The main window, with dashboard 3 opened in it as the tree opens it.
    void abrirComparar()
    {
        principal = new frmPrincipal();
        principal->resize(1280, 900);
        principal->show();
        QApplication::processEvents();
        ASSERT_TRUE(frmPainel::AbrirPainel(QStringLiteral("Comparar"), 3));
        const QList<QWidget*> abertos = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
        ASSERT_EQ(abertos.size(), 1);
        janela = static_cast<frmPainel*>(abertos.first());
    }

    QPointer<frmPrincipal> principal;
};

std::vector<double> valores(const charts::ChartControl* g, int s)
{
    std::vector<double> v;
    for (int p = 0; p < g->NValues(); ++p)
        v.push_back(g->value(s, p));
    return v;
}

TEST_F(JanelaGraficoPrincipalTest, SelectedCellsChartedBesideTheCellsBefore)
{
    abrirComparar();
    ASSERT_TRUE(janela);

    // The 2024 cells: the window opens once the menu has had its time to close.
    graficoDaColuna(1);
    EXPECT_EQ(janela->cubCubo(1)->ExportToChart(),
              QVariant(QVariantList{QVariant(QVariantList{"Regiao", "Leste", "Norte", "Sul"}),
                                    QVariant(QVariantList{"2024", "7", "30", "35"})}));
    EXPECT_EQ(frmGrafico::Instancia(), nullptr);
    EXPECT_TRUE(janela->tmrPopUpMenu()->isActive());
    EXPECT_EQ(janela->tmrPopUpMenu()->interval(), 200);
    ASSERT_TRUE(QTest::qWaitFor([] { return frmGrafico::Instancia() && frmGrafico::Instancia()->isVisible(); }, 5000));
    EXPECT_FALSE(janela->tmrPopUpMenu()->isActive());
    QPointer<frmGrafico> j = frmGrafico::Instancia();
    EXPECT_EQ(j->parentWidget(), principal.data());
    EXPECT_EQ(j->PainelOrigem, janela);
    const charts::ChartControl* g = j->crtGrafico();
    EXPECT_EQ(valores(g, 0), (std::vector<double>{7, 30, 35}));
    EXPECT_EQ(g->Legend(0), QStringLiteral("Leste"));

    // The 2023 cells while it is open: the same window, the 2024 bars under a 2023 line.
    graficoDaColuna(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return j && j->crtGrafico()->NSeries() == 2; }, 5000));
    EXPECT_EQ(shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmGrafico")).size(), 1);
    EXPECT_EQ(frmGrafico::Instancia(), j.data());
    EXPECT_EQ(valores(g, 0), (std::vector<double>{7, 30, 35}));
    EXPECT_EQ(valores(g, 1), (std::vector<double>{5, 20, 25}));
    EXPECT_EQ(g->model().seriesGallery(0), charts::Bars);
    EXPECT_EQ(g->model().seriesGallery(1), charts::Lines);
    QApplication::processEvents();
    const QImage imagem = j->grab().toImage();
    const QString pasta = testing_support::buildPath(QStringLiteral("screenshots"));
    QDir().mkpath(pasta);
    EXPECT_TRUE(imagem.save(QDir(pasta).filePath(QStringLiteral("frmGrafico.png"))));

    // A goal line added in the editor: not in the open window's menu, in it at the next opening.
    ASSERT_EQ(j->mnuOpcaoLinhaMeta().size(), 1);
    bool salvo = false;
    QTimer::singleShot(0, [&salvo] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<frmMetas*>(w);
            if (!d || !d->isVisible())
                continue;
            d->txtNome()->setText(QStringLiteral("Teto"));
            d->txtValor()->setText(QStringLiteral("20"));
            d->cmdSalvar()->click();
            salvo = d->cboLinhaMeta()->count() == 2;
            d->cmdFechar()->click();
        }
    });
    frmMetas::Mostrar();
    EXPECT_TRUE(salvo);
    EXPECT_EQ(j->mnuOpcaoLinhaMeta().size(), 1);
    EXPECT_EQ(QApplication::activeWindow(), principal.data());

    // Closed: gone, the main window active again.
    j->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(j.data()));
    j->cmdFechar()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return j.isNull(); }, 5000));
    EXPECT_EQ(QApplication::activeWindow(), principal.data());
    graficoDaColuna(1);
    ASSERT_TRUE(QTest::qWaitFor([] { return frmGrafico::Instancia() && frmGrafico::Instancia()->isVisible(); }, 5000));
    j = frmGrafico::Instancia();
    ASSERT_EQ(j->mnuOpcaoLinhaMeta().size(), 2);
    EXPECT_EQ(j->mnuOpcaoLinhaMeta().at(1)->text(), QStringLiteral("Teto"));
    j->mnuOpcaoLinhaMeta().at(1)->trigger();
    const charts::ChartConstantLines& linhas = j->crtGrafico()->model().ConstantLines();
    ASSERT_EQ(linhas.Count(), 1);
    EXPECT_EQ(linhas.at(0).value(), 20);
    EXPECT_EQ(linhas.at(0).Text(), QStringLiteral("Teto"));
    for (const auto& c : caixas())
        ADD_FAILURE() << c.title.toStdString() << ": " << c.text.toStdString();
}

// Several series are titled by the field whose items they are: the years when the selection's rows
// come first (the series are its columns), the regions when its columns do.
TEST_F(JanelaGraficoPrincipalTest, TheSeriesLegendIsTitledByTheFieldOfTheSeries)
{
    abrirComparar();
    ASSERT_TRUE(janela);
    const struct {
        const char* caso;
        QPoint de, ate;
        QStringList series;
        const char* titulo;
    } casos[] = {
        {"two regions by three columns", {0, 0}, {1, 2}, {"2023", "2024", ""}, "Ano"},
        {"three regions by two years", {0, 0}, {2, 1}, {"Leste", "Norte", "Sul"}, "Regiao"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        graficoDasCelulas(c.de, c.ate);
        ASSERT_TRUE(QTest::qWaitFor([] { return frmGrafico::Instancia() && frmGrafico::Instancia()->isVisible(); }, 5000));
        QPointer<frmGrafico> j = frmGrafico::Instancia();
        const charts::ChartModel& modelo = j->crtGrafico()->model();
        QStringList series;
        for (int s = 0; s < modelo.NSeries(); ++s)
            series << modelo.seriesAt(s)->Legend();
        EXPECT_EQ(series, c.series);
        ASSERT_NE(modelo.SerLegBoxObj().title(0), nullptr);
        EXPECT_EQ(modelo.SerLegBoxObj().title(0)->Text(), QString::fromLatin1(c.titulo));
        j->cmdFechar()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return j.isNull(); }, 5000));
    }
}

} // namespace
} // namespace charts_test
