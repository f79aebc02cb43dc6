/*
 * Checks a Blowfish cipher from single blocks up to whole files, first against published vectors
 * and then against layouts built by hand. Enciphering lays out two little-endian header numbers,
 * the plain length and the plain bytes, fills with zeros to whole 8-byte blocks and chains the
 * result. Several tests undo just the chaining, with Key and DecryptCbc, to look at that layout. A
 * cipher object keeps its key tables between calls, so a key must be set before blocks are
 * processed unless the unkeyed tables are wanted. A fixed header source makes otherwise varying
 * cipher texts repeatable.
 */
#include "datasources/LerPalavra.h"
#include "datasources/clsBlowfish.h"
#include "platform/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// QByteArray::fromHex accepts either letter case and skips characters that are not hex digits, so
// a mistyped vector gives different bytes rather than an error.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Reads a big-endian word, the order of the cipher's blocks. LerPalavra leaves its target alone
// when the four bytes are not all inside the array, so the starting 0 is what such an offset
// returns.
quint32 palavra(const QByteArray& bytes, qsizetype offset)
{
    quint32 w = 0;
    modGeral::LerPalavra(w, bytes, offset);
    return w;
}

// Reads a word of the header, which is stored low byte first: 78 56 34 12 gives 0x12345678. Unlike
// palavra it checks no bounds, so the caller must make sure that offset + 4 bytes exist. Going
// through uchar keeps bytes from 0x80 up from being sign-extended into the higher bytes.
quint32 littleEndian(const QByteArray& bytes, qsizetype offset)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// A header source that gives the listed numbers in turn, so cipher texts are reproducible.
clsBlowfish::FonteAleatoria sequencia(std::vector<quint32> numeros)
{
    // The position lives in the closure, so the lambda must be mutable, and the modulo starts the
    // list again when it runs out. The list must not be empty, or the modulo would divide by zero.
    return [numeros, i = std::size_t(0)]() mutable { return numeros[i++ % numeros.size()]; };
}

// The three fields are hex texts of 8 bytes each. The cipher and plain texts are compared as text
// with upper-cased toHex output, so they must stay in capitals.
struct VetorEcb {
    const char* chave;
    const char* plano;
    const char* cifrado;
};

// Eric Young's ECB set for Blowfish: key, plain block, cipher block.
const VetorEcb kVetoresEcb[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// The same set's key-length vectors: the first n bytes of one key, plain block FEDCBA9876543210.
const char* const kChaveLonga = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
// Entry n - 1 belongs to the key made of the first n bytes, from 1 to 24.
const char* const kCifradosPorComprimento[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05", "B39E44481BDB1E6E",
    "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0",
    "3A833C9AFFC537F6", "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
    "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

// Enciphers one 8-byte block with no chaining, using the tables the cipher holds at the moment.
// EncryptBlock changes both halves in place; for 0123456789ABCDEF they start as l = 0x01234567 and
// r = 0x89ABCDEF.
QByteArray cifrarBloco(clsBlowfish& cifra, const QByteArray& plano)
{
    quint32 l = palavra(plano, 0);
    quint32 r = palavra(plano, 4);
    cifra.EncryptBlock(l, r);
    QByteArray saida(8, '\0');
    clsBlowfish::PutWord(l, saida, 0);
    clsBlowfish::PutWord(r, saida, 4);
    return saida;
}

// The inverse of cifrarBloco: the halves are split and joined in the same big-endian order, so
// with the same key tables the plain block comes back.
QByteArray decifrarBloco(clsBlowfish& cifra, const QByteArray& cifrado)
{
    quint32 l = palavra(cifrado, 0);
    quint32 r = palavra(cifrado, 4);
    cifra.DecryptBlock(l, r);
    QByteArray saida(8, '\0');
    clsBlowfish::PutWord(l, saida, 0);
    clsBlowfish::PutWord(r, saida, 4);
    return saida;
}

// The layout EncryptByte builds before enciphering, for arrays made by hand.
QByteArray layout(quint32 a, quint32 b, quint32 n, const QByteArray& resto)
{
    QByteArray bytes(12, '\0');
    // Shifting by 8 * i puts the lowest byte first, so n = 5 is stored as 05 00 00 00. The length
    // n is written as given and need not match the size of resto, which lets a test forge a wrong
    // length.
    for (int i = 0; i < 4; ++i) {
        bytes[i] = char((a >> (8 * i)) & 0xFF);
        bytes[4 + i] = char((b >> (8 * i)) & 0xFF);
        bytes[8 + i] = char((n >> (8 * i)) & 0xFF);
    }
    return bytes + resto;
}

// Each vector gets a new cipher, so no tables carry over from the vector before. Deciphering
// starts from the published cipher block, not from the result just computed, so two errors that
// cancel out cannot pass.
TEST(clsBlowfish, PublishedEcbVectorsHoldBothWays)
{
    for (const VetorEcb& v : kVetoresEcb) {
        SCOPED_TRACE(v.chave);
        clsBlowfish cifra;
        cifra.KeyBytes(hex(v.chave));
        EXPECT_EQ(cifrarBloco(cifra, hex(v.plano)).toHex().toUpper(), QByteArray(v.cifrado));
        EXPECT_EQ(decifrarBloco(cifra, hex(v.cifrado)).toHex().toUpper(), QByteArray(v.plano));
    }
}

// Keys of 1 to 24 bytes show that the key schedule repeats a key of any of these lengths
// correctly, including lengths that are not multiples of four.
TEST(clsBlowfish, PublishedKeyLengthVectorsHold)
{
    const QByteArray chave = hex(kChaveLonga);
    for (int n = 1; n <= 24; ++n) {
        SCOPED_TRACE(n);
        clsBlowfish cifra;
        cifra.KeyBytes(chave.left(n));
        EXPECT_EQ(cifrarBloco(cifra, hex("FEDCBA9876543210")).toHex().toUpper(),
                  QByteArray(kCifradosPorComprimento[n - 1]));
    }
}

TEST(clsBlowfish, TextKeysUseTheirUtf8Bytes)
{
    // Published vectors with text keys.
    clsBlowfish alfabeto;
    alfabeto.Key(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(cifrarBloco(alfabeto, QByteArray("BLOWFISH")).toHex().toUpper(), QByteArray("324ED0FEF413A203"));
    clsBlowfish galt;
    galt.Key(QStringLiteral("Who is John Galt?"));
    EXPECT_EQ(cifrarBloco(galt, hex("FEDCBA9876543210")).toHex().toUpper(), QByteArray("CC91732B8022F684"));

    // "€" has no Latin-1 form and takes three bytes in UTF-8, so the two ciphers agree only if Key
    // converts the text as UTF-8.
    clsBlowfish texto;
    texto.Key(QStringLiteral("Chave-ção€"));
    clsBlowfish bytes;
    bytes.KeyBytes(QStringLiteral("Chave-ção€").toUtf8());
    EXPECT_EQ(cifrarBloco(texto, hex("0123456789ABCDEF")), cifrarBloco(bytes, hex("0123456789ABCDEF")));
}

TEST(clsBlowfish, PublishedCbcVectorHoldsBothWays)
{
    clsBlowfish cifra;
    cifra.KeyBytes(hex("0123456789ABCDEFF0E1D2C3B4A59687"));
    // "7654321 Now is the time for " and its trailing NUL, zero-padded to four blocks.
    const QByteArray plano = hex("37363534333231204E6F77206973207468652074696D6520666F722000000000");
    QByteArray bytes = plano;
    // The two words are the halves of the starting vector. EncryptCbc works in place and
    // DecryptCbc needs the same pair, because the vector is mixed into the first block.
    cifra.EncryptCbc(bytes, 0xFEDCBA98u, 0x76543210u);
    EXPECT_EQ(bytes.toHex().toUpper(), QByteArray("6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"));
    cifra.DecryptCbc(bytes, 0xFEDCBA98u, 0x76543210u);
    EXPECT_EQ(bytes, plano);
}

TEST(clsBlowfish, RoundFunctionAndSumFollowTheirDefinition)
{
    // The sum wraps modulo 2^32 with no overflow error: 0xFFFFFFFF + 2 gives 1.
    EXPECT_EQ(clsBlowfish::UnsignedAdd(0xFFFFFFFFu, 2u), 1u);
    EXPECT_EQ(clsBlowfish::UnsignedAdd(0x80000000u, 0x80000000u), 0u);
    // Unkeyed, F(0) is ((S0[0] + S1[0]) xor S2[0]) + S3[0] of the published boxes.
    clsBlowfish cifra;
    // Worked through, the first sum wraps to 0x1CAB7C8F, the xor gives 0xF59626E7 and the last sum
    // wraps to 0x2FCFF51E. The order matters, since xor and addition cannot be swapped.
    const quint32 esperado = ((0xD1310BA6u + 0x4B7A70E9u) ^ 0xE93D5A68u) + 0x3A39CE37u;
    EXPECT_EQ(cifra.F(0), esperado);
}

TEST(clsBlowfish, CipherLayoutHasRandomNumbersLengthPlainAndZeros)
{
    struct Caso {
        int n;
        int tamanho;
    };
    // The size is n plus 12 header bytes, rounded up to a multiple of 8: 4 + 12 = 16 fits exactly,
    // while 5 + 12 = 17 becomes 24. With n = 0 the header alone still needs two blocks.
    const Caso casos[] = {{0, 16}, {1, 16}, {4, 16}, {5, 24}, {12, 24}, {20, 32}, {21, 40}, {100, 112}};
    const QString chave = QStringLiteral("Vm2&kHs7Ld4Qz9");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.n);
        QByteArray plano;
        for (int i = 0; i < c.n; ++i)
            plano.append(char(0xA0 + i));

        clsBlowfish cifra;
        // EncryptByte takes two numbers, in this order, for the first and second header words. The
        // source has to be set before the call.
        cifra.DefinirFonteAleatoria(sequencia({0x12345678u, 0x7FFFFFFFu}));
        QByteArray bytes = plano;
        cifra.EncryptByte(bytes, chave);
        ASSERT_EQ(bytes.size(), c.tamanho);

        // Undo only the chaining to see the layout the cipher enciphered.
        clsBlowfish leitor;
        leitor.Key(chave);
        QByteArray aberto = bytes;
        // Without arguments DecryptCbc uses its default starting vector, which has to be the one
        // EncryptByte chained with, or the two header numbers in the first block would come out
        // wrong.
        leitor.DecryptCbc(aberto);
        EXPECT_EQ(littleEndian(aberto, 0), 0x12345678u);
        EXPECT_EQ(littleEndian(aberto, 4), 0x7FFFFFFFu);
        EXPECT_EQ(littleEndian(aberto, 8), quint32(c.n));
        EXPECT_EQ(aberto.mid(12, c.n), plano);
        EXPECT_EQ(aberto.mid(12 + c.n), QByteArray(c.tamanho - 12 - c.n, '\0'));

        // A new object reads the array back with the key alone, so nothing from the enciphering
        // object is needed, neither its tables nor its header numbers.
        clsBlowfish outro;
        EXPECT_TRUE(outro.DecryptByte(bytes, chave));
        EXPECT_EQ(bytes, plano);
    }
}

TEST(clsBlowfish, HeaderNumbersStayBelowTwoToThe31)
{
    clsBlowfish cifra;
    // The source gives all 32 bits set, so the top bit would show in the header if the number were
    // stored as it came.
    cifra.DefinirFonteAleatoria(sequencia({0xFFFFFFFFu}));
    QByteArray bytes("x");
    cifra.EncryptByte(bytes, QStringLiteral("k"));
    clsBlowfish leitor;
    leitor.Key(QStringLiteral("k"));
    leitor.DecryptCbc(bytes);
    EXPECT_LE(littleEndian(bytes, 0), 0x7FFFFFFFu);
    EXPECT_LE(littleEndian(bytes, 4), 0x7FFFFFFFu);
}

TEST(clsBlowfish, StringFormGivesOneCharacterPerCipherByteAndReadsBack)
{
    struct Caso {
        QString texto;
        int tamanho;
    };
    // The size counts UTF-8 bytes, not characters: the last text has 26 bytes, and 26 + 12 = 38
    // rounds up to 40. An empty text still gives 16 characters.
    const Caso casos[] = {
        {QString(), 16},
        {QStringLiteral("abcd"), 16},
        {QStringLiteral("abcde"), 24},
        {QStringLiteral("Provider=SQLOLEDB;Data Source=srv01"), 48},
        // Plain text travels as UTF-8: "ç" and "€" take 2 and 3 bytes.
        {QStringLiteral("Usuário=João;Senha=ç€"), 40},
    };
    const QString chave = QStringLiteral("Vm2&kHs7Ld4Qz9");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        clsBlowfish cifra;
        cifra.DefinirFonteAleatoria(sequencia({7u, 11u}));
        const QString cifrado = cifra.EncryptString(c.texto, chave);
        ASSERT_EQ(cifrado.size(), c.tamanho);
        for (const QChar ch : cifrado)
            ASSERT_LE(ch.unicode(), 0xFF);
        clsBlowfish leitor;
        // DecryptString always returns a string, while DecifrarTexto returns an optional. For the
        // empty text that optional must hold an empty string, which is not the same as holding
        // nothing.
        EXPECT_EQ(leitor.DecryptString(cifrado, chave), c.texto);
        EXPECT_EQ(leitor.DecifrarTexto(cifrado, chave), c.texto);
    }
}

// No header source is set here, so the numbers come from the cipher's own. They sit in the first
// block, and chaining carries their difference into every later block, though text and key are the
// same.
TEST(clsBlowfish, EveryEncipheringDiffersAndReadsBack)
{
    const QString chave = QStringLiteral("Vm2&kHs7Ld4Qz9");
    const QString texto = QStringLiteral("Server=db;Database=vendas");
    clsBlowfish cifra;
    const QString primeiro = cifra.EncryptString(texto, chave);
    const QString segundo = cifra.EncryptString(texto, chave);
    EXPECT_NE(primeiro, segundo);
    clsBlowfish leitor;
    EXPECT_EQ(leitor.DecryptString(primeiro, chave), texto);
    EXPECT_EQ(leitor.DecryptString(segundo, chave), texto);
}

TEST(clsBlowfish, AnotherKeyGivesTheUndecodedBytes)
{
    clsBlowfish cifra;
    const QString cifrado = cifra.EncryptString(QStringLiteral("Server=db;Database=vendas"), QStringLiteral("certa"));

    clsBlowfish errada;
    const QString resultado = errada.DecryptString(cifrado, QStringLiteral("errada"));
    EXPECT_EQ(resultado.size(), cifrado.size());
    // Refusal rests on the length field, not on a check of the key. The 25 plain bytes make 40
    // cipher bytes, for which only lengths 21 to 28 are accepted, so a wrong key is taken for a
    // right one in about 8 of 2^32 cases.
    EXPECT_FALSE(errada.DecifrarTexto(cifrado, QStringLiteral("errada")).has_value());

    // What comes back is the chaining undone with the wrong key, byte for byte.
    clsBlowfish referencia;
    referencia.Key(QStringLiteral("errada"));
    // toLatin1 loses nothing here, because every character of a cipher text stands for one byte
    // and is at most 0xFF.
    QByteArray bytes = cifrado.toLatin1();
    referencia.DecryptCbc(bytes);
    EXPECT_EQ(resultado, QString::fromLatin1(bytes));
}

TEST(clsBlowfish, ArraysThatCannotBeCipherTextsAreLeftAsTheyAre)
{
    // A cipher text has at least 16 bytes and a multiple of 8. Sizes 0 and 8 fail only the first
    // rule, 17, 23 and 33 only the second.
    for (const int tamanho : {0, 1, 5, 7, 8, 12, 15, 17, 23, 33}) {
        SCOPED_TRACE(tamanho);
        QByteArray bytes(tamanho, '\x5A');
        const QByteArray antes = bytes;
        clsBlowfish cifra;
        EXPECT_FALSE(cifra.DecryptByte(bytes, QStringLiteral("chave")));
        EXPECT_EQ(bytes, antes);
        EXPECT_EQ(cifra.DecryptString(QString::fromLatin1(antes), QStringLiteral("chave")), QString::fromLatin1(antes));
        EXPECT_FALSE(cifra.DecifrarTexto(QString::fromLatin1(antes), QStringLiteral("chave")).has_value());
    }
}

TEST(clsBlowfish, LengthFieldDecidesWhetherThePlainBytesComeBack)
{
    struct Caso {
        // Kept unsigned to hold negative fields too. 0xFFFFFFFD is -3 as a signed number, and 16 -
        // (-3) = 19 would fall inside the accepted 12 to 19, so the sign has to be ruled out
        // separately from the range.
        quint32 n;
        int blocos;
        bool legivel;
    };
    // The field must leave 12 to 19 bytes beside the plain bytes; negative fields never do.
    const Caso casos[] = {
        {0, 2, true},         {4, 2, true},          {5, 2, false},       {0xFFFFFFFDu, 2, false},
        {0xFFFFFFFFu, 2, false}, {5, 3, true},       {12, 3, true},       {13, 3, false},
        {4, 3, false},        {0, 3, false},         {0x7FFFFFFFu, 3, false},
    };
    const QString chave = QStringLiteral("chave");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.n);
        // The filler is 0x33 and not zero, so the readable cases also show that the bytes after
        // the plain text are not checked when deciphering.
        const QByteArray resto(c.blocos * 8 - 12, '\x33');
        QByteArray bytes = layout(1, 2, c.n, resto);
        clsBlowfish cifrador;
        cifrador.Key(chave);
        // Chaining the hand-made layout directly goes around EncryptByte, which would write the
        // true length.
        cifrador.EncryptCbc(bytes);
        const QByteArray cifrado = bytes;

        clsBlowfish cifra;
        EXPECT_EQ(cifra.DecryptByte(bytes, chave), c.legivel);
        if (c.legivel) {
            EXPECT_EQ(bytes, resto.left(qsizetype(c.n)));
        } else {
            // On a refused length the array keeps the deciphered layout, header included, and not
            // the cipher text. An array refused for its size is left untouched instead, so a
            // caller that needs the cipher text after a failure must keep a copy.
            EXPECT_EQ(bytes, layout(1, 2, c.n, resto));
        }
        EXPECT_EQ(cifra.DecifrarTexto(QString::fromLatin1(cifrado), chave).has_value(), c.legivel);
    }
}

TEST(clsBlowfish, PlainBytesThatAreNotUtf8AreNotAText)
{
    const QString chave = QStringLiteral("chave");
    clsBlowfish cifra;
    // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it. EncryptByte takes any
    // bytes, so the length field is valid here and only the decoding to text fails.
    QByteArray bytes("\xC3\x28 invalid", 10);
    cifra.EncryptByte(bytes, chave);
    EXPECT_FALSE(cifra.DecifrarTexto(QString::fromLatin1(bytes), chave).has_value());
}

TEST(clsBlowfish, TextsWithCharactersAboveOneByteAreNotCipherTexts)
{
    const QString chave = QStringLiteral("chave");
    clsBlowfish cifra;
    QString cifrado = cifra.EncryptString(QStringLiteral("abc"), chave);
    // Character 0x20AC does not fit in one byte, so the text cannot be turned back into cipher
    // bytes. DecryptString hands it back unchanged, and DecifrarTexto gives nothing.
    cifrado[3] = QChar(0x20AC);
    EXPECT_EQ(cifra.DecryptString(cifrado, chave), cifrado);
    EXPECT_FALSE(cifra.DecifrarTexto(cifrado, chave).has_value());
}

// Keying must start from the published tables each time; if it worked on from the tables of the
// key before, "primeira" would leave traces. Giving the same key twice must also end in the same
// tables as giving it once.
TEST(clsBlowfish, KeyingDependsOnlyOnTheLastKey)
{
    const QByteArray bloco = hex("0123456789ABCDEF");
    clsBlowfish novo;
    novo.Key(QStringLiteral("segunda"));
    const QByteArray esperado = cifrarBloco(novo, bloco);

    clsBlowfish trocada;
    trocada.Key(QStringLiteral("primeira"));
    trocada.Key(QStringLiteral("segunda"));
    trocada.Key(QStringLiteral("segunda"));
    EXPECT_EQ(cifrarBloco(trocada, bloco), esperado);

    // An empty key puts the published tables back: the unkeyed cipher.
    clsBlowfish semChave;
    trocada.Key(QString());
    EXPECT_EQ(cifrarBloco(trocada, bloco), cifrarBloco(semChave, bloco));
}

// An empty key argument to EncryptString or DecryptString means "use the tables already set",
// whereas Key with an empty text resets them. The cipher text made this way therefore opens with
// the key set earlier.
TEST(clsBlowfish, EmptyKeyArgumentKeepsTheTablesAsTheyStand)
{
    clsBlowfish cifra;
    cifra.Key(QStringLiteral("chave"));
    const QString cifrado = cifra.EncryptString(QStringLiteral("texto"), QString());
    clsBlowfish leitor;
    EXPECT_EQ(leitor.DecryptString(cifrado, QStringLiteral("chave")), QStringLiteral("texto"));
    EXPECT_EQ(cifra.DecryptString(cifrado, QString()), QStringLiteral("texto"));

    // A fresh instance with no key uses the unkeyed tables both ways.
    clsBlowfish a;
    clsBlowfish b;
    EXPECT_EQ(b.DecryptString(a.EncryptString(QStringLiteral("x"), QString()), QString()), QStringLiteral("x"));
}

// The two functions treat the edges differently. PutWord writes whichever of its four bytes fall
// inside, so offset -2 stores just 33 44 at the start and offset 3 stores 11 22 33 at the end.
// LerPalavra reads all four bytes or none.
TEST(clsBlowfish, WordsOutsideTheArrayAreNeitherReadNorWritten)
{
    struct Caso {
        qsizetype offset;
        const char* escrito; // the 6-byte array after PutWord(0x11223344)
        bool lido;
    };
    const Caso casos[] = {
        {-4, "000000000000", false}, {-2, "334400000000", false}, {0, "112233440000", true},
        {2, "000011223344", true},   {3, "000000112233", false},  {5, "000000000011", false},
        {6, "000000000000", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.offset);
        QByteArray bytes(6, '\0');
        clsBlowfish::PutWord(0x11223344u, bytes, c.offset);
        EXPECT_EQ(bytes.toHex(), QByteArray(c.escrito));

        // The marker shows whether LerPalavra assigned anything; neither word it can read here,
        // 0xAABBCCDD or 0xCCDDEEFF, equals it.
        quint32 w = 0xDEADBEEFu;
        modGeral::LerPalavra(w, hex("AABBCCDDEEFF"), c.offset);
        EXPECT_EQ(w != 0xDEADBEEFu, c.lido);
    }
    quint32 w = 0;
    modGeral::LerPalavra(w, hex("AABBCCDDEEFF"), 2);
    EXPECT_EQ(w, 0xCCDDEEFFu);
}

TEST(clsBlowfish, ProgressRisesToOneHundredOnlyForAReadableResult)
{
    struct Caso {
        int n;
        bool decifrarComOutraChave;
        std::vector<qint32> esperado;
    };
    // The figures are the block index times 100 over the block count, cut to a whole number: 5
    // bytes make three blocks, hence 0, 33 and 66. The final 100 comes only once the length field
    // is accepted, so a wrong key stops at 50.
    const Caso casos[] = {
        {0, false, {0, 50, 100}},
        {5, false, {0, 33, 66, 100}},
        {0, true, {0, 50}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.n);
        clsBlowfish cifra;
        QByteArray bytes(c.n, 'a');
        cifra.EncryptByte(bytes, QStringLiteral("certa"));

        clsBlowfish leitor;
        std::vector<qint32> vistos;
        // The listener is connected after enciphering and to the reading object, so it records the
        // deciphering alone. A direct connection runs it inside the emit, so the list is complete
        // when DecryptByte returns, with no event loop.
        QObject::connect(&leitor, &clsBlowfish::Progress, &leitor, [&](qint32 p) { vistos.push_back(p); },
                         Qt::DirectConnection);
        leitor.DecryptByte(bytes, c.decifrarComOutraChave ? QStringLiteral("errada") : QStringLiteral("certa"));
        EXPECT_EQ(vistos, c.esperado);
    }

    // A long array reports rising percentages and ends on one 100.
    clsBlowfish cifra;
    std::vector<qint32> vistos;
    QObject::connect(&cifra, &clsBlowfish::Progress, &cifra, [&](qint32 p) { vistos.push_back(p); },
                     Qt::DirectConnection);
    // 5000 bytes become 5016, or 627 blocks, far more than there are percentages. The strict rise
    // checked below therefore requires that a repeated percentage is not reported again.
    QByteArray bytes(5000, 'z');
    cifra.EncryptByte(bytes, QStringLiteral("k"));
    ASSERT_GE(vistos.size(), 50u);
    EXPECT_EQ(vistos.front(), 0);
    EXPECT_EQ(vistos.back(), 100);
    for (std::size_t i = 1; i < vistos.size(); ++i)
        EXPECT_LT(vistos[i - 1], vistos[i]);
}

// Gives each test its own temporary folder, which QTemporaryDir removes with its contents when the
// fixture is destroyed, so files never carry over from one test to another.
class clsBlowfishArquivos : public ::testing::Test {
protected:
    QString caminho(const QString& nome) const { return QDir(m_pasta.path()).filePath(nome); }

    // WriteOnly empties a file that already exists. The function returns void because ASSERT_TRUE
    // needs that; a failed assertion leaves only this helper, and the calling test goes on.
    static void gravar(const QString& caminho, const QByteArray& bytes)
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A file that cannot be opened reads as empty, the same as an empty one, so tests for a
    // missing file use QFile::exists.
    static QByteArray ler(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_pasta;
};

TEST_F(clsBlowfishArquivos, FileRoundTripReplacesTheDestination)
{
    // The content runs through all byte values, zeros included, so file handling that treated it
    // as text would show. 1000 + 12 = 1012 bytes round up to the 1016 expected below.
    QByteArray conteudo;
    for (int i = 0; i < 1000; ++i)
        conteudo.append(char(i & 0xFF));
    gravar(caminho("plano.bin"), conteudo);
    gravar(caminho("cifrado.bin"), "old content that is longer than nothing");
    gravar(caminho("volta.bin"), "old");

    clsBlowfish cifra;
    cifra.EncryptFile(caminho("plano.bin"), caminho("cifrado.bin"), QStringLiteral("chave"));
    EXPECT_EQ(ler(caminho("cifrado.bin")).size(), 1016);
    clsBlowfish leitor;
    leitor.DecryptFile(caminho("cifrado.bin"), caminho("volta.bin"), QStringLiteral("chave"));
    EXPECT_EQ(ler(caminho("volta.bin")), conteudo);
}

// A failed call must leave the destination as it was: absent if it did not exist, with its old
// content if it did. The error numbers tell a missing source from a file that does not decipher.
TEST_F(clsBlowfishArquivos, MissingSourceOrWrongKeyWritesNothing)
{
    clsBlowfish cifra;
    try {
        cifra.EncryptFile(caminho("falta.bin"), caminho("destino.bin"), QStringLiteral("chave"));
        FAIL() << "no error for a missing source";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), clsBlowfish::ErroArquivoInexistente);
    }
    EXPECT_FALSE(QFile::exists(caminho("destino.bin")));
    EXPECT_THROW(cifra.DecryptFile(caminho("falta.bin"), caminho("destino.bin"), QStringLiteral("chave")),
                 platform::RuntimeError);
    EXPECT_FALSE(QFile::exists(caminho("destino.bin")));

    gravar(caminho("plano.bin"), "conteudo");
    cifra.EncryptFile(caminho("plano.bin"), caminho("cifrado.bin"), QStringLiteral("chave"));
    // The destination holds content beforehand, so the last check would notice if the file were
    // emptied before the deciphered result had been judged.
    gravar(caminho("destino.bin"), "keep me");
    clsBlowfish errada;
    try {
        errada.DecryptFile(caminho("cifrado.bin"), caminho("destino.bin"), QStringLiteral("errada"));
        FAIL() << "no error for a wrong key";
    } catch (const platform::RuntimeError& e) {
        EXPECT_EQ(e.number(), clsBlowfish::ErroArquivoIlegivel);
    }
    EXPECT_EQ(ler(caminho("destino.bin")), QByteArray("keep me"));
}

// An empty file counts as existing, while a folder, a missing name and an empty path do not.
TEST_F(clsBlowfishArquivos, FileExistOnlyForFiles)
{
    gravar(caminho("a.txt"), "");
    EXPECT_TRUE(clsBlowfish::FileExist(caminho("a.txt")));
    EXPECT_FALSE(clsBlowfish::FileExist(caminho("b.txt")));
    EXPECT_FALSE(clsBlowfish::FileExist(m_pasta.path()));
    EXPECT_FALSE(clsBlowfish::FileExist(QString()));
}

} // namespace
