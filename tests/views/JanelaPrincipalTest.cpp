// The views of a dashboard in the real main window: a package opened from the command line, the
// dashboard opened from the tree, the view menu used with the mouse, the working copy read with sqlite3.

#include "common/TestPaths.h"
#include "views/PainelVendas.h"

#include "canvas/frmPainel.h"
#include "common/TestMain.h"
#include "core/modSistema.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"
#include "platform/ProgramFolder.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ado/Connection.h"
#include "repository/ArquivoPacote.h"
#include "repository/modADO.h"
#include "shell/WindowRegistry.h"
#include "shell/frmBarraLateral.h"
#include "shell/frmPrincipal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>

namespace views_test {
namespace {

using namespace painel;

// Leaves an empty repository at caminho, made by running the schema script from the sources. A
// failed ASSERT_TRUE returns from this helper only, not from SetUp, which runs on to its end;
// gtest then skips the test body.
void construirModelo(const QString& caminho)
{
    QFile esquema(testing_support::sourcePath(QStringLiteral("resources/repository.sql")));
    ASSERT_TRUE(esquema.open(QIODevice::ReadOnly));
    // The database of an earlier test may still be there, and the script has to run on an empty
    // one. The result is ignored because a missing file is just as good.
    QFile::remove(caminho);
    auto c = platform::ado::Connection::create();
    platform::ado::Connection::Options opcoes;
    opcoes.create = true;
    c->open(caminho, opcoes);
    c->executeScript(QString::fromUtf8(esquema.readAll()));
    c->close();
}

// Sends press and release straight to alvo, so both have been handled when this returns. The point
// is in alvo's own coordinates; for scrolling widgets alvo must be the viewport, which is where
// they take mouse events.
void clicarEm(QWidget* alvo, const QPoint& ponto, Qt::MouseButton botao)
{
    const QPointF global = alvo->mapToGlobal(QPointF(ponto));
    QMouseEvent aperta(QEvent::MouseButtonPress, QPointF(ponto), global, botao, botao, Qt::NoModifier);
    QApplication::sendEvent(alvo, &aperta);
    // On release the buttons still held are NoButton, since Qt leaves the button just released out
    // of that state.
    QMouseEvent solta(QEvent::MouseButtonRelease, QPointF(ponto), global, botao, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(alvo, &solta);
}

// The hidden-item rows of the working copy, as sqlite3 lists them.
QString itensOcultos()
{
    // A separate process sees only what has really been written to the file, not what the program
    // holds in memory. If sqlite3 cannot be started, waitForFinished returns false, the
    // expectation fails and the text is empty.
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("Repository.dat")),
                  QStringLiteral("SELECT ID_Painel_Objeto, Caption, Texto_Item FROM Itens_Selecionados "
                                 "ORDER BY ID_Painel_Objeto, Texto_Item;")});
    EXPECT_TRUE(sqlite.waitForFinished(30000));
    return QString::fromUtf8(sqlite.readAllStandardOutput());
}

class JanelaPrincipalTest : public ::testing::Test {
protected:
    // The program keeps its settings in globals that outlive a test, so each one used here gets a
    // known value before any window exists.
    void SetUp() override
    {
        services.screen = QSize(1280, 800);
        platform::TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
        modSistema::SenhaPacote = QStringLiteral("Pk9#zX2!qa");
        modSistema::SenhaCubo = QStringLiteral("senha-dos-cubos");
        modSistema::ArquivoAtual.clear();
        modSistema::LinhaComando.clear();
        modSistema::EdicaoNovoArquivo = false;
        modSistema::ConfigSkin.clear();
        modSistema::PastaLocal = QDir(testing_support::programFolder()).filePath(QStringLiteral("Repository"));
        QDir().mkpath(modSistema::PastaLocal);
        ArquivoPacote::VersaoPrograma = QStringLiteral("1.0.0");
        // This Repository.dat lies in the program folder; the one itensOcultos reads has the same
        // name but lies in the temporary folder.
        construirModelo(platform::ProgramFolder::filePath(QStringLiteral("Repository.dat")));
    }
    void TearDown() override
    {
        // The window goes before the connection is closed, and events queued by its destruction
        // still run in between. The pointer is null when the test stopped before creating a
        // window, and deleting null does nothing.
        delete janela.data();
        QApplication::processEvents();
        modADO::Fecha_Conexao_ADO();
        modSistema::LinhaComando.clear();
        modSistema::ArquivoAtual.clear();
        platform::TwipsPerPixel::setOverride(0);
        modSistema::SenhaCubo.clear();
    }

    // The package of the view tests, written through the program's own New and Save, with Norte
    // hidden in A and B and NORTE in D besides the stored Sul of C and Centro of D.
    QString criarPacote()
    {
        const QString caminho = QDir(testing_support::programFolder()).filePath(QStringLiteral("vendas.lum"));
        EXPECT_TRUE(ArquivoPacote::CriarArquivo());
        sql(QStringLiteral("DELETE FROM Paineis"));
        gravarCubos(modSistema::PastaTemporaria());
        gravarPainel();
        // These rows come on top of what gravarPainel stored. D's text differs from A's in case
        // and its field has another prefix, so clearing A's filter must reach D without an exact
        // match.
        for (const auto& [id, varName, texto] : {std::tuple{A, "ID7_Regiao", "Norte"}, std::tuple{B, "ID7_Regiao", "Norte"},
                                                 std::tuple{D, "ID8_Regiao", "NORTE"}})
            sql(QStringLiteral("INSERT INTO Itens_Selecionados (ID_Painel_Objeto, Caption, Texto_Item, Selecionado) "
                               "VALUES (?, ?, ?, 0)"),
                {platform::Variant(id), platform::Variant(QString::fromLatin1(varName)),
                 platform::Variant(QString::fromLatin1(texto))});
        // The answer has to be queued before SalvarArquivo asks where to save.
        services.fileAnswers.enqueue(caminho);
        EXPECT_TRUE(ArquivoPacote::SalvarArquivo());
        // Closes the database before emptying its folder, then forgets the current file, so the
        // window has to load everything from the package. Dropping the recorded requests keeps
        // boxes from this preparation out of the test's final check.
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
        modSistema::LimparPastaTemporaria();
        services.requests.clear();
        return caminho;
    }

    platform::ScriptedServices services;
    // A QPointer turns null when the window is destroyed by other means, so TearDown cannot delete
    // it twice.
    QPointer<frmPrincipal> janela;
};

TEST_F(JanelaPrincipalTest, ClearingTheFiltersOfAViewClearsThemInTheViewsThatTakeItsFilters)
{
    const QString pacote = criarPacote();
    janela = new frmPrincipal(pacote);
    janela->resize(1280, 800);
    janela->show();
    janela->Form_Activate();
    QApplication::processEvents();
    ASSERT_EQ(modSistema::ArquivoAtual, pacote);
    // Ids 10 to 13 are the views A to D. This first listing proves that the five rows survived
    // saving and reopening, without which the later listing would prove little.
    EXPECT_EQ(itensOcultos(), QStringLiteral("10|ID7_Regiao|Norte\n11|ID7_Regiao|Norte\n12|ID7_Regiao|Sul\n"
                                             "13|ID8_Regiao|Centro\n13|ID8_Regiao|NORTE\n"));

    // The dashboard from the tree.
    QTreeWidget* arvore = frmBarraLateral::Instancia()->tvwBarraLateral();
    QTreeWidgetItem* no = frmBarraLateral::Instancia()->LocalizarNo(QStringLiteral("P1"));
    ASSERT_NE(no, nullptr);
    // visualItemRect answers in viewport coordinates, so an item scrolled out of sight would give
    // a point outside the viewport.
    arvore->scrollToItem(no);
    clicarEm(arvore->viewport(), arvore->visualItemRect(no).center(), Qt::LeftButton);
    QApplication::processEvents();
    const QList<QWidget*> paineis = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
    ASSERT_EQ(paineis.size(), 1);
    auto* painel = static_cast<frmPainel*>(paineis.first());
    EXPECT_EQ(painel->Caption(), QStringLiteral("Vendas"));
    pivotcontrol::Quadrixtended* a = painel->cubCubo(1);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->GetFieldbyName(QStringLiteral("Regiao")).DataItems().Item(QStringLiteral("Norte")).Visible());

    // The view menu of A, and "Limpar filtros" in it.
    auto* grade = qobject_cast<pivotgrid::PivotGrid*>(a->cubCubo());
    clicarEm(grade->viewport(), grade->cellRect(0, 0).center(), Qt::RightButton);
    QMenu* menu = painel->mnuObjeto();
    // The menu must still be open after the click has returned, because the entry is looked up and
    // clicked from here.
    ASSERT_TRUE(menu->isVisible());
    QAction* limpar = nullptr;
    for (QAction* item : menu->actions()) {
        if (item->text() == QStringLiteral("Limpar filtros"))
            limpar = item;
    }
    ASSERT_NE(limpar, nullptr);
    // A click at the entry's place, unlike trigger(), also goes through the menu's own mouse
    // handling, which closes it.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(limpar).center());
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());

    // A, B and D lose their rows, D even the Centro it had before; C keeps Sul, as it does not
    // take A's filters.
    EXPECT_EQ(itensOcultos(), QStringLiteral("12|ID7_Regiao|Sul\n"));
    // The listing covers the stored rows; this covers the field already loaded in D.
    EXPECT_TRUE(painel->cubCubo(4)->GetFieldbyName(QStringLiteral("Regiao")).DataItems().Item(QStringLiteral("NORTE")).Visible());
    for (const auto& caixa : services.requestsOf(QStringLiteral("messageBox")))
        ADD_FAILURE() << caixa.title.toStdString() << ": " << caixa.text.toStdString();
}

} // namespace
} // namespace views_test
