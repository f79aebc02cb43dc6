/*
 * Prepares the surroundings of every main window test: scripted services, program globals at known
 * values and a repository template in the test's program folder. A test usually calls criarPacote
 * to get a package file and then abrirJanela to open a window on it. The globals and the database
 * connection outlive a window, so SetUp resets the globals and TearDown closes the connection.
 */
#include "shell/MainWindowFixture.h"

#include "common/RepositorioModelo.h"
#include "common/TestMain.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/ProgramFolder.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ado/Connection.h"
#include "repository/ArquivoPacote.h"
#include "repository/clsCategorias.h"
#include "repository/clsPaineis.h"
#include "repository/modADO.h"
#include "shell/frmPrincipal.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

// Fills the shared clsPaineis record and inserts it. Each field is set because the record may
// still hold an earlier dashboard's values. ASSERT_TRUE leaves only this function, so the caller
// goes on after a failure.
void incluirPainel(const QString& nome, qint32 categoria, const QString& descricao)
{
    auto& p = clsPaineis::instance();
    p.Nome = nome;
    p.Descricao = descricao;
    p.ID_Categoria = categoria;
    p.Barra_Horizontal = 0;
    p.Barra_Vertical = 0;
    p.Exibir_Barras = true;
    p.Cor = QStringLiteral("15132390");
    p.Largura = 15000;
    p.Altura = 9000;
    ASSERT_TRUE(p.Incluir());
}

} // namespace

void MainWindowTest::SetUp()
{
    services = std::make_unique<platform::ScriptedServices>();
    services->screen = QSize(1280, 800);
    platform::TwipsPerPixel::setOverride(15);
    modSistema::Idioma = 1;
    modSistema::SenhaPacote = QStringLiteral("Pk9#zX2!qa");
    modSistema::ArquivoAtual.clear();
    modSistema::LinhaComando.clear();
    modSistema::EdicaoNovoArquivo = false;
    modSistema::SairSemConfirmar = false;
    modSistema::ConfigSkin.clear();
    modSistema::PastaLocal = QDir(testing_support::programFolder()).filePath(QStringLiteral("Repository"));
    ArquivoPacote::VersaoPrograma = QStringLiteral("1.0.0");
    QDir().mkpath(modSistema::PastaLocal);
    pasta = QDir(testing_support::programFolder()).filePath(QStringLiteral("pacotes"));
    QDir().mkpath(pasta);
    testing_support::construirRepositorio(platform::ProgramFolder::filePath(QStringLiteral("Repository.dat")));
}

void MainWindowTest::TearDown()
{
    // The window goes first, while the connection and the scripted services it may use still
    // exist.
    descartarJanela();
    modADO::Fecha_Conexao_ADO();
    qApp->setStyleSheet(QString());
    platform::TwipsPerPixel::setOverride(0);
    services.reset();
}

QString MainWindowTest::criarPacote(const QString& nome)
{
    const QString caminho = QDir(pasta).filePath(nome);
    EXPECT_TRUE(ArquivoPacote::CriarArquivo());
    // Area 1 comes with the template, so it is renamed. The same record is then inserted under a
    // new name and becomes area 2.
    auto& areas = clsCategorias::instance();
    areas.ID_Categoria = 1;
    areas.Nome = QStringLiteral("Vendas");
    EXPECT_TRUE(areas.Alterar());
    areas.Nome = QStringLiteral("Compras");
    EXPECT_TRUE(areas.Incluir());
    incluirPainel(QStringLiteral("Resultado"), 1, QStringLiteral("Mensal"));
    incluirPainel(QStringLiteral("Margem"), 1, QString());
    // Queued before saving, because SalvarArquivo takes the file name from the scripted dialog.
    services->fileAnswers.enqueue(caminho);
    EXPECT_TRUE(ArquivoPacote::SalvarArquivo());
    modADO::Fecha_Conexao_ADO();
    modSistema::ArquivoAtual.clear();
    // The connection is closed before this, since the open database file is kept in the temporary
    // folder.
    modSistema::LimparPastaTemporaria();
    // Leaves the test to count only the requests it causes itself.
    services->requests.clear();
    return caminho;
}

frmPrincipal* MainWindowTest::abrirJanela(const QString& linhaComando)
{
    descartarJanela();
    modSistema::LinhaComando.clear();
    janela = new frmPrincipal(linhaComando);
    janela->Form_Activate();
    return janela;
}

void MainWindowTest::descartarJanela()
{
    // Deleting sends no close event, so the exit question isn't asked. The QPointer then reads
    // null, and calling this again does nothing.
    delete janela.data();
    QApplication::processEvents();
}

QStringList MainWindowTest::arquivosTemp()
{
    return QDir(modSistema::PastaTemporaria()).entryList(QDir::Files);
}

QList<platform::ScriptedServices::Request> MainWindowTest::caixas() const
{
    return services->requestsOf(QStringLiteral("messageBox"));
}
