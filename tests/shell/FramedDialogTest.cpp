#include "charts/frmMetas.h"
#include "datasources/frmFonteDados.h"
#include "platform/RuntimeError.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "refresh/frmListaFTP.h"
#include "refresh/frmLogin.h"
#include "refresh/frmProcessamento.h"
#include "shell/FramedDialog.h"
#include "shell/WindowRegistry.h"
#include "shell/frmEntradaDados.h"
#include "shell/frmModoDesenvolvedor.h"
#include "shell/frmSobre.h"
#include "shell/modSistema.h"
#include "views/frmMarcador.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class FramedDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
    }
    void TearDown() override { platform::TwipsPerPixel::setOverride(0); }

    platform::ScriptedServices services;
};

// The last widget of the window's tab order that can take the focus.
QWidget* ultimaParadaTab(QWidget* janela)
{
    QWidget* w = janela->previousInFocusChain();
    while (w != janela && !(w->focusPolicy() & Qt::TabFocus))
        w = w->previousInFocusChain();
    return w;
}

TEST_F(FramedDialogTest, EveryDialogHasTheSameFrameWithCloseLastInTheTabOrder)
{
    using Fabrica = std::function<std::unique_ptr<shell::FramedDialog>()>;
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
        EXPECT_EQ(shell::WindowRegistry::instance().kind(d.get()), QString::fromLatin1(c.nome));
        EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);

        // Blue title band across the top with the white title on it, grey footer with Close inside.
        EXPECT_EQ(d->shpTitulo()->palette().color(QPalette::Window), QColor(13, 165, 223));
        EXPECT_EQ(d->shpTitulo()->geometry(), QRect(0, 0, d->width(), 65));
        EXPECT_EQ(d->lblTitulo()->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_EQ(d->lblTitulo()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(d->shpTitulo()->geometry().contains(d->lblTitulo()->geometry()));
        EXPECT_EQ(d->shpRodape()->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
        EXPECT_EQ(d->shpRodape()->geometry().right(), d->width() - 1);
        EXPECT_GE(d->shpRodape()->geometry().bottom(), d->height() - 1);
        EXPECT_TRUE(d->shpRodape()->geometry().contains(d->cmdFechar()->geometry()));
        EXPECT_EQ(d->cmdFechar()->text(), c.fechar);

        // Close ends the tab order although the frame is built before the dialog's controls.
        EXPECT_EQ(ultimaParadaTab(d.get()), d->cmdFechar());

        // The thin grey line at the window's edges between the bands.
        const QImage imagem = d->grab().toImage();
        for (const QPoint p : {QPoint(0, d->height() / 2), QPoint(d->width() - 1, d->height() / 2)})
            EXPECT_EQ(QColor(imagem.pixel(p)), QColor(0xB4, 0xB4, 0xB4)) << p.x() << ',' << p.y();
        d->hide();
    }
}

// A dialog of the frame with a field and a button of its own, for what the frame offers its dialogs.
class DialogoDeTeste : public shell::FramedDialog {
public:
    explicit DialogoDeTeste(int textoErro)
        : shell::FramedDialog(nullptr, {.name = QStringLiteral("DialogoDeTeste"),
                                        .width = 6000,
                                        .height = 4000,
                                        .titleText = 24,
                                        .errorText = textoErro})
    {
        campo = control<QLineEdit>(this, QStringLiteral("campo"), twips(240, 1200, 3000, 360));
        falhar = control<QPushButton>(this, QStringLiteral("falhar"), twips(240, 1800, 1335, 615));
        connect(falhar, &QPushButton::clicked, this, protegido([](bool) {
                    throw platform::RuntimeError(5, QStringLiteral("Invalid procedure call"), QStringLiteral("teste"));
                }));
        ConfirmarComEnter(campo, [this] { ++confirmacoes; });
    }
    QLineEdit* campo;
    QPushButton* falhar;
    int confirmacoes = 0;
};

TEST_F(FramedDialogTest, AFailedHandlerIsShownWithTheFramesErrorText)
{
    const struct {
        int textoErro;
        QString esperado;
    } casos[] = {
        {0, QStringLiteral("Invalid procedure call")},
        {357, modSistema::ObterTexto(357) + QStringLiteral("\r\rInvalid procedure call")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.textoErro);
        services.requests.clear();
        DialogoDeTeste d(c.textoErro);
        EXPECT_NO_THROW(d.falhar->click());
        const auto caixas = services.requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_EQ(caixas[0].text, c.esperado);
        EXPECT_EQ(caixas[0].title, modSistema::ObterTexto(266));
        EXPECT_EQ(caixas[0].style, platform::vbOKOnly | platform::vbCritical);
    }
}

TEST_F(FramedDialogTest, EnterInTheConfirmingFieldConfirmsAndCloseRejects)
{
    DialogoDeTeste d(0);
    d.show();
    d.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(d.windowTitle(), modSistema::ObterTexto(24));
    EXPECT_EQ(ultimaParadaTab(&d), d.cmdFechar());

    d.campo->setText(QStringLiteral("abc"));
    d.falhar->setFocus();
    d.campo->setFocus();
    EXPECT_EQ(d.campo->selectedText(), QStringLiteral("abc"));
    for (const int tecla : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent e(QEvent::KeyPress, tecla, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(d.campo, &e);
    }
    EXPECT_EQ(d.confirmacoes, 2);
    EXPECT_TRUE(d.isVisible());

    d.cmdFechar()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

} // namespace
