// The pictures of a dashboard open: which files are read and by which readers, the size they are kept
// at, and the budget of pixels they share; the budget and the object limit of Lumetra.ini.

#include "canvas/LimitesPainel.h"
#include "canvas/FigurasTeste.h"
#include "canvas/PictureCache.h"
#include "common/TestMain.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PictureCacheTest : public ::testing::Test {
protected:
    QString gravar(const QString& nome, const QByteArray& bytes)
    {
        const QString caminho = pasta.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return caminho;
    }
    QString gravar(const QString& nome, QSize tamanho, const char* formato)
    {
        QImage figura(tamanho, QImage::Format_RGB32);
        figura.fill(Qt::darkCyan);
        const QString caminho = pasta.filePath(nome);
        EXPECT_TRUE(figura.save(caminho, formato));
        return caminho;
    }

    QTemporaryDir pasta;
};

// Only the readers of PNG, JPEG, GIF and BMP see a file, whatever its name says; the readers of the
// other formats Qt has are never asked.
TEST_F(PictureCacheTest, OnlyTheFormatsADashboardShowsAreRead)
{
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                           "<rect width='20' height='10' fill='red'/></svg>";
    const QByteArray xpm = "/* XPM */\nstatic char *x[] = {\"2 1 1 1\", \"a c #FF0000\", \"aa\"};\n";
    const struct {
        const char* caso;
        QString caminho;
        bool lido;
    } casos[] = {
        {"png", gravar(QStringLiteral("a.png"), {20, 10}, "PNG"), true},
        {"jpeg named .png", gravar(QStringLiteral("b.png"), {20, 10}, "JPEG"), true},
        {"bmp without a suffix", gravar(QStringLiteral("c"), {20, 10}, "BMP"), true},
        {"gif", gravar(QStringLiteral("d.gif"), canvas_test::gifDeTela(20, 10)), true},
        {"svg named .png", gravar(QStringLiteral("e.png"), svg), false},
        {"svg", gravar(QStringLiteral("f.svg"), svg), false},
        {"xpm", gravar(QStringLiteral("g.xpm"), xpm), false},
        {"ppm", gravar(QStringLiteral("h.ppm"), {20, 10}, "PPM"), false},
        {"tiff", gravar(QStringLiteral("i.tif"), {20, 10}, "TIFF"), false},
        {"text", gravar(QStringLiteral("j.png"), QByteArray("not a picture")), false},
        {"missing", pasta.filePath(QStringLiteral("nada.png")), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        PictureCache imagens(LimitesPainel::PixelsPadrao);
        const PictureCache::Picture p = imagens.Load(c.caminho, {100, 100});
        EXPECT_EQ(p.result == PictureCache::Result::Shown, c.lido);
        EXPECT_EQ(!p.image.isNull(), c.lido);
        EXPECT_EQ(!PictureCache::Read(c.caminho).isNull(), c.lido);
        if (c.lido) {
            EXPECT_EQ(p.image.size(), QSize(20, 10));
        }
    }
}

// A file is decoded once and kept at each size it is shown at, never larger than its own picture;
// what is decoded or kept counts against the budget, and a picture past it is not read.
TEST_F(PictureCacheTest, EachFileIsDecodedOnceAndKeptAtTheSizeShownWithinTheBudget)
{
    const QString grande = gravar(QStringLiteral("grande.png"), {400, 200}, "PNG");
    const QString outra = gravar(QStringLiteral("outra.png"), {300, 300}, "PNG");
    PictureCache imagens(400 * 200 + 100 * 50 + 50 * 25 + 10);

    const PictureCache::Picture metade = imagens.Load(grande, {100, 100});
    ASSERT_EQ(metade.result, PictureCache::Result::Shown);
    EXPECT_EQ(metade.image.size(), QSize(100, 50));
    EXPECT_EQ(metade.fileSize, QSize(400, 200));
    EXPECT_EQ(imagens.PixelsUsed(), 400 * 200 + 100 * 50);

    // The same place again is the same picture, and costs nothing.
    const PictureCache::Picture deNovo = imagens.Load(grande, {100, 100});
    EXPECT_EQ(deNovo.image.cacheKey(), metade.image.cacheKey());
    EXPECT_EQ(imagens.PixelsUsed(), 400 * 200 + 100 * 50);

    // Another size is scaled from the decoded picture; a place larger than the file keeps the file's size.
    EXPECT_EQ(imagens.Load(grande, {50, 200}).image.size(), QSize(50, 25));
    EXPECT_EQ(imagens.PixelsUsed(), 400 * 200 + 100 * 50 + 50 * 25);
    const PictureCache::Picture inteira = imagens.Load(grande, {4000, 4000});
    EXPECT_EQ(inteira.image.size(), QSize(400, 200));
    EXPECT_EQ(imagens.PixelsUsed(), 400 * 200 + 100 * 50 + 50 * 25);

    // Past the budget: neither a new file nor a new size of a decoded one.
    EXPECT_EQ(imagens.Load(outra, {10, 10}).result, PictureCache::Result::OverBudget);
    EXPECT_EQ(imagens.Load(grande, {20, 20}).result, PictureCache::Result::OverBudget);
    EXPECT_EQ(imagens.Load(grande, {100, 100}).result, PictureCache::Result::Shown);
}

// The size that counts is the one the decoding allocates: a GIF of a few bytes with a large logical
// screen is judged by its screen, from its header, before anything is decoded.
TEST_F(PictureCacheTest, APictureIsJudgedByTheSizeItsHeaderDeclares)
{
    const QString gif = gravar(QStringLiteral("tela.gif"), canvas_test::gifDeTela(5700, 5700));
    ASSERT_LT(QFile(gif).size(), 40);
    const QString png = gravar(QStringLiteral("alta.png"), {10, 3000}, "PNG");
    const struct {
        const char* caso;
        QString caminho;
        qint64 pixels;
    } casos[] = {
        {"gif screen", gif, 5700 * 5700},
        {"png", png, 10 * 3000},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        PictureCache curta(c.pixels - 1);
        EXPECT_EQ(curta.Load(c.caminho, {100, 100}).result, PictureCache::Result::OverBudget);
        EXPECT_EQ(curta.PixelsUsed(), 0);
        PictureCache justa(c.pixels + 100 * 100);
        const PictureCache::Picture p = justa.Load(c.caminho, {100, 100});
        ASSERT_EQ(p.result, PictureCache::Result::Shown);
        EXPECT_LE(p.image.width(), 100);
        EXPECT_LE(p.image.height(), 100);
        EXPECT_GE(justa.PixelsUsed(), c.pixels);
    }
}

TEST(LimitesPainelTest, TheKeysOfLumetraIniOrTheirDefaults)
{
    const struct {
        const char* pixels;
        const char* objetos;
        qint64 esperadoPixels, esperadoObjetos;
    } casos[] = {
        {nullptr, nullptr, LimitesPainel::PixelsPadrao, LimitesPainel::ObjetosPadrao},
        {"12", "300", 12'000'000, 300},
        {" 7 ", "1", 7'000'000, 1},
        {"0", "0", LimitesPainel::PixelsPadrao, LimitesPainel::ObjetosPadrao},
        {"-5", "-1", LimitesPainel::PixelsPadrao, LimitesPainel::ObjetosPadrao},
        {"muitos", "1.000", LimitesPainel::PixelsPadrao, LimitesPainel::ObjetosPadrao},
        {"2,5", "50000", LimitesPainel::PixelsPadrao, 50000},
        {"99999999999999", "", LimitesPainel::PixelsPadrao, LimitesPainel::ObjetosPadrao},
    };
    const QString ini = QDir(testing_support::programFolder()).filePath(modSistema::ArquivoIni);
    QFile arquivo(ini);
    const QByteArray antes = arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
    arquivo.close();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pixels ? c.pixels : "absent");
        QFile::remove(ini);
        if (c.pixels)
            modSistema::GravarIni(QStringLiteral("Picture Pixel Limit"), QString::fromLatin1(c.pixels));
        if (c.objetos)
            modSistema::GravarIni(QStringLiteral("Dashboard Object Limit"), QString::fromLatin1(c.objetos));
        const LimitesPainel l = LimitesPainel::Configurados();
        EXPECT_EQ(l.pixels, c.esperadoPixels);
        EXPECT_EQ(l.objetos, c.esperadoObjetos);
    }
    QFile::remove(ini);
    if (!antes.isEmpty() && arquivo.open(QIODevice::WriteOnly))
        arquivo.write(antes);
}

} // namespace
