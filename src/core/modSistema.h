#pragma once

#include "platform/ProgramFolder.h"
#include "platform/Variant.h"

#include <lumetra/Texto.h>

#include <QLocale>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class RuntimeError;
}
namespace platform::ado {
class UpdatableRecordset;
}

// The program's module: settings, program-wide values, texts, run-time secrets, folders and value
// helpers. This is its half without windows; start-up and the window helpers are in
// shell/modSistema.h.
namespace modSistema {

// Section of the settings file, the same text as the main window's title.
inline const QString Secao = QLatin1String(platform::ProgramFolder::SettingsSection);
inline const QString ArquivoIni = QLatin1String(platform::ProgramFolder::SettingsFile);
inline const QString ArquivoSegredos = QStringLiteral("Lumetra.secrets");
// Held by the running instance; a lock left by a process that died does not count.
inline const QString ArquivoInstancia = QStringLiteral("Lumetra.lock");
// The journal of the files being written beside their targets (platform::UserFile::useJournal).
inline const QString ArquivoGravacoes = QStringLiteral("Lumetra.writes");
inline const QString PastaTemp = QStringLiteral("Temp");
// Start of the name of the folder inside Temp where a package being opened is unpacked and checked.
inline const QString PrefixoPastaAbertura = QStringLiteral("abrindo-");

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

// The program's version (major.minor.revision), fixed at build time.
int VersaoMaior();
int VersaoMenor();
int VersaoRevisao();
QString VersaoPrograma();

// The box that ends start-up: Texto::InstalePacoteAcessoDados for a missing component (error 430), else
// the description under Texto::Erro and the number.
void MostrarErroInicio(const platform::RuntimeError& erro);

// Value of key in the program's section of Lumetra.ini; "" when the key or the file is absent.
QString LerIni(const QString& chave);
// Writes key=value into the program's section, creating key, section or file; reports nothing.
void GravarIni(const QString& chave, const QString& valor);

// Text number n in the current language (core::TextTable::text), for the tests' tables of expected
// texts. The program names every text it shows (the overload below); texts_names refuses a number in
// src/. Throws platform::RuntimeError when the number or the language has no text (resource not
// found; a type mismatch for a negative number).
QString ObterTexto(int n);
// The named text in the current language; Texto comes from resources/texts.tsv, so a text the table
// lacks does not compile.
inline QString ObterTexto(Texto t) { return ObterTexto(static_cast<int>(t)); }

// Reads the five run-time secrets from Lumetra.secrets in the program folder into the
// program-wide values. Throws platform::RuntimeError with a clear message (never a secret's value)
// when the file is missing or incomplete.
void CarregarSegredos();

// Creates the Local Folder (one level) and Temp (owner only) when missing. Throws
// platform::RuntimeError with the path error (76 path not found, 75 access error).
void CriarPastas();

// Deletes every regular, visible file of Temp after creating the folders, and the folders of
// package opens that a killed run left (RemoverPastasAbertura); other sub-folders, dot-files and
// anything that is not a regular file stay. Every failure is skipped and the next file tried.
// The remover is the deletion of a file (true when the file went); tests make it fail.
void LimparPastaTemporaria(const std::function<bool(const QString&)>& remover = {});
// Deletes every folder of Temp named by PrefixoPastaAbertura (links are not followed).
void RemoverPastasAbertura();

// Path of Temp in the program folder.
QString PastaTemporaria();

// Digits, commas and points of the text, in order.
QString ExtrairNumero(const QString& texto);

// A byte count as "1023 bytes", "4,88 KB", ...; "" for anything that is not a number.
QString FormatarTamanho(const platform::Variant& valor, const QLocale& locale = QLocale());

// Black for a light background (red and green above 128), else white.
qint32 CorContraste(qint32 cor);

// "Painel" (a number), "URL" (http:// or https://, exact case), "Arquivo" (any other text) or "Vazio".
QString TipoLigacao(const QString& destino, const QLocale& locale = QLocale());

// Seconds as "hh:mm:ss", each part at least two digits; hours are written in full.
QString FormatarTempo(qint32 segundos);

// A new, open and empty in-memory recordset of one of the fixed layouts "FTP", "ListaArquivos",
// "Cubo" and "Arquivos": every field nullable text of at most its defined size. The caller adds rows
// (AddNew, setValue, Update), reads them back in order and drops it. Any other name throws.
std::shared_ptr<platform::ado::UpdatableRecordset> CriarRecordsetTemporario(const QString& layout);

// The last part of a path (split at backslashes and slashes); with semExtensao what stands before its first
// point. Throws platform::RuntimeError (9, subscript out of range) when there is no such part.
QString ObterNomeArquivo(const QString& caminho, bool semExtensao);

} // namespace modSistema
