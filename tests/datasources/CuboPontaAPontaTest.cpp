/*
 * Drives the main window, the data source designer and a dashboard from start to end, and compares
 * the grid's cells with sums that SQL computes directly on the outside database. SetUp fills the
 * process-wide settings and builds the repository and the seeded sales file before a window
 * exists. Both sides of the comparison are maps keyed by row item and column item, with "*" for a
 * total, so they can be matched key by key. A modal window holds up the call that opens it, so its
 * steps are queued with aoAbrirModal before the action that opens it.
 */
#include "common/RepositorioModelo.h"
#include "common/TestPaths.h"
#include "datasources/CuboFixture.h"

#include "common/PaineisAbertos.h"
#include "common/TestMain.h"
#include "datasources/EditorSql.h"
#include "datasources/ListaCampos.h"
#include "datasources/frmFonteDados.h"
#include "datasources/modCubo.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ado/Connection.h"
#include "repository/ArquivoPacote.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/modADO.h"
#include "shell/frmMenu.h"
#include "shell/frmPrincipal.h"
#include "shell/modSistema.h"
#include "ui/IDashboardHost.h"
#include "ui/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>

using platform::Variant;

namespace {

// Runs an action on the next modal window once it shows, then closes it however the action went.
void aoAbrirModal(const std::function<void(QWidget*)>& acao, int espera = 0, int vezes = 0)
{
    // The callback does not run here but from the event loop, which by then is normally the one of
    // the modal window the caller has gone on to open.
    QTimer::singleShot(espera, [acao, vezes] {
        QWidget* janela = QApplication::activeModalWidget();
        // The step may run events before its modal window opens (while the tree's list is read off the window's
        // thread): it is looked for again, for 30 s at most.
        if (!janela) {
            // 3000 further tries at 10 ms make up the 30 s. Each try is a new single shot carrying
            // the count plus one.
            if (vezes < 3000)
                aoAbrirModal(acao, 10, vezes + 1);
            else
                ADD_FAILURE() << "no modal window opened";
            return;
        }
        // A failed ASSERT inside the action leaves only the action, so the closing step below
        // still runs and the call that opened the window gets control back.
        acao(janela);
        // The action may have closed the window itself, as the designer steps do with their close
        // button. The pointer is therefore only compared until it proves to be the active window
        // still.
        if (QApplication::activeModalWidget() == janela)
            janela->close();
    });
}

// Cell values of a view by (row item, column item); "*" stands for a total.
QMap<std::pair<QString, QString>, double> celulas(pivotcontrol::Quadrixtended* v)
{
    QMap<std::pair<QString, QString>, double> c;
    for (int r = 0; r < v->RowCount(); ++r) {
        // Depth 0 marks a total; otherwise the item is the heading at level 1. A region's row
        // crossed with the total column gives the key (region, "*"), and the grand total gives
        // ("*", "*").
        const QString linha = v->GetRowDepth(r) == 0 ? QStringLiteral("*") : v->RowHeading(r, 1).toString();
        for (int k = 0; k < v->ColCount(); ++k) {
            const QString coluna = v->GetColDepth(k) == 0 ? QStringLiteral("*") : v->ColHeading(k, 1).toString();
            // An insert under an existing key replaces its value, so the map holds one entry per
            // cell only while each heading occurs once on its axis, as with one field on rows and
            // one on columns.
            c.insert({linha, coluna}, v->DataValue(r, k));
        }
    }
    return c;
}

} // namespace

// The program's own windows over a new package: the designer defines and builds a source, a view of
// it on the first dashboard shows the source's sums, before and after the package is saved and opened.
class CuboPontaAPontaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = std::make_unique<platform::ScriptedServices>();
        // The clock stands at one instant, which is why the message after the build can be
        // expected to report a duration of 00:00:00.
        services->clock = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
        platform::TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
        modSistema::SenhaPacote = QStringLiteral("Pk9#zX2!qa");
        modSistema::SenhaCubo = QStringLiteral("Cb3$nR8uYq1W");
        modSistema::ChaveTextoConexao = QStringLiteral("Vm2&kHs7Ld4Qz9");
        modSistema::SenhaDesenvolvedor = QStringLiteral("abc");
        // These settings are static and outlive a test, so the file, command line and flag an
        // earlier test left behind are reset before the main window is created.
        modSistema::ArquivoAtual.clear();
        modSistema::LinhaComando.clear();
        modSistema::EdicaoNovoArquivo = false;
        const QDir home(testing_support::programFolder());
        modSistema::PastaLocal = home.filePath(QStringLiteral("Repository"));
        ArquivoPacote::VersaoPrograma = QStringLiteral("1.0.0");
        QDir().mkpath(modSistema::PastaLocal);
        QDir().mkpath(home.filePath(QStringLiteral("Temp")));
        testing_support::construirRepositorio(platform::ProgramFolder::filePath(QStringLiteral("Repository.dat")));
        // SQLite creates a missing database file but not a missing folder, so the folder comes
        // first.
        QDir().mkpath(home.filePath(QStringLiteral("origem")));
        origem = home.filePath(QStringLiteral("origem/vendas.db"));
        criarVendasSemeadas(origem);
    }

    void TearDown() override
    {
        // The window goes first, while the connection, the settings and the scripted services it
        // may use still exist. Deleting a null pointer does nothing, so a test that stopped before
        // creating the window ends here as well.
        delete principal.data();
        QApplication::processEvents();
        modADO::Fecha_Conexao_ADO();
        modSistema::SenhaCubo.clear();
        modSistema::ChaveTextoConexao.clear();
        modSistema::SenhaDesenvolvedor.clear();
        modSistema::ArquivoAtual.clear();
        platform::TwipsPerPixel::setOverride(0);
        services.reset();
    }

    // Opens the first dashboard from the tree: its view of the source.
    pivotcontrol::Quadrixtended* abrirVisao(qint32 painel)
    {
        IDashboardHost* janela = testing_support::PaineisAbertos::abrirPelaArvore(clsPaineis::instance().ObterNome(painel));
        EXPECT_NE(janela, nullptr);
        // One open dashboard exactly: after the package is opened again, a window left from before
        // would make this two.
        EXPECT_EQ(testing_support::PaineisAbertos::todos().size(), 1);
        // Without a window the result is null, which conferir reports as a failure instead of
        // reading through it.
        return janela ? janela->cubCubo(1) : nullptr;
    }

    QMap<std::pair<QString, QString>, double> esperado() const
    {
        auto c = platform::ado::Connection::create();
        c->open(origem);
        QMap<std::pair<QString, QString>, double> e;
        // One statement for each level: cells, region totals, shop totals and the grand total. The
        // literal '*' stands where celulas puts it, so both maps use the same keys.
        const std::pair<const char*, const char*> consultas[] = {
            {"SELECT Regiao, Loja, SUM(Valor) FROM Vendas GROUP BY Regiao, Loja", nullptr},
            {"SELECT Regiao, '*', SUM(Valor) FROM Vendas GROUP BY Regiao", nullptr},
            {"SELECT '*', Loja, SUM(Valor) FROM Vendas GROUP BY Loja", nullptr},
            {"SELECT '*', '*', SUM(Valor) FROM Vendas", nullptr},
        };
        for (const auto& [sql, nada] : consultas) {
            for (auto rs = c->execute(QString::fromLatin1(sql)); !rs->isEOF(); rs->MoveNext())
                e.insert({rs->value(0).toString(), rs->value(1).toString()}, rs->value(2).toDouble());
        }
        c->close();
        return e;
    }

    void conferir(pivotcontrol::Quadrixtended* visao) const
    {
        // A fatal assertion leaves only this function; the test that called it carries on with its
        // next step.
        ASSERT_NE(visao, nullptr);
        const auto lidas = celulas(visao);
        // The count, 28 + 4 + 7 + 1 = 40, also checks the seeded rows: a region and shop without a
        // sale together would give no row in the first statement and the size would fall short.
        const auto esperadas = esperado();
        // Four regions by seven shops, their totals and the grand total.
        ASSERT_EQ(esperadas.size(), 4 * 7 + 4 + 7 + 1);
        // QMap returns its keys sorted, so equal lists mean the same cells. After this check the
        // lookup below cannot fall back to a default 0 for a missing key.
        ASSERT_EQ(lidas.keys(), esperadas.keys());
        // The sums are of floating-point values that the cube and SQLite may add in a different
        // order, hence a tolerance instead of equality.
        for (auto it = esperadas.constBegin(); it != esperadas.constEnd(); ++it)
            EXPECT_NEAR(lidas.value(it.key()), it.value(), 1e-6) << it.key().first.toStdString() << " / " << it.key().second.toStdString();
    }

    std::unique_ptr<platform::ScriptedServices> services;
    // Becomes null by itself when the window is destroyed elsewhere, so TearDown cannot delete it
    // twice.
    QPointer<frmPrincipal> principal;
    QString origem;
};

TEST_F(CuboPontaAPontaTest, ADesignedSourceShowsItsSumsOnADashboardBeforeAndAfterThePackageIsSaved)
{
    principal = new frmPrincipal();
    principal->Form_Activate();
    // New opens the designer over the new package; it is closed unused.
    aoAbrirModal([](QWidget* janela) { EXPECT_EQ(janela->objectName(), QStringLiteral("frmFonteDados")); });
    principal->picNovo_Click();
    ASSERT_EQ(modSistema::ArquivoAtual, QStringLiteral("NOVO"));
    // Drops what was recorded so far, so that the message boxes counted after the designer closes
    // are the designer's own.
    services->requests.clear();

    // The settings menu's data-sources command: a source, its statement, three drops and Save.
    aoAbrirModal([this](QWidget* janela) {
        auto* designer = qobject_cast<frmFonteDados*>(janela);
        ASSERT_NE(designer, nullptr);
        designer->txtNome()->setText(QStringLiteral("Vendas"));
        designer->txtTextoConexao()->setText(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(origem));
        designer->tabOpcoes()->setCurrentIndex(1);
        designer->txtInstrucaoSQL()->setText(QStringLiteral("SELECT Regiao, Loja, Valor FROM Vendas"));
        // The lists are searched right after this switch, so the statement's columns must be in
        // them by the time the call returns.
        designer->tabOpcoes()->setCurrentIndex(2);
        // Region goes to rows and shop to columns, which gives the (region, shop) order of the
        // keys that conferir compares.
        const std::tuple<ListaCampos*, const char*, ListaCampos*> quedas[] = {
            {designer->lstDimensoes(), "Regiao", designer->lstLinhas()},
            {designer->lstDimensoes(), "Loja", designer->lstColunas()},
            {designer->lstMedidas(), "Valor", designer->lstDados()},
        };
        for (const auto& [de, item, para] : quedas) {
            // The drop call receives only the target list and the name of the source list, so the
            // column to move is passed on as the source list's current item.
            const QList<QListWidgetItem*> achados = de->findItems(QString::fromLatin1(item), Qt::MatchExactly);
            ASSERT_EQ(achados.size(), 1) << item;
            de->setCurrentItem(achados.first());
            designer->lstLayout_DragDrop(para, de->objectName());
        }
        designer->cmdSalvar()->click();
        designer->cmdFechar()->click();
    });
    frmMenu::Instancia()->mnuFontesDados()->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A single box means that no error or question came up between opening the designer and
    // closing it.
    const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
    ASSERT_EQ(caixas.size(), 1);
    EXPECT_EQ(caixas[0].text, modSistema::ObterTexto(Texto::ProcessamentoConcluidoSucesso) + QStringLiteral("\r\r") + modSistema::ObterTexto(Texto::RotuloTempoProcessamento)
                                  + QStringLiteral(" 00:00:00"));
    // The source just saved has the highest key.
    const qint32 fonte = modADO::Conexao->execute(QStringLiteral("SELECT MAX(ID_Fonte_Dados) FROM Fonte_Dados"))->value(0).toInt();
    ASSERT_GT(fonte, 1);
    EXPECT_TRUE(QFile::exists(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("%1.cub").arg(fonte))));

    // A view of the source on the first dashboard.
    const qint32 painel = modADO::Conexao->execute(QStringLiteral("SELECT MIN(ID_Painel) FROM Paineis"))->value(0).toInt();
    auto& o = clsPaineis_Objetos::instance();
    // The object is a shared instance that keeps its values between uses, so the new row's fields
    // are set after the query for key 0 and before Incluir.
    o.ID_Painel_Objeto = 0;
    o.Consultar();
    o.ID_Painel = painel;
    o.Nome = QStringLiteral("cubCubo");
    o.Posicao_X = 300;
    o.Posicao_Y = 600;
    o.Largura = 9000;
    o.Altura = 4500;
    o.ID_Fonte_Dados = fonte;
    o.Visivel = true;
    o.Aplicar_Filtros = true;
    o.ID_Marcador = 1;
    o.ID_Meta = 1;
    ASSERT_TRUE(o.Incluir());

    conferir(abrirVisao(painel));

    // Saved, opened again: the package carries the cube file.
    const QString pacote = QDir(modSistema::PastaLocal).filePath(QStringLiteral("vendas.lum"));
    // Answers are queued before the click that asks for them, because the click runs through its
    // dialogs before it returns.
    services->fileAnswers.enqueue(pacote);
    principal->picSalvar_Click();
    ASSERT_TRUE(QFile::exists(pacote));
    services->messageBoxAnswers.enqueue(platform::vbYes);
    services->fileAnswers.enqueue(pacote);
    principal->picAbrir_Click();
    ASSERT_EQ(modSistema::ArquivoAtual, pacote);
    // No dashboard of the earlier state may stay open, or the second comparison could read the old
    // grid instead of the one loaded from the package.
    EXPECT_TRUE(shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")).isEmpty());
    conferir(abrirVisao(painel));
}
