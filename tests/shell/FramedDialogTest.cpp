/*
 * Checks the frame that the program's dialogs share: title band, footer, close button, tab order,
 * error box and row fitting. A table of factories opens nine dialogs one after another and puts
 * each through the same assertions, so a further dialog needs just one more row. Two small
 * subclasses reach what the frame offers to classes derived from it: one throws from a click
 * handler and counts confirmations, the other makes the row fitting callable. The fixture fixes
 * the twips scale and the language before each test, and its scripted services keep the message
 * boxes requested, which the error test reads back.
 */
#include "charts/frmMetas.h"
#include "datasources/frmFonteDados.h"
#include "platform/RuntimeError.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "refresh/frmListaFTP.h"
#include "refresh/frmLogin.h"
#include "refresh/frmProcessamento.h"
#include "shell/frmEntradaDados.h"
#include "shell/frmModoDesenvolvedor.h"
#include "shell/frmSobre.h"
#include "shell/modSistema.h"
#include "ui/FramedDialog.h"
#include "ui/WindowRegistry.h"
#include "views/frmMarcador.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Readable rectangles in failure messages.
inline void PrintTo(const QRect& r, std::ostream* out)
{
    *out << '(' << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
}

namespace {

class FramedDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fifteen twips make one pixel here whatever the screen is, so sizes given in twips come
        // out as fixed pixel sizes: 6000 twips are 400 pixels.
        platform::TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
    }
    // The override is process-wide; without this, tests that run later in the same binary would
    // inherit the scale.
    void TearDown() override { platform::TwipsPerPixel::setOverride(0); }

    // Built together with the fixture, so it is in place before SetUp runs and lasts until after
    // TearDown.
    platform::ScriptedServices services;
};

// The last widget of the window's tab order that can take the focus.
QWidget* ultimaParadaTab(QWidget* janela)
{
    // The focus chain is a ring, so the widget before the window is the last one in it. The walk
    // goes backwards past labels and bands, which lack Qt::TabFocus, and stops at the window
    // itself when nothing inside takes the focus.
    QWidget* w = janela->previousInFocusChain();
    while (w != janela && !(w->focusPolicy() & Qt::TabFocus))
        w = w->previousInFocusChain();
    return w;
}

TEST_F(FramedDialogTest, EveryDialogHasTheSameFrameWithCloseLastInTheTabOrder)
{
    using Fabrica = std::function<std::unique_ptr<shell::FramedDialog>()>;
    // criar is a function and not a ready dialog, so each dialog is built inside the loop and
    // destroyed at the end of its turn. fechar is the caption expected in language 1.
    const struct {
        const char* nome;
        Fabrica criar;
        QString fechar;
    } casos[] = {
        {"frmSobre", [] { return std::make_unique<frmSobre>(); }, QStringLiteral("Fechar")},
        {"frmModoDesenvolvedor", [] { return std::make_unique<frmModoDesenvolvedor>(); }, QStringLiteral("Cancelar")},
        {"frmEntradaDados", [] { return std::make_unique<frmEntradaDados>(); }, QStringLiteral("Cancelar")},
        {"frmLogin", [] { return std::make_unique<frmLogin>(); }, QStringLiteral("Fechar")},
        {"frmListaFTP", [] { return std::make_unique<frmListaFTP>(QStringLiteral("Pasta")); }, QStringLiteral("Fechar")},
        {"frmMetas", [] { return std::make_unique<frmMetas>(); }, QStringLiteral("Fechar")},
        {"frmMarcador", [] { return std::make_unique<frmMarcador>(); }, QStringLiteral("Fechar")},
        {"frmFonteDados", [] { return std::make_unique<frmFonteDados>(); }, QStringLiteral("Fechar")},
        {"frmProcessamento", [] { return std::make_unique<frmProcessamento>(); }, QStringLiteral("Fechar")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::unique_ptr<shell::FramedDialog> d = c.criar();
        d->show();
        EXPECT_EQ(d->objectName(), QString::fromLatin1(c.nome));
        // The test registers nothing itself: by the time the dialog is shown it must have entered
        // the registry on its own, under the same name as its object name.
        EXPECT_EQ(shell::WindowRegistry::instance().kind(d.get()), QString::fromLatin1(c.nome));
        EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);

        // Blue title band across the top with the white title on it, grey footer with Close inside.
        EXPECT_EQ(d->shpTitulo()->palette().color(QPalette::Window), QColor(13, 165, 223));
        EXPECT_EQ(d->shpTitulo()->geometry(), QRect(0, 0, d->width(), 65));
        EXPECT_EQ(d->lblTitulo()->palette().color(QPalette::WindowText), QColor(Qt::white));
        // As plain text, a title that contains a character such as < is shown as it stands and not
        // parsed as markup.
        EXPECT_EQ(d->lblTitulo()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(d->shpTitulo()->geometry().contains(d->lblTitulo()->geometry()));
        EXPECT_EQ(d->shpRodape()->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
        // QRect::right() and bottom() name the last pixel inside the rectangle, x + width - 1,
        // hence the - 1. The footer must end exactly at the right edge, but it may run past the
        // bottom one.
        EXPECT_EQ(d->shpRodape()->geometry().right(), d->width() - 1);
        EXPECT_GE(d->shpRodape()->geometry().bottom(), d->height() - 1);
        EXPECT_TRUE(d->shpRodape()->geometry().contains(d->cmdFechar()->geometry()));
        EXPECT_EQ(d->cmdFechar()->text(), c.fechar);

        // Close ends the tab order although the frame is built before the dialog's controls.
        EXPECT_EQ(ultimaParadaTab(d.get()), d->cmdFechar());

        // The thin grey line at the window's edges between the bands.
        const QImage imagem = d->grab().toImage();
        // The columns 0 and width - 1 are the outermost ones, so a line drawn one pixel further in
        // fails. The streamed point tells which side it was.
        for (const QPoint p : {QPoint(0, d->height() / 2), QPoint(d->width() - 1, d->height() / 2)})
            EXPECT_EQ(QColor(imagem.pixel(p)), QColor(0xB4, 0xB4, 0xB4)) << p.x() << ',' << p.y();
        d->hide();
    }
}

// A dialog of the frame with a field and a button of its own, for what the frame offers its dialogs.
class DialogoDeTeste : public shell::FramedDialog {
public:
    // The base constructor builds the whole frame, close button included, before the two controls
    // below exist. That is the order in which the tab order has to be put right afterwards.
    explicit DialogoDeTeste(std::optional<Texto> textoErro)
        : shell::FramedDialog(nullptr, {.name = QStringLiteral("DialogoDeTeste"),
                                        .width = 6000,
                                        .height = 4000,
                                        .titleText = Texto::Sobre,
                                        .errorText = textoErro})
    {
        // At 15 twips to a pixel this comes to position 16,80 and a size of 200 by 24 pixels,
        // which is below the title band of 65.
        campo = control<QLineEdit>(this, QStringLiteral("campo"), twips(240, 1200, 3000, 360));
        falhar = control<QPushButton>(this, QStringLiteral("falhar"), twips(240, 1800, 1335, 615));
        // An exception must not travel out of a slot through Qt's event handling. protegido wraps
        // the handler, so the throw ends as the message box that the error test counts.
        connect(falhar, &QPushButton::clicked, this, protegido([](bool) {
                    throw platform::RuntimeError(5, QStringLiteral("Invalid procedure call"), QStringLiteral("teste"));
                }));
        // Counting instead of closing leaves the dialog open, so several key presses can be sent
        // to the same one.
        ConfirmarComEnter(campo, [this] { ++confirmacoes; });
    }
    QLineEdit* campo;
    QPushButton* falhar;
    int confirmacoes = 0;
};

// The frame's row fitting, open to the test.
class Linha : public shell::FramedDialog {
public:
    using shell::FramedDialog::AjustarLinha;
};

TEST_F(FramedDialogTest, ARowGivesItsCaptionsTheirWidthFromItsFixedEdge)
{
    QWidget pai;
    pai.resize(600, 100);
    // The style decides how far a gap may shrink, so the expected position is computed from its
    // metric and not written as a number.
    const int espaco = pai.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    // These helpers parent their widgets to pai, which deletes them when the test ends.
    const auto rotulo = [&](const QString& texto, QRect lugar) {
        auto* l = new QLabel(texto, &pai);
        l->setGeometry(lugar);
        return l;
    };
    const auto botao = [&](const QString& texto, QRect lugar) {
        auto* b = new QPushButton(texto, &pai);
        b->setGeometry(lugar);
        return b;
    };
    const auto caixa = [&](QRect lugar) {
        auto* c = new QLineEdit(&pai);
        c->setGeometry(lugar);
        return c;
    };
    // Text widths depend on the font and the style, so the expected widths come from the size
    // hints.
    const auto largura = [](const QWidget* w) { return w->sizeHint().width(); };

    // A label too narrow pushes the close control after it, keeping their gap of 2 pixels.
    QLabel* longo = rotulo(QStringLiteral("Tabelas e visões (origem):"), QRect(10, 0, 20, 20));
    // The label covers columns 10 to 29 and the button starts at 32, which leaves 30 and 31 free;
    // hence right() + 3 below.
    QPushButton* colado = botao(QStringLiteral("Excluir"), QRect(32, 0, 200, 20));
    // A control far enough away stays where it is.
    QLabel* curto = rotulo(QStringLiteral("Descrição:"), QRect(10, 30, 5, 20));
    // The label has 290 columns to grow into before it would reach this one at 300.
    QLabel* distante = rotulo(QStringLiteral("Nome:"), QRect(300, 30, 200, 20));
    // A wide gap shrinks to the style's spacing before the control after it moves.
    QLabel* medio = rotulo(QStringLiteral("Fonte de dados (origem):"), QRect(10, 60, 5, 20));
    // The gap before this one starts at 25 pixels, columns 15 to 39.
    QLabel* perto = rotulo(QStringLiteral("Nome:"), QRect(40, 60, 200, 20));
    // Fixed on the right: the button widens leftwards and the box before it gives up the width;
    // gaps of 4 pixels.
    QLineEdit* campo = caixa(QRect(10, 90, 402, 20));
    // Covers columns 416 to 425. Column 425 has to stay its right edge whatever width it gets,
    // four pixels before fechar.
    QPushButton* procurar = botao(QStringLiteral("Procurar"), QRect(416, 90, 10, 20));
    QPushButton* fechar = botao(QStringLiteral("Fechar"), QRect(430, 90, 150, 20));

    // A second run, as after the captions change, finds nothing more to do.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        Linha::AjustarLinha({longo, colado});
        Linha::AjustarLinha({curto, distante});
        Linha::AjustarLinha({medio, perto});
        Linha::AjustarLinha({campo, procurar, fechar}, Qt::RightEdge);
        EXPECT_EQ(longo->geometry(), QRect(10, 0, largura(longo), 20));
        EXPECT_EQ(colado->geometry(), QRect(longo->geometry().right() + 3, 0, 200, 20));
        EXPECT_EQ(curto->geometry(), QRect(10, 30, largura(curto), 20));
        EXPECT_EQ(distante->geometry(), QRect(300, 30, 200, 20));
        EXPECT_EQ(medio->geometry(), QRect(10, 60, largura(medio), 20));
        EXPECT_EQ(perto->geometry(), QRect(medio->geometry().right() + 1 + espaco, 60, 200, 20));
        EXPECT_EQ(fechar->geometry(), QRect(430, 90, 150, 20));
        // Right edges are inclusive. A button 80 pixels wide would start at 425 - 80 + 1 = 346,
        // and the box would end at 341, leaving the four columns 342 to 345 free.
        EXPECT_EQ(procurar->geometry(), QRect(QPoint(425 - largura(procurar) + 1, 90), QPoint(425, 109)));
        EXPECT_EQ(campo->geometry(), QRect(QPoint(10, 90), QPoint(procurar->x() - 5, 109)));
    }
}

TEST_F(FramedDialogTest, AFailedHandlerIsShownWithTheFramesErrorText)
{
    // Without an error text the box shows the exception's message alone; with one, that text comes
    // first and the message follows after two carriage returns. The table is built after SetUp, so
    // ObterTexto already answers in language 1.
    const struct {
        std::optional<Texto> textoErro;
        QString esperado;
    } casos[] = {
        {std::nullopt, QStringLiteral("Invalid procedure call")},
        {Texto::ErroDesconhecido, modSistema::ObterTexto(Texto::ErroDesconhecido) + QStringLiteral("\r\rInvalid procedure call")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado.toStdString());
        // Requests pile up over the cases; after clearing, a count of one means this click alone.
        services.requests.clear();
        DialogoDeTeste d(c.textoErro);
        // click() runs the handler before it returns, so the box is already recorded on the next
        // line, and the dialog need not be shown.
        EXPECT_NO_THROW(d.falhar->click());
        const auto caixas = services.requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_EQ(caixas[0].text, c.esperado);
        EXPECT_EQ(caixas[0].title, modSistema::ObterTexto(Texto::Erro));
        EXPECT_EQ(caixas[0].style, platform::vbOKOnly | platform::vbCritical);
    }
}

TEST_F(FramedDialogTest, EnterInTheConfirmingFieldConfirmsAndCloseRejects)
{
    DialogoDeTeste d(std::nullopt);
    d.show();
    // setFocus takes effect only in an active window, and activation arrives as an event, so
    // events are processed before the focus is used.
    d.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(d.windowTitle(), modSistema::ObterTexto(Texto::Sobre));
    EXPECT_EQ(ultimaParadaTab(&d), d.cmdFechar());

    d.campo->setText(QStringLiteral("abc"));
    // The focus leaves and comes back so that the field receives it with its text already in
    // place; that arrival must select the whole text.
    d.falhar->setFocus();
    d.campo->setFocus();
    EXPECT_EQ(d.campo->selectedText(), QStringLiteral("abc"));
    // Return and the keypad's Enter have different key codes, so both are sent.
    for (const int tecla : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent e(QEvent::KeyPress, tecla, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(d.campo, &e);
    }
    EXPECT_EQ(d.confirmacoes, 2);
    // A QDialog normally answers an Enter that its field leaves unhandled by clicking the default
    // button. Staying visible shows that the confirming field kept both presses.
    EXPECT_TRUE(d.isVisible());

    d.cmdFechar()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

} // namespace
