// The header reader of the dashboard's pictures: what it finds in each format from the structure alone, which
// pieces it hands the decoder (never the texts, profiles and camera data of a file, nor a GIF's later frames),
// and what it refuses before any decoding: broken structures, too many scans, too much compressed data.

#include "canvas/FigurasTeste.h"
#include "canvas/PictureHeader.h"
#include "canvas/PictureStream.h"
#include "common/FigurasHostis.h"
#include "common/TestPaths.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>

namespace {

using Verdict = PictureHeader::Verdict;
namespace fh = figuras_hostis;

PictureHeader ler(const QByteArray& bytes)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return PictureHeader::Read(b);
}

QByteArray salvar(const QImage& figura, const char* formato, bool progressivo = false)
{
    QByteArray bytes;
    QBuffer saida(&bytes);
    saida.open(QIODevice::WriteOnly);
    QImageWriter w(&saida, formato);
    w.setProgressiveScanWrite(progressivo);
    EXPECT_TRUE(w.write(figura));
    return bytes;
}

QImage figura(int largura, int altura)
{
    QImage f(largura, altura, QImage::Format_RGB32);
    f.fill(qRgb(200, 40, 40));
    for (int x = 0; x < largura; ++x)
        f.setPixel(x, x % altura, qRgb(x % 256, 90, 10));
    return f;
}

// The PNG chunk types in bytes, in order.
QList<QByteArray> chunks(const QByteArray& png)
{
    QList<QByteArray> tipos;
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const quint32 n = qFromBigEndian<quint32>(png.constData() + at);
        tipos << png.mid(at + 4, 4);
        at += 12 + qsizetype(n);
    }
    return tipos;
}

// The JPEG markers in bytes up to the first scan, in order.
QList<int> marcadores(const QByteArray& jpeg)
{
    QList<int> m{0xD8};
    for (qsizetype at = 2; at + 4 <= jpeg.size() && m.last() != 0xDA;) {
        m << quint8(jpeg[at + 1]);
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    return m;
}

class PictureHeaderTest : public ::testing::Test {
protected:
    // What the decoder is handed of the bytes: the pieces the reader chose, read through the stream.
    QByteArray entregue(const QByteArray& bytes, const PictureHeader& h)
    {
        const QString caminho = pasta.filePath(QStringLiteral("figura"));
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        PictureStream s(caminho, h);
        EXPECT_TRUE(s.open(QIODevice::ReadOnly));
        EXPECT_EQ(s.size(), h.decodedLength());
        return s.readAll();
    }
    QImage decodificar(const QByteArray& bytes, const PictureHeader& h)
    {
        QByteArray pecas = entregue(bytes, h);
        QBuffer b(&pecas);
        b.open(QIODevice::ReadOnly);
        QImageReader r(&b, h.formatName());
        r.setAutoDetectImageFormat(false);
        r.setAutoTransform(true);
        return r.read();
    }

    QTemporaryDir pasta;
};

// Each format: its size and the pixels and bytes its decoding allocates, read without decoding anything.
TEST_F(PictureHeaderTest, EachFormatIsSizedFromItsStructure)
{
    const struct {
        const char* caso;
        QByteArray bytes;
        PictureHeader::Format formato;
        QSize tamanho;
        qint64 pixels, bytesPorPixel;
    } casos[] = {
        {"png", salvar(figura(30, 20), "PNG"), PictureHeader::Format::Png, {30, 20}, 600, 4},
        {"jpeg", salvar(figura(30, 20), "JPEG"), PictureHeader::Format::Jpeg, {30, 20}, 600, 4},
        // A progressive JPEG keeps two bytes of coefficients a pixel for each of its three components.
        {"progressive jpeg", salvar(figura(30, 20), "JPEG", true), PictureHeader::Format::Jpeg, {30, 20}, 600, 10},
        {"bmp", salvar(figura(30, 20), "BMP"), PictureHeader::Format::Bmp, {30, 20}, 600, 4},
        // A GIF is decoded onto its whole screen, and its frame may be copied once more.
        {"gif", canvas_test::gifDeTela(300, 200), PictureHeader::Format::Gif, {300, 200}, 60000, 4},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const PictureHeader h = ler(c.bytes);
        ASSERT_EQ(h.verdict, Verdict::Readable);
        EXPECT_EQ(h.format, c.formato);
        EXPECT_EQ(h.size, c.tamanho);
        EXPECT_EQ(h.decodedPixels, c.pixels);
        if (c.formato == PictureHeader::Format::Gif)
            EXPECT_EQ(h.decodedBytes, 4 * (c.pixels + 1));
        else
            EXPECT_EQ(h.decodedBytes, c.pixels * c.bytesPorPixel);
        EXPECT_EQ(decodificar(c.bytes, h).size(), c.tamanho);
    }
    const QByteArray png16 = [] {
        QImage f(4, 3, QImage::Format_RGBA64);
        f.fill(Qt::blue);
        return salvar(f, "PNG");
    }();
    EXPECT_EQ(ler(png16).decodedBytes, 12 * 8);
}

// Sizes near 2^31 by 2^31 count past every budget instead of wrapping round: their bytes are the largest a qint64
// holds (the BMP is the 34 bytes of the fuzz corpus, bmp_size_overflow.bmp).
TEST_F(PictureHeaderTest, SizesPastAnyBudgetSaturateInsteadOfWrapping)
{
    constexpr qint64 lado = 0x7FFFFFFF;
    QFile bmp(testing_support::sourcePath(QStringLiteral("fuzz/corpus/fuzz_picture_header/bmp_size_overflow.bmp")));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    QByteArray ihdr = fh::be32(lado) + fh::be32(lado);
    ihdr += QByteArray("\x10\x06\0\0\0", 5); // 16 bits a channel, RGBA, not interlaced
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + fh::chunkPng("IHDR", ihdr) + fh::chunkPng("IEND", {});
    const struct {
        const char* caso;
        QByteArray bytes;
        PictureHeader::Format formato;
    } casos[] = {
        {"bmp", bmp.readAll(), PictureHeader::Format::Bmp},
        {"png of 16 bits a channel", png, PictureHeader::Format::Png},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const PictureHeader h = ler(c.bytes);
        EXPECT_EQ(h.format, c.formato);
        EXPECT_EQ(h.decodedPixels, lado * lado);
        EXPECT_EQ(h.decodedBytes, std::numeric_limits<qint64>::max());
    }
}

// A PNG's texts, colour profile and EXIF data never reach the decoder, before or after the image data: the
// picture decodes the same without them, and carries no text.
TEST_F(PictureHeaderTest, APngIsHandedOnlyItsImageChunks)
{
    const QByteArray png = fh::pngComTextos(200, 16 << 10, 3, 2);
    const PictureHeader h = ler(png);
    ASSERT_EQ(h.verdict, Verdict::Readable);
    EXPECT_EQ(h.size, QSize(3, 2));
    const QByteArray pecas = entregue(png, h);
    QList<QByteArray> tipos = chunks(pecas);
    tipos.removeAll("IDAT");
    EXPECT_EQ(tipos, (QList<QByteArray>{"IHDR", "IEND"}));
    EXPECT_GE(chunks(png).size() - chunks(pecas).size(), 201);
    EXPECT_TRUE(pecas.startsWith("\x89PNG\r\n\x1a\n"));
    // The pieces keep the image whole: the same pixels as the file read whole.
    const QImage decodificada = decodificar(png, h);
    EXPECT_EQ(decodificada, QImage::fromData(png, "PNG"));
    EXPECT_TRUE(decodificada.textKeys().isEmpty());
}

// Of a JPEG's application markers and comments only the first JFIF, Adobe and EXIF markers are handed over: the
// EXIF orientation still turns the picture, a comment and a colour profile are never read.
TEST_F(PictureHeaderTest, AJpegIsHandedItsOrientationButNotItsCommentsOrProfile)
{
    QImage original = figura(40, 20);
    original.setText(QStringLiteral("Description"), QString(2000, QLatin1Char('d')));
    const QByteArray jpeg = salvar(original, "JPEG");
    // EXIF of one entry, orientation 6 (turned 90 degrees clockwise); a profile; a second EXIF block that says 1.
    const QByteArray exif = fh::marcador(0xE1, QByteArray("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32));
    const QByteArray outra = fh::marcador(0xE1, QByteArray("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x01\0\0\0\0\0\0", 32));
    const QByteArray perfil = fh::marcador(0xE2, "ICC_PROFILE" + QByteArray(1, '\0') + '\x01' + '\x01' + QByteArray(500, 'p'));
    const QByteArray marcado = jpeg.left(2) + exif + perfil + outra + jpeg.mid(2);
    ASSERT_TRUE(marcadores(marcado).contains(0xFE));

    const PictureHeader h = ler(marcado);
    ASSERT_EQ(h.verdict, Verdict::Readable);
    EXPECT_EQ(h.scans, 1);
    const QList<int> entregues = marcadores(entregue(marcado, h));
    EXPECT_EQ(entregues.count(0xE1), 1);
    EXPECT_FALSE(entregues.contains(0xE2));
    EXPECT_FALSE(entregues.contains(0xFE));
    EXPECT_TRUE(entregues.contains(0xC0));
    const QImage decodificada = decodificar(marcado, h);
    EXPECT_EQ(decodificada.size(), QSize(20, 40));
    EXPECT_TRUE(decodificada.textKeys().isEmpty());
}

// Scans are counted before anything is decoded: a progressive JPEG of the usual encoders passes, one past the
// limit is refused whatever its size.
TEST_F(PictureHeaderTest, AJpegOfTooManyScansIsRefused)
{
    const PictureHeader usual = ler(salvar(figura(64, 48), "JPEG", true));
    ASSERT_EQ(usual.verdict, Verdict::Readable);
    EXPECT_GT(usual.scans, 1);
    EXPECT_LT(usual.scans, PictureHeader::ScanLimit);

    const QByteArray noLimite = fh::jpegProgressivo(64, 64, PictureHeader::ScanLimit);
    const PictureHeader h = ler(noLimite);
    ASSERT_EQ(h.verdict, Verdict::Readable);
    EXPECT_EQ(h.scans, PictureHeader::ScanLimit);
    const QImage cinza = decodificar(noLimite, h);
    ASSERT_EQ(cinza.size(), QSize(64, 64));
    EXPECT_EQ(qGray(cinza.pixel(10, 10)), 128);

    for (const QSize tamanho : {QSize(8, 8), QSize(8000, 4000)}) {
        const PictureHeader alem = ler(fh::jpegProgressivo(tamanho.width(), tamanho.height(), PictureHeader::ScanLimit + 1));
        EXPECT_EQ(alem.verdict, Verdict::TooCostly);
        EXPECT_TRUE(alem.pieces.isEmpty());
    }
}

// A GIF is cut after its first picture: later frames, comments and application data are not handed over, the
// graphic control before the picture is; the frames after it are not even read.
TEST_F(PictureHeaderTest, AGifIsHandedItsFirstPictureAlone)
{
    const QByteArray umQuadro = canvas_test::gifDeTela(4, 3);
    const QByteArray comentario("\x21\xFE\x05hello\x00", 9);
    const QByteArray controle("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);
    const QByteArray quadro = umQuadro.mid(13, umQuadro.size() - 14);
    // Then frames whose data never ends: the walk never gets there.
    const QByteArray depois = QByteArray("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8) + quadro.left(11) + QByteArray(300, '\xFF');
    const QByteArray gif = umQuadro.left(13) + comentario + controle + quadro + depois;

    const PictureHeader h = ler(gif);
    ASSERT_EQ(h.verdict, Verdict::Readable);
    EXPECT_EQ(h.size, QSize(4, 3));
    EXPECT_EQ(entregue(gif, h), umQuadro.left(13) + controle + quadro + ';');
    EXPECT_EQ(decodificar(gif, h).size(), QSize(4, 3));
}

// What no reader of the format takes, and what would take more work than its picture is worth, is refused before
// a decoder sees it; what is no picture of the four formats is said so.
TEST_F(PictureHeaderTest, BrokenOrCostlyStructuresAreRefused)
{
    const QByteArray png = salvar(figura(8, 8), "PNG");
    const QByteArray ihdr = png.left(33);
    const QByteArray idat = fh::chunkPng("IDAT", fh::zlib(QByteArray(8 * 25, '\0')));
    const QByteArray iend = fh::chunkPng("IEND", {});
    const QByteArray jpeg = salvar(figura(8, 8), "JPEG");
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    const QByteArray quadro = jpeg.mid(sof, 2 + qFromBigEndian<quint16>(jpeg.constData() + sof + 2));
    const struct {
        const char* caso;
        QByteArray bytes;
        Verdict veredito;
    } casos[] = {
        {"text", "<svg xmlns='http://www.w3.org/2000/svg'/>", Verdict::NotAPicture},
        {"empty", QByteArray(), Verdict::NotAPicture},
        {"png cut short", png.left(png.size() - 20), Verdict::Damaged},
        {"png without IHDR first", png.left(8) + idat + ihdr.mid(8) + iend, Verdict::Damaged},
        {"png of an unknown critical chunk", ihdr + fh::chunkPng("ABCD", "x") + idat + iend, Verdict::Damaged},
        {"png image data split by another chunk", ihdr + idat + fh::chunkPng("tEXt", "a\0b") + idat + iend, Verdict::Damaged},
        {"png without image data", ihdr + iend, Verdict::Damaged},
        {"png of more compressed data than its rows take",
         ihdr + fh::chunkPng("IDAT", QByteArray(70 << 10, 'x')) + iend, Verdict::TooCostly},
        {"jpeg of two frames", jpeg.left(sof) + quadro + jpeg.mid(sof), Verdict::Damaged},
        {"jpeg without a scan", jpeg.left(sof) + "\xFF\xD9", Verdict::Damaged},
        {"gif without a picture", canvas_test::gifDeTela(4, 4).left(13) + ';', Verdict::Damaged},
        {"bmp of width 0", [] {
             QByteArray b = salvar(figura(8, 8), "BMP");
             b.replace(18, 4, QByteArray(4, '\0'));
             return b;
         }(), Verdict::Damaged},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const PictureHeader h = ler(c.bytes);
        EXPECT_EQ(h.verdict, c.veredito);
        EXPECT_TRUE(h.pieces.isEmpty());
    }
}

} // namespace
