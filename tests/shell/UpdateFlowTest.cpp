/*
 * Runs the update against a local HTTP server, from the version query and the download up to the
 * whole command started by a click on the link. Each test scripts the server's answers, calls the
 * program's code and then checks the returned values, the requests received, the recorded message
 * boxes and process starts, and the files left behind. The tests share process-wide state:
 * configuracao(), the TMPDIR variable, the cancel flag and the single busy window. The fixture
 * sets these up and puts them back, and tests that loop over rows also clean up between rows.
 */
#include "shell/MainWindowFixture.h"

#include "common/TestMain.h"
#include "core/modSistema.h"
#include "platform/net/HttpTestServer.h"
#include "shell/AtualizacaoPrograma.h"
#include "shell/frmInicio.h"
#include "shell/frmPrincipal.h"
#include "ui/WindowRegistry.h"
#include "ui/frmProcessando.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <sodium.h>
#include <zip.h>

namespace {

using testing_support::HttpTestServer;
using Response = HttpTestServer::Response;
using R = AtualizacaoPrograma::Resultado;

// Repeats the alphabet, so misplaced data shows up in a comparison. As 1024 % 26 is 10, a second
// chunk of 1024 bytes starts with 'k' and not 'a', and swapped or repeated chunks would differ.
QByteArray bytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char('a' + i % 26);
    return b;
}

QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under a folder with its size and time, to see that nothing was created or changed.
QStringList retrato(const QString& pasta)
{
    QStringList r;
    // Hidden and system entries are included, so a dot file written by the update would be seen
    // too.
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        r << f.filePath() + QLatin1Char(' ') + QString::number(f.size()) + QLatin1Char(' ')
                 + QString::number(f.lastModified().toMSecsSinceEpoch());
    }
    // QDirIterator promises no order; sorting makes two snapshots comparable with a plain ==.
    r.sort();
    return r;
}

// Adds to the main window fixture a signing key, a private temporary folder and a configuration
// that accepts the local server.
class UpdateTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_GE(sodium_init(), 0);
        publica.resize(crypto_sign_PUBLICKEYBYTES);
        secreta.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publica.data()),
                            reinterpret_cast<unsigned char*>(secreta.data()));
        ASSERT_TRUE(temporaria.isValid());
        // A variable that was not set comes back as a null array, one set to nothing as an empty
        // array. TearDown relies on that difference to unset or restore it.
        tmpAnterior = qgetenv("TMPDIR");
        // Qt takes its temporary path from TMPDIR on Unix, so folders the update creates land in
        // temporaria, where sobras() can find them.
        qputenv("TMPDIR", temporaria.path().toLocal8Bit());
        auto& c = AtualizacaoPrograma::configuracao();
        c.chavePublica = publica;
        // The test server speaks plain http, which the default configuration refuses.
        c.permitirHttp = true;
        modSistema::CancelarDownload = false;
    }
    void TearDown() override
    {
        // Removes a busy window that a test may have left open when an assertion ended it early.
        frmProcessando::Descarregar();
        AtualizacaoPrograma::configuracao() = AtualizacaoPrograma::configuracaoPadrao();
        if (tmpAnterior.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpAnterior);
        modSistema::CancelarDownload = false;
        MainWindowTest::TearDown();
    }

    QByteArray assinar(const QByteArray& dados) const
    {
        QByteArray s(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(s.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(dados.constData()),
                             static_cast<unsigned long long>(dados.size()),
                             reinterpret_cast<const unsigned char*>(secreta.constData()));
        return s;
    }

    // Builds the archive on disk and returns its bytes for the server to send. The working file is
    // removed again, so the temporary folder holds only what the update itself puts there.
    QByteArray zip(const QList<QPair<QString, QByteArray>>& entradas)
    {
        const QString caminho = QDir(temporaria.path()).filePath(QStringLiteral("montagem.zip"));
        QFile::remove(caminho);
        int erro = 0;
        zip_t* z = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
        EXPECT_NE(z, nullptr);
        // Keeps each buffer alive until zip_close, since libzip holds only a pointer to it.
        QList<QByteArray> guardados;
        for (const auto& [nome, dados] : entradas) {
            guardados << dados;
            zip_source_t* fonte = zip_source_buffer(z, guardados.last().constData(), guardados.last().size(), 0);
            EXPECT_GE(zip_file_add(z, nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8), 0);
        }
        EXPECT_EQ(zip_close(z), 0);
        const QByteArray r = ler(caminho);
        QFile::remove(caminho);
        return r;
    }

    // Has to be called for each new server, before the request, because the address comes from
    // that server object.
    void apontarPara(const HttpTestServer& servidor)
    {
        AtualizacaoPrograma::configuracao().enderecoSite = servidor.url(QString()).toString();
    }

    // What is left in the temporary folder by the update's own folders.
    QStringList sobras() const
    {
        return QDir(temporaria.path()).entryList({QStringLiteral("lumetra-atualizacao-*")}, QDir::AllEntries);
    }

    QByteArray publica, secreta;
    QTemporaryDir temporaria;
    QByteArray tmpAnterior;
};

TEST_F(UpdateTest, VersionQueryByStatusAndFailure)
{
    // ObterVersaoAtual doesn't judge the text: a 200 answer comes back as it is, even a page of
    // HTML. The error statuses 404, 500 and 505 become 0.0.0, which never counts as newer, while
    // 506 lies past that range and its body is returned.
    const struct {
        const char* caso;
        int status;
        QByteArray corpo;
        QString esperado;
    } casos[] = {
        {"ok", 200, "2.1.0", QStringLiteral("2.1.0")},
        {"not found", 404, "<html>not here</html>", QStringLiteral("0.0.0")},
        {"server error", 500, "oops", QStringLiteral("0.0.0")},
        {"version not supported", 505, "", QStringLiteral("0.0.0")},
        {"above the range", 506, "3.0.0", QStringLiteral("3.0.0")},
        {"a page for a version", 200, "<html>2.1.0</html>", QStringLiteral("<html>2.1.0</html>")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        HttpTestServer servidor([&](const HttpTestServer::Request&) {
            Response r;
            r.status = c.status;
            r.body = c.corpo;
            return r;
        });
        apontarPara(servidor);
        EXPECT_EQ(modSistema::ObterVersaoAtual(), c.esperado);
        // Exactly one request means no retry after an error status. It must be an ASSERT, as the
        // next line reads element 0.
        ASSERT_EQ(servidor.requests().size(), 1);
        EXPECT_EQ(servidor.requests()[0].target, QByteArray("/services/lumetra.php?metodo=versao_atual"));
    }

    // Nothing listening: "".
    quint16 fechada = 0;
    {
        // Listening without a port lets the system pick a free one. The server is destroyed at the
        // end of the block, which leaves a port number where a connection is refused.
        QTcpServer livre;
        ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
        fechada = livre.serverPort();
    }
    AtualizacaoPrograma::configuracao().enderecoSite = QStringLiteral("http://127.0.0.1:%1").arg(fechada);
    EXPECT_EQ(modSistema::ObterVersaoAtual(), QString());

    // A server that never answers: "" once the time limit is over, the event loop running meanwhile.
    HttpTestServer mudo([](const HttpTestServer::Request&) {
        Response r;
        r.never = true;
        return r;
    });
    apontarPara(mudo);
    AtualizacaoPrograma::configuracao().tempoLimiteVersaoMs = 500;
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_EQ(modSistema::ObterVersaoAtual(), QString());
    // The lower bound leaves 50 ms for timer inaccuracy. The upper bound is half the default limit
    // of 20000 ms, so passing shows that the configured 500 ms was used.
    EXPECT_GE(relogio.elapsed(), 450);
    EXPECT_LT(relogio.elapsed(), 10000);
    EXPECT_EQ(AtualizacaoPrograma::configuracaoPadrao().tempoLimiteVersaoMs, 20000);

    // Plain http is for tests only: the program's own client refuses it.
    AtualizacaoPrograma::configuracao().permitirHttp = false;
    HttpTestServer simples([](const HttpTestServer::Request&) {
        Response r;
        r.body = "9.9.9";
        return r;
    });
    apontarPara(simples);
    EXPECT_EQ(modSistema::ObterVersaoAtual(), QString());
    // An empty list shows the refusal happens before a request is sent, not after reading the
    // answer.
    EXPECT_TRUE(simples.requests().isEmpty());
}

TEST_F(UpdateTest, DownloadShowsProgressAndLeavesNothingWhenIncomplete)
{
    // Completeness is judged against Content-Length. With 2048 announced and 2047 sent the
    // download fails, and with no length it fails even though the whole body arrives, since
    // nothing proves that it did.
    const struct {
        const char* caso;
        qint64 anunciado; // -1: no Content-Length
        qint64 enviados;  // -1: the whole body
        bool completo;
    } casos[] = {
        {"whole", 2048, -1, true},
        {"one byte short", 2048, 2047, false},
        {"no length", -1, -1, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        HttpTestServer servidor([&](const HttpTestServer::Request&) {
            Response r;
            r.body = bytes(2048);
            r.contentLength = c.anunciado;
            r.sendBytes = c.enviados;
            // Two chunks of 1024 out of 2048 bytes give 50% and then 100%. The 150 ms pause is far
            // longer than the 10 ms polling below, so the first figure stays visible long enough
            // to be seen.
            r.chunkBytes = 1024;
            r.chunkDelayMs = 150;
            return r;
        });
        frmProcessando* ocupado = frmProcessando::Carregar(nullptr);
        ocupado->show();
        // What the busy window says while the chunks come.
        QStringList vistos;
        // Records a text only when it differs from the last one, which turns many polls into the
        // list of distinct messages in order.
        auto olhar = [&] {
            if (frmProcessando* o = frmProcessando::Instancia()) {
                const QString t = o->lblMensagem()->text();
                if (vistos.isEmpty() || vistos.last() != t)
                    vistos << t;
            }
        };
        // The timer can fire during the download only because BaixarArquivo keeps the event loop
        // running while it waits.
        QTimer observador;
        QObject::connect(&observador, &QTimer::timeout, olhar);
        observador.start(10);
        const QString destino = QDir(temporaria.path()).filePath(QStringLiteral("baixado.zip"));
        EXPECT_EQ(frmInicio::BaixarArquivo(servidor.url(QStringLiteral("/downloads/Lumetra_Setup.zip")).toString(),
                                           destino),
                  c.completo);
        observador.stop();
        // One last look, because the final text may have been set after the timer's last tick.
        olhar();
        ASSERT_EQ(servidor.requests().size(), 1);
        EXPECT_EQ(servidor.requests()[0].headers.value("range"), QByteArray("bytes=0-"));
        if (c.completo) {
            EXPECT_EQ(ler(destino), bytes(2048));
            EXPECT_EQ(vistos, (QStringList{QStringLiteral("Processando. Por favor, aguarde..."),
                                           QStringLiteral("Baixando atualização... (50%)"),
                                           QStringLiteral("Baixando atualização... (100%)")}));
        } else {
            EXPECT_FALSE(QFileInfo::exists(destino));
        }
        // Lists the folder itself, so a partial file left under another name would show up as
        // well.
        EXPECT_EQ(QDir(temporaria.path()).entryList(QDir::Files), c.completo ? QStringList{QStringLiteral("baixado.zip")}
                                                                               : QStringList());
        QFile::remove(destino);
        // The next row needs a new window, as its list of messages must begin with the initial
        // text again.
        frmProcessando::Descarregar();
    }
}

// The body comes in four chunks, and the click happens at 1024 of 4096 bytes, which is 25%. Three
// chunks are still to come, so the download can't simply finish before the cancel takes effect.
TEST_F(UpdateTest, CancelBetweenChunksStopsTheDownload)
{
    HttpTestServer servidor([&](const HttpTestServer::Request&) {
        Response r;
        r.body = bytes(4096);
        r.chunkBytes = 1024;
        r.chunkDelayMs = 200;
        return r;
    });
    frmProcessando* ocupado = frmProcessando::Carregar(nullptr);
    ocupado->show();
    QTimer observador;
    QObject::connect(&observador, &QTimer::timeout, [&] {
        // The timer goes on ticking after the cancel has closed the window, so the pointer may be
        // null.
        frmProcessando* o = frmProcessando::Instancia();
        if (o && o->lblMensagem()->text().contains(QStringLiteral("25%")))
            o->cmdCancelar()->click();
    });
    observador.start(10);
    const QString destino = QDir(temporaria.path()).filePath(QStringLiteral("baixado.zip"));
    bool cancelado = false;
    EXPECT_FALSE(frmInicio::BaixarArquivo(servidor.url(QStringLiteral("/x")).toString(), destino, &cancelado));
    EXPECT_TRUE(cancelado);
    // The flag must be down again on return, or it would stop the next download as well.
    EXPECT_FALSE(modSistema::CancelarDownload);
    QApplication::processEvents();
    EXPECT_EQ(frmProcessando::Instancia(), nullptr);
    EXPECT_TRUE(QDir(temporaria.path()).entryList(QDir::Files).isEmpty());

    // The next download starts afresh.
    observador.stop();
    // cancelado still holds true from the first call, so the check after this also proves that the
    // function resets it.
    EXPECT_TRUE(frmInicio::BaixarArquivo(servidor.url(QStringLiteral("/x")).toString(), destino, &cancelado));
    EXPECT_FALSE(cancelado);
}

// The whole command from the link: the service, the question, the download, the checks and the end.
TEST_F(UpdateTest, LinkRunsTheUpdateOnlyForASignedArchive)
{
    const QByteArray setup = QByteArray("#!/bin/sh\nexit 0\n").repeated(40);
    const QString s = AtualizacaoPrograma::NomeInstalador;
    const QString sig = AtualizacaoPrograma::NomeAssinaturaInstalador;
    const QByteArray bom = zip({{s, setup}, {sig, assinar(setup)}});
    QByteArray adulterado = bom;
    // Flipping one bit always gives a different byte and keeps the length. This archive is served
    // with the signature made for the unchanged one.
    adulterado[40] = char(adulterado[40] ^ 0x20);
    const QByteArray comExtra = zip({{s, setup}, {sig, assinar(setup)}, {QStringLiteral("outro"), "x"}});
    const QByteArray comSubida = zip({{QStringLiteral("../") + s, setup}, {sig, assinar(setup)}});

    // How a run ends: Informa and NaoVerifica show one message and no question, Quieto stops after
    // the question without another word, Recusa adds a refusal message, and Instala starts the
    // setup and closes the program.
    enum Fim { Informa, NaoVerifica, Recusa, Quieto, Instala };
    // A resposta of 0 means no question is expected, so no answer is queued. motivo is read only
    // for Recusa, where it picks the expected message. A failed archive download (404) ends as
    // Quieto, while a missing signature is a refusal.
    const struct {
        const char* caso;
        QByteArray versao;
        int resposta;
        QByteArray arquivo;
        QByteArray assinatura;
        int statusArquivo;
        Fim fim;
        R motivo;
    } casos[] = {
        {"same version", "1.0.0", 0, bom, assinar(bom), 200, Informa, R::Ok},
        {"service down", "", 0, bom, assinar(bom), 200, NaoVerifica, R::Ok},
        {"an answer that is no version", "<html>", 0, bom, assinar(bom), 200, NaoVerifica, R::Ok},
        {"newer, answer No", "1.0.1", platform::vbNo, bom, assinar(bom), 200, Quieto, R::Ok},
        {"archive missing", "1.0.1", platform::vbYes, bom, assinar(bom), 404, Quieto, R::Ok},
        {"tampered archive", "1.0.1", platform::vbYes, adulterado, assinar(bom), 200, Recusa, R::AssinaturaArquivo},
        {"signature of another archive", "1.0.1", platform::vbYes, bom, assinar(comExtra), 200, Recusa,
         R::AssinaturaArquivo},
        {"no signature file", "1.0.1", platform::vbYes, bom, QByteArray(), 200, Recusa, R::AssinaturaArquivo},
        {"extra entry", "1.0.1", platform::vbYes, comExtra, assinar(comExtra), 200, Recusa, R::ConteudoArquivo},
        {"entry outside", "1.0.1", platform::vbYes, comSubida, assinar(comSubida), 200, Recusa, R::ConteudoArquivo},
        {"valid", "1.0.1\n", platform::vbYes, bom, assinar(bom), 200, Instala, R::Ok},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        HttpTestServer servidor([&](const HttpTestServer::Request& pedido) {
            Response r;
            if (pedido.target.startsWith("/services/")) {
                // An empty versao stands for a failing service: status 500 makes the query return
                // 0.0.0, which the command reports as unable to check, not as up to date.
                r.status = c.versao.isEmpty() ? 500 : 200;
                r.body = c.versao;
            } else if (pedido.target == "/downloads/Lumetra_Setup.zip") {
                r.status = c.statusArquivo;
                r.body = c.statusArquivo == 200 ? c.arquivo : QByteArray("not here");
            } else if (pedido.target == "/downloads/Lumetra_Setup.zip.sig" && !c.assinatura.isEmpty()) {
                r.body = c.assinatura;
            } else {
                // A row with an empty assinatura also ends here when it asks for the .sig, so the
                // client sees a missing file and not an empty one.
                r.status = 404;
            }
            return r;
        });
        apontarPara(servidor);
        frmPrincipal* j = abrirJanela(QString());
        // Turns null when the window is destroyed, so the checks at the end can ask about it
        // without touching a dangling pointer.
        QPointer<frmPrincipal> guarda = j;
        j->show();
        QApplication::processEvents();
        // Taken once the window is up, so files written while it opens don't count as changes made
        // by the update.
        const QStringList antes = retrato(testing_support::programFolder());
        // Forgets what opening the window recorded, so index 0 below is the first box caused by
        // the click. The answer has to be queued before the click, because the question comes up
        // while the command runs.
        services->requests.clear();
        if (c.resposta)
            services->messageBoxAnswers.enqueue(c.resposta);

        const QList<QWidget*> paginas = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmInicio"));
        ASSERT_EQ(paginas.size(), 1);
        auto* inicio = qobject_cast<frmInicio*>(paginas.first());
        // Through the link itself, as the user clicks it.
        QLabel* link = inicio->lblAtualizacao();
        const QPointF p(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, p, link->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(link, &press);
        // The pressed buttons are those held after the event, hence NoButton here and LeftButton
        // in the press above.
        QMouseEvent release(QEvent::MouseButtonRelease, p, link->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(link, &release);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        // processEvents() called outside a running event loop doesn't carry out deleteLater().
        // Without this, a closed window could still exist and guarda would not be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
        const auto inicios = services->requestsOf(QStringLiteral("startProcess"));
        EXPECT_EQ(frmProcessando::Instancia(), nullptr);
        switch (c.fim) {
        case Informa:
            ASSERT_EQ(caixas.size(), 1);
            EXPECT_EQ(caixas[0].text, QStringLiteral("Sem atualizações disponíveis."));
            EXPECT_EQ(caixas[0].title, QStringLiteral("Informação"));
            EXPECT_EQ(caixas[0].style, platform::vbInformation | platform::vbOKOnly);
            break;
        case NaoVerifica:
            ASSERT_EQ(caixas.size(), 1);
            EXPECT_EQ(caixas[0].text, QStringLiteral("Não foi possível verificar se há atualizações."));
            EXPECT_EQ(caixas[0].title, QStringLiteral("Atenção"));
            EXPECT_EQ(caixas[0].style, platform::vbExclamation | platform::vbOKOnly);
            break;
        case Quieto:
        case Recusa:
        case Instala:
            // At least one, because a refusal brings a second box; the exact count is checked
            // further down.
            ASSERT_GE(caixas.size(), 1);
            EXPECT_EQ(caixas[0].text, QStringLiteral("Há uma atualização disponível em nossos servidores.\n\n"
                                                     "Você deseja baixá-la agora?"));
            // The title has no line break although the "valid" row serves "1.0.1\n", so the
            // version is trimmed before it is shown.
            EXPECT_EQ(caixas[0].title, QStringLiteral("Atualização disponível (1.0.1)"));
            // The second button is No, so pressing Enter without reading doesn't start a download.
            EXPECT_EQ(caixas[0].style, platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2);
            break;
        }
        if (c.fim == Recusa) {
            ASSERT_EQ(caixas.size(), 2);
            EXPECT_EQ(caixas[1].text, AtualizacaoPrograma::Mensagem(c.motivo));
            EXPECT_EQ(caixas[1].title, QStringLiteral("Atenção"));
        } else if (c.fim != Informa && c.fim != NaoVerifica) {
            EXPECT_EQ(caixas.size(), 1);
        }
        if (c.fim == Instala) {
            ASSERT_EQ(inicios.size(), 1);
            // The process start is only recorded by the test services, so the setup file can still
            // be examined at the path it was given.
            const QString instalador = inicios[0].text;
            EXPECT_TRUE(instalador.startsWith(temporaria.path() + QStringLiteral("/lumetra-atualizacao-")));
            EXPECT_EQ(QFileInfo(instalador).fileName(), s);
            EXPECT_EQ(ler(instalador), setup);
            EXPECT_TRUE(QFileInfo(instalador).isExecutable());
            // The archive and its signature must be gone by the time the setup starts.
            EXPECT_EQ(QFileInfo(instalador).dir().entryList(QDir::Files), QStringList{s});
            // In Qt's flags the two lowest hex digits are group and others, so 0x0077 covers their
            // read, write and execute bits. A folder of mode 0755 would leave 0x0055 here; only
            // one private to its owner gives 0.
            EXPECT_EQ(QFileInfo(QFileInfo(instalador).path()).permissions() & 0x0077, 0);
            // The program closed without its exit question.
            EXPECT_TRUE(modSistema::SairSemConfirmar);
            EXPECT_TRUE(guarda.isNull());
            // The update leaves this folder for the setup that was started, so the test removes it
            // before sobras() is checked below.
            QDir(QFileInfo(instalador).path()).removeRecursively();
            // A process-wide flag: left on, it would let later windows close without asking.
            modSistema::SairSemConfirmar = false;
        } else {
            EXPECT_TRUE(inicios.isEmpty());
            // Whenever no setup starts, the program stays open with its single start page.
            EXPECT_FALSE(guarda.isNull());
            EXPECT_FALSE(modSistema::SairSemConfirmar);
            EXPECT_EQ(shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmInicio")).size(), 1);
        }
        EXPECT_TRUE(sobras().isEmpty()) << sobras().join(QLatin1Char(' ')).toStdString();
        // Not a file of the program folder was created or changed.
        EXPECT_EQ(retrato(testing_support::programFolder()), antes);
        // Each row opens its own window, so this one has to go before the next row counts the
        // start pages.
        descartarJanela();
    }
}

} // namespace
