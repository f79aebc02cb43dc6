/*
 * Runs whole batch refreshes, through the frmProcessamento window or through Processamento itself,
 * and checks the status text, Log.csv and the packages left on disk. A test makes source packages,
 * stores source and destination pairs under a processing named "Noite", and starts it, in many
 * cases with one timer tick called by hand. Time comes from the fixture's clock, so durations and
 * log stamps are exact. The runs share the open package, its repository connection, the temporary
 * folder and the ini settings, so a test that repeats runs or changes a setting has to close,
 * clear or reset these in between.
 */
#include "refresh/LoteFixture.h"

#include "common/PacotesHostis.h"
#include "common/RepositorioModelo.h"
#include "common/RequiredServer.h"
#include "common/TestMain.h"
#include "common/TestServers.h"

#include "core/modSistema.h"
#include "datasources/EditorSql.h"
#include "datasources/LayoutCampos.h"
#include "datasources/frmFonteDados.h"
#include "datasources/modCubo.h"
#include "datasources/modTextoConexao.h"
#include "pivot/CubeFetcher.h"
#include "pivot/PivotCube.h"
#include "platform/ProgramFolder.h"
#include "platform/ZipArchive.h"
#include "refresh/LogProcessamento.h"
#include "refresh/Processamento.h"
#include "refresh/frmProcessamento.h"
#include "repository/ArquivoPacote.h"
#include "repository/clsFonte_Dados.h"
#include "repository/modADO.h"
#include "shell/frmInicio.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using platform::Variant;

namespace {

// The duration is zero because the services' clock stands still unless a test moves it. A run
// whose clock is moved shows the difference instead, such as 00:00:40 or 00:00:03 below.
const QString kConcluido = QStringLiteral("Processamento concluído (00:00:00).");

// The log has one fixed place, and a new run starts it afresh: after several runs in one test the
// file holds the lines of the last one.
QString logCsv()
{
    return platform::ProgramFolder::filePath(QStringLiteral("Log.csv"));
}

QList<QByteArray> linhasLog()
{
    // Splitting at "\n" leaves the "\r" of each line end in place, so expected lines carry it or
    // the caller chops one byte. The text "A\r\nB\r\n" gives "A\r", "B\r" and an empty piece after
    // the last line end, which is dropped so that last() is the log's real last line.
    QList<QByteArray> linhas = LoteTest::ler(logCsv()).split('\n');
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

// Takes from a root process, for this thread, the power to write where the permissions say no,
// so that a read-only folder is read-only for the test too. Nothing changes for other users.
class SemPoderDeDono {
public:
    // There are three ways out. A process that is not root counts as valid with nothing changed. A
    // root process whose capabilities were lowered is valid and has them put back by the
    // destructor. If either system call fails, valido() stays false and the test has to skip,
    // since the read-only folder would not stop it.
    SemPoderDeDono()
    {
        if (::geteuid() != 0) {
            m_valido = true;
            return;
        }
        if (::syscall(SYS_capget, &m_cabecalho, m_antes) != 0)
            return;
        __user_cap_data_struct depois[2] = {m_antes[0], m_antes[1]};
        // These capabilities have numbers below 32, so their bits are all in the first of the two
        // structs; for CAP_DAC_OVERRIDE, number 1, the mask is 1u << 1. Clearing the effective set
        // alone leaves them in the permitted set, and that is what lets the destructor raise them
        // again.
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            depois[0].effective &= ~(1u << cap);
        m_valido = ::syscall(SYS_capset, &m_cabecalho, depois) == 0;
        // Restoring is tied to a successful change. Otherwise the destructor could write back an
        // m_antes that was never filled, which is all zeros and would strip the process of its
        // capabilities.
        m_restaurar = m_valido;
    }
    // Capabilities belong to a thread, so the object must be destroyed on the thread that made it.
    // A thread started while it lives inherits the lowered set; one started earlier keeps its own.
    ~SemPoderDeDono()
    {
        if (m_restaurar)
            ::syscall(SYS_capset, &m_cabecalho, m_antes);
    }
    bool valido() const { return m_valido; }

private:
    // Process id 0 addresses the calling thread. Version 3 of the interface passes 64 capability
    // bits as two 32-bit structs, hence the arrays of two; a single struct would let the kernel
    // write past its end.
    __user_cap_header_struct m_cabecalho{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_antes[2]{};
    bool m_valido = false;
    bool m_restaurar = false;
};

// The fixture of the tests that need no database server: a small sales source, and helpers that
// store a processing, run it and build the refusal lines expected in the log.
class BatchRunTest : public LoteTest {
protected:
    void SetUp() override
    {
        LoteTest::SetUp();
        // Norte comes twice, so the number of rows, 3, differs from the number of regions, 2.
        // Calling criarFonte again replaces the rows, which is how a test makes the source differ
        // from the cube already packed.
        criarFonte({{QStringLiteral("Norte"), 10}, {QStringLiteral("Sul"), 20}, {QStringLiteral("Norte"), 5}});
    }

    // Chooses the processing, schedules the clock's minute, presses Start and lets one tick come.
    static void executar(frmProcessamento& f, const QString& processamento)
    {
        // The stamps the tests expect, such as 14/12/2024 10:30:00, are in this locale's form.
        // Setting it here keeps them from depending on the machine's settings.
        f.Rotina().setLocale(QLocale(QStringLiteral("pt_BR")));
        // The processing must be stored before the window is made and its name must be in the
        // list: findText gives -1 for an unknown name, and that would leave nothing selected.
        f.cboProcessamento()->setCurrentIndex(f.cboProcessamento()->findText(processamento));
        f.txtData()->setDateTime(kRelogio);
        // The click does no more than schedule the run. The tick that follows finds the clock at
        // the scheduled minute and carries out the whole run before it returns, so the caller can
        // check the results at once.
        f.cmdIniciar()->click();
        f.tmrProcessamento_Timer();
    }
    // One package with the pairs given, in one processing "Noite".
    void umPacote(const QString& descricao, const QList<std::tuple<int, QString, QString>>& pares)
    {
        // Each tuple is the pair's order, its source and its destination. The inner call stores
        // the package first, because the processing refers to it by the id that pacote returns.
        processamento(QStringLiteral("Noite"), {pacote(descricao, pares)});
    }
    // The fixture's clock as the log writes it. It fits every line of a run during which the clock
    // is not moved.
    QString stamp() const { return QStringLiteral("14/12/2024 10:30:00"); }
    // The log's ERRO line of a package refused with texto (and, as damaged, for causa naming objeto).
    static QByteArray erroDeRecusa(int texto, const std::optional<Texto>& causa, const QString& objeto = QString())
    {
        // The message is worded for a box, with its paragraphs parted by "\r\r". The log keeps a
        // refusal on one line, so "A\r\rB" is expected as "A B", in Windows-1252 and with the "\r"
        // that linhasLog leaves. The leading ";;;" is not included; callers add it.
        return LogProcessamento::Windows1252(QStringLiteral("ERRO: ") +
                                             pacotes_hostis::mensagem(texto, causa, objeto).replace(QStringLiteral("\r\r"), QStringLiteral(" "))) +
               "\r";
    }
};

TEST_F(BatchRunTest, EndToEndFromTheStartPage)
{
    const QString p1 = caminho(QStringLiteral("P1.lum"));
    const QString d1 = caminho(QStringLiteral("D1.lum"));
    const QString d2 = caminho(QStringLiteral("D2.lum"));
    Conteudo conteudo;
    // The fields are the name, whether the source is active and whether it imports data; the
    // fourth, used in the next test, is another developer password for the connection text.
    conteudo.fontes = {{QStringLiteral("Vendas ativa"), true, true, {}},
                       {QStringLiteral("Vendas inativa"), false, true, {}},
                       {QStringLiteral("Sem importação"), true, false, {}}};
    conteudo.consultas = {QStringLiteral("SELECT COUNT(*) AS Linhas, SUM(Valor) AS Total FROM Vendas;"),
                          QStringLiteral("SELECT MAX(Regiao) AS Ultima, MIN(Valor) AS Menor FROM Vendas")};
    const PacoteFeito feito = fazerPacote(p1, conteudo);
    // The ids matter because they name the cube files: the sources below are looked up as 2.cub,
    // 3.cub and 4.cub.
    ASSERT_EQ(feito.ids, (QList<qint32>{2, 3, 4}));
    // The package stays open, as in the main window; the source's rows change after it was made.
    ASSERT_EQ(modSistema::ArquivoAtual, p1);
    // Now there are 4 rows with the sum 7 + 20 + 100 + 1 = 128, the smallest value 1 and the last
    // region Sul. The packed cube was built from the 3 rows of SetUp, so these numbers can come
    // only from a refresh.
    criarFonte({{QStringLiteral("Norte"), 7}, {QStringLiteral("Sul"), 20}, {QStringLiteral("Leste"), 100},
                {QStringLiteral("Oeste"), 1}});
    // The second pair has no source file: it is passed over without an error and without a
    // destination. The third names P1 on both sides, and it comes last so that the first pair
    // still reads P1 as it was made.
    umPacote(QStringLiteral("Diário"), {{1, p1, d1}, {2, caminho(QStringLiteral("faltando.lum")), d2}, {3, p1, p1}});

    bool rodou = false;
    // Menu_Execute opens the window modally and does not return until it closes. The lambda is
    // therefore queued beforehand and runs inside the modal loop; rodou proves that it did, since
    // checks that never ran would pass unseen.
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<frmProcessamento*>(QApplication::activeModalWidget());
        if (!f) {
            ADD_FAILURE() << "the processing window did not open";
            return;
        }
        executar(*f, QStringLiteral("Noite"));
        EXPECT_EQ(f->EstadoAtual(), frmProcessamento::Estado::Ocioso);
        EXPECT_EQ(f->lblAndamento()->text(), kConcluido);
        EXPECT_TRUE(f->cmdFechar()->isEnabled());
        EXPECT_NE(f->Cubo(), nullptr);
        rodou = true;
        // The checks above do not end the lambda when they fail. A window still held by a failed
        // run has its Close button disabled, so it is stopped first; otherwise the modal loop
        // would never end and the test would hang.
        if (f->EstadoAtual() != frmProcessamento::Estado::Ocioso)
            f->cmdParar_Click();
        f->cmdFechar()->click();
    });
    frmInicio inicio;
    inicio.Menu_Execute(13);
    ASSERT_TRUE(rodou);

    // The open package was closed before its working copy went.
    EXPECT_TRUE(modSistema::ArquivoAtual.isEmpty());
    // One each, although the run went through two pairs: the open package is closed a single time,
    // before the first of them.
    EXPECT_EQ(paineisFechados, 1);
    EXPECT_EQ(arvoresLimpas, 1);
    EXPECT_TRUE(arquivosTemp().isEmpty());
    EXPECT_FALSE(modADO::ConexaoAberta());
    EXPECT_FALSE(QFile::exists(d2));

    const QDir aberto(desempacotar(d1));
    // The active source that imports data has the new rows.
    {
        pivot::PivotCube cubo;
        cubo.setPassword(kSenhaCubo);
        ASSERT_TRUE(cubo.Load(aberto.filePath(QStringLiteral("2.cub"))));
        const QMap<QString, double> esperado = somasPorRegiao();
        QMap<QString, double> lido;
        for (int linha = 0; linha < cubo.RowCount(); ++linha) {
            if (cubo.GetRowDepth(linha) < 1)
                continue; // the grand total
            // Heading 1 of a row is its region and data column 0 the summed value. The map drops
            // the order of the rows, so the comparison is of sums by region.
            lido.insert(cubo.RowHeading(linha, 1).toString(), cubo.DataValue(linha, 0));
        }
        EXPECT_EQ(lido, esperado);
        EXPECT_EQ(cubo.factRowCount(), 4);
    }
    // The inactive source and the one that does not import are packed as they were.
    EXPECT_EQ(ler(aberto.filePath(QStringLiteral("3.cub"))), feito.cubos.value(QStringLiteral("3.cub")));
    EXPECT_EQ(ler(aberto.filePath(QStringLiteral("4.cub"))), feito.cubos.value(QStringLiteral("4.cub")));
    {
        auto repositorio = platform::ado::Connection::create();
        repositorio->open(aberto.filePath(QStringLiteral("Repository.dat")));
        QStringList variaveis;
        for (auto rs = repositorio->execute(QStringLiteral("SELECT Nome, Valor, Ind_Gerado FROM Variaveis ORDER BY ID_Variavel"));
             !rs->isEOF(); rs->MoveNext()) {
            variaveis << rs->value(0).toString() + QLatin1Char('=') + rs->value(1).toString();
            EXPECT_TRUE(rs->value(2).toBool());
        }
        // Each column of a statement becomes a variable of the column's name, in the order of the
        // statements and their columns. The first statement ends with a semicolon and the second
        // does not, and both load.
        EXPECT_EQ(variaveis, (QStringList{QStringLiteral("Linhas=4"), QStringLiteral("Total=128"), QStringLiteral("Ultima=Sul"),
                                          QStringLiteral("Menor=1")}));
        EXPECT_EQ(repositorio->execute(QStringLiteral("SELECT Versao_Arquivo FROM Configuracoes WHERE ID_Configuracao = 1"))
                      ->value(0)
                      .toString(),
                  modSistema::VersaoPrograma());
        repositorio->close();
    }
    // The pair whose source is its destination wrote the refreshed package over itself.
    {
        pivot::PivotCube cubo;
        cubo.setPassword(kSenhaCubo);
        ASSERT_TRUE(cubo.Load(QDir(desempacotar(p1)).filePath(QStringLiteral("2.cub"))));
        EXPECT_EQ(cubo.factRowCount(), 4);
    }

    // The expected log is built line by line and compared as a whole, so an added, missing or
    // moved line fails. Leading semicolons give the level: one for a package, two for a file,
    // three for a source or variable.
    QByteArray esperado;
    const auto linha = [&](const QByteArray& texto) { esperado += texto + "\r\n"; };
    const QByteArray s = stamp().toLatin1();
    linha("Lumetra Dorodado Zarodoriruzo - ARQUIVO DE REGISTROS");
    linha("");
    // The literal is split because a hexadecimal escape takes every hex digit that follows: in one
    // piece, the C of "CIO" would be read as part of the escape.
    linha("IN\xCD" "CIO: " + s);
    linha("");
    linha(";PACOTE Di\xE1rio: " + s);
    // Twice, since the first and third pairs both read P1. The pair with the missing source leaves
    // no line at all.
    for (int vez = 0; vez < 2; ++vez) {
        linha(";;ARQUIVO " + p1.toLatin1() + ": " + s);
        linha(";;;FONTE DE DADOS Vendas ativa: " + s);
        linha(";;;FONTE DE DADOS Vendas inativa: " + s + " - n\xE3o atualizada: a fonte de dados est\xE1 inativa.");
        linha(";;;FONTE DE DADOS Sem importa\xE7\xE3o: " + s);
        for (const char* nome : {"Linhas", "Total", "Ultima", "Menor"})
            linha(";;;VARI\xC1VEL " + QByteArray(nome) + ": " + s);
    }
    linha("");
    linha("FIM: " + s);
    EXPECT_EQ(ler(logCsv()), esperado);
}

// Every source the run passes over has its line with the reason, in the cube files' order and then, for the sources
// never built, in their names' order: an inactive one, one saved under another developer password, and one without a
// cube file, which the run cannot refresh until the designer builds it. Their packages go on as they were.
TEST_F(BatchRunTest, EverySourceLeftOutHasALineThatSaysWhy)
{
    const QString p1 = caminho(QStringLiteral("P1.lum"));
    const QString d1 = caminho(QStringLiteral("D1.lum"));
    Conteudo conteudo;
    conteudo.fontes = {{QStringLiteral("Vendas"), true, true, {}},
                       {QStringLiteral("Alheia"), true, true, QStringLiteral("outra senha")},
                       {QStringLiteral("Parada"), false, true, {}},
                       {.nome = QStringLiteral("Nunca processada"), .construida = false},
                       {.nome = QStringLiteral("Antiga e parada"), .ativo = false, .construida = false}};
    const PacoteFeito feito = fazerPacote(p1, conteudo);
    umPacote(QStringLiteral("Diário"), {{1, p1, d1}});
    frmProcessamento f;
    executar(f, QStringLiteral("Noite"));
    EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Ocioso);
    EXPECT_EQ(f.lblAndamento()->text(), kConcluido);

    const QByteArray s = stamp().toLatin1();
    // The last two were added in the opposite order, so their places here show that sources
    // without a cube are sorted by name. "Antiga e parada" is both inactive and never built; being
    // inactive is the reason given.
    const QList<QByteArray> esperadas = {
        ";;;FONTE DE DADOS Vendas: " + s,
        ";;;FONTE DE DADOS Alheia: " + s + " - n\xE3o atualizada: o texto de conex\xE3o foi gravado com outra senha de "
                                           "desenvolvedor.",
        ";;;FONTE DE DADOS Parada: " + s + " - n\xE3o atualizada: a fonte de dados est\xE1 inativa.",
        ";;;FONTE DE DADOS Antiga e parada: " + s + " - n\xE3o atualizada: a fonte de dados est\xE1 inativa.",
        ";;;FONTE DE DADOS Nunca processada: " + s + " - n\xE3o atualizada: a fonte ainda n\xE3o tem cubo (processe-a no "
                                                     "designer de fontes de dados).",
    };
    QList<QByteArray> fontes;
    // The other lines of the log are left out, and chopping one byte removes the "\r".
    for (QByteArray l : linhasLog())
        if (l.startsWith(";;;FONTE"))
            fontes << l.chopped(1);
    EXPECT_EQ(fontes, esperadas);
    // The destination holds the package with the refreshed cube and the others as they were.
    const QDir aberto(desempacotar(d1));
    // Index 3 is "Nunca processada": passing it over must not create a cube file. Indexes 1 and 2
    // below are the sources with the other password and the inactive one, whose cubes must be the
    // same byte for byte.
    EXPECT_FALSE(QFile::exists(aberto.filePath(QStringLiteral("%1.cub").arg(feito.ids[3]))));
    for (const int i : {1, 2}) {
        const QString nome = QStringLiteral("%1.cub").arg(feito.ids[i]);
        EXPECT_EQ(ler(aberto.filePath(nome)), feito.cubos.value(nome));
    }
}

// The clock is moved by hand through the schedule: a second too early, exactly on the minute, on
// to 10:30:40 while the run is going, and later past a minute that was missed.
TEST_F(BatchRunTest, TheScheduledMinuteStartsOneRunAndTicksDuringItDoNothing)
{
    const QString p1 = caminho(QStringLiteral("P1.lum"));
    fazerPacote(p1, {});
    umPacote(QStringLiteral("Leve"), {{1, p1, caminho(QStringLiteral("D1.lum"))}});
    frmProcessamento f;
    f.show();
    f.Rotina().setLocale(QLocale(QStringLiteral("pt_BR")));
    f.cboProcessamento()->setCurrentIndex(1);
    f.txtData()->setDateTime(QDateTime(QDate(2024, 12, 14), QTime(10, 30)));
    f.cmdIniciar()->click();

    // One second short of the minute: the tick keeps waiting and no log is begun.
    services->clock = QDateTime(QDate(2024, 12, 14), QTime(10, 29, 59));
    f.tmrProcessamento_Timer();
    EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Aguardando);
    EXPECT_FALSE(QFile::exists(logCsv()));

    // The run yields once per pair; a tick that comes then starts nothing.
    bool durante = false;
    // Queued before the tick that starts the run, so it is delivered when the run yields to the
    // event loop. It moves the clock on 40 seconds, which gives the duration 00:00:40 and the end
    // stamp 10:30:40 below, while the start stamp stays at 10:30:00.
    QTimer::singleShot(0, &f, [&] {
        services->clock = QDateTime(QDate(2024, 12, 14), QTime(10, 30, 40));
        EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Executando);
        const QString andamento = f.lblAndamento()->text();
        EXPECT_EQ(andamento, QStringLiteral("Pacote 'Leve' (1/1) - Arquivo '%1'...").arg(p1));
        // The clock is still within the scheduled minute here, so the time alone would allow a
        // second start. The unchanged status text and the single start line in the log show that
        // the running state prevents it.
        f.tmrProcessamento_Timer();
        EXPECT_EQ(f.lblAndamento()->text(), andamento);
        EXPECT_FALSE(f.cmdFechar()->isEnabled());
        EXPECT_FALSE(f.close());
        durante = true;
    });
    services->clock = QDateTime(QDate(2024, 12, 14), QTime(10, 30, 0));
    f.tmrProcessamento_Timer();
    // Without this check, a run that never yielded would pass with none of the checks in the
    // lambda made.
    EXPECT_TRUE(durante);
    EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Ocioso);
    EXPECT_EQ(f.lblAndamento()->text(), QStringLiteral("Processamento concluído (00:00:40)."));
    EXPECT_EQ(linhasLog().count(QByteArray("IN\xCD" "CIO: 14/12/2024 10:30:00\r")), 1);
    EXPECT_EQ(linhasLog().last(), QByteArray("FIM: 14/12/2024 10:30:40\r"));
    EXPECT_TRUE(QFile::exists(caminho(QStringLiteral("D1.lum"))));

    // A time in the past never comes.
    f.txtData()->setDateTime(QDateTime(QDate(2024, 12, 14), QTime(10, 0)));
    // The clock stands at 10:30:40 and the schedule at 10:00. Ticks at 10:31:40, 10:32:40 and
    // 10:33:40 all leave the window waiting, so a missed minute is not made up for.
    f.cmdIniciar()->click();
    for (int i = 0; i < 3; ++i) {
        services->clock = services->clock.addSecs(60);
        f.tmrProcessamento_Timer();
    }
    EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Aguardando);
    EXPECT_EQ(f.lblAndamento()->text(), QStringLiteral("Aguardando..."));
    f.cmdParar()->click();
}

// Start needs a package: with none selected it says so and schedules nothing. With one, the window's own
// timer starts the run at the minute.
TEST_F(BatchRunTest, StartWithoutAPackageIsRefusedAndTheRealTimerStartsARun)
{
    gravar(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("intocado.txt")), "x");
    umPacote(QStringLiteral("Sem origem"), {{1, caminho(QStringLiteral("nenhum.lum")), caminho(QStringLiteral("D1.lum"))}});
    frmProcessamento f;
    f.show();
    // The first entry of the list selects no package, which is the state that Start has to refuse.
    ASSERT_EQ(f.cboProcessamento()->currentIndex(), 0);
    ASSERT_EQ(f.lstPacotesSelecionados()->count(), 0);
    f.txtData()->setDateTime(kRelogio);
    // Requests recorded while the window was set up are dropped, so that the count of boxes below
    // is that of the click.
    services->requests.clear();
    f.cmdIniciar()->click();
    const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
    ASSERT_EQ(caixas.size(), 1);
    EXPECT_EQ(caixas.first().text, QStringLiteral("Por favor, inclua ao menos um pacote na lista de pacotes selecionados."));
    EXPECT_EQ(caixas.first().style, platform::vbOKOnly | platform::vbExclamation);
    EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Ocioso);
    EXPECT_FALSE(f.tmrProcessamento()->isActive());
    EXPECT_TRUE(f.cmdIniciar()->isEnabled());
    EXPECT_TRUE(f.lblAndamento()->text().isEmpty());

    // The clock already stands at the chosen minute, so the window's first real tick starts the
    // run. Its one source does not exist: the run still completes and writes its log, but no
    // destination.
    f.cboProcessamento()->setCurrentIndex(1);
    ASSERT_EQ(f.lstPacotesSelecionados()->count(), 1);
    f.cmdIniciar()->click();
    QElapsedTimer espera;
    espera.start();
    // Events are handled until the run is over, which lets the real timer fire. After 20 seconds
    // the loop gives up, so a timer that never starts the run fails the next check instead of
    // hanging the test.
    while (f.EstadoAtual() != frmProcessamento::Estado::Ocioso && espera.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Ocioso);
    EXPECT_EQ(f.lblAndamento()->text(), kConcluido);
    EXPECT_TRUE(QFile::exists(logCsv()));
    EXPECT_FALSE(QFile::exists(caminho(QStringLiteral("D1.lum"))));
    EXPECT_TRUE(f.cmdIniciar()->isEnabled());
}

// Two failures that end the run, each with its error as the last line but one, no message box and
// no destination. They differ in how the window is left: idle at once, or held until Stop is
// pressed.
TEST_F(BatchRunTest, FailuresEndTheRunInTheLogWithoutABox)
{
    enum Estado { Ocioso, Retido };
    struct Caso {
        const char* nome;
        std::function<QString()> preparar; // makes the source package; its path
        QByteArray erro;                   // the ERRO line's text begins so
        Estado estado;
    };
    const QString destino = caminho(QStringLiteral("destino.lum"));
    const Caso casos[] = {
        {"cube file whose name is no number",
         [&] {
             const QString p = caminho(QStringLiteral("abc.lum"));
             // The run takes a source's id from the name of its cube file. "abc" does not convert
             // to a number, and the error of that conversion is what the log shows.
             fazerPacote(p, {.arquivosTemp = {{QStringLiteral("abc.cub"), "x"}}});
             return p;
         },
         "ERRO: Type mismatch", Retido},
        {"damaged cube file",
         [&] {
             const QString p = caminho(QStringLiteral("estragado.lum"));
             const PacoteFeito feito = fazerPacote(p, {.fontes = {{QStringLiteral("Vendas"), true, true, {}}}});
             // The cube file is replaced by bytes that are no cube, and the package saved again.
             gravar(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("2.cub")), "nenhum cubo aqui");
             // SalvarArquivo asks for a file, and the queued answer is the same path, so the
             // package is overwritten with the damaged cube inside.
             services->fileAnswers.enqueue(p);
             EXPECT_TRUE(ArquivoPacote::SalvarArquivo());
             return p;
         },
         "ERRO: The cube file 2.cub cannot be loaded", Ocioso},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString origem = c.preparar();
        // Preparing a case leaves its package open. The connection is closed and the current file
        // cleared, so that the run starts with no package open.
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
        // The previous case also stored a processing called "Noite". It is deleted so that the
        // name finds the new one; the row with id 1 stays.
        banco->execute(QStringLiteral("DELETE FROM Processamento WHERE ID_Processamento <> 1"));
        umPacote(QStringLiteral("Falho"), {{1, origem, destino}});
        services->requests.clear();
        {
            frmProcessamento f;
            executar(f, QStringLiteral("Noite"));
            EXPECT_TRUE(caixas().isEmpty());
            EXPECT_FALSE(services->exitCode.has_value());
            const QList<QByteArray> linhas = linhasLog();
            ASSERT_GE(linhas.size(), 2);
            // The error is the last line but one because the end line is written after a failure
            // too. Its beginning alone is compared.
            EXPECT_TRUE(linhas[linhas.size() - 2].startsWith(c.erro)) << linhas[linhas.size() - 2].toStdString() << "\n" << c.erro.toStdString();
            EXPECT_EQ(linhas.last(), QByteArray("FIM: 14/12/2024 10:30:00\r"));
            EXPECT_EQ(f.lblAndamento()->text(), QStringLiteral("Falho - Foram encontrados erros. (00:00:00)."));
            EXPECT_FALSE(QFile::exists(destino));
            if (c.estado == Retido) {
                EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Retido);
                EXPECT_TRUE(f.EmExecucao());
                // Held: ticks start nothing, only Stop leads back.
                f.tmrProcessamento_Timer();
                EXPECT_EQ(f.lblAndamento()->text(), QStringLiteral("Falho - Foram encontrados erros. (00:00:00)."));
                EXPECT_FALSE(f.cmdFechar()->isEnabled());
                f.cmdParar()->click();
            }
            EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Ocioso);
            EXPECT_TRUE(f.cmdFechar()->isEnabled());
            f.cmdFechar_Click();
        }
        // The failure leaves the temporary folder as it is: 2.cub is still there with the damaged
        // bytes. The cleaning below keeps it out of the next case.
        if (QString::fromLatin1(c.nome) == QLatin1String("damaged cube file")) {
            EXPECT_EQ(ler(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("2.cub"))), QByteArray("nenhum cubo aqui"));
        }
        modADO::Fecha_Conexao_ADO();
        modSistema::LimparPastaTemporaria();
    }
}

// A source package refused as the main window's Open refuses one is logged under its file, and the run
// goes on with the next pair: its destination is written, and the log ends as a whole run's does.
TEST_F(BatchRunTest, ARefusedSourceIsLoggedAndTheRunGoesOn)
{
    // Three refusals from different steps of taking a package in: it does not unpack with the
    // program's password, it unpacks but holds no repository, or its repository is damaged. Each
    // expects the message with its own cause.
    const struct {
        const char* nome;
        std::function<QString()> preparar; // makes the refused source package; its path
        QByteArray erro;                   // the log's line of the refusal
    } casos[] = {
        {"wrong package password",
         [&] {
             const QString repositorio = caminho(QStringLiteral("Repository.dat"));
             QFile::copy(platform::ProgramFolder::filePath(QStringLiteral("Repository.dat")), repositorio);
             const QString p = caminho(QStringLiteral("alheio.lum"));
             EXPECT_EQ(platform::ZipArchive::pack(p, {repositorio}, QStringLiteral("outra-senha")), platform::ZipArchive::Ok);
             return p;
         },
         erroDeRecusa(460, Texto::CausaArquivoCompactado)},
        {"package without a repository",
         [&] {
             const QString avulso = caminho(QStringLiteral("leiame.txt"));
             gravar(avulso, "sem banco");
             const QString p = caminho(QStringLiteral("vazio.lum"));
             // Packed with the right password, so that the missing repository is the reason for
             // the refusal and not the unpacking.
             EXPECT_EQ(platform::ZipArchive::pack(p, {avulso}, kSenhaPacote), platform::ZipArchive::Ok);
             return p;
         },
         erroDeRecusa(460, Texto::CausaSemRepositorio)},
        {"a damaged index",
         [&] {
             const QString repositorio = caminho(QStringLiteral("Repository.dat"));
             // QFile::copy does not overwrite, and the first case left a file at this path.
             // Without the removal the copy would fail and the older file would be damaged
             // instead.
             QFile::remove(repositorio);
             QFile::copy(platform::ProgramFolder::filePath(QStringLiteral("Repository.dat")), repositorio);
             pacotes_hostis::danificarIndice(repositorio, "Paineis_Objetos_ID_Painel", pacotes_hostis::Dano::PaginaIlegivel);
             const QString p = caminho(QStringLiteral("danificado.lum"));
             pacotes_hostis::montarPacote(p, {{QStringLiteral("Repository.dat"), repositorio}}, kSenhaPacote);
             return p;
         },
         erroDeRecusa(460, Texto::CausaRepositorioDanificado, QStringLiteral("index Paineis_Objetos_ID_Painel"))},
    };
    const QString bom = caminho(QStringLiteral("bom.lum"));
    // This package is made once, before the loop. It stays open afterwards, which is one more
    // reason for the closing at the start of each case.
    fazerPacote(bom, {});
    const QString destinoRecusado = caminho(QStringLiteral("recusado-destino.lum"));
    const QString destinoBom = caminho(QStringLiteral("bom-destino.lum"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString origem = c.preparar();
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
        // The good destination of the previous case would satisfy the check that it exists, so it
        // is removed before each run.
        QFile::remove(destinoBom);
        banco->execute(QStringLiteral("DELETE FROM Processamento WHERE ID_Processamento <> 1"));
        umPacote(QStringLiteral("Misto"), {{1, origem, destinoRecusado}, {2, bom, destinoBom}});
        services->requests.clear();
        {
            frmProcessamento f;
            executar(f, QStringLiteral("Noite"));
            EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Ocioso);
            EXPECT_EQ(f.lblAndamento()->text(), QStringLiteral("Misto - Foram encontrados erros. (00:00:00)."));
            f.cmdFechar_Click();
        }
        EXPECT_TRUE(caixas().isEmpty());
        const QList<QByteArray> linhas = linhasLog();
        const qsizetype recusa = linhas.indexOf(";;;" + c.erro);
        // A position above 0 is required because the line before is read next. That line must name
        // the refused file and the line after it the good one, which places the refusal between
        // the two pairs.
        ASSERT_GT(recusa, 0) << linhas.join('\n').toStdString();
        EXPECT_TRUE(linhas[recusa - 1].startsWith(LogProcessamento::Windows1252(QStringLiteral(";;ARQUIVO ") + origem + QStringLiteral(": "))));
        EXPECT_TRUE(linhas[recusa + 1].startsWith(LogProcessamento::Windows1252(QStringLiteral(";;ARQUIVO ") + bom + QStringLiteral(": "))));
        EXPECT_EQ(linhas.last(), QByteArray("FIM: 14/12/2024 10:30:00\r"));
        EXPECT_FALSE(QFile::exists(destinoRecusado));
        EXPECT_TRUE(QFile::exists(destinoBom));
        modSistema::LimparPastaTemporaria();
    }
}

// The batch run takes a package in as the main window does: each hostile package is refused before
// its repository is opened, the refusal names its cause in the log, and nothing outside the run's
// folders changes (the files the journals name, the destination, the program folder).
TEST_F(BatchRunTest, HostilePackagesAreRefusedAndLogged)
{
    // The hostile packages are prepared in a folder of their own, apart from the one that holds
    // the source and destination of the run.
    QTemporaryDir oficina;
    const QString modelo = QDir(oficina.path()).filePath(QStringLiteral("Repository.dat"));
    testing_support::construirRepositorio(modelo);
    const QList<pacotes_hostis::Caso> casos = pacotes_hostis::casos(oficina.path(), modelo);
    // The files watched for changes are set up before the first run and checked after every case,
    // so a failure is reported under the case that caused it.
    const pacotes_hostis::Canarios canarios(oficina.path());
    const QString origem = caminho(QStringLiteral("hostil.lum"));
    const QString destino = caminho(QStringLiteral("destino.lum"));
    umPacote(QStringLiteral("Hostil"), {{1, origem, destino}});
    // The setting is written once before the program folder is listed, so that a file this creates
    // is already counted in pastaAntes. Each case then sets its own limit, and the end of the test
    // empties it again.
    modSistema::GravarIni(QStringLiteral("Package Size Limit MB"), QString());
    const QStringList pastaAntes = QDir(testing_support::programFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const pacotes_hostis::Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        pacotes_hostis::montarPacote(origem, c.entradas, kSenhaPacote);
        modSistema::GravarIni(QStringLiteral("Package Size Limit MB"), QString::fromLatin1(c.limiteMb));
        services->requests.clear();
        {
            frmProcessamento f;
            executar(f, QStringLiteral("Noite"));
            EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Ocioso);
            EXPECT_EQ(f.lblAndamento()->text(), QStringLiteral("Hostil - Foram encontrados erros. (00:00:00)."));
            f.cmdFechar_Click();
        }
        // The refusal under its file's line, then the end of a whole run.
        const QList<QByteArray> linhas = linhasLog();
        ASSERT_GE(linhas.size(), 3);
        // The log of a refused single pair ends with the refusal, an empty line and the end stamp,
        // so the refusal is third from the end.
        EXPECT_EQ(linhas[linhas.size() - 3], ";;;" + erroDeRecusa(c.texto, c.causa, c.objeto));
        EXPECT_EQ(linhas[linhas.size() - 2], QByteArray("\r"));
        EXPECT_TRUE(caixas().isEmpty());
        EXPECT_FALSE(services->exitCode.has_value());
        EXPECT_FALSE(QFile::exists(destino));
        EXPECT_TRUE(arquivosTemp().isEmpty()) << arquivosTemp().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(canarios.intactos());
        QStringList depois = QDir(testing_support::programFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // The log is the one new entry allowed in the program folder. Once it is taken out, the
        // names must be those listed before the first case.
        depois.removeOne(QStringLiteral("Log.csv"));
        EXPECT_EQ(depois, pastaAntes);
    }
    modSistema::GravarIni(QStringLiteral("Package Size Limit MB"), QString());
}

// The destination's folder is made read-only, so the new package cannot be written there. The old
// destination must survive with its bytes, and nothing half written may lie beside it.
TEST_F(BatchRunTest, AFailedPackKeepsTheOldDestinationWhole)
{
    const QString p1 = caminho(QStringLiteral("P1.lum"));
    fazerPacote(p1, {});
    const QString protegida = caminho(QStringLiteral("protegida"));
    ASSERT_TRUE(QDir().mkpath(protegida));
    const QString destino = QDir(protegida).filePath(QStringLiteral("D1.lum"));
    gravar(destino, "o destino de antes");
    ::chmod(QFile::encodeName(protegida).constData(), 0555);
    umPacote(QStringLiteral("Leve"), {{1, p1, destino}});
    {
        // The block limits the loss of power to the run itself. The window is made after this
        // object and so goes first, still under the lowered rights.
        SemPoderDeDono semPoder;
        // GTEST_SKIP returns from the test, so the folder is made writable again first; left
        // read-only, it could keep the fixture from removing its files.
        if (!semPoder.valido()) {
            ::chmod(QFile::encodeName(protegida).constData(), 0755);
            GTEST_SKIP() << "this process cannot give up its power over file permissions";
        }
        frmProcessamento f;
        executar(f, QStringLiteral("Noite"));
        EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Ocioso);
        EXPECT_EQ(f.lblAndamento()->text(), QStringLiteral("Leve - Foram encontrados erros. (00:00:00)."));
    }
    ::chmod(QFile::encodeName(protegida).constData(), 0755);
    EXPECT_EQ(ler(destino), QByteArray("o destino de antes"));
    // Hidden files are listed too, so that a temporary file left by the failed write shows up
    // under either kind of name.
    EXPECT_EQ(QDir(protegida).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("D1.lum")});
    const QList<QByteArray> linhas = linhasLog();
    ASSERT_GE(linhas.size(), 2);
    EXPECT_TRUE(linhas[linhas.size() - 2].startsWith("ERRO: ")) << linhas[linhas.size() - 2].toStdString();
    EXPECT_EQ(linhas.last(), QByteArray("FIM: 14/12/2024 10:30:00\r"));
}

TEST_F(BatchRunTest, TheLogIsNotFollowedThroughALinkAndOutsideTextsStayInTheirLine)
{
    const QString p1 = caminho(QStringLiteral("P1.lum"));
    fazerPacote(p1, {});
    const QString alheio = caminho(QStringLiteral("alheio.txt"));
    gravar(alheio, "de outra pessoa");
    // Log.csv is a link to a file that is not the log. The run must replace the link by a file of
    // its own; writing through it would overwrite the other file's text, which is checked below.
    ASSERT_TRUE(QFile::link(alheio, logCsv()));
    // The description holds a semicolon, which is the log's separator, and a line break, which
    // would start a line of its own.
    umPacote(QStringLiteral("a;b\r\nX"), {{1, p1, caminho(QStringLiteral("D1.lum"))}});
    frmProcessamento f;
    executar(f, QStringLiteral("Noite"));
    EXPECT_EQ(f.lblAndamento()->text(), kConcluido);
    EXPECT_EQ(ler(alheio), QByteArray("de outra pessoa"));
    EXPECT_FALSE(QFileInfo(logCsv()).isSymLink());
    const QList<QByteArray> linhas = linhasLog();
    ASSERT_GE(linhas.size(), 5);
    // The line break has become one space, and the text is in quotes because of its semicolon; the
    // level's semicolon stays outside them. Index 4 follows the title, an empty line, the start
    // line and another empty line.
    EXPECT_EQ(linhas[4], QByteArray(";\"PACOTE a;b X: 14/12/2024 10:30:00\"\r"));
    // The five lines up to the package are followed by the file's line, an empty one and the end.
    // A line break let through from the description would make it nine.
    EXPECT_EQ(linhas.size(), 8);
}

TEST_F(BatchRunTest, ALogThatCannotBeDeletedHoldsTheRunWithoutWritingAnything)
{
    const QString p1 = caminho(QStringLiteral("P1.lum"));
    fazerPacote(p1, {});
    // A folder with the log's name stands in for a log that cannot be removed, since deleting a
    // file does not delete a folder; this works for root as well.
    ASSERT_TRUE(QDir().mkdir(logCsv()));
    umPacote(QStringLiteral("Leve"), {{1, p1, caminho(QStringLiteral("D1.lum"))}});
    frmProcessamento f;
    executar(f, QStringLiteral("Noite"));
    EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Retido);
    // No package is named in the text, unlike in the other failures: the run stops at its log,
    // before it reaches one.
    EXPECT_EQ(f.lblAndamento()->text(), QStringLiteral("Foram encontrados erros. (00:00:00)."));
    EXPECT_TRUE(QFileInfo(logCsv()).isDir());
    EXPECT_FALSE(QFile::exists(caminho(QStringLiteral("D1.lum"))));
    f.cmdParar()->click();
    EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Ocioso);
    // The folder would block the log of a later run that uses the same program folder.
    QDir().rmdir(logCsv());
}

TEST_F(BatchRunTest, StopDuringTheRunCancelsItAtItsYield)
{
    const QString p1 = caminho(QStringLiteral("P1.lum"));
    fazerPacote(p1, {});
    const QByteArray antes = ler(p1);
    umPacote(QStringLiteral("Leve"), {{1, p1, caminho(QStringLiteral("D1.lum"))}});
    frmProcessamento f;
    services->clock = kRelogio;
    // Queued before the run starts and delivered at its yield. The click on Stop only asks for the
    // end: the run is still on the stack beneath this lambda, so the buttons must stay disabled
    // until it returns.
    QTimer::singleShot(0, &f, [&] {
        ASSERT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Executando);
        f.cmdParar()->click();
        // Nothing else can be started, saved or closed while the run is going.
        EXPECT_FALSE(f.cmdFechar()->isEnabled());
        EXPECT_FALSE(f.cmdIniciar()->isEnabled());
        EXPECT_FALSE(f.cmdSalvar()->isEnabled());
        // The clock moves 3 seconds within the run, which gives 00:00:03 in the status and
        // 10:30:03 in the end line.
        services->clock = kRelogio.addSecs(3);
    });
    executar(f, QStringLiteral("Noite"));
    EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Ocioso);
    EXPECT_EQ(f.lblAndamento()->text(), QStringLiteral("O processamento foi cancelado (00:00:03)."));
    EXPECT_TRUE(f.cmdFechar()->isEnabled());
    EXPECT_FALSE(QFile::exists(caminho(QStringLiteral("D1.lum"))));
    EXPECT_EQ(ler(p1), antes);
    EXPECT_TRUE(arquivosTemp().isEmpty());
    const QList<QByteArray> linhas = linhasLog();
    ASSERT_GE(linhas.size(), 2);
    EXPECT_EQ(linhas[linhas.size() - 2], QByteArray("ERRO: O processamento foi cancelado.\r"));
    EXPECT_EQ(linhas.last(), QByteArray("FIM: 14/12/2024 10:30:03\r"));
}

// Calls Processamento without the window, with callbacks in its place, so that Stop can be asked
// for at an exact point: after the last pair has been announced and before it is unpacked.
TEST_F(BatchRunTest, StopInTheYieldOfTheLastPairLeavesItUnpacked)
{
    const QString p1 = caminho(QStringLiteral("P1.lum"));
    const QString d1 = caminho(QStringLiteral("D1.lum"));
    fazerPacote(p1, {.fontes = {{QStringLiteral("Vendas"), true, true, {}}}});
    modADO::Fecha_Conexao_ADO();
    modSistema::ArquivoAtual.clear();
    const QByteArray antes = ler(p1);
    // The rows change after packing. The last pair would write P1 over itself with a new cube, so
    // P1 keeping its bytes shows that this pair was not carried out.
    criarFonte({{QStringLiteral("Leste"), 1}});
    const qint32 idPacote = pacote(QStringLiteral("Diário"), {{1, p1, d1}, {2, caminho(QStringLiteral("faltando.lum")),
                                                                caminho(QStringLiteral("D2.lum"))}, {3, p1, p1}});
    processamento(QStringLiteral("Noite"), {idPacote});
    const qint32 detalhe = contar(QStringLiteral("SELECT ID_Processamento_Detalhe FROM Processamento_Detalhe"));

    Processamento rotina;
    rotina.setLocale(QLocale(QStringLiteral("pt_BR")));
    QStringList mostrados;
    int cedidos = 0;
    Processamento::Janela janela;
    janela.abrirArquivosPacote = [&](qint32 id) { return Processamento::AbrirArquivosPacote(*banco, id); };
    janela.mostrarAndamento = [&](const QString& texto) { mostrados << texto; };
    janela.ceder = [&] { ++cedidos; };
    // A text is shown for each pair whose source exists, so the second text is that of the third
    // pair, the missing file having none. Stop is therefore asked for once the last pair has been
    // announced.
    janela.pararPedido = [&] { return mostrados.size() == 2; };
    const Processamento::Resultado r = rotina.Processar({{QStringLiteral("Diário"), detalhe}}, janela);
    EXPECT_EQ(r.desfecho, Processamento::Desfecho::Cancelado);
    EXPECT_EQ(r.andamento, QStringLiteral("O processamento foi cancelado (00:00:00)."));
    // Once for each pair begun, and as often as the first pair's unpacking took the window's time.
    EXPECT_GE(cedidos, 2);
    EXPECT_EQ(mostrados.last(), QStringLiteral("Pacote 'Diário' (1/1) - Arquivo '%1'...").arg(p1));
    // The first pair was done, the last not even unpacked.
    EXPECT_TRUE(QFile::exists(d1));
    EXPECT_EQ(ler(p1), antes);
    EXPECT_TRUE(arquivosTemp().isEmpty());
    const QList<QByteArray> linhas = linhasLog();
    ASSERT_GE(linhas.size(), 3);
    // The last pair's file line is there with no source or variable line under it: the cancel came
    // after the line was written and before any work on the package.
    EXPECT_EQ(linhas[linhas.size() - 3], QByteArray(";;ARQUIVO ") + p1.toLatin1() + ": 14/12/2024 10:30:00\r");
    EXPECT_EQ(linhas[linhas.size() - 2], QByteArray("ERRO: O processamento foi cancelado.\r"));
    EXPECT_EQ(linhas.last(), QByteArray("FIM: 14/12/2024 10:30:00\r"));
}

// The destination is packed off the window's thread, as the source is unpacked: the window handles its events while
// the new destination is being written beside the old one.
TEST_F(BatchRunTest, TheRepackLetsTheWindowHandleItsEventsWhileItWrites)
{
    const QString p1 = caminho(QStringLiteral("P1.lum"));
    const QString d1 = caminho(QStringLiteral("D1.lum"));
    QList<std::pair<QString, QByteArray>> figuras;
    // Many files make the packing long enough for the window to be given time while it is under
    // way.
    for (int i = 0; i < 300; ++i)
        figuras.append({QStringLiteral("figura%1.png").arg(i), QByteArray("figura ") + QByteArray::number(i)});
    fazerPacote(p1, {.arquivosTemp = figuras});
    modADO::Fecha_Conexao_ADO();
    modSistema::ArquivoAtual.clear();
    processamento(QStringLiteral("Noite"), {pacote(QStringLiteral("Muitas"), {{1, p1, d1}})});
    const qint32 detalhe = contar(QStringLiteral("SELECT ID_Processamento_Detalhe FROM Processamento_Detalhe"));

    Processamento rotina;
    rotina.setLocale(QLocale(QStringLiteral("pt_BR")));
    int cedidosEscrevendo = 0;
    // The callbacks for the status text and for Stop are left unset: this run goes through without
    // them.
    Processamento::Janela janela;
    janela.abrirArquivosPacote = [&](qint32 id) { return Processamento::AbrirArquivosPacote(*banco, id); };
    janela.ceder = [&] {
        // The new package is written under a temporary name next to the destination. A yield that
        // finds such a file happened during the writing, before it took the destination's name.
        if (!QDir(pasta.path()).entryList({QStringLiteral("D1.lum.*.tmp")}, QDir::Files).isEmpty())
            ++cedidosEscrevendo;
    };
    const Processamento::Resultado r = rotina.Processar({{QStringLiteral("Muitas"), detalhe}}, janela);
    EXPECT_EQ(r.desfecho, Processamento::Desfecho::Concluido) << r.andamento.toStdString();
    EXPECT_GT(cedidosEscrevendo, 0);
    // The 300 figures and the repository: every file is in the new package.
    EXPECT_EQ(QDir(desempacotar(d1)).entryList(QDir::Files).size(), 301);
}

} // namespace

// A source that does not give its rows within the run's limit (Lumetra.ini, in seconds) is stopped on its server and
// fails the run with the reason in the log; the destination is not written.
TEST_F(BatchRunTest, ASourceSlowerThanTheLimitFailsTheRunWithTheReasonInTheLog)
{
    modSistema::GravarIni(QStringLiteral("Batch Build Limit Seconds"), QStringLiteral("1"));
    const QString p1 = caminho(QStringLiteral("Lento.lum"));
    const QString d1 = caminho(QStringLiteral("D1.lum"));
    // A count over a recursion of hundreds of millions of rows gives its one row only after minutes.
    fazerPacote(p1, {.fontes = {{QStringLiteral("Vendas"), true, true, {},
                                 QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE "
                                                "x < 300000000) SELECT 'Norte' AS Regiao, count(*) AS Valor FROM c")}}});
    umPacote(QStringLiteral("Lento"), {{1, p1, d1}});
    frmProcessamento f;
    // This measures real time, since the services' clock stands still; the status text shows
    // 00:00:00 for the same reason. Ten seconds leave room around the limit of one, yet are far
    // below what the whole query takes.
    QElapsedTimer relogio;
    relogio.start();
    executar(f, QStringLiteral("Noite"));
    EXPECT_LT(relogio.elapsed(), 10000);
    EXPECT_EQ(f.EstadoAtual(), frmProcessamento::Estado::Ocioso);
    EXPECT_EQ(f.lblAndamento()->text(), QStringLiteral("Lento - Foram encontrados erros. (00:00:00)."));
    EXPECT_FALSE(QFile::exists(d1));
    const QList<QByteArray> linhas = linhasLog();
    ASSERT_GE(linhas.size(), 2);
    EXPECT_EQ(linhas[linhas.size() - 2], "ERRO: " + pivot::CubeFetcher::timeLimitText(1).toLatin1() + "\r");
    EXPECT_EQ(linhas.last(), QByteArray("FIM: 14/12/2024 10:30:00\r"));
    // The setting outlives the window, so it is emptied to give later runs the default limit
    // again.
    modSistema::GravarIni(QStringLiteral("Batch Build Limit Seconds"), QString());
}

// Whole numbers above zero are taken, with blanks around them ignored. Empty text, zero, a
// negative number, a decimal comma or words give 7200 seconds, which is two hours. A number too
// large for qint32 is held at its maximum, 2147483647, and does not wrap round.
TEST_F(BatchRunTest, TheLimitOfACubesFetchIsTheSettingInSecondsOrTwoHours)
{
    const struct {
        const char* valor;
        qint32 segundos;
    } casos[] = {{"", 7200}, {"30", 30}, {" 600 ", 600}, {"0", 7200}, {"-5", 7200}, {"1,5", 7200}, {"duas horas", 7200},
                 {"99999999999", 2147483647}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        modSistema::GravarIni(QStringLiteral("Batch Build Limit Seconds"), QString::fromLatin1(c.valor));
        EXPECT_EQ(Processamento::LimiteTempoCubo(), c.segundos);
    }
    modSistema::GravarIni(QStringLiteral("Batch Build Limit Seconds"), QString());
}

// A variable load's statement keeps the ";" inside its texts and names: only the one that ends it goes.
TEST_F(BatchRunTest, VariableStatementsKeepTheirInnerSemicolons)
{
    const QString p1 = caminho(QStringLiteral("P1.lum"));
    const QString d1 = caminho(QStringLiteral("D1.lum"));
    // One semicolon is inside a text, one inside a quoted column name, and the last ends the
    // statement with a blank after it. The first two must reach the variable's value and name, as
    // "x;y=a;b" below shows.
    fazerPacote(p1, {.consultas = {QStringLiteral("SELECT 'a;b' AS \"x;y\", 'c' AS z; ")}});
    umPacote(QStringLiteral("Variáveis"), {{1, p1, d1}});
    frmProcessamento f;
    executar(f, QStringLiteral("Noite"));
    EXPECT_EQ(f.lblAndamento()->text(), kConcluido);
    auto repositorio = platform::ado::Connection::create();
    repositorio->open(QDir(desempacotar(d1)).filePath(QStringLiteral("Repository.dat")));
    QStringList variaveis;
    for (auto rs = repositorio->execute(QStringLiteral("SELECT Nome, Valor FROM Variaveis ORDER BY ID_Variavel")); !rs->isEOF();
         rs->MoveNext())
        variaveis << rs->value(0).toString() + QLatin1Char('=') + rs->value(1).toString();
    repositorio->close();
    EXPECT_EQ(variaveis, (QStringList{QStringLiteral("x;y=a;b"), QStringLiteral("z=c")}));
}

// A Null of a variable statement loads as an empty value; a statement without a row changes no variable, and the
// line of each of its columns says so. The run goes on to the end.
TEST_F(BatchRunTest, VariableStatementsOfANullOrOfNoRowsLoadAndTheRunGoesOn)
{
    const QString p1 = caminho(QStringLiteral("P1.lum"));
    const QString d1 = caminho(QStringLiteral("D1.lum"));
    // The statements give a row with a Null, no row at all, and one ordinary count. The last one
    // shows that the run goes on after the statement without rows.
    fazerPacote(p1, {.consultas = {QStringLiteral("SELECT 'a' AS k, NULL AS v"),
                                   QStringLiteral("SELECT Regiao AS r, Valor AS n FROM Vendas WHERE Valor < 0"),
                                   QStringLiteral("SELECT COUNT(*) AS linhas FROM Vendas")}});
    umPacote(QStringLiteral("Variáveis"), {{1, p1, d1}});
    frmProcessamento f;
    executar(f, QStringLiteral("Noite"));
    EXPECT_EQ(f.lblAndamento()->text(), kConcluido);

    const QByteArray s = stamp().toLatin1();
    const QByteArray semLinhas = " - n\xE3o alterada: a instru\xE7\xE3o SQL n\xE3o retornou registros.";
    QList<QByteArray> variaveis;
    for (const QByteArray& l : linhasLog())
        if (l.startsWith(";;;VARI"))
            variaveis << l.chopped(1);
    // The statement without rows still has its columns, r and n, so each gets a line with the
    // reason. The Null's variable has an ordinary line, as it was loaded.
    EXPECT_EQ(variaveis, (QList<QByteArray>{";;;VARI\xC1VEL k: " + s, ";;;VARI\xC1VEL v: " + s, ";;;VARI\xC1VEL r: " + s + semLinhas,
                                           ";;;VARI\xC1VEL n: " + s + semLinhas, ";;;VARI\xC1VEL linhas: " + s}));
    EXPECT_EQ(linhasLog().last(), QByteArray("FIM: 14/12/2024 10:30:00\r"));
    auto repositorio = platform::ado::Connection::create();
    repositorio->open(QDir(desempacotar(d1)).filePath(QStringLiteral("Repository.dat")));
    QStringList lidas;
    for (auto rs = repositorio->execute(QStringLiteral("SELECT Nome, Valor FROM Variaveis ORDER BY ID_Variavel")); !rs->isEOF();
         rs->MoveNext())
        lidas << rs->value(0).toString() + QLatin1Char('=') + rs->value(1).toString();
    repositorio->close();
    // The variable v exists with an empty value, while r and n were not created. The count is 3,
    // the rows that SetUp made.
    EXPECT_EQ(lidas, (QStringList{QStringLiteral("k=a"), QStringLiteral("v="), QStringLiteral("linhas=3")}));
}

// Adds what a test needs to build sources on real database servers, to change them in the designer
// and to read back cubes and source lines after a run.
class BatchRunServerTest : public BatchRunTest {
protected:
    // A source of the open package as the designer makes one: its row, the region on the rows and the sum of the
    // value, and its cube built from them; its id.
    static qint32 fonteConstruida(const QString& nome, const QString& textoConexao, const QString& instrucao)
    {
        // The record is a shared instance, so the fields are assigned here before Incluir stores
        // them, and the new id is read straight afterwards, before another use can change it.
        auto& fonte = clsFonte_Dados::instance();
        fonte.Nome = nome;
        fonte.Descricao = nome;
        fonte.Fonte_Dados_Origem = 1;
        fonte.Texto_Conexao = modTextoConexao::CifrarTextoConexao(textoConexao);
        fonte.Instrucao_SQL = instrucao;
        fonte.Importar_Dados = true;
        fonte.Ativo = true;
        fonte.Atualizacao = kRelogio;
        EXPECT_TRUE(fonte.Incluir());
        const qint32 id = fonte.ID_Fonte_Dados;
        // The layout has to be stored before GerarCubo is called with the id alone: the region
        // goes on the rows and the value is the data that somas reads back.
        EXPECT_TRUE(LayoutCampos::Incluir(id, LayoutCampos::Linhas, 1, QStringLiteral("regiao"), false));
        EXPECT_TRUE(LayoutCampos::Incluir(id, LayoutCampos::Dados, 1, QStringLiteral("valor"), false));
        pivot::PivotCube cubo;
        EXPECT_TRUE(modCubo::GerarCubo(id, cubo));
        return id;
    }
    // Picks the source in the designer afresh.
    static void selecionar(frmFonteDados& janela, qint32 id)
    {
        // Choosing the entry already selected would emit no change signal. Going through -1 makes
        // the designer load the source again even then.
        janela.cboFonteDadosMultidimensional()->setCurrentIndex(-1);
        janela.cboFonteDadosMultidimensional()->setCurrentIndex(janela.cboFonteDadosMultidimensional()->findData(id));
    }
    // The sum of the value by region in a cube file of a package unpacked into pasta.
    static QMap<QString, double> somas(const QString& arquivo)
    {
        pivot::PivotCube cubo;
        cubo.setPassword(kSenhaCubo);
        EXPECT_TRUE(cubo.Load(arquivo)) << arquivo.toStdString();
        QMap<QString, double> lidas;
        // Rows of depth 0 are the grand total and would add an entry that is no region.
        for (int linha = 0; linha < cubo.RowCount(); ++linha)
            if (cubo.GetRowDepth(linha) >= 1)
                lidas.insert(cubo.RowHeading(linha, 1).toString(), cubo.DataValue(linha, 0));
        return lidas;
    }
    // The log lines of the data sources.
    QList<QByteArray> linhasFontes() const
    {
        QList<QByteArray> fontes;
        for (const QByteArray& l : linhasLog())
            if (l.startsWith(";;;FONTE"))
                fontes << l.chopped(1);
        return fontes;
    }
};

// One definition per source. A Save whose build fails keeps the statement the designer shows, and the cube it built
// before: the run builds the statement the designer shows (as the designer's Save does), says so in the source's
// line and, when that build fails too, ends with the server's reason. The same for a connection text changed in the
// designer (here from PostgreSQL to MariaDB) whose build was cancelled. Once a cube is of the saved statement and
// connection, the run refreshes it as it is.
TEST_F(BatchRunServerTest, TheRunBuildsTheStatementAndConnectionTheDesignerShows)
{
    LUMETRA_NEED_SERVER("PG");
    LUMETRA_NEED_SERVER("MARIADB");
    using testing_support::AdminSession;
    using testing_support::Server;
    const Server pg = Server::named(QStringLiteral("PG"));
    const Server maria = Server::named(QStringLiteral("MARIADB"));
    AdminSession adminPg(pg);
    AdminSession adminMaria(maria);
    const QString tabela = adminPg.table(QStringLiteral("vendas_lote"));
    // The name returned is not kept: the MariaDB statements use the same name as PostgreSQL's. One
    // SELECT then works on both servers, and the connection text decides which rows come.
    adminMaria.table(QStringLiteral("vendas_lote"));
    adminPg.exec(QStringLiteral("CREATE TABLE %1 (regiao varchar(20), valor integer)").arg(tabela));
    adminPg.exec(QStringLiteral("INSERT INTO %1 VALUES ('Norte', 10), ('Sul', 20)").arg(tabela));
    adminMaria.exec(QStringLiteral("CREATE TABLE %1 (regiao varchar(20), valor integer)").arg(tabela));
    adminMaria.exec(QStringLiteral("INSERT INTO %1 VALUES ('Leste', 40), ('Oeste', 50)").arg(tabela));
    const QString textoPg = testing_support::connectionTexts(pg, pg.password).first().second;
    const QString textoMaria = testing_support::connectionTexts(maria, maria.password).first().second;
    const QString simples = QStringLiteral("SELECT regiao, valor FROM %1").arg(tabela);
    // With Norte at 10 this divides by zero. Once Norte is 11 it gives 100 / 1 = 100, and Sul
    // gives 100 / (20 - 10) = 10.
    const QString divisao = QStringLiteral("SELECT regiao, 100 / (valor - 10) AS valor FROM %1").arg(tabela);

    const QString p1 = caminho(QStringLiteral("P1.lum"));
    const QString d1 = caminho(QStringLiteral("D1.lum"));
    const QString d2 = caminho(QStringLiteral("D2.lum"));
    ASSERT_TRUE(ArquivoPacote::CriarArquivo());
    // Both sources start with a good cube of the simple statement from PostgreSQL. The changes
    // that follow are saved but not built, which leaves cubes older than their definitions.
    const qint32 divide = fonteConstruida(QStringLiteral("Divide"), textoPg, simples);
    const qint32 muda = fonteConstruida(QStringLiteral("Muda"), textoPg, simples);
    {
        frmFonteDados janela;
        // Its build meets Norte's division by zero.
        selecionar(janela, divide);
        janela.txtInstrucaoSQL()->setText(divisao);
        janela.cmdSalvar()->click();
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_TRUE(caixas().first().text.endsWith(modCubo::TextoNaoGerado(true))) << caixas().first().text.toStdString();
        // Its build is cancelled at its first notice.
        services->requests.clear();
        bool clicado = false;
        qint64 agora = 0;
        // The load's clock is replaced by one that gains 3 seconds at each reading, so its first
        // notice is due without any real waiting. The first reading also queues one click on
        // Cancel; queued, it runs when the load next handles events and not from inside the
        // clock's own callback.
        janela.setRelogioCarga([&] {
            if (!clicado) {
                clicado = true;
                QMetaObject::invokeMethod(janela.cmdCancelar(), [&janela] { janela.cmdCancelar()->click(); }, Qt::QueuedConnection);
            }
            return agora += 3000;
        });
        selecionar(janela, muda);
        // Only the connection text changes. The cube left after the cancelled build still has
        // PostgreSQL's rows.
        janela.txtTextoConexao()->setText(textoMaria);
        janela.cmdSalvar()->click();
        ASSERT_EQ(caixas().size(), 1);
        EXPECT_EQ(caixas().first().text, modCubo::TextoCancelado(true));
        janela.cmdFechar()->click();
    }
    services->fileAnswers.enqueue(p1);
    ASSERT_TRUE(ArquivoPacote::SalvarArquivo());
    umPacote(QStringLiteral("Diário"), {{1, p1, d1}});

    const QByteArray s = stamp().toLatin1();
    // The ending of a source's line when the run built it from the saved definition instead of
    // refreshing the cube it found.
    const QByteArray salva = " - processada a partir da instru\xE7\xE3o SQL e do texto de conex\xE3o salvos no designer, que ainda n\xE3o "
                             "tinham sido processados (o cubo anterior era de outra instru\xE7\xE3o ou conex\xE3o).";
    {
        // The statement the designer shows fails on the server as it did in the designer.
        frmProcessamento f;
        executar(f, QStringLiteral("Noite"));
        EXPECT_NE(f.lblAndamento()->text(), kConcluido);
        // "Divide" has the lower id and is built first. Its failure ends the run, so "Muda" has no
        // line yet. The line of "Divide" is there all the same, with the note on what was being
        // built.
        EXPECT_EQ(linhasFontes(), QList<QByteArray>{";;;FONTE DE DADOS Divide: " + s + salva});
        const QList<QByteArray> linhas = linhasLog();
        ASSERT_GE(linhas.size(), 2);
        EXPECT_TRUE(linhas[linhas.size() - 2].startsWith("ERRO: ")) << linhas[linhas.size() - 2].toStdString();
        EXPECT_TRUE(linhas[linhas.size() - 2].contains("division by zero")) << linhas[linhas.size() - 2].toStdString();
        EXPECT_FALSE(QFile::exists(d1));
        // A failed run may leave the window held, and Stop brings it back to idle before it is
        // destroyed.
        if (f.EstadoAtual() != frmProcessamento::Estado::Ocioso)
            f.cmdParar()->click();
    }
    // Without the row that divides by zero both are built from what the designer shows: one of them from MariaDB.
    adminPg.exec(QStringLiteral("UPDATE %1 SET valor = 11 WHERE valor = 10").arg(tabela));
    {
        frmProcessamento f;
        executar(f, QStringLiteral("Noite"));
        EXPECT_EQ(f.lblAndamento()->text(), kConcluido);
    }
    // P1 itself was not changed by the failed run, so both sources are again built from their
    // saved definitions and both lines say so.
    EXPECT_EQ(linhasFontes(), (QList<QByteArray>{";;;FONTE DE DADOS Divide: " + s + salva, ";;;FONTE DE DADOS Muda: " + s + salva}));
    const QDir aberto(desempacotar(d1));
    const auto arquivoCubo = [](const QDir& pasta, qint32 id) { return pasta.filePath(QStringLiteral("%1.cub").arg(id)); };
    EXPECT_EQ(somas(arquivoCubo(aberto, divide)), (QMap<QString, double>{{QStringLiteral("Norte"), 100}, {QStringLiteral("Sul"), 10}}));
    EXPECT_EQ(somas(arquivoCubo(aberto, muda)), (QMap<QString, double>{{QStringLiteral("Leste"), 40}, {QStringLiteral("Oeste"), 50}}));

    // Their cubes are of the saved statements now: the next run refreshes them as they are.
    adminMaria.exec(QStringLiteral("UPDATE %1 SET valor = 45 WHERE regiao = 'Leste'").arg(tabela));
    banco->execute(QStringLiteral("DELETE FROM Processamento WHERE ID_Processamento <> 1"));
    // The source is now D1, whose cubes the previous run built from the saved definitions; P1
    // still holds the old ones.
    umPacote(QStringLiteral("Diário"), {{1, d1, d2}});
    {
        frmProcessamento f;
        executar(f, QStringLiteral("Noite"));
        EXPECT_EQ(f.lblAndamento()->text(), kConcluido);
    }
    // The lines have no note this time: cube and definition agree, so this is an ordinary refresh.
    EXPECT_EQ(linhasFontes(), (QList<QByteArray>{";;;FONTE DE DADOS Divide: " + s, ";;;FONTE DE DADOS Muda: " + s}));
    EXPECT_EQ(somas(arquivoCubo(QDir(desempacotar(d2)), muda)),
              (QMap<QString, double>{{QStringLiteral("Leste"), 45}, {QStringLiteral("Oeste"), 50}}));
}
