// Feeds the connection-text cipher and the stored-connection-text reader with arbitrary input:
// texts that are not cipher texts, damaged cipher texts and well-formed cipher texts of arbitrary
// plain texts. None may crash, read outside an array or lose a text on the way back.
#include "core/modSistema.h"
#include "datasources/clsBlowfish.h"
#include "datasources/modTextoConexao.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

const QString kChave = QStringLiteral("Vm2&kHs7Ld4Qz9");

clsBlowfish& cifra()
{
    // One keyed instance for the whole run, as the batch run keeps one.
    static clsBlowfish instancia;
    return instancia;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    modSistema::ChaveTextoConexao = kChave;
    modSistema::SenhaDesenvolvedor = QStringLiteral("dev");
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The input as a stored text, one character per byte, and as wide characters.
    const QString comoTexto = QString::fromLatin1(bytes);
    (void)cifra().DecryptString(comoTexto, kChave);
    (void)modTextoConexao::DecifrarTextoConexao(cifra(), comoTexto);
    const QString largo = QString::fromUtf16(reinterpret_cast<const char16_t*>(data),
                                             static_cast<qsizetype>(size / 2));
    (void)modTextoConexao::DecifrarTextoConexao(cifra(), largo);

    QByteArray copia = bytes;
    (void)cifra().DecryptByte(copia, kChave);
    if (copia.size() > bytes.size())
        std::abort();

    // The input as a plain text: it must come back whole, and the reader must cope with whatever
    // separators and passwords it holds, also after one byte of the cipher text is changed.
    const QString plano = QString::fromUtf8(bytes);
    QString cifrado = cifra().EncryptString(plano, kChave);
    if (cifra().DecryptString(cifrado, kChave) != plano)
        std::abort();
    (void)modTextoConexao::DecifrarTextoConexao(cifra(), cifrado);
    if (size > 0) {
        const qsizetype posicao = data[0] % cifrado.size();
        cifrado[posicao] = QChar(static_cast<char16_t>((cifrado.at(posicao).unicode() ^ (data[size - 1] | 1)) & 0xFF));
        (void)modTextoConexao::DecifrarTextoConexao(cifra(), cifrado);
    }

    const QString armazenado = modTextoConexao::CifrarTextoConexao(cifra(), plano);
    const auto lido = modTextoConexao::DecifrarTextoConexao(cifra(), armazenado);
    if (!lido || plano.startsWith(*lido) == false)
        std::abort();
    return 0;
}
