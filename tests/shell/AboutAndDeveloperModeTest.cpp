/*
 * Drives the about window and the developer password dialog as a user would, with mouse and key
 * events sent straight to their widgets, and reads the outcome from the widgets, from modSistema
 * and from the requests that the scripted services recorded. The language and the developer
 * password are shared program state, so a test sets them before it makes the window that uses
 * them. A modal window holds up the call that opened it; what happens inside it is therefore
 * scheduled beforehand with a timer.
 */
#include "shell/MainWindowFixture.h"

#include "core/modSistema.h"
#include "shell/frmModoDesenvolvedor.h"
#include "shell/frmPrincipal.h"
#include "shell/frmSobre.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

// Three rounds, because handling one event may post others, such as the activation and layout that
// follow a show.
void esvaziarEventos()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Delivers the event without the window system, so the real pointer plays no part. The first
// button is the one that changed and the second set holds those still down: a left press has the
// left button in both, its release has an empty set.
void enviarMouse(QWidget* alvo, QEvent::Type tipo, QPoint local, QPoint global, Qt::MouseButton botao,
                 Qt::MouseButtons botoes)
{
    QMouseEvent e(tipo, QPointF(local), QPointF(global), botao, botoes, Qt::NoModifier);
    QApplication::sendEvent(alvo, &e);
}

void clicar(QWidget* alvo)
{
    const QPoint p(2, 2);
    enviarMouse(alvo, QEvent::MouseButtonPress, p, alvo->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton);
    enviarMouse(alvo, QEvent::MouseButtonRelease, p, alvo->mapToGlobal(p), Qt::LeftButton, Qt::NoButton);
}

using AboutTest = MainWindowTest;

TEST_F(AboutTest, TextsInEitherLanguageAndTheLinks)
{
    const struct {
        int idioma;
        QString titulo, versao, direitos, fale, site, fechar;
    } casos[] = {
        {1, QStringLiteral("Sobre o Lumetra Dorodado Zarodoriruzo"), QStringLiteral("Versão: 1.0.0"),
         QStringLiteral("Todos os direitos reservados."), QStringLiteral("Entrar em contato conosco"),
         QStringLiteral("Visitar o nosso sítio na internet"), QStringLiteral("Fechar")},
        {2, QStringLiteral("About Lumetra Dorodado Zarodoriruzo"), QStringLiteral("Version: 1.0.0"),
         QStringLiteral("All rights reserved."), QStringLiteral("Contact us"), QStringLiteral("Visit our website"),
         QStringLiteral("Close")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        modSistema::Idioma = c.idioma;
        frmSobre sobre;
        EXPECT_EQ(sobre.lblTitulo()->text(), c.titulo);
        EXPECT_EQ(sobre.lblVersao()->text(), c.versao);
        EXPECT_EQ(sobre.lblDesenvolvimento()->text(), modSistema::ObterTexto(Texto::Copyright));
        EXPECT_FALSE(sobre.lblDesenvolvimento()->text().isEmpty());
        EXPECT_EQ(sobre.lblDireitos()->text(), c.direitos);
        EXPECT_EQ(sobre.lblFaleConosco()->text(), c.fale);
        EXPECT_EQ(sobre.lblSite()->text(), c.site);
        EXPECT_EQ(sobre.cmdFechar()->text(), c.fechar);
        // Every text fits its label.
        for (QLabel* l : {sobre.lblTitulo(), sobre.lblVersao(), sobre.lblDesenvolvimento(), sobre.lblDireitos(),
                          sobre.lblFaleConosco(), sobre.lblSite()})
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
        // The two bands take their colours from the palette, so the palette is read and not a
        // painted pixel.
        EXPECT_EQ(sobre.shpTitulo()->palette().color(QPalette::Window), QColor(13, 165, 223));
        EXPECT_EQ(sobre.shpRodape()->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
        EXPECT_EQ(sobre.size(), QSize(491, 384));
    }
    // The loop ended in language 2; the links are tried in language 1, with a window made after
    // the change.
    modSistema::Idioma = 1;
    frmSobre sobre;
    clicar(sobre.lblFaleConosco());
    clicar(sobre.lblSite());
    // The services record the addresses and the test reads them in click order: first the mail
    // link, then the site.
    const auto pedidos = services->requestsOf(QStringLiteral("openUrl"));
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(pedidos[0].text, QStringLiteral("mailto:contato@lumetra.example.com?subject=Lumetra Dorodado Zarodoriruzo&body="));
    EXPECT_EQ(pedidos[1].text, QStringLiteral("https://lumetra.example.com"));
}

TEST_F(AboutTest, HeaderButtonShowsItModallyAndCloseGivesTheFocusBack)
{
    frmPrincipal* j = abrirJanela(QString());
    j->setWindowState(Qt::WindowNoState);
    j->show();
    j->activateWindow();
    esvaziarEventos();

    QString visto, botao;
    bool focoDevolvido = false;
    // The click below does not return while the modal window is open, so this is queued first and
    // runs in that window's own event loop. If another window or none is found, it leaves the
    // texts empty and the checks after the click fail.
    QTimer::singleShot(0, [&] {
        auto* sobre = qobject_cast<frmSobre*>(QApplication::activeModalWidget());
        if (!sobre)
            return;
        visto = sobre->objectName();
        botao = sobre->cmdFechar()->text();
        sobre->cmdFechar()->click();
        esvaziarEventos();
        // Read while still inside the callback, after the close has been processed, so it tells
        // who received the activation from the closing window itself.
        focoDevolvido = QApplication::activeWindow() == j;
    });
    j->picSobre()->click();
    EXPECT_EQ(visto, QStringLiteral("frmSobre"));
    EXPECT_EQ(botao, QStringLiteral("Fechar"));
    EXPECT_TRUE(focoDevolvido);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // No message box stands in for it any more.
    EXPECT_TRUE(services->requestsOf(QStringLiteral("messageBox")).isEmpty());
}

TEST_F(AboutTest, DraggedByItsLabelsWithTheLeftButtonOnly)
{
    frmSobre sobre;
    sobre.show();
    esvaziarEventos();
    // Two handles are dragged with the left button and must take the window along; two others are
    // dragged with the right button and must leave it where it is.
    const struct {
        QWidget* alca;
        Qt::MouseButton botao;
        bool move;
    } casos[] = {
        {sobre.lblVersao(), Qt::LeftButton, true},
        {sobre.picLogo(), Qt::LeftButton, true},
        {sobre.lblTitulo(), Qt::RightButton, false},
        {sobre.picLogo1(), Qt::RightButton, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.alca->objectName().toStdString());
        // Read again on each pass, since the rows before may have moved the window.
        const QPoint antes = sobre.pos();
        const QPoint local(4, 4);
        const QPoint global = c.alca->mapToGlobal(local);
        enviarMouse(c.alca, QEvent::MouseButtonPress, local, global, c.botao, c.botao);
        // A move is caused by no button, so the first is NoButton and the held one goes in the
        // set. Both positions shift by the same 30 and 20 because the handle has not moved yet;
        // the window must then shift by exactly that much.
        enviarMouse(c.alca, QEvent::MouseMove, local + QPoint(30, 20), global + QPoint(30, 20), Qt::NoButton, c.botao);
        enviarMouse(c.alca, QEvent::MouseButtonRelease, local + QPoint(30, 20), global + QPoint(30, 20), c.botao,
                    Qt::NoButton);
        esvaziarEventos();
        EXPECT_EQ(sobre.pos(), c.move ? antes + QPoint(30, 20) : antes);
    }
}

using DeveloperModeTest = MainWindowTest;

TEST_F(DeveloperModeTest, OkEnterAndCancel)
{
    enum Acao { Ok, Enter, Cancelar, Escape };
    // Each row gives the password before the dialog, the text typed, the way out and the password
    // expected after. OK with an empty field clears "antiga", blanks around a password are kept,
    // and Cancel and Escape leave the old one in place.
    const struct {
        QString anterior, digitado;
        Acao acao;
        QString esperado;
    } casos[] = {
        {QStringLiteral("antiga"), QString(), Ok, QString()},
        {QString(), QStringLiteral("s3gr3do"), Ok, QStringLiteral("s3gr3do")},
        {QString(), QStringLiteral(" com brancos "), Enter, QStringLiteral(" com brancos ")},
        {QStringLiteral("antiga"), QStringLiteral("nova"), Cancelar, QStringLiteral("antiga")},
        {QStringLiteral("antiga"), QStringLiteral("nova"), Escape, QStringLiteral("antiga")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado.toStdString());
        modSistema::SenhaDesenvolvedor = c.anterior;
        frmModoDesenvolvedor modo;
        modo.show();
        esvaziarEventos();
        // Each opening starts empty and masked with "*", whatever the password is.
        EXPECT_TRUE(modo.txtSenha()->text().isEmpty());
        EXPECT_EQ(modo.txtSenha()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(modo.txtSenha()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, modo.txtSenha()),
                  '*');
        EXPECT_FALSE(modo.chkExibirSenha()->isChecked());
        modo.txtSenha()->setText(c.digitado);
        switch (c.acao) {
        case Ok: modo.cmdOK()->click(); break;
        case Enter: {
            // Sent to the field, where a user would press it, and with the "\r" a real key
            // carries, so that the check below can tell whether the character got into the text.
            QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(modo.txtSenha(), &tecla);
            // Swallowed: nothing was typed.
            EXPECT_EQ(modo.txtSenha()->text(), c.digitado);
            break;
        }
        case Cancelar: modo.cmdFechar()->click(); break;
        case Escape: {
            // Escape goes to the dialog and not to the field.
            QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&modo, &tecla);
            break;
        }
        }
        EXPECT_FALSE(modo.isVisible());
        EXPECT_EQ(modSistema::SenhaDesenvolvedor, c.esperado);
    }
}

TEST_F(DeveloperModeTest, ShowPasswordTogglesTheMaskAndKeepsTheFieldSelected)
{
    frmModoDesenvolvedor modo;
    EXPECT_EQ(modo.lblTitulo()->text(), QStringLiteral("Modo desenvolvedor"));
    EXPECT_EQ(modo.lblSenha()->text(), QStringLiteral("Senha:"));
    EXPECT_EQ(modo.chkExibirSenha()->text(), QStringLiteral("Exibir senha"));
    EXPECT_EQ(modo.picAjuda1()->toolTip(), QStringLiteral("Senha para criptografar ou descriptografar o texto de conexão"));
    EXPECT_EQ(modo.cmdOK()->text(), QStringLiteral("OK"));
    EXPECT_EQ(modo.cmdFechar()->text(), QStringLiteral("Cancelar"));
    modo.show();
    modo.activateWindow();
    esvaziarEventos();
    modo.txtSenha()->setText(QStringLiteral("abc"));
    // On, off and on again: the last pass shows that the mask can be lifted a second time.
    for (const bool marcado : {true, false, true}) {
        SCOPED_TRACE(marcado);
        // Selection and focus are taken away first, and click() does not move the focus by itself.
        // When the field has both again afterwards, the check box's handler gave them back.
        modo.txtSenha()->deselect();
        modo.cmdOK()->setFocus();
        modo.chkExibirSenha()->click();
        EXPECT_EQ(modo.chkExibirSenha()->isChecked(), marcado);
        EXPECT_EQ(modo.txtSenha()->echoMode(), marcado ? QLineEdit::Normal : QLineEdit::Password);
        EXPECT_TRUE(modo.txtSenha()->hasFocus());
        EXPECT_EQ(modo.txtSenha()->selectedText(), QStringLiteral("abc"));
    }
}

} // namespace
