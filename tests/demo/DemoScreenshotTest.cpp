// The three dashboards of the demo package in the program's main window at 1280 by 800 with the
// shipped skin, drawn offscreen and compared with their reference pictures.

#include "demo/DemoFixture.h"

#include "common/ReferenceImage.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/ProgramFolder.h"
#include "shell/frmPrincipal.h"
#include "shell/modSistema.h"
#include "ui/IDashboardHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>

namespace demo_test {
namespace {

TEST_F(DemoTest, ScreenshotsOfTheThreeDashboardsShowEveryObjectInsideTheWindow)
{
    QDir().mkpath(platform::ProgramFolder::filePath(QStringLiteral("Skins")));
    QFile::remove(platform::ProgramFolder::filePath(QStringLiteral("Skins/Lumetra.qss")));
    ASSERT_TRUE(QFile::copy(testing_support::sourcePath(QStringLiteral("resources/skins/Lumetra.qss")),
                            platform::ProgramFolder::filePath(QStringLiteral("Skins/Lumetra.qss"))));
    modSistema::ConfigSkin = QStringLiteral("Lumetra.qss");
    // The program's language decides its number formats, as at start-up.
    modSistema::Idioma = 1;
    modSistema::AplicarIdiomaProcesso();
    struct Restaura {
        ~Restaura() { QLocale::setDefault(QLocale::system()); }
    } restaura;

    ASSERT_TRUE(abrirPacote());

    const struct {
        qint32 id;
        const char* arquivo;
    } paineis[] = {{1, "demo/visao-geral"}, {2, "demo/equipe"}, {3, "demo/catalogo"}};
    for (const auto& p : paineis) {
        SCOPED_TRACE(p.arquivo);
        IDashboardHost* janela = abrirPainel(p.id);
        ASSERT_NE(janela, nullptr);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QImage imagem = principal->grab().toImage();
        ASSERT_EQ(imagem.size(), QSize(1280, 800));
        EXPECT_TRUE(testing_support::matchesReference(imagem, QString::fromLatin1(p.arquivo)));

        // The header band is drawn across the top, and the link on it keeps its own colour under the skin.
        const QPoint canto = janela->Janela()->mapTo(principal.data(), QPoint(4, 4));
        EXPECT_EQ(imagem.pixelColor(canto), QColor(16, 94, 145));
        if (QLabel* ligacao = janela->lblTextoLigacao(1)) {
            EXPECT_EQ(ligacao->palette().color(QPalette::WindowText), QColor(Qt::white));
        }

        // Every object shown lies wholly inside the dashboard window, as the window is shown here.
        const QRect visivel = janela->Janela()->rect();
        for (int i = 0; i < janela->Controles().count(); ++i) {
            const auto& e = janela->Controles().at(i);
            auto* w = qobject_cast<QWidget*>(e.object.data());
            if (e.menu || !w || e.index <= 0 || e.name == QLatin1String("shpForma") || !w->isVisible())
                continue;
            EXPECT_TRUE(visivel.contains(w->geometry())) << e.name.toStdString() << " " << e.index << " at "
                                                          << w->geometry().x() << "," << w->geometry().y() << " "
                                                          << w->width() << "x" << w->height() << " in "
                                                          << visivel.width() << "x" << visivel.height();
        }
    }
}

} // namespace
} // namespace demo_test
