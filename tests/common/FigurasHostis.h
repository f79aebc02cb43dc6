#pragma once

// Picture files made by hand the way another tool could make them, for the tests and the benchmarks of a
// dashboard's pictures: a PNG carrying compressed texts, a colour profile and EXIF data that expand to many times
// its size, and a progressive JPEG of as many scans as asked. Each is a valid file its format's decoder reads.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>

#include <array>

namespace figuras_hostis {

inline quint32 crc32(const QByteArray& bytes)
{
    static const std::array<quint32, 256> tabela = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = tabela[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline QByteArray be32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian(v, b.data());
    return b;
}

// A chunk of a PNG: length, type, data and its CRC.
inline QByteArray chunkPng(const char* tipo, const QByteArray& dados)
{
    const QByteArray corpo = QByteArray(tipo, 4) + dados;
    return be32(quint32(dados.size())) + corpo + be32(crc32(corpo));
}

// A zlib stream of the bytes (what the compressed chunks of a PNG hold).
inline QByteArray zlib(const QByteArray& bytes)
{
    return qCompress(bytes, 9).mid(4);
}

// A largura x altura PNG of one colour whose header is followed by `blocos` ancillary chunks, each expanding to
// `bytesPorBloco` bytes once inflated, in turn: a compressed text (zTXt), a compressed international text (iTXt),
// a colour profile (iCCP, inflated as Qt's reader does) and EXIF data (eXIf, stored); one plain text (tEXt) follows
// the image data.
inline QByteArray pngComTextos(int blocos, int bytesPorBloco, int largura = 1, int altura = 1)
{
    QImage figura(largura, altura, QImage::Format_RGB32);
    figura.fill(qRgb(10, 120, 200));
    QByteArray limpa;
    QBuffer saida(&limpa);
    saida.open(QIODevice::WriteOnly);
    figura.save(&saida, "PNG");
    // Signature and IHDR come first, IEND last.
    const qsizetype depoisIhdr = 8 + 25;
    const QByteArray texto(bytesPorBloco, 'L');
    QByteArray extras;
    for (int i = 0; i < blocos; ++i) {
        const QByteArray chave = "Comment" + QByteArray::number(i);
        switch (i % 4) {
        case 0: extras += chunkPng("zTXt", chave + '\0' + '\0' + zlib(texto)); break;
        case 1: extras += chunkPng("iTXt", chave + '\0' + '\1' + '\0' + "pt" + '\0' + '\0' + zlib(texto)); break;
        case 2:
            if (i == 2)
                extras += chunkPng("iCCP", "perfil" + QByteArray(1, '\0') + '\0' + zlib(texto));
            else
                extras += chunkPng("zTXt", chave + '\0' + '\0' + zlib(texto));
            break;
        default: extras += chunkPng("eXIf", QByteArray("MM\0*", 4) + QByteArray(qMin(bytesPorBloco, 4096), '\0')); break;
        }
    }
    const QByteArray fim = limpa.right(12);
    return limpa.left(depoisIhdr) + extras + limpa.mid(depoisIhdr, limpa.size() - depoisIhdr - 12)
        + chunkPng("tEXt", QByteArray("Author") + '\0' + "L") + fim;
}

// Bits of a JPEG's entropy-coded data, a 0xFF byte followed by a stuffed zero, the last byte padded with ones.
class BitsJpeg {
public:
    void escrever(quint32 valor, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            m_atual = quint8(m_atual << 1 | ((valor >> i) & 1));
            if (++m_cheios == 8)
                descarregar();
        }
    }
    QByteArray fechar()
    {
        while (m_cheios != 0)
            escrever(1, 1);
        return m_bytes;
    }

private:
    void descarregar()
    {
        m_bytes.append(char(m_atual));
        if (m_atual == 0xFF)
            m_bytes.append('\0');
        m_atual = 0;
        m_cheios = 0;
    }
    QByteArray m_bytes;
    quint8 m_atual = 0;
    int m_cheios = 0;
};

inline QByteArray marcador(quint8 m, const QByteArray& corpo)
{
    QByteArray b;
    b.append('\xFF');
    b.append(char(m));
    b.append(char((corpo.size() + 2) >> 8));
    b.append(char((corpo.size() + 2) & 0xFF));
    return b + corpo;
}

// A grey largura x altura progressive JPEG of one component and `varreduras` scans: a first scan of the DC
// coefficients, then scans of the AC coefficients that all read the same band again, as a decoder allows (it only
// warns). Every coefficient is zero, so each AC scan is a few end-of-band runs: the file stays small whatever the
// picture's size, and each scan still is a pass over every block of it.
inline QByteArray jpegProgressivo(int largura, int altura, int varreduras)
{
    QByteArray j("\xFF\xD8", 2);
    j += marcador(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    QByteArray quadro;
    quadro.append('\x08');
    quadro.append(char(altura >> 8)).append(char(altura & 0xFF));
    quadro.append(char(largura >> 8)).append(char(largura & 0xFF));
    quadro.append('\x01').append('\x01').append('\x11').append('\0');
    j += marcador(0xC2, quadro);
    // DC table 0: category 0 alone, code "0". AC table 0: the end-of-band runs EOB0..EOB14, codes of four bits.
    QByteArray dc("\x00\x01", 2);
    dc += QByteArray(15, '\0');
    dc.append('\0');
    j += marcador(0xC4, dc);
    QByteArray ac(1, '\x10');
    ac += QByteArray(3, '\0');
    ac.append('\x0F');
    ac += QByteArray(12, '\0');
    for (int r = 0; r <= 14; ++r)
        ac.append(char(r << 4));
    j += marcador(0xC4, ac);
    const qint64 blocos = qint64((largura + 7) / 8) * ((altura + 7) / 8);
    const auto varredura = [](quint8 inicio, quint8 fim) {
        return marcador(0xDA, QByteArray("\x01\x01\x00", 3) + char(inicio) + char(fim) + '\0');
    };
    BitsJpeg dcBits;
    for (qint64 b = 0; b < blocos; ++b)
        dcBits.escrever(0, 1);
    j += varredura(0, 0) + dcBits.fechar();
    for (int s = 1; s < varreduras; ++s) {
        BitsJpeg acBits;
        for (qint64 resta = blocos; resta > 0;) {
            const qint64 corrida = qMin<qint64>(resta, 32767);
            int r = 0;
            while ((qint64(2) << r) <= corrida)
                ++r;
            acBits.escrever(quint32(r), 4);
            acBits.escrever(quint32(corrida - (qint64(1) << r)), r);
            resta -= corrida;
        }
        j += varredura(1, 63) + acBits.fechar();
    }
    return j + QByteArray("\xFF\xD9", 2);
}

} // namespace figuras_hostis
