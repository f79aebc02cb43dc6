#include "shell/MainWindowFixture.h"

#include "common/ReferenceImage.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/ProgramFolder.h"
#include "shell/DockingPane.h"
#include "shell/frmBarraLateral.h"
#include "shell/frmPrincipal.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

bool temCor(const QImage& imagem, const QRect& area, const QColor& cor, int tolerancia = 12)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = imagem.pixelColor(x, y);
            if (qAbs(c.red() - cor.red()) <= tolerancia && qAbs(c.green() - cor.green()) <= tolerancia
                && qAbs(c.blue() - cor.blue()) <= tolerancia)
                return true;
        }
    }
    return false;
}

// The main window with a package open, at 1280 by 800 with the shipped skin, drawn offscreen and
// compared with its reference picture.
TEST_F(MainWindowTest, PictureWithAPackageOpen)
{
    QDir().mkpath(platform::ProgramFolder::filePath(QStringLiteral("Skins")));
    QFile::remove(platform::ProgramFolder::filePath(QStringLiteral("Skins/Lumetra.qss")));
    ASSERT_TRUE(QFile::copy(testing_support::sourcePath(QStringLiteral("resources/skins/Lumetra.qss")),
                            platform::ProgramFolder::filePath(QStringLiteral("Skins/Lumetra.qss"))));
    modSistema::ConfigSkin = QStringLiteral("Lumetra.qss");

    frmPrincipal* j = abrirJanela(criarPacote());
    ASSERT_FALSE(modSistema::ArquivoAtual.isEmpty());
    j->setWindowState(Qt::WindowNoState);
    j->resize(1280, 800);
    // Every area open, so the picture shows the dashboards too.
    frmBarraLateral::Instancia()->tvwBarraLateral()->expandAll();
    j->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QImage imagem = j->grab().toImage();
    ASSERT_EQ(imagem.size(), QSize(1280, 800));

    EXPECT_TRUE(testing_support::matchesReference(imagem, QStringLiteral("shell/frmPrincipal")));

    // The header band is white across the window and carries the four buttons and About.
    const int cabecalho = j->picCabecalho()->height();
    EXPECT_EQ(cabecalho, 65);
    EXPECT_EQ(imagem.pixelColor(700, 4), QColor(Qt::white));
    for (QToolButton* b : {j->picConfiguracoes(), j->picNovo(), j->picAbrir(), j->picSalvar(), j->picSobre()}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(b->isVisible());
        EXPECT_TRUE(temCor(imagem, b->geometry(), QColor(13, 165, 223)));
    }
    // The tree pane on the left, 280 wide, with the dashboards in blue.
    const QRect arvore = j->painelEsquerdo()->dock()->geometry();
    EXPECT_EQ(arvore.left(), 0);
    EXPECT_EQ(arvore.width(), 280);
    EXPECT_GE(arvore.top(), cabecalho);
    EXPECT_TRUE(temCor(imagem, arvore.adjusted(20, 30, -20, -200), QColor(0, 0, 255), 40));
    // The quick filters folded to a strip on the right edge, with its accent line.
    const QRect faixa = j->painelDireito()->strip()->geometry();
    EXPECT_EQ(faixa.right(), 1279);
    EXPECT_TRUE(temCor(imagem, faixa, QColor(13, 165, 223)));
    EXPECT_FALSE(j->painelDireito()->dock()->isVisible());
    // The client area between them in its light grey.
    const QRect cliente = j->mdiArea()->geometry();
    EXPECT_EQ(imagem.pixelColor(cliente.center()), QColor(245, 245, 245));
    EXPECT_EQ(cliente.left(), arvore.right() + 2);
}

} // namespace
