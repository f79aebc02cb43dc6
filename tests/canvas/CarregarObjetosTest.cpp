/*
 * Stores dashboard objects as rows of an empty repository, loads them into a frmPainel and
 * compares the widgets and slots that come out with what was stored. The fixture opens the
 * repository and adds the dashboard, incluir adds one row at a time, and carregar builds the
 * window, so rows and settings must be in place before it is called. Places are stored in twips,
 * and the forced 15 twips to the pixel lets widget geometry be turned back exactly. The repository
 * objects, the settings and the default locale are shared by the whole process, so tests reset
 * what they change.
 */
#include "canvas/PictureControl.h"
#include "canvas/RepositorioTeste.h"
#include "canvas/frmPainel.h"
#include "charts/chartcontrol/ChartControl.h"
#include "common/TestMain.h"
#include "core/modSistema.h"
#include "platform/Color.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "repository/clsMarcadores.h"
#include "repository/clsMetas.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/clsVariaveis.h"
#include "repository/modADO.h"
#include "shell/frmPrincipal.h"
#include "ui/WindowRegistry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::TwipsPerPixel;

// One dashboard (id 1) in a fresh working repository, and the objects a test stores on it.
class ObjectLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before anything is built, because the expected pixel sizes rest on 15 twips to the
        // pixel: a width of 1500 has to become 100.
        TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
        modSistema::EdicaoNovoArquivo = false;
        canvas_test::abrirRepositorioVazio();
        auto& p = clsPaineis::instance();
        p.Nome = QStringLiteral("Resultado");
        p.ID_Categoria = 1;
        p.Cor = QStringLiteral("16777215");
        p.Exibir_Barras = true;
        p.Largura = 15000;
        p.Altura = 9000;
        // A fatal failure here makes the framework skip the test body, while TearDown still runs.
        ASSERT_TRUE(p.Incluir());
    }
    void TearDown() override
    {
        // The window goes before the connection is closed, and the events its deletion queues are
        // handled while the repository is still open. Where a test has no window left, the pointer
        // is null and the delete does nothing.
        delete janela.data();
        QApplication::processEvents();
        modADO::Fecha_Conexao_ADO();
        TwipsPerPixel::setOverride(0);
    }

    // Stores an object of that kind at the place given (twips); the caller sets the rest.
    static qint32 incluir(const QString& tipo, QRect lugar, const std::function<void(clsPaineis_Objetos&)>& preencher = {})
    {
        auto& o = clsPaineis_Objetos::instance();
        // The repository object is one shared instance that still holds the fields of the row
        // stored before. Without this lookup a text, picture name or font style of one object
        // would leak into the next.
        o.ID_Painel_Objeto = 0;
        o.Consultar(); // no row: every property emptied
        o.ID_Painel = 1;
        o.Nome = tipo;
        o.Posicao_X = lugar.x();
        o.Posicao_Y = lugar.y();
        o.Largura = lugar.width();
        o.Altura = lugar.height();
        o.Visivel = true;
        // Id 1 leaves an object without marker and goal: a text that has it keeps its own colour,
        // and a chart gets no goal lines.
        o.ID_Marcador = 1;
        o.ID_Meta = 1;
        o.Cor = QStringLiteral("0");
        o.Fonte = QStringLiteral("DejaVu Sans");
        o.Fonte_Tamanho = 12;
        // Runs after the defaults so that the caller can override any of them. The check is needed
        // because calling an empty std::function throws.
        if (preencher)
            preencher(o);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that has a result.
        EXPECT_TRUE(o.Incluir());
        // The key of the row just stored, which the tests later look for in the widget's tag and
        // in its slot.
        return o.ID_Painel_Objeto;
    }

    // Stores a marker with both thresholds given as text and returns its id. Colours carry red in
    // the lowest byte, so 0x0000FF is red, 0x00FFFF yellow and 0x00FF00 green; corTexto gives back
    // the same order.
    static qint32 incluirMarcador(const QString& nome, const char* vermelho, const char* verde)
    {
        auto& m = clsMarcadores::instance();
        m.Nome = nome;
        m.Medida = QStringLiteral("Valor");
        m.Valor_Vermelho = platform::Variant(QString::fromLatin1(vermelho));
        m.Valor_Verde = platform::Variant(QString::fromLatin1(verde));
        m.Cor_Ruim = 0x0000FF;
        m.Cor_Regular = 0x00FFFF;
        m.Cor_Bom = 0x00FF00;
        EXPECT_TRUE(m.Incluir());
        // The highest id is that of the row just inserted, as nothing else writes to this
        // repository meanwhile.
        auto rs = modADO::ExecutaComando(QStringLiteral("SELECT MAX(ID_Marcador) AS ID FROM Marcadores"), {});
        return rs->value(QStringLiteral("ID")).toInt();
    }

    // A picture file of one colour in Temp (or wherever the path says).
    static void gravarFigura(const QString& caminho, QColor cor)
    {
        QImage figura(40, 20, QImage::Format_ARGB32);
        figura.fill(cor);
        // A failed ASSERT leaves this helper alone; the calling test goes on and fails again at
        // whatever needed the picture.
        ASSERT_TRUE(figura.save(caminho, "PNG"));
    }

    // Builds the window and loads dashboard 1 without showing it. Call it once in a test: a second
    // call would overwrite janela, and TearDown could no longer reach the first window.
    frmPainel* carregar()
    {
        janela = new frmPainel();
        janela->CarregarObjetos(1);
        return janela;
    }

    // The inverse of the placing done by the loader. It matches the stored rectangle exactly
    // because the places compared are multiples of 15; 310 twips, for example, could not come back
    // as 310.
    static QRect twips(const QWidget* w) { return QRect(w->x() * 15, w->y() * 15, w->width() * 15, w->height() * 15); }
    // A label draws its text with the palette's WindowText role, so this reads the colour that is
    // really shown, in the byte order used for storing.
    static qint32 corTexto(const QWidget* w) { return platform::Color::toVb(w->palette().color(QPalette::WindowText)); }

    // Collects the message boxes asked for during a test, so that a test can count them and read
    // their text instead of having one wait for an answer.
    platform::ScriptedServices services;
    // Becomes null when the window is destroyed by other means, so the deletes in the tests and in
    // TearDown cannot hit it twice.
    QPointer<frmPainel> janela;
};

TEST_F(ObjectLoaderTest, EveryKnownRowBecomesAnElementOfItsArrayWithItsSlotInIdOrder)
{
    const qint32 texto = incluir(QStringLiteral("lblTexto"), {300, 450, 3000, 600});
    // Differs from lblTexto in nothing but its capital L. Kinds are matched with their case, so
    // this row is passed over although it lies between two valid ones.
    const qint32 estranho = incluir(QStringLiteral("LblTexto"), {0, 0, 600, 600});
    const qint32 forma = incluir(QStringLiteral("shpForma"), {150, 150, 6000, 3000});
    const qint32 grafico = incluir(QStringLiteral("crtGrafico"), {600, 900, 4500, 3000});
    const qint32 imagem = incluir(QStringLiteral("picImagem"), {4500, 300, 1500, 1500},
                                  [](clsPaineis_Objetos& o) { o.ID_Painel_Ligacao = QStringLiteral("2"); });
    // A hidden object is still built, tagged and given a slot; it is merely not shown.
    const qint32 oculto = incluir(QStringLiteral("lblTexto"), {900, 900, 1500, 600}, [](clsPaineis_Objetos& o) {
        o.Visivel = false;
        o.Texto = QStringLiteral("oculto");
    });
    frmPainel* j = carregar();

    const struct {
        QString matriz;
        int indice;
        qint32 id;
        QRect lugar;
        bool visivel;
    } casos[] = {
        {QStringLiteral("lblTexto"), 1, texto, {300, 450, 3000, 600}, true},
        {QStringLiteral("shpForma"), 1, forma, {150, 150, 6000, 3000}, true},
        {QStringLiteral("crtGrafico"), 1, grafico, {600, 900, 4500, 3000}, true},
        {QStringLiteral("picImagem"), 1, imagem, {4500, 300, 1500, 1500}, true},
        {QStringLiteral("lblTexto"), 2, oculto, {900, 900, 1500, 600}, false},
    };
    // Slots follow the ids; the unknown kind gets none.
    ASSERT_EQ(j->PosicaoInicialLimite(), 5);
    // Slots count from 1 over all kinds, while the index counts within one kind. The hidden text
    // is thus element 2 of lblTexto but slot 5.
    for (int i = 0; i < 5; ++i) {
        const auto& c = casos[i];
        SCOPED_TRACE(c.matriz.toStdString() + "(" + std::to_string(c.indice) + ")");
        QWidget* w = j->Elemento(c.matriz, c.indice);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(j->TagDe(w), QString::number(c.id));
        EXPECT_EQ(twips(w), c.lugar);
        // isHidden tells the widget's own flag. isVisible would be false for all of them here,
        // because the window itself has not been shown.
        EXPECT_EQ(!w->isHidden(), c.visivel);
        const clsObjetos& slot = j->PosicaoInicial(i + 1);
        EXPECT_EQ(slot.ID, c.id);
        EXPECT_EQ(slot.X_Inicial, c.lugar.x());
        EXPECT_EQ(slot.Y_Inicial, c.lugar.y());
        EXPECT_EQ(slot.Visivel, c.visivel);
        // The general index of an id is the position of its widget in Controles.
        EXPECT_EQ(j->IndiceGeral(c.id), j->Controles().indexOf(w));
        // Loaded elements follow every fixed control.
        EXPECT_GT(j->IndiceGeral(c.id), j->Controles().indexOf(j->Menu(QStringLiteral("mnuExcluir"))));
    }
    // An id for which no element was built is answered with -1.
    EXPECT_EQ(j->IndiceGeral(estranho), -1);
    EXPECT_EQ(j->PosicaoInicial(4).ID_Painel_Ligacao, QStringLiteral("2"));
    EXPECT_EQ(static_cast<charts::ChartControl*>(j->Elemento(QStringLiteral("crtGrafico"), 1))->Tag(), QString::number(grafico));

    // Shapes and charts go to the back as they load: the chart, loaded later, lies beneath the shape.
    const QObjectList pilha = j->children();
    // Qt keeps children() in stacking order: lowering a widget moves it to the front of the list,
    // so a smaller index means further back.
    EXPECT_LT(pilha.indexOf(j->crtGrafico(1)), pilha.indexOf(j->shpForma(1)));
    EXPECT_GT(pilha.indexOf(j->picImagem(1)), pilha.indexOf(j->lblTexto(1)));
}

TEST_F(ObjectLoaderTest, TextsTakeFontColourAlignmentAndTheirMarkerColour)
{
    const qint32 marcador = incluirMarcador(QStringLiteral("Meta"), "40", "60");
    // Has the thresholds and colours of the first marker, so its name is what makes the
    // difference: a text of 50 turns yellow with "Meta" and keeps its stored colour with "Novo".
    const qint32 novo = incluirMarcador(QStringLiteral("Novo"), "40", "60");
    // Equal to none of the marker's three colours, so a text that shows it was certainly not
    // coloured by a marker.
    const qint32 corGuardada = 0x123456;
    // With thresholds 40 and 60 both bounds belong to the outer colours: 40 is still red, 41
    // yellow, 60 already green. A text that is no number keeps its stored colour, as do the texts
    // with the marker named "Novo" or with id 1.
    const struct {
        QString texto;
        qint32 marcador;
        qint32 cor;
    } casos[] = {
        {QStringLiteral("50"), marcador, 0x00FFFF},
        {QStringLiteral("40"), marcador, 0x0000FF},
        {QStringLiteral("39"), marcador, 0x0000FF},
        {QStringLiteral("60"), marcador, 0x00FF00},
        {QStringLiteral("41"), marcador, 0x00FFFF},
        {QStringLiteral("Receita"), marcador, corGuardada},
        {QStringLiteral("50"), novo, corGuardada},
        {QStringLiteral("50"), 1, corGuardada},
    };
    for (const auto& c : casos) {
        incluir(QStringLiteral("lblTexto"), {0, 0, 1500, 450}, [&](clsPaineis_Objetos& o) {
            o.Texto = c.texto;
            o.ID_Marcador = c.marcador;
            o.Cor = QString::number(corGuardada);
        });
    }
    // Markup in a stored text is shown as it stands.
    incluir(QStringLiteral("lblTexto"), {0, 0, 1500, 450}, [](clsPaineis_Objetos& o) {
        o.Texto = QStringLiteral("<b>Receita</b>");
        o.Fonte_Negrito = true;
        o.Fonte_Italico = true;
        o.Fonte_Tamanho = 20;
        // Stored alignment 2 is centred, which the flag checked further down confirms.
        o.Alinhamento = 2;
        o.Cor = QStringLiteral("azul");
    });
    frmPainel* j = carregar();

    int i = 1;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString() + " / marker " + std::to_string(c.marcador));
        QLabel* rotulo = j->lblTexto(i);
        ASSERT_NE(rotulo, nullptr);
        EXPECT_EQ(rotulo->text(), c.texto);
        EXPECT_EQ(corTexto(rotulo), c.cor);
        // Texts are the only objects here, so text i is also slot i. The slot keeps the marker's
        // id even where the marker did not colour the text.
        EXPECT_EQ(j->PosicaoInicial(i).ID_Marcador, c.marcador);
        ++i;
    }
    EXPECT_EQ(j->PosicaoInicial(1).Marcador_Nome, QStringLiteral("Meta"));
    // The threshold was stored as the text "60" and reaches the slot as a number.
    EXPECT_FLOAT_EQ(j->PosicaoInicial(1).Marcador_Verde, 60);
    EXPECT_EQ(j->PosicaoInicial(1).Marcador_Cor_Bom, 0x00FF00);
    // Text 8 is the one with marker id 1, which leaves the slot's marker name empty.
    EXPECT_TRUE(j->PosicaoInicial(8).Marcador_Nome.isEmpty());

    // i is 9 now, one past the eight cases, which is the text with markup that was stored last.
    QLabel* marcado = j->lblTexto(i);
    EXPECT_EQ(marcado->textFormat(), Qt::PlainText);
    EXPECT_EQ(marcado->text(), QStringLiteral("<b>Receita</b>"));
    EXPECT_EQ(marcado->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(marcado->font().pointSizeF(), 20);
    EXPECT_TRUE(marcado->font().bold());
    EXPECT_TRUE(marcado->font().italic());
    EXPECT_FALSE(marcado->font().underline());
    // The alignment also holds a vertical flag, so the horizontal one is picked out with a mask
    // instead of comparing the whole value.
    EXPECT_TRUE(marcado->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(marcado->wordWrap());
    // A colour that is no number keeps the template's grey.
    EXPECT_EQ(corTexto(marcado), 0x808080);
}

TEST_F(ObjectLoaderTest, StoredVariablesReplaceTheirTokensInTextsAndLinkTexts)
{
    auto& v = clsVariaveis::instance();
    const std::pair<const char*, const char*> variaveis[] = {{"Mes", "Março"}, {"Meta", "1500"}};
    for (const auto& [nome, valor] : variaveis) {
        // Names and values go through fromUtf8 because "Março" is not plain ASCII; read as
        // Latin-1, its ç would turn into two characters.
        v.Nome = QString::fromUtf8(nome);
        v.Valor = QString::fromUtf8(valor);
        ASSERT_TRUE(v.Incluir());
    }
    // The thresholds are chosen for the variable's value: 1500 lies above 1200, so "{META}" can
    // turn green only once its token has been replaced.
    const qint32 marcador = incluirMarcador(QStringLiteral("Meta"), "1000", "1200");
    // Tokens match names without regard to case, so both {mes} and {META} are found. A token
    // without a variable, such as {Ano}, stays in the text as written, while its neighbour is
    // still replaced.
    const struct {
        QString tipo;
        QString texto;
        QString legenda;
    } casos[] = {
        {QStringLiteral("lblTexto"), QStringLiteral("Vendas de {mes}"), QStringLiteral("Vendas de Março")},
        {QStringLiteral("lblTexto"), QStringLiteral("{META}"), QStringLiteral("1500")},
        {QStringLiteral("lblTexto"), QStringLiteral("{Ano} {Mes}"), QStringLiteral("{Ano} Março")},
        {QStringLiteral("lblTextoLigacao"), QStringLiteral("Detalhe de {Mes}"), QStringLiteral("Detalhe de Março")},
    };
    for (const auto& c : casos) {
        incluir(c.tipo, {0, 0, 3000, 450}, [&](clsPaineis_Objetos& o) {
            o.Texto = c.texto;
            o.ID_Marcador = marcador;
        });
    }
    frmPainel* j = carregar();
    // Each kind has an array of its own counted from 1, hence two counters: the link text is the
    // fourth case but lblTextoLigacao(1).
    int texto = 1;
    int ligacao = 1;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        QLabel* rotulo = c.tipo == QStringLiteral("lblTexto") ? j->lblTexto(texto++) : j->lblTextoLigacao(ligacao++);
        ASSERT_NE(rotulo, nullptr);
        EXPECT_EQ(rotulo->text(), c.legenda);
    }
    // The marker judges the text after the replacement.
    EXPECT_EQ(corTexto(j->lblTexto(2)), 0x00FF00);
}

// The texts of one dashboard share one budget for what their variables bring in (Dashboard Variable Limit): 40
// texts of a variable of 100,000 characters show 10 whole texts' worth, each cut at 64 Ki characters, and the
// rest show the ellipsis alone.
TEST_F(ObjectLoaderTest, TheTextsOfADashboardShareOneBudgetForTheirVariables)
{
    auto& v = clsVariaveis::instance();
    v.Nome = QStringLiteral("Longa");
    v.Valor = QString(100'000, QLatin1Char('x'));
    ASSERT_TRUE(v.Incluir());
    for (int i = 0; i < 40; ++i)
        incluir(QStringLiteral("lblTexto"), {0, 0, 3000, 450}, [](clsPaineis_Objetos& o) { o.Texto = QStringLiteral("{Longa}"); });
    // 655360 is 10 * 65536, the room for ten texts at the full cut. The setting is blanked again
    // right after the load, before the first assertion that could end the test.
    modSistema::GravarIni(QStringLiteral("Dashboard Variable Limit"), QStringLiteral("655360"));
    frmPainel* j = carregar();
    modSistema::GravarIni(QStringLiteral("Dashboard Variable Limit"), QString());
    qsizetype total = 0;
    for (int i = 1; i <= 40; ++i) {
        ASSERT_NE(j->lblTexto(i), nullptr);
        total += j->lblTexto(i)->text().size();
    }
    // 65536 characters of the value, plus one for the ellipsis that marks the cut.
    EXPECT_EQ(j->lblTexto(1)->text().size(), 64 * 1024 + 1);
    // By the last text the budget is spent, so of the variable just the ellipsis is left.
    EXPECT_EQ(j->lblTexto(40)->text(), QString(QChar(0x2026)));
    // Ten texts of 65536 characters use up the budget, and each of the forty adds one ellipsis: 10
    // * 65537 + 30 = 655400.
    EXPECT_EQ(total, 655360 + 40);
}

TEST_F(ObjectLoaderTest, LinkTextsSizeToTheirCaptionAndKeepTheirLink)
{
    const qint32 marcador = incluirMarcador(QStringLiteral("Meta"), "40", "60");
    // The number is stored first and the sentence second, which fixes their indexes 1 and 2 below.
    for (bool sublinhado : {false, true}) {
        // 150 twips are 10 pixels, too narrow for the sentence, so the width checked later has to
        // come from the caption and not from the row.
        incluir(QStringLiteral("lblTextoLigacao"), {600, 300, 150, 150}, [&](clsPaineis_Objetos& o) {
            o.Texto = sublinhado ? QStringLiteral("Ver metas do trimestre") : QStringLiteral("61");
            o.Fonte_Sublinhado = sublinhado;
            // The link is kept as text, so a web address fits as well as the plain number used in
            // the first test.
            o.ID_Painel_Ligacao = QStringLiteral("https://example.com/");
            o.ID_Marcador = sublinhado ? 1 : marcador;
            o.Cor = QStringLiteral("8421504");
        });
    }
    frmPainel* j = carregar();
    QLabel* numero = j->lblTextoLigacao(1);
    QLabel* frase = j->lblTextoLigacao(2);
    ASSERT_NE(frase, nullptr);
    EXPECT_FALSE(numero->font().underline());
    EXPECT_TRUE(frase->font().underline());
    // The stored width and height are given up for the size the caption needs, while the stored
    // top left corner is kept.
    EXPECT_EQ(frase->size(), frase->sizeHint());
    EXPECT_GT(frase->width(), numero->width());
    EXPECT_EQ(twips(frase).topLeft(), QPoint(600, 300));
    EXPECT_EQ(frase->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(j->PosicaoInicial(2).ID_Painel_Ligacao, QStringLiteral("https://example.com/"));
    EXPECT_EQ(corTexto(frase), 8421504);
    // The marker colours a numeric link text like a text.
    EXPECT_EQ(corTexto(numero), 0x00FF00);
}

TEST_F(ObjectLoaderTest, PicturesAreReadOnlyFromFilesInsideTemp)
{
    const QDir temp(modSistema::PastaTemporaria());
    gravarFigura(temp.filePath(QStringLiteral("logo.png")), Qt::red);
    // A valid picture outside Temp. Reached by its full path or through the link it could be
    // decoded, so it must stay blank because of where it lies, not because it is damaged.
    const QString fora = QDir(testing_support::programFolder()).filePath(QStringLiteral("fora.png"));
    gravarFigura(fora, Qt::blue);
    // QFile::link fails when the name is taken, so a link left by an earlier run has to go first.
    QFile::remove(temp.filePath(QStringLiteral("atalho.png")));
    ASSERT_TRUE(QFile::link(fora, temp.filePath(QStringLiteral("atalho.png"))));
    QFile quebrado(temp.filePath(QStringLiteral("quebrado.png")));
    ASSERT_TRUE(quebrado.open(QIODevice::WriteOnly));
    // Starts like a PNG but holds no image, so the name and the first bytes look right and the
    // failure comes in decoding.
    quebrado.write("\x89PNG not really");
    // Closed before the load so that the bytes have reached the file and are not still buffered.
    quebrado.close();
    // A folder with a picture's name: the entry exists inside Temp but is no file.
    temp.mkpath(QStringLiteral("pasta.png"));

    // The refused names each fail for a reason of their own: empty, no such file, a path that
    // climbs out of Temp, an absolute path, a link that leads outside, damaged content and a
    // folder.
    const struct {
        QString nome;
        bool figura;
    } casos[] = {
        {QStringLiteral("logo.png"), true},
        {QStringLiteral(""), false},
        {QStringLiteral("sumiu.png"), false},
        {QStringLiteral("../fora.png"), false},
        {fora, false},
        {QStringLiteral("atalho.png"), false},
        {QStringLiteral("quebrado.png"), false},
        {QStringLiteral("pasta.png"), false},
    };
    for (const auto& c : casos)
        incluir(QStringLiteral("picImagem"), {0, 0, 1500, 750}, [&](clsPaineis_Objetos& o) { o.Nome_Imagem = c.nome; });
    frmPainel* j = carregar();

    int i = 1;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        PictureControl* imagem = j->picImagem(i++);
        ASSERT_NE(imagem, nullptr);
        // A name that is refused gives an empty picture, not a missing element, so the indexes of
        // the later pictures do not shift.
        EXPECT_EQ(!imagem->Picture().isNull(), c.figura);
        // Placed and tagged either way.
        EXPECT_EQ(twips(imagem), QRect(0, 0, 1500, 750));
        EXPECT_FALSE(j->TagDe(imagem).isEmpty());
    }
    EXPECT_EQ(j->picImagem(1)->Picture().pixelColor(0, 0), QColor(Qt::red));
}

// Pictures are read at the size they are shown, each file once for each size; the pictures of one
// dashboard share Lumetra.ini's pixel budget, and one past it shows blank with its name in its tooltip.
TEST_F(ObjectLoaderTest, PicturesShareTheDashboardsPixelBudgetAndAreKeptAtTheSizeShown)
{
    const QDir temp(modSistema::PastaTemporaria());
    QImage grande(800, 400, QImage::Format_RGB32);
    grande.fill(Qt::darkGreen);
    ASSERT_TRUE(grande.save(temp.filePath(QStringLiteral("logo.png"))));
    QImage enorme(1200, 1000, QImage::Format_RGB32);
    enorme.fill(Qt::darkRed);
    ASSERT_TRUE(enorme.save(temp.filePath(QStringLiteral("enorme.png"))));
    // The limit is counted in megapixels, so 1 allows 1,000,000 pixels for the whole dashboard.
    modSistema::GravarIni(QStringLiteral("Picture Pixel Limit"), QStringLiteral("1"));
    const auto imagem = [](const char* nome, QRect lugar) {
        return incluir(QStringLiteral("picImagem"), lugar, [nome](clsPaineis_Objetos& o) { o.Nome_Imagem = QString::fromLatin1(nome); });
    };
    imagem("logo.png", {0, 0, 1500, 1500});
    imagem("logo.png", {3000, 0, 1500, 1500});
    imagem("logo.png", {0, 3000, 3000, 3000});
    // Shown within 200 x 200 pixels it would take some 33,000 pixels. That it is refused all the
    // same shows that the 1,200,000 of the file itself are weighed.
    imagem("enorme.png", {6000, 0, 3000, 3000});
    frmPainel* j = carregar();
    modSistema::GravarIni(QStringLiteral("Picture Pixel Limit"), QString());

    // 100 x 100 pixels show the 800 x 400 picture at 100 x 50, both of them the one picture kept.
    EXPECT_EQ(j->picImagem(1)->Picture().size(), QSize(100, 50));
    // Images with the same cacheKey share their data, which shows that the second picture reuses
    // the first one's and does not merely look alike.
    EXPECT_EQ(j->picImagem(1)->Picture().cacheKey(), j->picImagem(2)->Picture().cacheKey());
    // 3000 twips are 200 pixels; the 2:1 picture fills the width and half the height, so it is
    // kept separately from the 100 x 50 one.
    EXPECT_EQ(j->picImagem(3)->Picture().size(), QSize(200, 100));
    EXPECT_EQ(j->picImagem(1)->Picture().pixelColor(50, 25), QColor(Qt::darkGreen));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(j->picImagem(i)->ToolTipText().isEmpty()) << i;
    // 1.2 megapixels do not fit in the one of the budget: blank, with its name and why.
    PictureControl* passou = j->picImagem(4);
    EXPECT_TRUE(passou->Picture().isNull());
    EXPECT_EQ(passou->ToolTipText(),
              QStringLiteral("enorme.png\n") + modSistema::ObterTexto(Texto::ImagemNaoExibidaLimitePixels));
    EXPECT_EQ(twips(passou), QRect(6000, 0, 3000, 3000));
    // The tooltip is the whole notice: a picture over the budget does not interrupt the load with
    // a message box.
    EXPECT_TRUE(services.requestsOf(QStringLiteral("messageBox")).isEmpty());

    // Grown in design mode, a picture is read again at its new size, never beyond the file's.
    j->show();
    QApplication::processEvents();
    j->picImagem(1)->resize(400, 400);
    // Reading the file anew gives 400 x 200; enlarging the 100 x 50 picture in memory would have
    // lost detail.
    EXPECT_EQ(j->picImagem(1)->Picture().size(), QSize(400, 200));
    j->picImagem(1)->resize(2000, 2000);
    // The frame would take 2000 x 1000, but the file has no more than 800 x 400 to give.
    EXPECT_EQ(j->picImagem(1)->Picture().size(), QSize(800, 400));
}

// A dashboard of more objects than Lumetra.ini allows builds none and says how many it holds,
// its numbers written in the program's language.
TEST_F(ObjectLoaderTest, ADashboardOfMoreObjectsThanTheLimitIsRefusedSayingHowMany)
{
    // 1234 texts, stored at once.
    modADO::ExecutaComando(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234) "
        "INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Texto, Visivel, "
        "ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Cor, Fonte, Fonte_Tamanho) "
        "SELECT 1, 'lblTexto', (i % 40) * 300, (i / 40) * 300, 300, 300, 'T' || i, 1, 1, 1, 0, '0', 'DejaVu Sans', 8 FROM n"),
                           {});
    // A default-constructed QLocale is a copy of the current default, kept here to be put back
    // after the loop.
    const QLocale antes;
    // The limit itself is still allowed: 1234 objects are refused at 1233 and open at 1234. The
    // two refused cases differ only in the locale, which decides whether the count is written
    // "1.234" or "1234".
    const struct {
        const char* limite;
        QLocale local;
        bool abre;
        const char* objetos;
        const char* maximo;
    } casos[] = {
        {"1233", QLocale(QStringLiteral("pt_BR")), false, "1.234", "1.233"},
        {"1233", QLocale::c(), false, "1234", "1233"},
        {"1234", QLocale(QStringLiteral("pt_BR")), true, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.limite);
        QLocale::setDefault(c.local);
        modSistema::GravarIni(QStringLiteral("Dashboard Object Limit"), QString::fromLatin1(c.limite));
        // Emptied for each case, so that the box of the case before is not counted again.
        services.requests.clear();
        // The window is made here and not by carregar because the result of CarregarObjetos is
        // needed. The old one is deleted first, while janela still points to it.
        delete janela.data();
        janela = new frmPainel();
        EXPECT_EQ(janela->CarregarObjetos(1), c.abre);
        // A refusal is all or nothing: no slot is filled and no element is built, not even the
        // first ones that would have fitted.
        EXPECT_EQ(janela->PosicaoInicialLimite(), c.abre ? 1234 : 0);
        EXPECT_EQ(janela->lblTexto(1) != nullptr, c.abre);
        const auto caixas = services.requestsOf(QStringLiteral("messageBox"));
        if (c.abre) {
            EXPECT_TRUE(caixas.isEmpty());
        } else {
            ASSERT_EQ(caixas.size(), 1);
            // The reason, an empty line, then the count and the limit each on a line of its own
            // after its label.
            EXPECT_EQ(caixas.first().text, modSistema::ObterTexto(Texto::PainelObjetosDemais) + QStringLiteral("\n\n")
                                               + modSistema::ObterTexto(Texto::RotuloObjetosPainel) + QLatin1Char(' ')
                                               + QLatin1String(c.objetos) + QLatin1Char('\n')
                                               + modSistema::ObterTexto(Texto::RotuloLimiteObjetos) + QLatin1Char(' ')
                                               + QLatin1String(c.maximo));
        }
    }
    // The default locale belongs to the process, so leaving the last case's in place would change
    // how later tests write numbers.
    QLocale::setDefault(antes);

    // Opened from the tree, the refused dashboard leaves neither its window nor the busy window.
    modSistema::GravarIni(QStringLiteral("Dashboard Object Limit"), QStringLiteral("10"));
    services.requests.clear();
    // The loop's last window opened normally and is still there; it has to go before the registry
    // can be expected to hold no dashboard.
    delete janela.data();
    QApplication::processEvents();
    // The limit of 10 is far below the 1234 rows, and here the refusal has to travel up through
    // the code that opens a dashboard by name and id.
    EXPECT_FALSE(frmPainel::AbrirPainel(QStringLiteral("Resultado"), 1));
    QApplication::processEvents();
    EXPECT_TRUE(shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")).isEmpty());
    // One box in all: the opening code adds none of its own to the loader's.
    EXPECT_EQ(services.requestsOf(QStringLiteral("messageBox")).size(), 1);
    modSistema::GravarIni(QStringLiteral("Dashboard Object Limit"), QString());
}

TEST_F(ObjectLoaderTest, ShapesAreFilledRectanglesWithOrWithoutABorder)
{
    // The bordered shape is stored first, so it is shpForma(1) and the plain one shpForma(2).
    for (bool borda : {true, false}) {
        incluir(QStringLiteral("shpForma"), {0, 0, 1500, 1500}, [&](clsPaineis_Objetos& o) {
            o.Borda = borda;
            o.Cor = QStringLiteral("15132390");
        });
    }
    frmPainel* j = carregar();
    EXPECT_EQ(j->shpForma(1)->frameShape(), QFrame::Box);
    EXPECT_EQ(j->shpForma(1)->lineWidth(), 1);
    EXPECT_EQ(j->shpForma(2)->frameShape(), QFrame::NoFrame);
    for (int i : {1, 2}) {
        EXPECT_EQ(platform::Color::toVb(j->shpForma(i)->palette().color(QPalette::Window)), 15132390);
        // Without this flag Qt would not fill the child with its Window colour, and the colour
        // checked above would be set but not seen.
        EXPECT_TRUE(j->shpForma(i)->autoFillBackground());
    }
}

TEST_F(ObjectLoaderTest, ChartsTakeTheirTypePaletteOptionsGoalLinesAndLegendUnfilled)
{
    auto& metas = clsMetas::instance();
    metas.Nome = QStringLiteral("Meta anual");
    // The goal's value is a list separated by semicolons. The first two entries become lines and
    // the "x", being no number, is dropped, hence the count of 2 further down.
    metas.Valor = QStringLiteral("1500.5;2000;x");
    metas.Cor = 0x0000FF;
    metas.Espessura = 3;
    // The chart does not use the stored codes as they are: Estilo 2 is expected back as Style() 1,
    // and the axis stored as "X" as axis() 2.
    metas.Estilo = 2;
    metas.Eixo = QStringLiteral("X");
    ASSERT_TRUE(metas.Incluir());
    const qint32 meta =
        modADO::ExecutaComando(QStringLiteral("SELECT MAX(ID_Meta) AS ID FROM Metas"), {})->value(QStringLiteral("ID")).toInt();

    // A gallery of -1 or an empty palette name means that the row must leave the chart as a new
    // one comes, compared with modelo. A stacked of -1 means that the value is not checked. Types
    // 3 and 2 share gallery 2 and differ in being stacked.
    const struct {
        qint32 tipo;
        qint32 paleta;
        int gallery;
        int stacked;
        QString nomePaleta;
    } casos[] = {
        {3, 2, 2, 1, QStringLiteral("Nature.Sky")},
        {2, 10, 2, 0, QStringLiteral("Vivid.Vivid")},
        {6, 0, 5, -1, QString()},
        {8, 11, 13, -1, QString()},
        {4, 1, 20, -1, QStringLiteral("Default.Windows")},
        {0, 0, -1, -1, QString()},
    };
    for (const auto& c : casos) {
        incluir(QStringLiteral("crtGrafico"), {0, 0, 4500, 3000}, [&](clsPaineis_Objetos& o) {
            o.Tipo_Grafico = c.tipo;
            o.Paleta_Grafico = c.paleta;
            o.Cor = QStringLiteral("15790320");
            // Several options hang on the type so that one loop covers both states: 3D, gradient
            // and goal are on for type 3 alone, horizontal labels for type 2 alone.
            o.Visao_3D = c.tipo == 3;
            o.Gradiente = c.tipo == 3;
            o.Exibir_Valores = true;
            o.Etiqueta_Horizontal = c.tipo == 2;
            o.Exibir_Linhas_Y = true;
            o.Legenda = true;
            o.Interacao = true;
            o.TopMaximo = 5;
            o.ID_Meta = c.tipo == 3 ? meta : 1;
        });
    }
    // An untouched chart as the reference, so the test need not repeat the control's own defaults.
    charts::ChartControl modelo;
    frmPainel* j = carregar();

    int i = 1;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        charts::ChartControl* g = j->crtGrafico(i);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->Gallery(), c.gallery < 0 ? modelo.Gallery() : c.gallery);
        if (c.stacked >= 0) {
            EXPECT_EQ(g->Stacked(), c.stacked);
        }
        EXPECT_EQ(g->Palette(), c.nomePaleta.isEmpty() ? modelo.Palette() : c.nomePaleta);
        EXPECT_EQ(g->BackColor(), 15790320);
        EXPECT_EQ(g->InsideColor(), 15790320);
        // Highlighting and tips are off on the loaded chart although the row asks for interaction;
        // that wish is found in the slot instead.
        EXPECT_FALSE(g->Highlight().Enabled());
        EXPECT_FALSE(g->ShowTips());
        EXPECT_EQ(g->View3D(), c.tipo == 3);
        EXPECT_EQ(g->View3DDepth(), c.tipo == 3 ? 20 : 0);
        EXPECT_EQ(g->Scheme(), c.tipo == 3 ? 3 : 0);
        EXPECT_TRUE(g->PointLabels());
        EXPECT_FALSE(g->DataEditor());
        // Horizontal labels stand at 0 degrees, the others are turned to 90.
        EXPECT_EQ(g->AxisX().LabelAngle(), c.tipo == 2 ? 0 : 90);
        // Only the lines of the Y axis were asked for; the other option stays as incluir emptied
        // it.
        EXPECT_FALSE(g->AxisX().Gridlines());
        EXPECT_TRUE(g->AxisY().Gridlines());
        // No base view, so no series: the legend is the points' box.
        EXPECT_EQ(g->NSeries(), 0);
        EXPECT_TRUE(g->LegendBox());
        EXPECT_FALSE(g->SerLegBox());
        const clsObjetos& slot = j->PosicaoInicial(i);
        EXPECT_EQ(slot.Tipo_Grafico, c.tipo);
        EXPECT_TRUE(slot.Interacao);
        EXPECT_EQ(slot.TopMaximo, 5);
        EXPECT_TRUE(slot.Legenda);
        EXPECT_EQ(g->ConstantLines().Count(), c.tipo == 3 ? 2 : 0);
        ++i;
    }
    // Chart 3 is the row of type 6, the one expected in gallery 5.
    EXPECT_FALSE(j->crtGrafico(3)->GalleryObj().LabelsInside());
    // Chart 1 is the row of type 3, the only one stored with the goal.
    const charts::ChartConstantLines& linhas = j->crtGrafico(1)->ConstantLines();
    const double valores[] = {1500.5, 2000};
    for (int k = 0; k < 2; ++k) {
        // 1500.5 is written with a point in the repository and must keep its fraction.
        EXPECT_DOUBLE_EQ(linhas.at(k).value(), valores[k]);
        EXPECT_EQ(linhas.at(k).Color(), 0x0000FF);
        EXPECT_EQ(linhas.at(k).axis(), 2);
        EXPECT_EQ(linhas.at(k).Text(), QStringLiteral("Meta anual"));
        EXPECT_EQ(linhas.at(k).Width(), 3);
        EXPECT_EQ(linhas.at(k).Style(), 1);
    }
}

// Opens a dashboard with every kind but views through the main window and keeps a picture of it
// beside the test binary.
TEST_F(ObjectLoaderTest, AnOpenedDashboardShowsItsObjects)
{
    const QDir temp(modSistema::PastaTemporaria());
    QImage logo(160, 80, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved; a painter still active on an
        // image must not outlive its use as a finished picture.
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(13, 165, 223));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(0, 0, 80, 80));
        p.setBrush(QColor(240, 140, 0));
        p.drawRect(QRect(90, 10, 60, 60));
    }
    ASSERT_TRUE(logo.save(temp.filePath(QStringLiteral("logo.png"))));
    // Stored first and covering the title and the logo; they stay readable because shapes are sent
    // to the back.
    incluir(QStringLiteral("shpForma"), {150, 150, 11700, 1050}, [](clsPaineis_Objetos& o) {
        o.Cor = QStringLiteral("14737632");
        o.Borda = true;
    });
    incluir(QStringLiteral("lblTexto"), {450, 300, 7500, 750}, [](clsPaineis_Objetos& o) {
        o.Texto = QStringLiteral("Resultado do trimestre");
        o.Fonte_Tamanho = 20;
        o.Fonte_Negrito = true;
        o.Cor = QStringLiteral("4210752");
    });
    incluir(QStringLiteral("picImagem"), {9450, 225, 1800, 900}, [](clsPaineis_Objetos& o) {
        o.Nome_Imagem = QStringLiteral("logo.png");
    });
    incluir(QStringLiteral("lblTextoLigacao"), {450, 1500, 300, 300}, [](clsPaineis_Objetos& o) {
        o.Texto = QStringLiteral("Ver metas");
        o.Fonte_Sublinhado = true;
        o.Cor = QStringLiteral("13670920");
    });
    incluir(QStringLiteral("crtGrafico"), {450, 2100, 6000, 3600}, [](clsPaineis_Objetos& o) {
        o.Tipo_Grafico = 2;
        o.Cor = QStringLiteral("16777215");
    });

    // Set before the main window is built and cleared at the end of the test, since this too is
    // shared by the process.
    modSistema::LinhaComando = QStringLiteral("%1");
    QPointer<frmPrincipal> principal = new frmPrincipal();
    principal->resize(1000, 700);
    principal->show();
    QApplication::processEvents();
    // Takes the route through the main window instead of carregar, so janela stays null and the
    // window has to be looked up in the registry.
    ASSERT_TRUE(frmPainel::AbrirPainel(QStringLiteral("Resultado"), 1));
    QApplication::processEvents();
    frmPainel* aberto = nullptr;
    for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")))
        aberto = static_cast<frmPainel*>(w);
    ASSERT_NE(aberto, nullptr);
    EXPECT_EQ(aberto->PosicaoInicialLimite(), 5);
    // isVisible can be used here, unlike in the first test, because the dashboard and the windows
    // around it are shown.
    EXPECT_TRUE(aberto->lblTexto(1)->isVisible());
    EXPECT_TRUE(aberto->crtGrafico(1)->isVisible());

    const QImage tela = aberto->grab().toImage();
    const QString arquivo = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("canvas-dashboard.png"));
    ASSERT_TRUE(tela.save(arquivo));
    // The picture and the shape are really drawn where they stand.
    const QPoint centroLogo = aberto->picImagem(1)->geometry().center();
    EXPECT_NE(tela.pixelColor(centroLogo), QColor(Qt::white));
    // 14737632 is 0xE0E0E0, that is 224 in each channel. The point lies 20 pixels in from the
    // corner, clear of the border line and to the right of the logo, which ends 40 pixels before
    // the shape does.
    EXPECT_EQ(tela.pixelColor(aberto->shpForma(1)->geometry().topRight() + QPoint(-20, 20)), QColor(224, 224, 224));
    // The main window is deleted here and its events handled before TearDown closes the
    // connection, as TearDown knows only of janela.
    delete principal.data();
    QApplication::processEvents();
    modSistema::LinhaComando.clear();
}

} // namespace
