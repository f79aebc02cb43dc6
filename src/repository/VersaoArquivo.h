#pragma once

#include <QString>

namespace modSistema {

// True when the package's version text (major.minor.revision) is newer than the program's.
// An empty package text is never newer. Throws platform::RuntimeError (type mismatch) when the
// package text cannot be compared: a part that is missing or not a whole number at a position
// the comparison reads ("1.0" and "2" against 1.0.0, "2.x.0").
bool VersaoArquivoMaisNova(const QString& pVersaoPrograma, const QString& pVersaoArquivo);

} // namespace modSistema

namespace modGeral {

// The upgrade step of an opened package; packages of older programs need no change.
void AtualizarVersaoArquivo(const QString& pVersaoPrograma, const QString& pVersaoArquivo);

} // namespace modGeral
