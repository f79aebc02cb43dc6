#pragma once

#include <QString>

#include <optional>

class clsBlowfish;

// The stored connection text of Fonte_Dados.Texto_Conexao and Carga_Variaveis.Texto_Conexao: the
// developer password of the saving run, "|||||" and the connection text, enciphered with
// ChaveTextoConexao. Only a run with the same developer password reads the connection text back.
namespace modTextoConexao {

inline const QString Separador = QStringLiteral("|||||");

// The text to store for a connection text, enciphered on the given instance (the callers' fresh
// one) with a new random header, so it differs on every save. Throws platform::RuntimeError
// when the program has no connection-text key, rather than storing a text anybody can read.
QString CifrarTextoConexao(clsBlowfish& cifra, const QString& textoConexao);
// As above, on a new instance.
QString CifrarTextoConexao(const QString& textoConexao);

// The connection text of a stored text when its password part equals the current developer
// password exactly; nothing when it is not readable: another password, a text that is not a
// whole cipher text of our key (the empty text included), or one without the separator. A
// connection text that itself holds the separator comes back only up to it.
std::optional<QString> DecifrarTextoConexao(clsBlowfish& cifra, const QString& armazenado);
// As above, on a new instance.
std::optional<QString> DecifrarTextoConexao(const QString& armazenado);

} // namespace modTextoConexao
