#pragma once

#include <QString>

// The program's start-up module: settings, program-wide values, texts and run-time secrets.
namespace modSistema {

// Section of the settings file, the same text as the main window's title.
inline const QString Secao = QStringLiteral("Lumetra Dorodado Zarodoriruzo");
inline const QString ArquivoIni = QStringLiteral("Lumetra.ini");
inline const QString ArquivoSegredos = QStringLiteral("Lumetra.secrets");

// Program-wide values; they live for the whole run.
inline int Idioma = 1;
inline QString LinhaComando;
inline QString ConfigSkin;
inline QString PastaLocal;
inline QString ConfigUsuarioFTP;
inline QString ConfigServidorFTP;
inline QString ConfigPastaFTP;
inline QString ConfigPastaDownload;
inline QString ArquivoAtual;
inline QString SenhaBancoSistema;
inline QString SenhaRepositorio;
inline QString SenhaPacote;
inline QString SenhaCubo;
inline QString SenhaDesenvolvedor;
inline QString ChaveTextoConexao;
inline bool CancelarDownload = false;
inline bool EdicaoNovoArquivo = false;
inline bool SairSemConfirmar = false;

// Value of key in the program's section of Lumetra.ini; "" when the key or the file is absent.
QString LerIni(const QString& chave);
// Writes key=value into the program's section, creating key, section or file; reports nothing.
void GravarIni(const QString& chave, const QString& valor);

// Text number n in the current language. Throws platform::RuntimeError when the number or the
// language has no text (resource not found; a type mismatch for a negative number).
QString ObterTexto(int n);

// Reads the five run-time secrets from Lumetra.secrets in the program folder into the
// program-wide values. Throws platform::RuntimeError with a clear message (never a secret's value)
// when the file is missing or incomplete.
void CarregarSegredos();

} // namespace modSistema
