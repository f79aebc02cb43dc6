/*
 * Packs a connection text with the developer password before enciphering it, and checks that
 * password when reading it back. Without a key, writing throws while reading just returns nothing,
 * so callers must handle both. The overloads without a cipher argument run the same steps on a
 * fresh clsBlowfish.
 */
#include "datasources/modTextoConexao.h"

#include "core/modSistema.h"
#include "datasources/clsBlowfish.h"
#include "platform/RuntimeError.h"

#include <QStringList>

namespace modTextoConexao {

QString CifrarTextoConexao(clsBlowfish& cifra, const QString& textoConexao)
{
    // With no key the cipher would use its published tables: a text anybody could read.
    if (modSistema::ChaveTextoConexao.isEmpty())
        throw platform::RuntimeError(platform::RuntimeError::InvalidProcedureCall,
                                     QStringLiteral("The connection-text key is not loaded."),
                                     QStringLiteral("modTextoConexao.CifrarTextoConexao"));
    // The password goes first because DecifrarTextoConexao takes part 0 as the password and part 1
    // as the text.
    return cifra.EncryptString(modSistema::SenhaDesenvolvedor + Separador + textoConexao,
                               modSistema::ChaveTextoConexao);
}

QString CifrarTextoConexao(const QString& textoConexao)
{
    clsBlowfish cifra;
    return CifrarTextoConexao(cifra, textoConexao);
}

std::optional<QString> DecifrarTextoConexao(clsBlowfish& cifra, const QString& armazenado)
{
    if (modSistema::ChaveTextoConexao.isEmpty())
        return std::nullopt;
    const std::optional<QString> plano = cifra.DecifrarTexto(armazenado, modSistema::ChaveTextoConexao);
    if (!plano)
        return std::nullopt;
    const QStringList partes = plano->split(Separador);
    // A text without the separator splits into one part; the size test keeps at(1) in range. A
    // password followed by the separator alone yields an empty connection text, which is a value
    // and not nullopt.
    if (partes.size() < 2 || partes.at(0) != modSistema::SenhaDesenvolvedor)
        return std::nullopt;
    return partes.at(1);
}

std::optional<QString> DecifrarTextoConexao(const QString& armazenado)
{
    clsBlowfish cifra;
    return DecifrarTextoConexao(cifra, armazenado);
}

} // namespace modTextoConexao
