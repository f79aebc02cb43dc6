/*
 * Exercises the start page inside the real main window: its layout, the hover effect, the language
 * box, and what its tiles and popup entries open. Mouse events go straight to the page's controls,
 * pending events are drained where windows come or go, and the outcome is read from the page, the
 * globals in modSistema or the requests recorded by the scripted services. Modal windows are
 * closed by an observer that has to exist before the action that opens them. Two tests need no
 * window: one checks the computed layout, the other the text of the help pages.
 */
#include "shell/MainWindowFixture.h"

#include "common/TestPaths.h"
#include "core/modSistema.h"
#include "platform/ProgramFolder.h"
#include "shell/frmInicio.h"
#include "shell/frmModoDesenvolvedor.h"
#include "shell/frmPrincipal.h"
#include "shell/frmSobre.h"
#include "ui/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

using shell::WindowRegistry;

// Null means that no start page is registered. The tests rely on this to see that the page has
// gone, so it must not be turned into a failure here.
frmInicio* paginaInicial()
{
    const QList<QWidget*> abertas = WindowRegistry::instance().windowsOfKind(QStringLiteral("frmInicio"));
    return abertas.isEmpty() ? nullptr : qobject_cast<frmInicio*>(abertas.first());
}

void esvaziarEventos()
{
    // Several rounds, because handling one event can post others, as when a resize of the main
    // window leads to a new layout of the page.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // Calling processEvents does not by itself carry out deletions asked for with deleteLater, so
    // they are sent explicitly. Without this a closed page could still be found by the checks that
    // follow.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Answers the next modal window: notes its name and title and closes it.
class ObservadorModal : public QObject {
public:
    ObservadorModal()
    {
        // A modal window blocks the call that opens it, so the answer has to be queued beforehand;
        // the zero timer fires inside the window's own event loop. It fires once, so each expected
        // window needs a new observer. If no modal window is active at that moment, both texts
        // stay empty and the comparison of the name fails.
        QTimer::singleShot(0, this, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                nome = w->objectName();
                titulo = w->windowTitle();
                w->close();
            }
        });
    }
    QString nome;
    QString titulo;
};

// Sends the move directly to the widget, so the real pointer's position and whatever covers the
// widget play no part. The event is handled before the call returns, and the caller can check the
// effect at once.
void mover(QWidget* alvo, QPoint ponto = QPoint(5, 5))
{
    QMouseEvent e(QEvent::MouseMove, QPointF(ponto), alvo->mapToGlobal(QPointF(ponto)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(alvo, &e);
}

// A click is a press followed by a release at the same point inside the widget. The release
// reports no buttons held, since by then the button is already up. If the click opens a modal
// window, this call does not return until that window has closed.
void clicar(QWidget* alvo, Qt::MouseButton botao = Qt::LeftButton)
{
    const QPointF ponto(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, ponto, alvo->mapToGlobal(ponto), botao, botao, Qt::NoModifier);
    QApplication::sendEvent(alvo, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, ponto, alvo->mapToGlobal(ponto), botao, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(alvo, &release);
}

// Adds to the main window fixture a way to reach the start page and a reader for the recorded
// requests.
class StartPageTest : public MainWindowTest {
protected:
    // The main window shown at 1280 by 800 with the start page of an empty command line.
    frmInicio* mostrarInicio(QSize tamanho = QSize(1280, 800))
    {
        frmPrincipal* j = abrirJanela(QString());
        // The maximised state is dropped before resizing; otherwise the window would keep the
        // screen's size and the tests would not get the size they ask for.
        j->setWindowState(Qt::WindowNoState);
        j->resize(tamanho);
        j->show();
        esvaziarEventos();
        // The page is looked up only after the events have run, because it is added when the main
        // window is first shown. The result can be null, so callers assert on it before use.
        return paginaInicial();
    }

    // Gives the texts of the recorded requests of one kind, in the order they were made. The list
    // grows over the whole test unless the requests are cleared in between.
    QStringList abertos(const QString& tipo) const
    {
        QStringList r;
        for (const auto& pedido : services->requestsOf(tipo))
            r << pedido.text;
        return r;
    }
};

// Checks the layout calculation alone, with control sizes passed in, so neither a window nor the
// screen's resolution affects it. A tile is a quarter of the page wide, 12000 / 4 = 3000, and the
// page height over 3.5 high, 8000 / 3.5 = 2285.714. Tiles are 100 apart: the second column starts
// at 1450 + 3000 + 100 = 4550, and the third ends at 7650 + 3000 = 10650, the right edge that the
// update link and the language box share.
TEST(StartPageLayout, TwelveThousandByEightThousandTwips)
{
    QMap<QString, QSizeF> tamanhos;
    for (const char* nome : {"picNovo", "picAbrir", "picAtualizar", "picContato", "picSite", "picAjuda"})
        tamanhos[QString::fromLatin1(nome)] = QSizeF(960, 960);
    tamanhos[QStringLiteral("lblTitulo")] = QSizeF(4200, 540);
    tamanhos[QStringLiteral("lblAtualizacao")] = QSizeF(1800, 255);
    tamanhos[QStringLiteral("cboIdioma")] = QSizeF(2415, 375);
    tamanhos[QStringLiteral("lblIdioma")] = QSizeF(900, 255);
    tamanhos[QStringLiteral("cmdOpcoes")] = QSizeF(2175, 375);
    const QMap<QString, QRectF> d = frmInicio::CalcularDisposicao(12000, 8000, tamanhos);

    const double alto = 8000 / 3.5;
    const struct {
        const char* nome;
        double esquerda, topo;
    } opcoes[] = {
        {"Novo", 1450, 1800},        {"Abrir", 4550, 1800},         {"Atualizar", 7650, 1800},
        {"Contato", 1450, 1900 + alto}, {"Site", 4550, 1900 + alto}, {"Ajuda", 7650, 1900 + alto},
    };
    for (const auto& o : opcoes) {
        SCOPED_TRACE(o.nome);
        const QString nome = QString::fromLatin1(o.nome);
        const QRectF fundo = d.value(QStringLiteral("shp") + nome);
        EXPECT_DOUBLE_EQ(fundo.left(), o.esquerda);
        // Tops and heights come from a division by 3.5 that has no exact result, so they are
        // compared within a tolerance, while the whole numbers across the page are compared more
        // strictly.
        EXPECT_NEAR(fundo.top(), o.topo, 1e-9);
        EXPECT_DOUBLE_EQ(fundo.width(), 3000);
        EXPECT_NEAR(fundo.height(), 2285.714, 0.001);
        EXPECT_EQ(d.value(QStringLiteral("lbl") + nome),
                  QRectF(fundo.left() + 400, fundo.top() + 400, 1500, fundo.height() - 800));
        // The picture in the tile's bottom-right corner, 50 twips in.
        EXPECT_EQ(d.value(QStringLiteral("pic") + nome),
                  QRectF(fundo.right() - 1010, fundo.bottom() - 1010, 960, 960));
    }
    EXPECT_NEAR(d.value(QStringLiteral("shpContato")).top(), 4185.714, 0.001);
    EXPECT_EQ(d.value(QStringLiteral("lblTitulo")), QRectF(1450, 800, 4200, 540));
    EXPECT_EQ(d.value(QStringLiteral("lblAtualizacao")), QRectF(10650 - 1800, 1320, 1800, 255));
    const QRectF combo = d.value(QStringLiteral("cboIdioma"));
    // The second row starts at 1800 + 2285.714 + 100 = 4185.714 and ends at 6471.429; the language
    // box and the options button sit 300 below that.
    EXPECT_NEAR(combo.top(), 6771.429, 0.001);
    EXPECT_DOUBLE_EQ(combo.right(), 10650);
    EXPECT_EQ(combo.size(), QSizeF(2415, 375));
    // The label ends 150 before the box: the box starts at 10650 - 2415 = 8235, so the label
    // starts at 8235 - 150 - 900 = 7185.
    EXPECT_EQ(d.value(QStringLiteral("lblIdioma")), QRectF(combo.left() - 150 - 900, combo.top(), 900, 255));
    EXPECT_EQ(d.value(QStringLiteral("cmdOpcoes")), QRectF(1450, combo.top(), 2175, 375));
}

// The help pages shipped beside the program say how to open a package and a dashboard, filter
// and design, each in its language.
TEST(HelpPages, EachLanguageCoversTheFourTasks)
{
    const struct {
        const char* arquivo;
        const char* idioma;
        QStringList secoes;
        QStringList frases;
    } paginas[] = {
        {"Lumetra-PtBr.html", "pt-BR",
         {QStringLiteral("abrir"), QStringLiteral("painel"), QStringLiteral("filtrar"), QStringLiteral("projetar")},
         {QStringLiteral("Abrir arquivo com Painéis de Bordo"), QStringLiteral("Filtros Rápidos")}},
        {"Lumetra-Eng.html", "en",
         {QStringLiteral("open"), QStringLiteral("dashboard"), QStringLiteral("filter"), QStringLiteral("design")},
         {QStringLiteral("Open a dashboards file"), QStringLiteral("Quick Filters")}},
    };
    for (const auto& p : paginas) {
        SCOPED_TRACE(p.arquivo);
        QFile f(testing_support::sourcePath(QStringLiteral("resources/help/") + QString::fromLatin1(p.arquivo)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
        EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"%1\">").arg(QString::fromLatin1(p.idioma))));
        EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        for (const QString& s : p.secoes) {
            // Each section name has to occur both as a heading's id and as the target of a link
            // within the page, so renaming one without the other fails here.
            EXPECT_TRUE(html.contains(QStringLiteral("<h2 id=\"%1\">").arg(s))) << s.toStdString();
            EXPECT_TRUE(html.contains(QStringLiteral("href=\"#%1\"").arg(s))) << s.toStdString();
        }
        for (const QString& frase : p.frases)
            EXPECT_TRUE(html.contains(frase)) << frase.toStdString();
        EXPECT_TRUE(html.trimmed().endsWith(QStringLiteral("</html>")));
    }
}

// The page lays its controls out once and then ignores resizes. A refused close clears the flag
// without moving anything, and the next resize lays the page out again and sets the flag. The
// three window sizes differ so that a kept layout can be told from a new one.
TEST_F(StartPageTest, LaysOutOnceAndAgainAfterARefusedClose)
{
    frmInicio* inicio = mostrarInicio(QSize(1000, 700));
    ASSERT_NE(inicio, nullptr);
    EXPECT_TRUE(inicio->ObjetosPosicionados());
    // The tiles follow the page's size in twips (15 a pixel here).
    auto larguraEsperada = [&] { return qRound(inicio->width() / 4.0); };
    // Widths are compared within one pixel because a quarter of the page's width in pixels need
    // not be whole.
    QLabel* novo = inicio->Controle(QStringLiteral("shpNovo"));
    EXPECT_NEAR(novo->width(), larguraEsperada(), 1);
    // The row starts at 1800 twips, and 1800 / 15 gives 120 pixels.
    EXPECT_EQ(novo->y(), 120);
    // The stored position stays in twips and is not rounded to pixels, hence the exact comparison
    // with the page's width times 15 over 4.
    EXPECT_DOUBLE_EQ(inicio->Posicao(QStringLiteral("shpNovo")).width(), inicio->width() * 15 / 4.0);
    const QRect primeira = novo->geometry();

    // A larger main window leaves the tiles where they are.
    janela->resize(1280, 800);
    esvaziarEventos();
    // Guards the next check: the page must have grown enough for a new layout to give a visibly
    // wider tile. Otherwise an unchanged geometry would prove nothing.
    ASSERT_GT(inicio->width() * 15 / 4.0, primeira.width() * 15 + 100);
    EXPECT_EQ(novo->geometry(), primeira);

    // The user's close is refused; the next resize lays the page out for the new size.
    auto* quadro = qobject_cast<QMdiSubWindow*>(inicio->parentWidget());
    ASSERT_NE(quadro, nullptr);
    // The close goes to the subwindow that frames the page, as it does when the user closes it
    // there.
    EXPECT_FALSE(quadro->close());
    esvaziarEventos();
    ASSERT_EQ(paginaInicial(), inicio);
    // Only the flag has changed at this point; the tiles keep their places until a resize arrives.
    EXPECT_FALSE(inicio->ObjetosPosicionados());
    EXPECT_EQ(novo->geometry(), primeira);
    janela->resize(1200, 780);
    esvaziarEventos();
    EXPECT_TRUE(inicio->ObjetosPosicionados());
    EXPECT_NEAR(novo->width(), larguraEsperada(), 1);
    EXPECT_NE(novo->geometry(), primeira);
    // Blue and orange alternate across the rows and down the columns.
    const struct {
        const char* nome;
        QColor cor;
    } cores[] = {{"shpNovo", QColor(0, 162, 232)},  {"shpAbrir", QColor(232, 75, 0)},
                 {"shpAtualizar", QColor(0, 162, 232)}, {"shpContato", QColor(232, 75, 0)},
                 {"shpSite", QColor(0, 162, 232)},  {"shpAjuda", QColor(232, 75, 0)}};
    for (const auto& c : cores)
        EXPECT_EQ(inicio->Controle(QString::fromLatin1(c.nome))->palette().color(QPalette::Window), c.cor) << c.nome;
}

TEST_F(StartPageTest, HoverMovesTheItalicCaption)
{
    frmInicio* inicio = mostrarInicio();
    ASSERT_NE(inicio, nullptr);
    // Collects every italic caption, not just the expected one, so a caption left italic from an
    // earlier step makes the comparison fail.
    auto italicos = [&] {
        QStringList r;
        for (const char* nome : {"lblNovo", "lblAbrir", "lblAtualizar", "lblContato", "lblSite", "lblAjuda"}) {
            if (inicio->Controle(QString::fromLatin1(nome))->font().italic())
                r << QString::fromLatin1(nome);
        }
        return r;
    };
    // The steps run on the same page, each starting from the state the last one left. They go from
    // a tile to its own picture, from one tile to another, and to the background twice, where the
    // second move finds nothing left to clear.
    const struct {
        const char* sobre; // a tile control, or "" for the page's background
        QStringList esperado;
    } passos[] = {
        {"shpNovo", {QStringLiteral("lblNovo")}},
        {"picNovo", {QStringLiteral("lblNovo")}},
        {"lblSite", {QStringLiteral("lblSite")}},
        {"picAjuda", {QStringLiteral("lblAjuda")}},
        {"", {}},
        {"", {}},
        {"shpAbrir", {QStringLiteral("lblAbrir")}},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.sobre);
        QWidget* alvo = *p.sobre ? inicio->Controle(QString::fromLatin1(p.sobre)) : static_cast<QWidget*>(inicio);
        // For the background the event is sent to the page itself, so no tile handles it.
        mover(alvo, *p.sobre ? QPoint(5, 5) : QPoint(2, 2));
        EXPECT_EQ(italicos(), p.esperado);
    }
    // Other names behave as the background.
    inicio->DestacarOpcao(QStringLiteral("cboIdioma"));
    EXPECT_TRUE(italicos().isEmpty());
}

TEST_F(StartPageTest, LanguageBoxWritesOnlyARealChange)
{
    const QString ini = platform::ProgramFolder::filePath(QStringLiteral("Lumetra.ini"));
    // Written by hand: any write of the key would rewrite its line.
    const QByteArray original = "; settings\r\n[Lumetra Dorodado Zarodoriruzo]\r\nLanguage = 1\r\nSkin=\r\n";
    QFile arquivo(ini);
    // Opened without text mode, and read back the same way, so line endings are not converted and
    // the comparison covers the exact bytes.
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(original);
    arquivo.close();
    auto conteudo = [&] {
        QFile f(ini);
        // A file that cannot be opened reads as empty, which then differs from the expected
        // content instead of passing unnoticed.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    frmInicio* inicio = mostrarInicio();
    ASSERT_NE(inicio, nullptr);
    QComboBox* combo = inicio->cboIdioma();
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Português (Brasil)"));
    EXPECT_EQ(inicio->lblTitulo()->text(), QStringLiteral("O que você deseja fazer?"));

    // The language in use: nothing changes, not a byte of the file.
    emit combo->activated(0);
    EXPECT_EQ(modSistema::Idioma, 1);
    EXPECT_EQ(conteudo(), original);
    EXPECT_EQ(inicio->windowTitle(), QStringLiteral("Início"));

    // English: written, and the page, its popup and the header speak it at once.
    const int esquerdaCombo = inicio->cboIdioma()->x();
    // The index is set before the signal, the order in which a user's choice arrives; setting it
    // does not emit activated.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(modSistema::Idioma, 2);
    EXPECT_EQ(modSistema::LerIni(QStringLiteral("Language")), QStringLiteral("2"));
    // The lines before and after the key must survive the write, including the comment at the top
    // and the empty value at the end.
    EXPECT_TRUE(conteudo().startsWith("; settings\r\n[Lumetra Dorodado Zarodoriruzo]\r\n"));
    EXPECT_TRUE(conteudo().endsWith("\r\nSkin=\r\n"));
    EXPECT_EQ(inicio->windowTitle(), QStringLiteral("Start"));
    EXPECT_EQ(qobject_cast<QMdiSubWindow*>(inicio->parentWidget())->windowTitle(), QStringLiteral("Start"));
    EXPECT_EQ(inicio->lblTitulo()->text(), QStringLiteral("What do you want to do?"));
    EXPECT_EQ(inicio->Controle(QStringLiteral("lblNovo"))->text(), QStringLiteral("Create a dashboards file"));
    EXPECT_EQ(inicio->lblAtualizacao()->text(), QStringLiteral("Check for updates"));
    EXPECT_EQ(inicio->cmdOpcoes()->text(), QStringLiteral("Advanced options"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Portuguese (Brazil)"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("English"));
    // The entries are given new texts while the box is in use, and the choice must not jump back
    // to the first one.
    EXPECT_EQ(combo->currentIndex(), 1);
    // The label is placed anew for its translated text, against the left edge the box had before
    // the change. QRect::right() is the last pixel inside, so 1 is added to get the true edge; the
    // gap of 10 pixels is the layout's 150 twips.
    EXPECT_EQ(inicio->lblIdioma()->geometry().right() + 1, esquerdaCombo - 10);
    QStringList entradas;
    for (QAction* a : inicio->Menu()->actions()) {
        if (!a->isSeparator())
            entradas << a->text();
    }
    EXPECT_EQ(entradas, (QStringList{QStringLiteral("Developer mode"), QStringLiteral("Packages for Processing"),
                                     QStringLiteral("Batch Processing")}));
    EXPECT_EQ(janela->picNovo()->toolTip(), QStringLiteral("New"));
    EXPECT_EQ(janela->picAbrir()->toolTip(), QStringLiteral("Open"));
    EXPECT_EQ(janela->picSalvar()->toolTip(), QStringLiteral("Save"));
    EXPECT_EQ(janela->picSobre()->toolTip(), QStringLiteral("About"));

    // Windows opened later are in English.
    frmSobre sobre;
    EXPECT_EQ(sobre.lblTitulo()->text(), QStringLiteral("About Lumetra Dorodado Zarodoriruzo"));
    // These windows are built after the switch, so their texts come from the language then in
    // force, with no signal needed to reach them.
    frmModoDesenvolvedor modo;
    EXPECT_EQ(modo.lblTitulo()->text(), QStringLiteral("Developer mode"));
    EXPECT_EQ(modo.cmdFechar()->text(), QStringLiteral("Cancel"));

    // Choosing English again writes nothing more.
    const QByteArray depois = conteudo();
    emit combo->activated(1);
    EXPECT_EQ(conteudo(), depois);
}

TEST_F(StartPageTest, MailSiteAndHelpGoThroughTheDesktop)
{
    frmInicio* inicio = mostrarInicio();
    ASSERT_NE(inicio, nullptr);
    // The clicks in this test fall on a caption, a picture and a tile's background in turn, since
    // all three parts of a tile have to react.
    clicar(inicio->Controle(QStringLiteral("lblContato")));
    clicar(inicio->Controle(QStringLiteral("picSite")));
    EXPECT_EQ(abertos(QStringLiteral("openUrl")),
              (QStringList{QStringLiteral("mailto:contato@lumetra.example.com?subject=Lumetra Dorodado Zarodoriruzo&body="),
                           QStringLiteral("https://lumetra.example.com")}));
    // A right click is no click.
    clicar(inicio->Controle(QStringLiteral("shpSite")), Qt::RightButton);
    EXPECT_EQ(abertos(QStringLiteral("openUrl")).size(), 2);

    const QString portugues = platform::ProgramFolder::filePath(QStringLiteral("Lumetra-PtBr.html"));
    const QString ingles = platform::ProgramFolder::filePath(QStringLiteral("Lumetra-Eng.html"));
    // Language 1 opens the Portuguese file or nothing, and never asks. Language 2 prefers the
    // English file; without it the page asks first, even if the Portuguese file is missing too, in
    // which case a yes opens nothing. Language 3 opens nothing although both files exist.
    const struct {
        int idioma;
        bool temPortugues, temIngles;
        int resposta;          // to the question, when asked
        bool pergunta;
        QString abre;          // "" for nothing
    } casos[] = {
        {1, true, true, 0, false, portugues},
        {1, false, true, 0, false, QString()},
        {2, true, true, 0, false, ingles},
        {2, false, true, 0, false, ingles},
        {2, true, false, platform::vbYes, true, portugues},
        {2, true, false, platform::vbNo, true, QString()},
        {2, false, false, platform::vbYes, true, QString()},
        {1, false, false, 0, false, QString()},
        {3, true, true, 0, false, QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.idioma << c.temPortugues << c.temIngles << c.resposta);
        // Both files are removed first, so that a case does not find a file created by the one
        // before it.
        QFile::remove(portugues);
        QFile::remove(ingles);
        for (const auto& [tem, caminho] : {std::pair{c.temPortugues, portugues}, std::pair{c.temIngles, ingles}}) {
            if (!tem)
                continue;
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<html></html>");
        }
        // Cleared for each case, so the counts below cover this click alone.
        services->requests.clear();
        // An answer is queued just for the cases that ask; one left unused would be taken by a
        // later question.
        if (c.resposta)
            services->messageBoxAnswers.enqueue(c.resposta);
        // Set directly and put back after the click, so the language applies to this one click and
        // the page's language box is not involved.
        modSistema::Idioma = c.idioma;
        clicar(inicio->Controle(QStringLiteral("shpAjuda")));
        modSistema::Idioma = 1;
        EXPECT_EQ(abertos(QStringLiteral("openFile")), c.abre.isEmpty() ? QStringList() : QStringList{c.abre});
        const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
        // Stops the test here if the number of boxes is wrong, because the checks below read the
        // first one.
        ASSERT_EQ(caixas.size(), c.pergunta ? 1 : 0);
        if (c.pergunta) {
            EXPECT_EQ(caixas[0].text, QStringLiteral("The help file is not available in this language.\n\n"
                                                     "Do you want to open it in Portuguese?"));
            EXPECT_EQ(caixas[0].title, QStringLiteral("Get help"));
            // The second button is the default, so pressing Enter declines the Portuguese page.
            EXPECT_EQ(caixas[0].style, platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2);
        }
    }
}

TEST_F(StartPageTest, OpenAndNewTilesTakeThePageAway)
{
    const QString pacote = criarPacote();
    frmInicio* inicio = mostrarInicio();
    ASSERT_NE(inicio, nullptr);
    auto botoes = [&] {
        QStringList r;
        // Asks isHidden rather than isVisible, so the answer depends on the button's own state and
        // not on whether its parents are on the screen.
        for (QToolButton* b : {janela->picNovo(), janela->picAbrir(), janela->picSalvar(), janela->picConfiguracoes()})
            if (!b->isHidden())
                r << b->objectName();
        return r;
    };

    // Open cancelled in the file dialog: all stays as it was.
    modSistema::EdicaoNovoArquivo = true;
    // No file answer has been queued, which makes the scripted dialog count as cancelled.
    clicar(inicio->Controle(QStringLiteral("lblAbrir")));
    esvaziarEventos();
    EXPECT_EQ(services->requestsOf(QStringLiteral("openFileName")).size(), 1);
    EXPECT_EQ(paginaInicial(), inicio);
    EXPECT_TRUE(botoes().isEmpty());
    EXPECT_EQ(janela->painelEsquerdo(), nullptr);
    EXPECT_TRUE(modSistema::EdicaoNovoArquivo);

    // Open with a package: the page goes, the workspace comes.
    services->fileAnswers.enqueue(pacote);
    clicar(inicio->Controle(QStringLiteral("picAbrir")));
    // The page is taken away through events, so they have to run before the registry and the list
    // of subwindows are checked.
    esvaziarEventos();
    EXPECT_EQ(modSistema::ArquivoAtual, pacote);
    EXPECT_EQ(paginaInicial(), nullptr);
    EXPECT_EQ(janela->mdiArea()->subWindowList().size(), 0);
    EXPECT_NE(janela->painelEsquerdo(), nullptr);
    EXPECT_NE(janela->painelDireito(), nullptr);
    EXPECT_EQ(botoes().size(), 4);
    EXPECT_FALSE(modSistema::EdicaoNovoArquivo);
}

TEST_F(StartPageTest, NewTileEndsInTheDataSourceDesigner)
{
    frmInicio* inicio = mostrarInicio();
    ASSERT_NE(inicio, nullptr);
    // Created before the click, because the click does not return until the designer has closed.
    ObservadorModal modal;
    clicar(inicio->Controle(QStringLiteral("shpNovo")));
    esvaziarEventos();
    EXPECT_EQ(modal.nome, QStringLiteral("frmFonteDados"));
    // Closing the designer does not undo the new file: the name, the flag and the workspace all
    // remain.
    EXPECT_EQ(modSistema::ArquivoAtual, QStringLiteral("NOVO"));
    EXPECT_TRUE(modSistema::EdicaoNovoArquivo);
    EXPECT_EQ(paginaInicial(), nullptr);
    EXPECT_NE(janela->painelEsquerdo(), nullptr);
    EXPECT_FALSE(janela->picSalvar()->isHidden());
}

TEST_F(StartPageTest, OptionsPopupOpensItsWindows)
{
    frmInicio* inicio = mostrarInicio();
    ASSERT_NE(inicio, nullptr);
    QMenu* menu = inicio->Menu();
    EXPECT_EQ(menu->title(), QStringLiteral("Context Menu"));
    const QList<QAction*> acoes = menu->actions();
    ASSERT_EQ(acoes.size(), 4);
    EXPECT_EQ(acoes[0]->data().toInt(), 11);
    EXPECT_EQ(acoes[0]->text(), QStringLiteral("Modo desenvolvedor"));
    EXPECT_TRUE(acoes[1]->isSeparator());
    EXPECT_EQ(acoes[2]->data().toInt(), 12);
    EXPECT_EQ(acoes[2]->text(), QStringLiteral("Pacotes para Processamento"));
    EXPECT_EQ(acoes[3]->data().toInt(), 13);
    EXPECT_EQ(acoes[3]->text(), QStringLiteral("Processamento em Lote"));

    // The popup opens below the button by the header's height and two button heights.
    const QRectF botao = inicio->Posicao(QStringLiteral("cmdOpcoes"));
    // The place is in twips, so the header's height in pixels is multiplied by 15. With a header
    // of 40 pixels and a button 375 high, the popup would open 600 + 750 + 10 = 1360 below the
    // button's top.
    EXPECT_EQ(inicio->PosicaoMenuOpcoes(),
              QPointF(botao.left(), botao.top() + janela->picCabecalho()->height() * 15 + 2 * botao.height() + 10));
    inicio->cmdOpcoes()->click();
    EXPECT_TRUE(menu->isVisible());
    // Hidden again so that the open popup does not get in the way of the modal windows that
    // follow.
    menu->hide();

    const struct {
        int id;
        QString nome, titulo;
    } casos[] = {
        {11, QStringLiteral("frmModoDesenvolvedor"), QString()},
        {12, QStringLiteral("frmPacote"), QStringLiteral("Pacotes para Processamento")},
        {13, QStringLiteral("frmProcessamento"), QStringLiteral("Processamento em Lote")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        ObservadorModal modal;
        for (QAction* a : acoes) {
            // Entries are found by their id, not their position; the separator carries no id,
            // reads as 0 and matches no case.
            if (a->data().toInt() == c.id)
                a->trigger();
        }
        EXPECT_EQ(modal.nome, c.nome);
        // An empty title in the table means that the title is not checked for that window.
        if (!c.titulo.isEmpty()) {
            EXPECT_EQ(modal.titulo, c.titulo);
        }
    }
    // The download tile opens the login window.
    ObservadorModal login;
    clicar(inicio->Controle(QStringLiteral("lblAtualizar")));
    EXPECT_EQ(login.nome, QStringLiteral("frmLogin"));
    EXPECT_EQ(login.titulo, QStringLiteral("Atualização dos Painéis de Bordo"));
    // Any other id does nothing.
    inicio->Menu_Execute(14);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
