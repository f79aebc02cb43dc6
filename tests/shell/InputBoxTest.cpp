/*
 * Tests how the program asks for a text, then the windows that are moved without a title bar.
 * Scripted services first supply the answers, which fixes how SolicitarTexto treats blanks,
 * cancelling and the length limit. The fixture then installs the program's own services, so a real
 * frmEntradaDados opens modally, and an action queued beforehand plays the user from inside the
 * box's event loop. The last tests cover the single frmProcessando, its cancel flag and its
 * delayed deletion, and dragging both kinds of window by their body or labels.
 */
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "shell/ProgramServices.h"
#include "shell/frmEntradaDados.h"
#include "shell/modSistema.h"
#include "ui/frmProcessando.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Sends press and release straight to the widget, so the focus does not matter. A line edit
// inserts the text carried by the event, while keys such as Return are recognised by their code.
void tecla(QWidget* alvo, int codigo, const QString& texto = QString())
{
    QKeyEvent aperta(QEvent::KeyPress, codigo, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &aperta);
    QKeyEvent solta(QEvent::KeyRelease, codigo, Qt::NoModifier, texto);
    QApplication::sendEvent(alvo, &solta);
}

void digitar(QWidget* alvo, const QString& texto)
{
    // Letters all go out as Key_A, because the field inserts the event's text and not its code:
    // Norte is five presses of that key with five different texts.
    for (const QChar c : texto)
        tecla(alvo, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, QString(c));
}

TEST(SolicitarTexto, AnswersOfTheInstalledServices)
{
    platform::ScriptedServices services;
    // A maximum of 0 means no limit, while 3 cuts abcdef to abc. A missing answer is a cancel and
    // comes back as the marker text, whereas an empty string is an answer in its own right and
    // stays empty.
    const struct {
        std::optional<QString> resposta;
        qint32 maximo;
        QString esperado;
    } casos[] = {
        {QStringLiteral("  Vendas  "), 0, QStringLiteral("  Vendas  ")},
        {QString(), 0, QString()},
        {std::nullopt, 0, QStringLiteral("**CANCELADO**")},
        {QStringLiteral("**CANCELADO**"), 0, QStringLiteral("**CANCELADO**")},
        {QStringLiteral("abcdef"), 3, QStringLiteral("abc")},
    };
    for (const auto& c : casos) {
        services.inputBoxAnswers.enqueue(c.resposta);
        EXPECT_EQ(modSistema::SolicitarTexto(QStringLiteral("Nome:"), QStringLiteral("Área"),
                                             QStringLiteral("Área 2"), c.maximo),
                  c.esperado);
    }
    const auto pedidos = services.requestsOf(QStringLiteral("inputBox"));
    // One request for each row above, so adding a row raises this number.
    ASSERT_EQ(pedidos.size(), 5);
    EXPECT_EQ(pedidos[0].text, QStringLiteral("Nome:"));
    EXPECT_EQ(pedidos[0].title, QStringLiteral("Área"));
}

// The program's own box, driven the way a user would.
class CaixaDeEntrada : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
        platform::Services::install(&m_servicos);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it has to be withdrawn
        // before the fixture is destroyed.
        platform::Services::install(nullptr);
        platform::TwipsPerPixel::setOverride(0);
        modSistema::Idioma = 1;
    }

    // Runs the action on the box once it is shown, and returns what SolicitarTexto gave.
    QString perguntar(const QString& padrao, const std::function<void(frmEntradaDados*)>& acao)
    {
        QObject contexto;
        // SolicitarTexto blocks until the box closes, so the action has to be queued before the
        // call; the timer fires once the box's event loop runs. If no box ever opens, the end of
        // contexto cancels the timer, and the references captured here are not used after they are
        // gone.
        QTimer::singleShot(0, &contexto, [&] {
            auto* caixa = qobject_cast<frmEntradaDados*>(QApplication::activeModalWidget());
            // A failed assertion leaves only this lambda, and SolicitarTexto carries on.
            ASSERT_NE(caixa, nullptr);
            caixa->activateWindow();
            acao(caixa);
            // Anything the action left open is cancelled, so a failing case cannot hang the test.
            if (caixa->isVisible())
                caixa->cmdFechar()->click();
        });
        return modSistema::SolicitarTexto(QStringLiteral("Nome da área:"), QStringLiteral("Nova área"), padrao);
    }

    shell::ProgramServices m_servicos;
};

TEST_F(CaixaDeEntrada, ButtonsEnterAndClosingGiveTheirAnswers)
{
    // OK and both Enter keys return what the field holds, empty text included; Cancel and closing
    // the window return the marker.
    const struct {
        const char* nome;
        QString padrao;
        std::function<void(frmEntradaDados*)> acao;
        QString esperado;
    } casos[] = {
        {"OK keeps blanks", QStringLiteral("x"),
         [](frmEntradaDados* c) {
             // The default x is selected when the box opens, so the first typed character replaces
             // it. The blanks at both ends must survive.
             digitar(c->txtTexto(), QStringLiteral("  Norte  "));
             c->cmdOK()->click();
         },
         QStringLiteral("  Norte  ")},
        {"Enter on an empty box", QStringLiteral("Área 2"),
         [](frmEntradaDados* c) {
             c->txtTexto()->clear();
             tecla(c->txtTexto(), Qt::Key_Return);
         },
         QString()},
        {"Enter keeps the default", QStringLiteral("Área 2"),
         [](frmEntradaDados* c) { tecla(c->txtTexto(), Qt::Key_Enter); }, QStringLiteral("Área 2")},
        {"Cancel", QStringLiteral("Área 2"), [](frmEntradaDados* c) { c->cmdFechar()->click(); },
         QStringLiteral("**CANCELADO**")},
        {"closing the box", QStringLiteral("Área 2"), [](frmEntradaDados* c) { c->close(); },
         QStringLiteral("**CANCELADO**")},
        {"Escape means nothing", QStringLiteral("Área 2"),
         [](frmEntradaDados* c) {
             // A QDialog closes on Escape unless it is told otherwise. Here the box must ignore
             // the key, so it is still open and OK then returns the untouched default.
             tecla(c->txtTexto(), Qt::Key_Escape);
             EXPECT_TRUE(c->isVisible());
             c->cmdOK()->click();
         },
         QStringLiteral("Área 2")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(perguntar(c.padrao, c.acao), c.esperado);
    }
}

TEST_F(CaixaDeEntrada, TheDefaultTextIsSelectedSoTypingReplacesIt)
{
    QString selecionado;
    QString titulo;
    QString mensagem;
    const QString resposta = perguntar(QStringLiteral("Painel 3"), [&](frmEntradaDados* c) {
        // Read before typing, because the first character replaces the selection.
        selecionado = c->txtTexto()->selectedText();
        titulo = c->lblTitulo()->text();
        mensagem = c->lblMensagem()->text();
        digitar(c->txtTexto(), QStringLiteral("Metas"));
        tecla(c->txtTexto(), Qt::Key_Return);
    });
    EXPECT_EQ(selecionado, QStringLiteral("Painel 3"));
    EXPECT_EQ(titulo, QStringLiteral("Nova área"));
    EXPECT_EQ(mensagem, QStringLiteral("Nome da área:"));
    EXPECT_EQ(resposta, QStringLiteral("Metas"));

    // Each box is new and in the current language; a long message wraps and the box grows.
    modSistema::Idioma = 2;
    QString ok, cancelar;
    int altura = 0;
    // The action only reads, so perguntar cancels the box afterwards and the answer is of no
    // interest.
    perguntar(QString(), [&](frmEntradaDados* c) {
        ok = c->cmdOK()->text();
        cancelar = c->cmdFechar()->text();
        altura = c->height();
    });
    EXPECT_EQ(ok, QStringLiteral("OK"));
    EXPECT_EQ(cancelar, QStringLiteral("Cancel"));
    EXPECT_EQ(altura, 232);

    frmEntradaDados longa;
    // Forty repeats make 320 characters, more than one line holds. The box is never shown, so
    // Preparar itself has to settle the new height and move the field and the button down.
    longa.Preparar(QStringLiteral("T"), QString(QStringLiteral("palavra ")).repeated(40), QString(), 0);
    EXPECT_GT(longa.height(), 232);
    EXPECT_GT(longa.txtTexto()->y(), longa.lblMensagem()->geometry().bottom());
    EXPECT_GT(longa.cmdOK()->y(), longa.txtTexto()->geometry().bottom());
}

TEST(BusyWindow, OneAtATimeAndCancelStopsTheDownload)
{
    platform::TwipsPerPixel::setOverride(15);
    for (const int idioma : {1, 2}) {
        modSistema::Idioma = idioma;
        // Cleared in each round, so that finding it set later is the work of the button.
        modSistema::CancelarDownload = false;
        QWidget dono;
        frmProcessando* janela = frmProcessando::Carregar(&dono);
        // A second call must hand back the window that is already there and not build another.
        EXPECT_EQ(frmProcessando::Carregar(&dono), janela);
        EXPECT_EQ(janela->parentWidget(), &dono);
        EXPECT_EQ(janela->size(), QSize(387, 129));
        EXPECT_EQ(janela->lblMensagem()->text(), idioma == 1 ? QStringLiteral("Processando. Por favor, aguarde...")
                                                            : QStringLiteral("Processing. Please wait..."));
        EXPECT_EQ(janela->cmdCancelar()->text(), idioma == 1 ? QStringLiteral("Cancelar") : QStringLiteral("Cancel"));
        janela->show();
        EXPECT_TRUE(frmProcessando::Visivel());

        janela->cmdCancelar()->click();
        EXPECT_TRUE(modSistema::CancelarDownload);
        EXPECT_FALSE(frmProcessando::Visivel());
        QApplication::processEvents();
        // Cancel hides the window at once, but the object goes later through a deferred delete. No
        // event loop is running here to carry that out, so it is sent by hand before the instance
        // is checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(frmProcessando::Instancia(), nullptr);
    }
    modSistema::CancelarDownload = false;
    modSistema::Idioma = 1;
    platform::TwipsPerPixel::setOverride(0);
}

void arrastar(QWidget* parte, QPoint de, QPoint para)
{
    // The local point stays at 5,5 throughout and only the global one goes from de to para, so a
    // window that followed local positions would not move. As Qt reports it, the move event names
    // no button of its own and lists the left one as held.
    const QPointF local(5, 5);
    QMouseEvent aperta(QEvent::MouseButtonPress, local, local, de, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(parte, &aperta);
    QMouseEvent move(QEvent::MouseMove, local, local, para, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(parte, &move);
    QMouseEvent solta(QEvent::MouseButtonRelease, local, local, para, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(parte, &solta);
}

TEST(WindowsWithoutTitleBar, MoveWithTheLeftButtonHeldOnTheirBodyOrLabels)
{
    platform::TwipsPerPixel::setOverride(15);
    QWidget dono;
    frmProcessando* processando = frmProcessando::Carregar(&dono);
    processando->show();
    frmEntradaDados entrada;
    entrada.Preparar(QStringLiteral("Título"), QStringLiteral("Mensagem"), QString(), 0);
    entrada.show();
    QApplication::processEvents();

    // parte receives the mouse events, and janela is the window that has to follow them.
    const struct {
        const char* nome;
        QWidget* janela;
        QWidget* parte;
    } casos[] = {
        {"busy window body", processando, processando},
        {"busy window message", processando, processando->lblMensagem()},
        {"input box title", &entrada, entrada.lblTitulo()},
        {"input box message", &entrada, entrada.lblMensagem()},
        {"input box icon", &entrada, entrada.picSubTitulo()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QPoint antes = c.janela->pos();
        const QPoint de = antes + QPoint(20, 20);
        // The grabbed point must stay under the pointer: it goes from 20,20 to 70,50 relative to
        // the old position, so the window moves by 50,30.
        arrastar(c.parte, de, de + QPoint(50, 30));
        EXPECT_EQ(c.janela->pos(), antes + QPoint(50, 30));
    }
    // A button keeps its click: pressing it does not move the window.
    const QPoint antes = entrada.pos();
    arrastar(entrada.cmdOK(), antes + QPoint(200, 190), antes + QPoint(260, 220));
    EXPECT_EQ(entrada.pos(), antes);
    // Unloaded while its owner still exists, so no instance is left for a later test to find.
    frmProcessando::Descarregar();
    platform::TwipsPerPixel::setOverride(0);
}

} // namespace
