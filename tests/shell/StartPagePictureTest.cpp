#include "shell/MainWindowFixture.h"

#include "common/ReferenceImage.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/ProgramFolder.h"
#include "shell/frmInicio.h"
#include "shell/frmModoDesenvolvedor.h"
#include "shell/frmPrincipal.h"
#include "shell/frmSobre.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>

namespace {

void instalarSkin()
{
    QDir().mkpath(platform::ProgramFolder::filePath(QStringLiteral("Skins")));
    QFile::remove(platform::ProgramFolder::filePath(QStringLiteral("Skins/Lumetra.qss")));
    ASSERT_TRUE(QFile::copy(testing_support::sourcePath(QStringLiteral("resources/skins/Lumetra.qss")),
                            platform::ProgramFolder::filePath(QStringLiteral("Skins/Lumetra.qss"))));
    modSistema::ConfigSkin = QStringLiteral("Lumetra.qss");
}

// The window as drawn, compared with its reference picture shell/<nome>.
QImage fotografar(QWidget* w, const QString& nome)
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QImage imagem = w->grab().toImage();
    EXPECT_TRUE(testing_support::matchesReference(imagem, QStringLiteral("shell/") + nome));
    return imagem;
}

// The share of the area's pixels that have the colour.
double parcela(const QImage& imagem, const QRect& area, const QColor& cor)
{
    int iguais = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            iguais += imagem.pixelColor(x, y) == cor;
    return double(iguais) / (area.width() * area.height());
}

// The start page in the main window at 1280 by 800 with the shipped skin.
TEST_F(MainWindowTest, StartPagePicture)
{
    instalarSkin();
    frmPrincipal* j = abrirJanela(QString());
    j->setWindowState(Qt::WindowNoState);
    j->resize(1280, 800);
    j->show();
    const QList<QWidget*> paginas = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmInicio"));
    ASSERT_EQ(paginas.size(), 1);
    auto* inicio = qobject_cast<frmInicio*>(paginas.first());
    const QImage imagem = fotografar(j, QStringLiteral("frmInicio"));
    ASSERT_EQ(imagem.size(), QSize(1280, 800));

    const QPoint origem = inicio->mapTo(j, QPoint(0, 0));
    // Each tile is a solid block of its colour; its caption and picture are white on it.
    const struct {
        const char* nome;
        QColor cor;
    } fundos[] = {{"Novo", QColor(0, 162, 232)},  {"Abrir", QColor(232, 75, 0)},    {"Atualizar", QColor(0, 162, 232)},
                  {"Contato", QColor(232, 75, 0)}, {"Site", QColor(0, 162, 232)}, {"Ajuda", QColor(232, 75, 0)}};
    QRect todas;
    for (const auto& f : fundos) {
        SCOPED_TRACE(f.nome);
        const QString nome = QString::fromLatin1(f.nome);
        const QRect fundo = inicio->Controle(QStringLiteral("shp") + nome)->geometry().translated(origem);
        todas |= fundo;
        EXPECT_GT(parcela(imagem, fundo, f.cor), 0.75);
        const QRect legenda = inicio->Controle(QStringLiteral("lbl") + nome)->geometry().translated(origem);
        EXPECT_GT(parcela(imagem, legenda, QColor(Qt::white)), 0.003);
        const QRect figura = inicio->Controle(QStringLiteral("pic") + nome)->geometry().translated(origem);
        EXPECT_TRUE(fundo.contains(figura));
        EXPECT_GT(parcela(imagem, figura, QColor(Qt::white)), 0.05);
        // The caption's text ends before the picture's column.
        EXPECT_LE(legenda.right(), figura.left());
    }
    // The tiles sit inside the page with room around them; the heading, the link, the language
    // box and the options button do not touch them.
    const QRect pagina(origem, inicio->size());
    EXPECT_TRUE(pagina.contains(todas));
    EXPECT_GT(todas.left(), 100);
    EXPECT_GT(pagina.right() - todas.right(), 100);
    for (QWidget* w : {static_cast<QWidget*>(inicio->lblTitulo()), static_cast<QWidget*>(inicio->lblAtualizacao()),
                       static_cast<QWidget*>(inicio->cboIdioma()), static_cast<QWidget*>(inicio->lblIdioma()),
                       static_cast<QWidget*>(inicio->cmdOpcoes())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QRect r = w->geometry().translated(origem);
        EXPECT_TRUE(pagina.contains(r));
        EXPECT_FALSE(r.intersects(todas));
    }
    EXPECT_EQ(inicio->lblAtualizacao()->geometry().translated(origem).right(), todas.right());
    EXPECT_EQ(inicio->cboIdioma()->geometry().translated(origem).right(), todas.right());
    EXPECT_EQ(inicio->cmdOpcoes()->geometry().translated(origem).left(), todas.left());
    EXPECT_GT(parcela(imagem, inicio->lblTitulo()->geometry().translated(origem), QColor(0x80, 0x80, 0x80)), 0.02);
}

// In English at the smallest screen the program is made for, every caption still fits its tile.
TEST_F(MainWindowTest, StartPagePictureInEnglishAt1024By768)
{
    instalarSkin();
    modSistema::Idioma = 2;
    frmPrincipal* j = abrirJanela(QString());
    j->setWindowState(Qt::WindowNoState);
    j->resize(1024, 768);
    j->show();
    const QList<QWidget*> paginas = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmInicio"));
    ASSERT_EQ(paginas.size(), 1);
    auto* inicio = qobject_cast<frmInicio*>(paginas.first());
    fotografar(j, QStringLiteral("frmInicio-en-1024"));
    EXPECT_EQ(inicio->lblTitulo()->text(), QStringLiteral("What do you want to do?"));
    for (const char* nome : {"lblNovo", "lblAbrir", "lblAtualizar", "lblContato", "lblSite", "lblAjuda"}) {
        QLabel* l = inicio->Controle(QString::fromLatin1(nome));
        EXPECT_LE(l->heightForWidth(l->width()), l->height()) << nome;
    }
    for (QLabel* l : {inicio->lblTitulo(), inicio->lblAtualizacao(), inicio->lblIdioma()})
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
    EXPECT_GE(inicio->cmdOpcoes()->width(), inicio->cmdOpcoes()->sizeHint().width());
}

TEST_F(MainWindowTest, AboutAndDeveloperModePictures)
{
    instalarSkin();
    abrirJanela(QString());
    frmSobre sobre;
    sobre.show();
    const QImage a = fotografar(&sobre, QStringLiteral("frmSobre"));
    // Title band across the top, grey footer behind Close.
    EXPECT_GT(parcela(a, QRect(0, 0, a.width(), 10), QColor(13, 165, 223)), 0.9);
    EXPECT_EQ(a.pixelColor(10, a.height() - 10), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_GT(parcela(a, sobre.lblFaleConosco()->geometry(), QColor(0, 0, 255)), 0.02);

    frmModoDesenvolvedor modo;
    modo.show();
    const QImage m = fotografar(&modo, QStringLiteral("frmModoDesenvolvedor"));
    EXPECT_GT(parcela(m, QRect(0, 0, m.width(), 10), QColor(13, 165, 223)), 0.9);
    EXPECT_GT(parcela(m, modo.picSubTitulo()->geometry(), QColor(Qt::white)), 0.02);
}

} // namespace

// Started as the program starts it (the main window maximised, the page added at its first
// showing), the page is laid out at the size it is seen at, not at a size it had before.
TEST_F(MainWindowTest, StartPageLaidOutAtTheSizeItIsShownAt)
{
    descartarJanela();
    modSistema::LinhaComando.clear();
    janela = new frmPrincipal(QString());
    janela->show();
    QList<QWidget*> paginas;
    for (int i = 0; i < 20 && paginas.isEmpty(); ++i) {
        QApplication::processEvents();
        paginas = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmInicio"));
    }
    ASSERT_EQ(paginas.size(), 1);
    auto* inicio = qobject_cast<frmInicio*>(paginas.first());
    QApplication::processEvents();
    QRect todas;
    for (const char* nome : {"Novo", "Abrir", "Atualizar", "Contato", "Site", "Ajuda"})
        todas |= inicio->Controle(QStringLiteral("shp") + QLatin1String(nome))->geometry();
    EXPECT_TRUE(inicio->rect().contains(todas)) << todas.x() << "," << todas.y() << " " << todas.width() << "x"
                                                << todas.height() << " in " << inicio->width() << "x" << inicio->height();
    EXPECT_GT(todas.width(), inicio->width() / 2);
}
