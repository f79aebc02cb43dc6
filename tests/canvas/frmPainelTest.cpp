/*
 * Opens dashboards from stored rows inside a real main window and checks what the user would be
 * left with. The fixture fills an empty repository with two dashboards and one object, then starts
 * the main window, so the rows are there before anything can ask for them. Tests go through the
 * static AbrirPainel and find the resulting windows in the window registry. The row objects, the
 * quick filters and the edit flag are shared, so values written by one step remain for the next
 * until they are overwritten.
 */
#include "canvas/DesignController.h"
#include "canvas/frmPainel.h"
#include "canvas/RepositorioTeste.h"
#include "common/TestMain.h"
#include "core/modSistema.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ado/Connection.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/modADO.h"
#include "ui/WindowRegistry.h"
#include "shell/frmPrincipal.h"
#include "ui/frmProcessando.h"
#include "views/frmFiltrosRapidos.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// The working copy of a package with two dashboards, and the main window that hosts them.
class DashboardWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
        modSistema::EdicaoNovoArquivo = false;
        canvas_test::abrirRepositorioVazio();
        // The order of these two calls fixes the ids the tests use: Resultado becomes 1 and Metas
        // 2.
        incluir(QStringLiteral("Resultado"), QStringLiteral("15132390"), true, 1500, 3000);
        incluir(QStringLiteral("Metas"), QStringLiteral("16777215"), false, 0, 0);
        // Resultado reaches far enough for its stored scroll values.
        auto& o = clsPaineis_Objetos::instance();
        o.ID_Painel_Objeto = 0;
        o.Consultar();
        o.ID_Painel = 1;
        o.Nome = QStringLiteral("shpForma");
        // Position plus size gives the far corner, 30000 + 1500 = 31500 twips both ways, which the
        // test of the scroll ranges expects.
        o.Posicao_X = 30000;
        o.Posicao_Y = 30000;
        o.Largura = 1500;
        o.Altura = 1500;
        o.Texto = QStringLiteral("Texto");
        o.Fonte = QStringLiteral("Segoe UI");
        o.Fonte_Tamanho = 10;
        o.ID_Fonte_Dados = 0;
        o.ID_Painel_Ligacao.clear();
        o.Interacao = false;
        o.Cor = QStringLiteral("255");
        o.Visivel = true;
        o.ID_Marcador = 1;
        o.ID_Meta = 1;
        // If this fails, SetUp ends here, the test body is skipped and TearDown still runs;
        // principal is then null, and deleting null does nothing.
        ASSERT_TRUE(o.Incluir());
        // The command line counts as handled, so the window shows no start page.
        modSistema::LinhaComando = QStringLiteral("%1");
        principal = new frmPrincipal();
        principal->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The main window goes before the connection is closed, so anything it does while shutting
        // down still finds the repository open.
        delete principal.data();
        QApplication::processEvents();
        modADO::Fecha_Conexao_ADO();
        modSistema::EdicaoNovoArquivo = false;
        modSistema::LinhaComando.clear();
        platform::TwipsPerPixel::setOverride(0);
    }

    // Writes one dashboard row through the shared row object, setting the fields afresh so that
    // the second row takes nothing over from the first. It returns void because ASSERT_TRUE can
    // only be used in such a function.
    static void incluir(const QString& nome, const QString& cor, bool barras, qint32 horizontal, qint32 vertical)
    {
        auto& p = clsPaineis::instance();
        p.Nome = nome;
        p.Descricao.clear();
        p.ID_Categoria = 1;
        p.Barra_Horizontal = horizontal;
        p.Barra_Vertical = vertical;
        p.Exibir_Barras = barras;
        p.Cor = cor;
        p.Largura = 15000;
        p.Altura = 9000;
        ASSERT_TRUE(p.Incluir());
    }

    // The cast relies on the kind name being used for dashboard windows alone. Tests take first()
    // as the window opened earliest, so the order of the registry matters too.
    static QList<frmPainel*> paineis()
    {
        QList<frmPainel*> lista;
        for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")))
            lista << static_cast<frmPainel*>(w);
        return lista;
    }

    // Keeps a record of the message boxes asked for, which the test of stopped opens reads and
    // clears.
    platform::ScriptedServices services;
    QPointer<frmPrincipal> principal;
};

TEST_F(DashboardWindowTest, OpensOnceWithTheRowsCaptionTagColourAndBars)
{
    const struct {
        QString nome;
        qint32 id;
        qint32 cor;
        bool barras;
        bool edicao;
    } casos[] = {
        {QStringLiteral("Resultado"), 1, 15132390, true, false},
        {QStringLiteral("Metas"), 2, 16777215, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        // Read while the dashboard opens, so it is set beforehand: false opens in view mode, true
        // in edit mode.
        modSistema::EdicaoNovoArquivo = c.edicao;
        frmPainel::AbrirPainel(c.nome, c.id);
        frmPainel* janela = nullptr;
        for (frmPainel* p : paineis()) {
            if (p->Caption() == c.nome)
                janela = p;
        }
        ASSERT_NE(janela, nullptr);
        // FecharJanela finds a dashboard by this tag, for example "P1" for id 1.
        EXPECT_EQ(janela->Tag(), QStringLiteral("P") + QString::number(c.id));
        EXPECT_EQ(janela->BackColor(), c.cor);
        EXPECT_EQ(janela->mnuExibirBarras()->isChecked(), c.barras);
        EXPECT_EQ(!janela->HScroll1()->isHidden(), c.barras);
        EXPECT_EQ(!janela->VScroll1()->isHidden(), c.barras);
        EXPECT_TRUE(janela->Carregado());
        EXPECT_EQ(janela->EmModoEdicao(), c.edicao);
        EXPECT_EQ(janela->mnuModoEdicao()->isChecked(), c.edicao);
        EXPECT_EQ(frmProcessando::Instancia(), nullptr);
        EXPECT_EQ(frmFiltrosRapidos::Instancia()->FormularioPainel, janela);
        // The range is the dashboard's own extent in the window as it is.
        const QPoint fim = c.id == 1 ? QPoint(31500, 31500) : QPoint(0, 0);
        // The main window decides how large the dashboard becomes, so the expected ranges are
        // worked out from its actual size in twips instead of being written as fixed numbers.
        const auto barras = DesignController::MedirBarras(
            fim, QSize(janela->width() * 15, janela->height() * 15),
            QSize(janela->VScroll1()->width() * 15, janela->HScroll1()->height() * 15), c.barras);
        EXPECT_EQ(janela->HScroll1()->maximum(), barras.horizontal.maximo);
        EXPECT_EQ(janela->VScroll1()->maximum(), barras.vertical.maximo);
        ASSERT_NE(principal->mdiArea()->activeSubWindow(), nullptr);
        EXPECT_EQ(principal->mdiArea()->activeSubWindow()->widget(), janela);
    }
    ASSERT_EQ(paineis().size(), 2);
    frmPainel* resultado = paineis().first();
    // A scroll bar cuts a value to its current range, so the stored 3000 and 1500 survive only if
    // the range is set before them and is wide enough.
    EXPECT_EQ(resultado->VScroll1()->value(), 3000);
    EXPECT_EQ(resultado->HScroll1()->value(), 1500);

    // An open dashboard is only brought forward.
    frmPainel::AbrirPainel(QStringLiteral("Resultado"), 1);
    EXPECT_EQ(paineis().size(), 2);
    ASSERT_NE(principal->mdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(principal->mdiArea()->activeSubWindow()->widget(), resultado);
}

TEST_F(DashboardWindowTest, ClosingADashboardEmptiesTheQuickFilters)
{
    frmPainel::AbrirPainel(QStringLiteral("Resultado"), 1);
    frmPainel::AbrirPainel(QStringLiteral("Metas"), 2);
    ASSERT_EQ(paineis().size(), 2);
    frmFiltrosRapidos* filtros = frmFiltrosRapidos::Instancia();
    // Filled by hand, so that the checks after closing see a real change and not a pane that was
    // empty anyway.
    filtros->cboDimensao()->addItem(QStringLiteral("Região"));
    filtros->cmdAplicar()->setEnabled(true);

    // Closing the dashboard the pane does not show empties it all the same.
    QPointer<frmPainel> resultado = paineis().first();
    principal->FecharJanela(QStringLiteral("P1"));
    EXPECT_TRUE(resultado.isNull());
    EXPECT_EQ(filtros->cboDimensao()->count(), 0);
    EXPECT_FALSE(filtros->cmdAplicar()->isEnabled());

    // Activating a filled window makes the pane serve it again.
    filtros->FormularioPainel = nullptr;
    paineis().first()->Form_Activate();
    EXPECT_EQ(filtros->FormularioPainel, paineis().first());
}

TEST_F(DashboardWindowTest, AnOpenThatStopsLeavesNoBusyOrHalfBuiltWindow)
{
    // Rows the window cannot take: a colour that is no number, and a dashboard that is gone.
    auto& p = clsPaineis::instance();
    p.ID_Painel = 1;
    // The row is read before it is changed, so Alterar writes the other fields back as they were
    // and only the colour is spoilt.
    ASSERT_TRUE(p.Consultar());
    p.Cor = QStringLiteral("azul");
    ASSERT_TRUE(p.Alterar());
    // A dashboard that is gone says so; a window found by an empty name would hide that.
    const struct {
        QString nome;
        qint32 id;
        int estilo;
        QString texto;
        QString titulo;
    } casos[] = {
        {QStringLiteral("Resultado"), 1, platform::vbCritical | platform::vbOKOnly, QStringLiteral("Number: 13"), {}},
        {QStringLiteral("Sumido"), 99, platform::vbExclamation | platform::vbOKOnly, modSistema::ObterTexto(Texto::PainelDestinoNaoExisteMais),
         modSistema::ObterTexto(Texto::Atencao)},
        {QString(), 99, platform::vbExclamation | platform::vbOKOnly, modSistema::ObterTexto(Texto::PainelDestinoNaoExisteMais), modSistema::ObterTexto(Texto::Atencao)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        // Emptied for each case, so that the count of exactly one box below belongs to this open
        // alone.
        services.requests.clear();
        EXPECT_FALSE(frmPainel::AbrirPainel(c.nome, c.id));
        EXPECT_TRUE(paineis().isEmpty());
        EXPECT_EQ(frmProcessando::Instancia(), nullptr);
        const auto caixas = services.requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_EQ(caixas[0].style, c.estilo);
        EXPECT_TRUE(caixas[0].text.contains(c.texto)) << caixas[0].text.toStdString();
        if (!c.titulo.isEmpty()) {
            EXPECT_EQ(caixas[0].title, c.titulo);
        }
    }

    // Closed by another command while the busy window let events run: nothing to report, nothing left.
    services.requests.clear();
    // Queued, so it does not run here but when AbrirPainel next lets events through, which closes
    // the dashboard in the middle of its own opening. A direct call would find no dashboard to
    // close.
    QMetaObject::invokeMethod(principal, [this] { principal->FecharPaineis(); }, Qt::QueuedConnection);
    EXPECT_FALSE(frmPainel::AbrirPainel(QStringLiteral("Metas"), 2));
    EXPECT_TRUE(paineis().isEmpty());
    EXPECT_EQ(frmProcessando::Instancia(), nullptr);
    EXPECT_TRUE(services.requestsOf(QStringLiteral("messageBox")).isEmpty());

    // The next open goes through.
    EXPECT_TRUE(frmPainel::AbrirPainel(QStringLiteral("Metas"), 2));
    // Exactly one window shows that the interrupted attempt left no entry behind in the registry
    // and did not block a new open of the same dashboard.
    ASSERT_EQ(paineis().size(), 1);
    EXPECT_EQ(paineis().first()->Caption(), QStringLiteral("Metas"));
    EXPECT_TRUE(paineis().first()->isVisible());
}

} // namespace
