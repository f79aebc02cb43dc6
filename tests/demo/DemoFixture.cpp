/*
 * Builds the demo package on disk once per suite, opens it in a real main window for each test,
 * and supplies the figures the tests compare: rows read by SQL from the database files, and cells
 * or points read from the controls. The program keeps its state in process-wide variables of
 * modSistema, so SetUp resets them before a test and TearDown closes whatever was left open. A
 * test opens the package first, then a dashboard, then looks up views and charts in that window by
 * object id.
 */
#include "demo/DemoFixture.h"

#include "charts/chartcontrol/ChartControl.h"
#include "common/PaineisAbertos.h"
#include "common/RepositorioModelo.h"
#include "common/TestMain.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "demo/DemoPackage.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeError.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ado/Connection.h"
#include "repository/ArquivoPacote.h"
#include "repository/clsPaineis.h"
#include "repository/modADO.h"
#include "shell/frmPrincipal.h"
#include "ui/IDashboardHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace demo_test {

namespace {

QString repositorio() { return QDir(testing_support::programFolder()).filePath(QStringLiteral("Repository")); }

// Copies every row out as text before closing, so the result does not depend on the connection. No
// rows gives an empty list.
QList<QStringList> consultar(const QString& arquivo, const QString& sql)
{
    auto c = platform::ado::Connection::create();
    c->open(arquivo);
    QList<QStringList> linhas;
    for (auto rs = c->execute(sql); !rs->isEOF(); rs->MoveNext()) {
        QStringList linha;
        for (int i = 0; i < rs->fieldCount(); ++i)
            linha << rs->value(i).toString();
        linhas << linha;
    }
    c->close();
    return linhas;
}

} // namespace

void DemoTest::SetUpTestSuite()
{
    const QDir home(testing_support::programFolder());
    QDir().mkpath(repositorio());
    // QFile::copy refuses to overwrite, so a file left by an earlier run has to go first. A
    // missing file is fine, hence the unchecked result.
    QFile::remove(chinook());
    ASSERT_TRUE(QFile::copy(testing_support::sourcePath(QStringLiteral("resources/demo/chinook.sqlite")), chinook()));
    QFile::remove(home.filePath(modSistema::ArquivoSegredos));
    ASSERT_TRUE(QFile::copy(testing_support::sourcePath(QStringLiteral("resources/Lumetra.secrets")),
                            home.filePath(modSistema::ArquivoSegredos)));
    modSistema::CarregarSegredos();

    testing_support::construirRepositorio(platform::ProgramFolder::filePath(QStringLiteral("Repository.dat")));

    modSistema::PastaLocal = repositorio();
    ArquivoPacote::VersaoPrograma = QStringLiteral("1.0.0");
    // Turns the program's own error into a test failure that carries its description.
    try {
        DemoPackage::Build(chinook(), pacote());
    } catch (const platform::RuntimeError& e) {
        FAIL() << "the demo package was not built: " << e.description().toStdString();
    }
}

void DemoTest::SetUp()
{
    // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
    ASSERT_TRUE(QFileInfo(pacote()).isFile());
    services.screen = QSize(1280, 800);
    // Fixes the scale at 15 twips per pixel (1440 / 96), whatever display the tests run on.
    platform::TwipsPerPixel::setOverride(15);
    modSistema::Idioma = 1;
    modSistema::ArquivoAtual.clear();
    modSistema::LinhaComando.clear();
    modSistema::EdicaoNovoArquivo = false;
    modSistema::SenhaDesenvolvedor.clear();
    modSistema::PastaLocal = repositorio();
}

void DemoTest::TearDown()
{
    fecharPacote();
    platform::TwipsPerPixel::setOverride(0);
}

QString pacote() { return QDir(repositorio()).filePath(QStringLiteral("Demo.lum")); }

QString chinook() { return QDir(repositorio()).filePath(QStringLiteral("Chinook.sqlite")); }

bool DemoTest::abrirPacote()
{
    return abrirPacote(pacote());
}

bool DemoTest::abrirPacote(const QString& arquivo)
{
    // The quotes keep a path with spaces together as one argument.
    principal = new frmPrincipal(QLatin1Char('"') + arquivo + QLatin1Char('"'));
    // A maximised window would not keep the size set next.
    principal->setWindowState(Qt::WindowNoState);
    principal->resize(1280, 800);
    principal->show();
    principal->Form_Activate();
    QApplication::processEvents();
    // An exact text comparison: the path must be spelled as the program stores it.
    return modSistema::ArquivoAtual == arquivo;
}

void DemoTest::fecharPacote()
{
    // The QPointer turns null by itself, so TearDown can call this again after a test has already
    // closed the package.
    delete principal.data();
    QApplication::processEvents();
    modADO::Fecha_Conexao_ADO();
    modSistema::ArquivoAtual.clear();
    modSistema::LinhaComando.clear();
    // Comes after the connection is closed, because the open package's repository file lives in
    // this folder.
    modSistema::LimparPastaTemporaria();
}

IDashboardHost* DemoTest::abrirPainel(qint32 id)
{
    const QString nome = clsPaineis::instance().ObterNome(id);
    // Non-fatal checks, since GoogleTest's fatal ones need a void function; callers must still
    // test the result for null.
    EXPECT_FALSE(nome.isEmpty()) << "dashboard " << id;
    EXPECT_NE(testing_support::PaineisAbertos::abrirPelaArvore(nome), nullptr) << "dashboard " << id;
    return janelaDoPainel(id);
}

IDashboardHost* DemoTest::janelaDoPainel(qint32 id)
{
    return testing_support::PaineisAbertos::doPainel(id);
}

pivotcontrol::Quadrixtended* DemoTest::visao(const IDashboardRegistry* janela, qint32 idObjeto)
{
    const int i = janela->IndiceGeral(idObjeto);
    // Null covers both a missing id and an object of another class, so a chart's id gives null
    // here.
    return i < 0 ? nullptr : qobject_cast<pivotcontrol::Quadrixtended*>(janela->Controles().at(i).object.data());
}

charts::ChartControl* DemoTest::grafico(const IDashboardRegistry* janela, qint32 idObjeto)
{
    const int i = janela->IndiceGeral(idObjeto);
    return i < 0 ? nullptr : qobject_cast<charts::ChartControl*>(janela->Controles().at(i).object.data());
}

QList<QStringList> consultarChinook(const QString& sql)
{
    return consultar(chinook(), sql);
}

QList<QStringList> consultarRepositorio(const QString& sql)
{
    // The working copy exists in the temporary folder only while a package is open.
    return consultar(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("Repository.dat")), sql);
}

QList<std::pair<qint32, bool>> objetos(qint32 painel, const char* tipo)
{
    QList<std::pair<qint32, bool>> ids;
    // The order matters: tests pick objects by position. The kind goes into the statement
    // unescaped, so it must hold no quote.
    const QList<QStringList> linhas = consultarRepositorio(
        QStringLiteral("SELECT ID_Painel_Objeto, Visivel FROM Paineis_Objetos WHERE ID_Painel = %1 AND Nome = '%2' "
                       "ORDER BY ID_Painel_Objeto")
            .arg(painel)
            .arg(QLatin1String(tipo)));
    for (const QStringList& l : linhas)
        ids << std::pair{l.at(0).toInt(), l.at(1) == QLatin1String("True")};
    return ids;
}

QMap<std::pair<QString, QString>, double> celulas(pivotcontrol::Quadrixtended* v)
{
    QMap<std::pair<QString, QString>, double> c;
    for (int r = 0; r < v->RowCount(); ++r) {
        const QString linha = v->GetRowDepth(r) == 0 ? QStringLiteral("*") : v->RowHeading(r, 1).toString();
        for (int k = 0; k < v->ColCount(); ++k) {
            const QString coluna = v->GetColDepth(k) == 0 ? QStringLiteral("*") : v->ColHeading(k, 1).toString();
            // Inserting replaces an equal key, so headings must be unique on each axis. With 24
            // countries and 5 years plus totals, 25 rows by 6 columns give 150 entries.
            c.insert({linha, coluna}, v->DataValue(r, k));
        }
    }
    return c;
}

double somaDaPrimeiraMedida(pivotcontrol::Quadrixtended* v)
{
    const bool colunas = v->ColFields().Count() > 0;
    double soma = 0;
    for (int r = 0; r < v->RowCount(); ++r) {
        // Adding total rows would count values twice: items of 10 and 20 with their total of 30
        // would give 60.
        if (v->GetRowDepth(r) == 0)
            continue;
        // Without column fields the columns are the data fields, so only column 0 is read;
        // otherwise every column is visited and the total ones are left out below.
        for (int k = 0; k < (colunas ? v->ColCount() : 1); ++k) {
            const double valor = v->DataValue(r, k);
            // A single NaN cell would turn the whole sum into NaN.
            if ((!colunas || v->GetColDepth(k) != 0) && !std::isnan(valor))
                soma += valor;
        }
    }
    return soma;
}

QList<Ponto> itensDaPrimeiraMedida(pivotcontrol::Quadrixtended* v)
{
    QList<Ponto> itens;
    for (int r = 0; r < v->RowCount(); ++r) {
        // Values are kept even when NaN, so positions still match the view's item rows.
        if (v->GetRowDepth(r) != 0)
            itens << Ponto{v->RowHeading(r, 1).toString(), v->DataValue(r, 0)};
    }
    return itens;
}

QList<Ponto> pontos(charts::ChartControl* g)
{
    QList<Ponto> lista;
    // Points keep the chart's order, which lets a test compare them one by one with the items of
    // its base view.
    for (int p = 0; p < g->NValues(); ++p)
        lista << Ponto{g->Legend(p), g->value(0, p)};
    return lista;
}

} // namespace demo_test
