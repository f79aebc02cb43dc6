#include "datasources/CuboFixture.h"

#include "common/TestMain.h"
#include "core/IdiomaPrograma.h"
#include "datasources/frmFonteDados.h"
#include "datasources/modCubo.h"
#include "datasources/modTextoConexao.h"
#include "pivot/PivotCube.h"
#include "platform/ado/Connection.h"
#include "repository/modADO.h"
#include "shell/modSistema.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QQueue>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QElapsedTimer>

using platform::Variant;

namespace {

const QDateTime kDataZero(QDate(1899, 12, 30), QTime(0, 0));
const QDateTime kAgora(QDate(2024, 5, 6), QTime(7, 8, 9));
const QDateTime kGravada(QDate(2024, 3, 4), QTime(5, 6, 7));
// A statement the source takes, whose first row fails as it is read: the value the layout sums overflows.
const QString kFalhaNaLeitura = QStringLiteral("SELECT Regiao, abs(Qtd - Qtd - 9223372036854775807 - 1) AS Valor FROM Vendas");

// A clock that reads a list of times, then keeps giving the last one.
class RelogioRoteirizado : public platform::ScriptedServices {
public:
    QQueue<QDateTime> leituras;
    QDateTime now() override { return leituras.size() > 1 ? leituras.dequeue() : leituras.head(); }
};

// What a committed transaction left in the file, read through a connection of its own.
Variant lerGravado(const QString& sql)
{
    auto c = platform::ado::Connection::create();
    c->open(QDir(testing_support::programFolder()).filePath(QStringLiteral("Temp/Repository.dat")));
    const Variant v = c->execute(sql)->value(0);
    c->close();
    return v;
}

} // namespace

class GerarCuboTest : public CuboTest {
protected:
    void SetUp() override
    {
        CuboTest::SetUp();
        services->clock = kAgora;
    }

    // Regions on rows, the sum of the value.
    QList<CampoGuardado> regiaoValor()
    {
        return {{.posicao = QStringLiteral("1L"), .nome = QStringLiteral("Regiao"), .caption = QStringLiteral("Regiao"),
                 .varName = novoVarName(QStringLiteral("Regiao"))},
                {.posicao = QStringLiteral("4D"), .nome = QStringLiteral("Valor"), .caption = QStringLiteral("Valor"),
                 .varName = novoVarName(QStringLiteral("Valor")), .dataType = 2, .agregacao = 0}};
    }

    // Picks the source afresh, also when it is the one selected (a Save leaves it selected).
    static void selecionar(frmFonteDados& janela, qint32 id)
    {
        const int i = janela.cboFonteDadosMultidimensional()->findData(id);
        ASSERT_GE(i, 0);
        janela.cboFonteDadosMultidimensional()->setCurrentIndex(-1);
        janela.cboFonteDadosMultidimensional()->setCurrentIndex(i);
    }

    static QString sucesso(const QString& tempo)
    {
        return texto(320) + QStringLiteral("\r\r") + texto(321) + QLatin1Char(' ') + tempo;
    }
    static QString falhaFonte() { return texto(328) + QStringLiteral("\r\r") + texto(449) + QStringLiteral("\r\r"); }

    // The window is unlocked, Cancel hidden and a new edit transaction open; the saved source is still selected,
    // its label showing its stamp as stored.
    void esperarDesbloqueada(frmFonteDados& janela, qint32 id) const
    {
        EXPECT_TRUE(janela.tabOpcoes()->isEnabled());
        EXPECT_TRUE(janela.cmdSalvar()->isEnabled());
        EXPECT_TRUE(janela.cmdFechar()->isEnabled());
        EXPECT_TRUE(janela.cmdCancelar()->isHidden());
        EXPECT_TRUE(modADO::Conexao->inTransaction());
        EXPECT_EQ(janela.cboFonteDadosMultidimensional()->currentData().toInt(), id);
        const QDateTime carimbo = atualizacao(id);
        EXPECT_EQ(janela.lblAtualizacao()->text(),
                  texto(241) + QStringLiteral(": ")
                      + (carimbo == kDataZero ? QStringLiteral("-") : carimbo.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
    }
};

TEST_F(GerarCuboTest, SaveBuildsInALockedWindowThenStampsAndReports)
{
    const qint32 id = incluirFonte(QStringLiteral("Vendas por regiao"), QStringLiteral("SELECT * FROM Vendas"), true, regiaoValor());
    frmFonteDados janela;
    janela.show();
    EXPECT_EQ(janela.cmdCancelar()->text(), texto(250));
    EXPECT_TRUE(janela.cmdCancelar()->isHidden());
    // The state of the window as the fetch runs.
    struct {
        bool lido = false;
        QString rotulo;
        bool abas = true, salvar = true, fechar = true, cancelar = false;
        QPoint lugarCancelar;
        bool transacao = true;
    } durante;
    janela.setRelogioCarga([&] {
        if (!durante.lido) {
            durante.lido = true;
            durante.rotulo = janela.lblAtualizacao()->text();
            durante.abas = janela.tabOpcoes()->isEnabled();
            durante.salvar = janela.cmdSalvar()->isEnabled();
            durante.fechar = janela.cmdFechar()->isEnabled();
            durante.cancelar = janela.cmdCancelar()->isVisible();
            durante.lugarCancelar = janela.cmdCancelar()->pos();
            durante.transacao = modADO::Conexao->inTransaction();
        }
        return qint64(0);
    });
    selecionar(janela, id);
    janela.txtDescricao()->setPlainText(QStringLiteral("nova"));
    janela.cmdSalvar()->click();

    ASSERT_TRUE(durante.lido);
    EXPECT_EQ(durante.rotulo, texto(252));
    EXPECT_FALSE(durante.abas);
    EXPECT_FALSE(durante.salvar);
    EXPECT_FALSE(durante.fechar);
    EXPECT_TRUE(durante.cancelar);
    // Cancel stands at the label's top, 200 twips left of Save.
    const QLabel* rotulo = janela.lblAtualizacao();
    EXPECT_EQ(durante.lugarCancelar.y(), rotulo->y());
    EXPECT_EQ(durante.lugarCancelar.x(), janela.cmdSalvar()->x() - 200 / 15 - janela.cmdCancelar()->width());
    // Nothing of the build lies in a transaction: the committed row is read as the build runs.
    EXPECT_FALSE(durante.transacao);

    const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
    ASSERT_EQ(caixas.size(), 1);
    EXPECT_EQ(caixas[0].text, sucesso(QStringLiteral("00:00:00")));
    EXPECT_EQ(caixas[0].style, platform::vbOKOnly | platform::vbInformation);
    EXPECT_EQ(caixas[0].title, texto(268));
    esperarDesbloqueada(janela, id);
    EXPECT_EQ(janela.txtNome()->text(), QStringLiteral("Vendas por regiao"));
    EXPECT_EQ(janela.txtDescricao()->toPlainText(), QStringLiteral("nova"));
    // The stamp is permanent at once, with the row the Save committed.
    EXPECT_EQ(lerGravado(QStringLiteral("SELECT Atualizacao FROM Fonte_Dados WHERE ID_Fonte_Dados = %1").arg(id)).toDateTime(), kAgora);
    EXPECT_EQ(lerGravado(QStringLiteral("SELECT Descricao FROM Fonte_Dados WHERE ID_Fonte_Dados = %1").arg(id)).toString(),
              QStringLiteral("nova"));
    // The engine stays with the window, holding what it saved.
    ASSERT_NE(janela.Cubo(), nullptr);
    EXPECT_EQ(janela.Cubo()->factRowCount(), 1000);
    EXPECT_EQ(carregarCubo(id)->factRowCount(), 1000);

    // The next build replaces the engine, and a view opened after it loads the rebuilt rows, never the data that
    // the file's last closed view left in memory.
    {
        auto c = platform::ado::Connection::create();
        c->open(origem);
        c->execute(QStringLiteral("INSERT INTO Vendas SELECT * FROM Vendas LIMIT 5"));
        c->close();
    }
    const pivot::PivotCube* anterior = janela.Cubo();
    selecionar(janela, id);
    janela.cmdSalvar()->click();
    EXPECT_NE(janela.Cubo(), anterior);
    EXPECT_EQ(services->requestsOf(QStringLiteral("messageBox")).size(), 2);
    EXPECT_EQ(carregarCubo(id)->factRowCount(), 1005);
}

TEST_F(GerarCuboTest, ASourceThatDoesNotImportIsSavedWithoutDataAndTheZeroDate)
{
    const qint32 id = incluirFonte(QStringLiteral("Dinamica"), QStringLiteral("SELECT * FROM Vendas"), false, regiaoValor());
    frmFonteDados janela;
    int leituras = 0;
    janela.setRelogioCarga([&] { return qint64(++leituras); });
    selecionar(janela, id);
    janela.cmdSalvar()->click();
    EXPECT_EQ(leituras, 0);
    EXPECT_EQ(boxTexts(), QStringList{sucesso(QStringLiteral("00:00:00"))});
    EXPECT_EQ(atualizacao(id), kDataZero);
    const std::unique_ptr<pivot::PivotCube> cubo = carregarCubo(id);
    EXPECT_TRUE(cubo->isDynamic());
    EXPECT_EQ(cubo->factRowCount(), 0);
    esperarDesbloqueada(janela, id);
}

TEST_F(GerarCuboTest, TheReportedTimeIsTheBuildsOwnAcrossMidnightToo)
{
    const qint32 importa = incluirFonte(QStringLiteral("Importa"), QStringLiteral("SELECT * FROM Vendas"), true, regiaoValor());
    const qint32 dinamica = incluirFonte(QStringLiteral("Dinamica"), QStringLiteral("SELECT * FROM Vendas"), false, regiaoValor());
    const QDate dia(2024, 12, 31);
    const struct {
        const char* caso;
        qint32 fonte;
        QList<QDateTime> leituras;
        const char* tempo;
    } casos[] = {
        {"past midnight", importa, {QDateTime(dia, QTime(23, 59, 50)), QDateTime(dia.addDays(1), QTime(0, 0, 5))}, "00:00:15"},
        {"time of day only", dinamica, {QDateTime(dia, QTime(23, 59, 50)), QDateTime(dia, QTime(0, 0, 5))}, "00:00:15"},
        {"an hour and more", importa, {QDateTime(dia, QTime(8, 0)), QDateTime(dia, QTime(9, 2, 5))}, "01:02:05"},
    };
    frmFonteDados janela;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        RelogioRoteirizado relogio;
        for (const QDateTime& t : c.leituras)
            relogio.leituras.enqueue(t);
        selecionar(janela, c.fonte);
        janela.cmdSalvar()->click();
        const auto caixas = relogio.requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_EQ(caixas[0].text, sucesso(QString::fromLatin1(c.tempo)));
        // An importing source is stamped with the clock as the build ended.
        EXPECT_EQ(atualizacao(c.fonte), c.fonte == importa ? c.leituras.last() : kDataZero);
    }
}

// A rebuild cancelled while rows come leaves the source as its last complete build left it: the same cube file and
// the same stamp, so that no dashboard shows part of the rows under the stamp of the whole.
TEST_F(GerarCuboTest, ACancelledRebuildKeepsTheCompleteCubeAndItsStamp)
{
    // A million rows, so the fetch is far from done when Cancel runs.
    const qint32 id = incluirFonte(QStringLiteral("Grande"),
                                   QStringLiteral("SELECT a.Regiao, a.Valor FROM Vendas a, Vendas b"), true, regiaoValor());
    const qint32 pequena = incluirFonte(QStringLiteral("Pequena"), QStringLiteral("SELECT * FROM Vendas"), true, regiaoValor());
    gravar(arquivoCubo(id), "cubo completo");
    frmFonteDados janela;
    qint64 agora = 0;
    bool clicado = false;
    // Every reading of the clock is a notice interval later, so a notice comes at once; the click waits in
    // the queue for a notice's yield, once rows have come.
    janela.setRelogioCarga([&] {
        if (!clicado && janela.lblAtualizacao()->text().contains(texto(471))) {
            clicado = true;
            QMetaObject::invokeMethod(janela.cmdCancelar(), [&janela] { janela.cmdCancelar()->click(); }, Qt::QueuedConnection);
        }
        return agora += 3000;
    });
    selecionar(janela, id);
    janela.cmdSalvar()->click();
    EXPECT_TRUE(janela.CancelarProcessamento());
    // The fetch stopped part way, and none of it reached the file.
    ASSERT_NE(janela.Cubo(), nullptr);
    EXPECT_GT(janela.Cubo()->factRowCount(), 0);
    EXPECT_LT(janela.Cubo()->factRowCount(), 1000000);
    EXPECT_EQ(conteudo(arquivoCubo(id)), QByteArray("cubo completo"));
    EXPECT_EQ(atualizacao(id), kGravada);
    const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
    ASSERT_EQ(caixas.size(), 1);
    EXPECT_EQ(caixas[0].text, modCubo::TextoCancelado(true));
    EXPECT_TRUE(caixas[0].text.startsWith(texto(438)));
    EXPECT_EQ(caixas[0].style, platform::vbOKOnly | platform::vbExclamation);
    EXPECT_EQ(caixas[0].title, texto(267));
    esperarDesbloqueada(janela, id);

    // The next Save starts without the cancel.
    services->requests.clear();
    selecionar(janela, pequena);
    janela.cmdSalvar()->click();
    EXPECT_FALSE(janela.CancelarProcessamento());
    EXPECT_EQ(boxTexts(), QStringList{sucesso(QStringLiteral("00:00:00"))});
    EXPECT_EQ(carregarCubo(pequena)->factRowCount(), 1000);
}

// A Cancel clicked while the statement still computes, before any row, stops the build at once: the window
// answered all along with the seconds waited; a source never built stays without a cube file and keeps its stamp.
TEST_F(GerarCuboTest, ACancelBeforeTheFirstRowStopsTheBuildAtOnce)
{
    // A count over a billion rows of a cross join runs for minutes before the statement gives its first row.
    const qint32 id = incluirFonte(QStringLiteral("Lenta"),
                                   QStringLiteral("SELECT Regiao, Valor FROM Vendas WHERE "
                                                  "(SELECT count(*) FROM Vendas a, Vendas b, Vendas c) > 0"),
                                   true, regiaoValor());
    frmFonteDados janela;
    janela.show();
    QStringList textos;
    QElapsedTimer relogio;
    qint64 clicado = -1;
    QTimer observador;
    QObject::connect(&observador, &QTimer::timeout, [&] {
        const QString t = janela.lblAtualizacao()->text();
        if (textos.isEmpty() || textos.last() != t)
            textos << t;
        // Half a second into the build, as a user would.
        if (clicado < 0 && relogio.isValid() && relogio.elapsed() >= 500) {
            clicado = relogio.elapsed();
            janela.cmdCancelar()->click();
        }
    });
    observador.start(20);
    janela.setRelogioCarga([&] {
        if (!relogio.isValid())
            relogio.start();
        return relogio.elapsed();
    });
    selecionar(janela, id);
    janela.cmdSalvar()->click();
    const qint64 fim = relogio.elapsed();
    observador.stop();

    ASSERT_GE(clicado, 0) << "the window did not answer during the build";
    EXPECT_LE(fim - clicado, 2000);
    // Before the click the label said the build waited for its first row (the texts it showed before the build
    // depend on whether the observer ticked before the build's first notice).
    EXPECT_TRUE(textos.contains(modCubo::TextoEspera(0))) << textos.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(boxTexts(), QStringList{modCubo::TextoCancelado(false)});
    EXPECT_EQ(atualizacao(id), kGravada);
    EXPECT_FALSE(QFile::exists(arquivoCubo(id)));
    esperarDesbloqueada(janela, id);
}

// Until the first row each notice says the build waits for it; then each shows the rows read so far and their
// rate in the program's language, Cancel clear of the text and where it stood from the build's start; the
// count never falls.
TEST_F(GerarCuboTest, TheWindowShowsTheRowsReadAndTheRateWhileTheCubeBuilds)
{
    const qint32 id = incluirFonte(QStringLiteral("Grande"),
                                   QStringLiteral("SELECT a.Regiao, a.Valor FROM Vendas a, Vendas b"), true, regiaoValor());
    for (const int idioma : {1, 2}) {
        SCOPED_TRACE(idioma);
        modSistema::Idioma = idioma;
        IdiomaPrograma::Aplicar(modSistema::Idioma);
        services->requests.clear();
        frmFonteDados janela;
        janela.show();
        struct Aviso {
            QString texto;
            bool cancelarVisivel;
            QRect cancelar, rotulo, salvar;
            bool inteiro;  // the label has the room its text needs, on one line or wrapped
        };
        QList<Aviso> avisos;
        qint64 agora = 0;
        // Every reading of the clock is a notice interval later; the clock is read at each notice,
        // after the window showed the one before. Cancel ends the build after a few notices.
        janela.setRelogioCarga([&] {
            const QLabel* rotulo = janela.lblAtualizacao();
            if (avisos.isEmpty() || avisos.last().texto != rotulo->text())
                avisos << Aviso{rotulo->text(), janela.cmdCancelar()->isVisible(), janela.cmdCancelar()->geometry(),
                                rotulo->geometry(), janela.cmdSalvar()->geometry(),
                                rotulo->wordWrap() ? rotulo->height() >= rotulo->heightForWidth(rotulo->width())
                                                   : rotulo->width() >= rotulo->fontMetrics().horizontalAdvance(rotulo->text())};
            if (avisos.size() >= 4 && avisos.last().texto.contains(texto(471)) && !janela.CancelarProcessamento())
                QMetaObject::invokeMethod(janela.cmdCancelar(), [&janela] { janela.cmdCancelar()->click(); },
                                          Qt::QueuedConnection);
            return agora += 3000;
        });
        selecionar(janela, id);
        janela.cmdSalvar()->click();
        ASSERT_GE(avisos.size(), 3);
        EXPECT_EQ(avisos.first().texto, texto(252));

        const QLocale local;
        const QRegularExpression espera(QStringLiteral("^%1 ([0-9%2]+) s$")
                                            .arg(QRegularExpression::escape(texto(540)),
                                                 QRegularExpression::escape(local.groupSeparator())));
        const QRegularExpression forma(QStringLiteral("^%1 ([0-9%2]+) %3( \\(([0-9%2]+) %4\\))?$")
                                           .arg(QRegularExpression::escape(texto(252)),
                                                QRegularExpression::escape(local.groupSeparator()),
                                                QRegularExpression::escape(texto(471)), QRegularExpression::escape(texto(472))));
        qint64 anterior = 0;
        int comTaxa = 0;
        bool contando = false;
        for (const Aviso& a : avisos.mid(1)) {
            SCOPED_TRACE(a.texto.toStdString());
            EXPECT_EQ(a.cancelar, avisos.first().cancelar);
            if (!contando && espera.match(a.texto).hasMatch())
                continue;
            contando = true;
            const QRegularExpressionMatch m = forma.match(a.texto);
            ASSERT_TRUE(m.hasMatch());
            bool lido = false;
            const qint64 registros = local.toLongLong(m.captured(1), &lido);
            EXPECT_TRUE(lido);
            EXPECT_GE(registros, qMax(anterior, qint64(1)));
            EXPECT_LE(registros, 1000000);
            anterior = registros;
            // The rate, once the window's timer has run a millisecond.
            if (m.hasCaptured(3)) {
                local.toLongLong(m.captured(3), &lido);
                EXPECT_TRUE(lido);
                ++comTaxa;
            }
            EXPECT_TRUE(a.cancelarVisivel);
            // The whole text shows, Cancel right of it at its top and clear of Save, its caption whole.
            EXPECT_TRUE(a.inteiro);
            EXPECT_GT(a.cancelar.left(), a.rotulo.right());
            EXPECT_EQ(a.cancelar.top(), a.rotulo.top());
            EXPECT_LT(a.cancelar.right(), a.salvar.left());
            EXPECT_GE(a.cancelar.size().width(), janela.cmdCancelar()->sizeHint().width());
            EXPECT_GE(a.cancelar.size().height(), janela.cmdCancelar()->sizeHint().height());
        }
        EXPECT_GT(comTaxa, 0);
        EXPECT_TRUE(janela.CancelarProcessamento());
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts().first().startsWith(texto(438)));
        esperarDesbloqueada(janela, id);
    }
    modSistema::Idioma = 1;
    QLocale::setDefault(QLocale::system());
}

TEST_F(GerarCuboTest, AConnectionOfAnotherDeveloperFailsTheFetchAndKeepsTheOlderFile)
{
    modSistema::SenhaDesenvolvedor = QStringLiteral("xyz");
    const qint32 id = incluirFonte(QStringLiteral("Alheia"), QStringLiteral("SELECT * FROM Vendas"), true, regiaoValor());
    modSistema::SenhaDesenvolvedor = QStringLiteral("abc");
    gravar(arquivoCubo(id), "cubo antigo");
    frmFonteDados janela;
    selecionar(janela, id);
    EXPECT_EQ(janela.txtTextoConexao()->text(), texto(442));
    janela.txtDescricao()->setPlainText(QStringLiteral("gravada"));
    janela.cmdSalvar()->click();
    const QStringList caixas = boxTexts();
    ASSERT_EQ(caixas.size(), 1);
    EXPECT_TRUE(caixas[0].startsWith(falhaFonte())) << caixas[0].toStdString();
    EXPECT_GT(caixas[0].size(), falhaFonte().size());
    EXPECT_EQ(services->requestsOf(QStringLiteral("messageBox"))[0].style, platform::vbOKOnly | platform::vbExclamation);
    EXPECT_EQ(services->requestsOf(QStringLiteral("messageBox"))[0].title, texto(267));
    EXPECT_EQ(conteudo(arquivoCubo(id)), QByteArray("cubo antigo"));
    EXPECT_EQ(atualizacao(id), kGravada);
    EXPECT_EQ(lerGravado(QStringLiteral("SELECT Descricao FROM Fonte_Dados WHERE ID_Fonte_Dados = %1").arg(id)).toString(),
              QStringLiteral("gravada"));
    esperarDesbloqueada(janela, id);

    // Without importing, the same source still gets its file, with no connection in it.
    run(QStringLiteral("UPDATE Fonte_Dados SET Importar_Dados = 0 WHERE ID_Fonte_Dados = ?"), {Variant(id)});
    services->requests.clear();
    selecionar(janela, id);
    janela.cmdSalvar()->click();
    EXPECT_EQ(boxTexts(), QStringList{sucesso(QStringLiteral("00:00:00"))});
    EXPECT_EQ(carregarCubo(id)->DCConnect(), QString());
}

TEST_F(GerarCuboTest, AFailedBuildSaysWhyAndLeavesTheStampAndTheOlderFile)
{
    const struct {
        const char* caso;
        QString instrucao;
        QString conexao;
        bool pasta;            // a folder stands where the file goes
        QString mensagem;      // how the box begins
        QString contem;        // what it holds besides
    } casos[] = {
        {"a value that fails as its row is read", kFalhaNaLeitura, QString(), false, falhaFonte(), QStringLiteral("integer overflow")},
        {"missing file", QStringLiteral("SELECT * FROM Vendas"),
         QStringLiteral("Provider=QSQLITE;Data Source=%1/faltando.db").arg(testing_support::programFolder()), false, falhaFonte(),
         QString()},
        {"folder in the file's place", QStringLiteral("SELECT * FROM Vendas"), QString(), true,
         texto(989) + QStringLiteral("\r\r") + texto(449) + QStringLiteral("\r\r"), QStringLiteral("Path/File access error")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const qint32 id = incluirFonte(QString::fromUtf8(c.caso), c.instrucao, true, regiaoValor(), c.conexao);
        if (c.pasta)
            ASSERT_TRUE(QDir().mkpath(arquivoCubo(id)));
        else
            gravar(arquivoCubo(id), "cubo antigo");
        services->requests.clear();
        {
            frmFonteDados janela;
            selecionar(janela, id);
            janela.cmdSalvar()->click();
            const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
            ASSERT_EQ(caixas.size(), 1);
            EXPECT_TRUE(caixas[0].text.startsWith(c.mensagem)) << caixas[0].text.toStdString();
            EXPECT_TRUE(caixas[0].text.contains(c.contem)) << caixas[0].text.toStdString();
            EXPECT_GT(caixas[0].text.size(), c.mensagem.size());
            // The box ends saying that the source was saved and which cube it keeps.
            EXPECT_TRUE(caixas[0].text.endsWith(QStringLiteral("\r\r") + modCubo::TextoNaoGerado(!c.pasta)))
                << caixas[0].text.toStdString();
            EXPECT_EQ(caixas[0].style, platform::vbOKOnly | platform::vbExclamation);
            esperarDesbloqueada(janela, id);
        }
        EXPECT_EQ(atualizacao(id), kGravada);
        if (c.pasta)
            EXPECT_TRUE(QFileInfo(arquivoCubo(id)).isDir());
        else
            EXPECT_EQ(conteudo(arquivoCubo(id)), QByteArray("cubo antigo"));
    }
}

// One rule for every build that does not finish: Save has stored the edited statement and connection, the source
// keeps its earlier cube and stamp, or stays without a cube when it had none, and the one box says so, after the
// reason of a failure or the word of a cancel. A source never built says that no cube was written.
TEST_F(GerarCuboTest, ABuildThatDoesNotFinishSaysTheSourceWasSavedAndWhichCubeRemains)
{
    const qint32 construida = incluirFonte(QStringLiteral("Construída"), QStringLiteral("SELECT * FROM Vendas"), true, regiaoValor());
    gravar(arquivoCubo(construida), "cubo completo");
    const qint32 nova = incluirFonte(QStringLiteral("Nova"), QStringLiteral("SELECT * FROM Vendas"), true, regiaoValor());
    frmFonteDados janela;
    for (const auto& [id, anterior] : {std::pair{construida, true}, std::pair{nova, false}}) {
        SCOPED_TRACE(anterior ? "built before" : "never built");
        services->requests.clear();
        selecionar(janela, id);
        janela.txtInstrucaoSQL()->setText(kFalhaNaLeitura);
        janela.cmdSalvar()->click();
        const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_TRUE(caixas[0].text.startsWith(falhaFonte())) << caixas[0].text.toStdString();
        EXPECT_TRUE(caixas[0].text.endsWith(QStringLiteral("\r\r") + texto(988) + QLatin1Char(' ') + texto(anterior ? 960 : 961)))
            << caixas[0].text.toStdString();
        EXPECT_EQ(caixas[0].title, texto(267));
        // What Save stored stays stored; the cube and its stamp are the earlier ones.
        EXPECT_EQ(lerGravado(QStringLiteral("SELECT Instrucao_SQL FROM Fonte_Dados WHERE ID_Fonte_Dados = %1").arg(id)).toString(),
                  kFalhaNaLeitura);
        EXPECT_EQ(atualizacao(id), kGravada);
        if (anterior)
            EXPECT_EQ(conteudo(arquivoCubo(id)), QByteArray("cubo completo"));
        else
            EXPECT_FALSE(QFile::exists(arquivoCubo(id)));
        esperarDesbloqueada(janela, id);
    }
    // A cancel says the same after its own word.
    EXPECT_EQ(modCubo::TextoCancelado(true), texto(438) + QStringLiteral("\r\r") + texto(988) + QLatin1Char(' ') + texto(960));
    EXPECT_EQ(modCubo::TextoCancelado(false), texto(438) + QStringLiteral("\r\r") + texto(988) + QLatin1Char(' ') + texto(961));
}

TEST_F(GerarCuboTest, EscapeAndCloseDuringABuildAreRefused)
{
    const qint32 id = incluirFonte(QStringLiteral("Vendas"), QStringLiteral("SELECT * FROM Vendas"), true, regiaoValor());
    frmFonteDados janela;
    janela.show();
    selecionar(janela, id);
    // Both wait in the queue for the build's first yield.
    QCoreApplication::postEvent(&janela, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QMetaObject::invokeMethod(&janela, [&janela] { janela.close(); }, Qt::QueuedConnection);
    janela.cmdSalvar()->click();
    EXPECT_TRUE(janela.isVisible());
    EXPECT_EQ(boxTexts(), QStringList{sucesso(QStringLiteral("00:00:00"))});
    EXPECT_EQ(carregarCubo(id)->factRowCount(), 1000);
    esperarDesbloqueada(janela, id);
    // Once the build is over Escape closes the window again, rolling the new transaction back.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&janela, &escape);
    EXPECT_FALSE(janela.isVisible());
    EXPECT_FALSE(modADO::Conexao->inTransaction());
}
