// The pictures of a dashboard open: which files are read and by which readers, the size they are kept
// at, and the budget of pixels they share; the budget and the object limit of Lumetra.ini.

#include "canvas/LimitesPainel.h"
#include "canvas/FigurasTeste.h"
#include "canvas/PictureCache.h"
#include "canvas/PictureHeader.h"
#include "common/FigurasHostis.h"
#include "common/TestMain.h"
#include "common/TestPaths.h"
#include "core/modSistema.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The test build decodes many times slower than the program, and where time is not what a test judges it waits.
constexpr qint64 kSemPressa = 600'000;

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
        PictureCache justa(c.pixels + 100 * 100, kSemPressa);
        const PictureCache::Picture p = justa.Load(c.caminho, {100, 100});
        ASSERT_EQ(p.result, PictureCache::Result::Shown);
        EXPECT_LE(p.image.width(), 100);
        EXPECT_LE(p.image.height(), 100);
        EXPECT_GE(justa.PixelsUsed(), c.pixels);
    }
}

// A PNG whose 200 compressed texts, colour profile and EXIF data would inflate to 12.5 MiB is judged and decoded
// without them: its picture shows and carries no text, in an open and read on its own.
TEST_F(PictureCacheTest, APicturesTextsAreNeverExpanded)
{
    const QString png = gravar(QStringLiteral("textos.png"), figuras_hostis::pngComTextos(200, 64 << 10, 3, 2));
    PictureCache imagens(LimitesPainel::PixelsPadrao);
    const PictureCache::Picture p = imagens.Load(png, {100, 100});
    ASSERT_EQ(p.result, PictureCache::Result::Shown);
    EXPECT_EQ(p.image.size(), QSize(3, 2));
    EXPECT_EQ(p.image.pixel(1, 1), qRgb(10, 120, 200));
    EXPECT_TRUE(p.image.textKeys().isEmpty());
    const QImage sozinha = PictureCache::Read(png);
    EXPECT_EQ(sozinha.size(), QSize(3, 2));
    EXPECT_TRUE(sozinha.textKeys().isEmpty());
}

// A progressive JPEG of more scans than allowed is not decoded, whatever its size: it counts as too costly and
// takes nothing of the budget; one of as many scans as allowed shows.
TEST_F(PictureCacheTest, AJpegOfTooManyScansIsNotDecoded)
{
    const struct {
        const char* caso;
        QSize tamanho;
        int varreduras;
        PictureCache::Result resultado;
    } casos[] = {
        {"past the limit", {2000, 1000}, PictureHeader::ScanLimit + 1, PictureCache::Result::TooCostly},
        {"small, past the limit", {8, 8}, PictureHeader::ScanLimit + 1, PictureCache::Result::TooCostly},
        {"at the limit", {64, 32}, PictureHeader::ScanLimit, PictureCache::Result::Shown},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString jpeg = gravar(QStringLiteral("varreduras.jpg"),
                                    figuras_hostis::jpegProgressivo(c.tamanho.width(), c.tamanho.height(), c.varreduras));
        PictureCache imagens(LimitesPainel::PixelsPadrao);
        const PictureCache::Picture p = imagens.Load(jpeg, {100, 100});
        EXPECT_EQ(p.result, c.resultado);
        EXPECT_EQ(imagens.PixelsUsed() > 0, c.resultado == PictureCache::Result::Shown);
        EXPECT_EQ(PictureCache::Read(jpeg).isNull(), c.resultado != PictureCache::Result::Shown);
    }
}

// A picture decodes off the calling thread, which runs its yield meanwhile. One past its time limit, or whose
// caller's yield says it is no longer wanted, is given up and counts as too costly; the pictures of one open share
// twice that time, so once it is spent the next one is not even tried.
TEST_F(PictureCacheTest, APictureDecodesOffTheCallersThreadWithinItsTimeLimit)
{
    const QString grande = gravar(QStringLiteral("grande.png"), {3000, 3000}, "PNG");
    const QString pequena = gravar(QStringLiteral("pequena.png"), {10, 10}, "PNG");
    int cedidas = 0;
    const Qt::HANDLE principal = QThread::currentThreadId();
    PictureCache paciente(LimitesPainel::PixelsPadrao, kSemPressa, [&] {
        EXPECT_EQ(QThread::currentThreadId(), principal);
        ++cedidas;
        return true;
    });
    EXPECT_EQ(paciente.Load(grande, {100, 100}).result, PictureCache::Result::Shown);
    EXPECT_GT(cedidas, 0);

    // A caller that no longer wants the picture gives it up at its first yield.
    PictureCache desistente(LimitesPainel::PixelsPadrao, kSemPressa, [] { return false; });
    EXPECT_EQ(desistente.Load(grande, {100, 100}).result, PictureCache::Result::TooCostly);

    PictureCache apressada(LimitesPainel::PixelsPadrao, 0);
    EXPECT_EQ(apressada.Load(grande, {100, 100}).result, PictureCache::Result::TooCostly);
    // The open's time is spent: the next picture is not even tried.
    EXPECT_EQ(apressada.Load(pequena, {100, 100}).result, PictureCache::Result::TooCostly);
}

TEST(LimitesPainelTest, TheKeysOfLumetraIniOrTheirDefaults)
{
    // Each case writes its text into the four keys: pixels (megapixels), objects, picture time (ms) and dashboard
    // memory (MB).
    const struct {
        const char* texto;
        qint64 pixels, objetos, tempoMs, memoria;
    } casos[] = {
        {nullptr, LimitesPainel::PixelsPadrao, LimitesPainel::ObjetosPadrao, LimitesPainel::TempoImagemPadraoMs, 0},
        {"12", 12'000'000, 12, 12, qint64(12) << 20},
        {" 7 ", 7'000'000, 7, 7, qint64(7) << 20},
        {"0", LimitesPainel::PixelsPadrao, LimitesPainel::ObjetosPadrao, LimitesPainel::TempoImagemPadraoMs, 0},
        {"-5", LimitesPainel::PixelsPadrao, LimitesPainel::ObjetosPadrao, LimitesPainel::TempoImagemPadraoMs, 0},
        {"muitos", LimitesPainel::PixelsPadrao, LimitesPainel::ObjetosPadrao, LimitesPainel::TempoImagemPadraoMs, 0},
        {"1.000", LimitesPainel::PixelsPadrao, LimitesPainel::ObjetosPadrao, LimitesPainel::TempoImagemPadraoMs, 0},
        {"2,5", LimitesPainel::PixelsPadrao, LimitesPainel::ObjetosPadrao, LimitesPainel::TempoImagemPadraoMs, 0},
        {"50000", 50'000'000'000, 50000, 50000, qint64(50000) << 20},
        {"99999999999999", LimitesPainel::PixelsPadrao, 99999999999999, LimitesPainel::TempoImagemPadraoMs, 0},
        {"", LimitesPainel::PixelsPadrao, LimitesPainel::ObjetosPadrao, LimitesPainel::TempoImagemPadraoMs, 0},
    };
    const QString ini = QDir(testing_support::programFolder()).filePath(modSistema::ArquivoIni);
    QFile arquivo(ini);
    const QByteArray antes = arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
    arquivo.close();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto ? c.texto : "absent");
        QFile::remove(ini);
        if (c.texto)
            for (const char* chave : {"Picture Pixel Limit", "Dashboard Object Limit", "Picture Time Limit",
                                      "Dashboard Memory Limit MB"})
                modSistema::GravarIni(QString::fromLatin1(chave), QString::fromLatin1(c.texto));
        const LimitesPainel l = LimitesPainel::Configurados();
        EXPECT_EQ(l.pixels, c.pixels);
        EXPECT_EQ(l.objetos, c.objetos);
        EXPECT_EQ(l.tempoImagemMs, c.tempoMs);
        EXPECT_EQ(l.memoria, c.memoria);
    }
    QFile::remove(ini);
    if (!antes.isEmpty() && arquivo.open(QIODevice::WriteOnly))
        arquivo.write(antes);
}

} // namespace
