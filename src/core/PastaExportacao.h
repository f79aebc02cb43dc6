#pragma once

#include <QString>

// The folder the export dialogs start in: the folder of the file exported last, kept in Lumetra.ini
// ("Export Folder") so that the next run starts there too; the user's documents folder (else the home
// folder) before the first export or once that folder is gone. Never the program folder.
namespace PastaExportacao {

QString Inicial();
// Keeps the folder of a file just written.
void Lembrar(const QString& arquivo);
// A file name made from a title (a dashboard's name) that any folder takes as one plain name: the characters a
// name cannot hold on Linux or Windows, control and format characters, and the angle brackets of markup each
// become "-"; blanks and points at either end go; at most 150 bytes of UTF-8 are kept, in whole characters.
// "Lumetra" when nothing is left.
QString NomeArquivo(const QString& titulo);

} // namespace PastaExportacao
