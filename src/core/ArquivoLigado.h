#pragma once

#include <QString>

// The files a package names inside Temp: the linked files of link texts and pictures. Packages
// are made elsewhere, so a stored name is outside input: it is followed only where ArquivoTemp
// finds it inside Temp, and a file that would run as a program is never handed to the desktop,
// which would start it.
class ArquivoLigado {
public:
    enum class Situacao {
        Permitido, // a regular, visible file inside Temp that opening would not run
        Ausente,   // no such file; hidden files and anything that is not a regular file count as absent
        Recusado,  // a name that leads out of Temp, or a file that would run
    };

    // Checks a stored link; on Permitido the file's real path goes to caminho.
    static Situacao Verificar(const QString& nome, QString* caminho = nullptr);

    // True when opening the file would run it: an execute bit, the ending of a script or a program
    // (the name given and the file's own), or an ELF header or "#!" at its start. What is not a
    // regular file, or cannot be read, counts as a file that would run: what it holds is unknown.
    static bool SeriaExecutado(const QString& caminho);

    // True when a file name ends like a script or a program, in any case.
    static bool TerminacaoExecutavel(const QString& nome);
};
