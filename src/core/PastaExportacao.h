#pragma once

#include <QString>

// The folder the export dialogs start in: the folder of the file exported last, kept in Lumetra.ini
// ("Export Folder") so that the next run starts there too; the user's documents folder (else the home
// folder) before the first export or once that folder is gone. Never the program folder.
namespace PastaExportacao {

QString Inicial();
// Keeps the folder of a file just written.
void Lembrar(const QString& arquivo);

} // namespace PastaExportacao
