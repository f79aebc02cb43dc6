#pragma once

#include <QString>
#include <QStringList>

// The files a package names inside Temp: the linked files of link texts and pictures. Packages
// are made elsewhere, so a stored name is outside input: it is followed only where ArquivoTemp
// finds it inside Temp, and only a document of a type on the list below is handed to the desktop,
// judged by the MIME type the desktop itself gives the file (from its content and its name, as
// xdg-open decides), never by the name's ending alone; anything else, whatever it is named, is
// refused.
class ArquivoLigado {
public:
    enum class Situacao {
        Permitido, // a regular, visible document of an allowed type inside Temp
        Ausente,   // no such file; hidden files and anything that is not a regular file count as absent
        Recusado,  // a name that leads out of Temp, or a file that is no document of an allowed type
    };

    // Checks a stored link; on Permitido the file's real path goes to caminho. A file refused for
    // its type gives that type's name in tipo.
    static Situacao Verificar(const QString& nome, QString* caminho = nullptr, QString* tipo = nullptr);

    // True when the file at caminho may be handed to the desktop: a regular file without an
    // execute bit nor the start of a program ("\x7FELF", "#!"), whose MIME type is on the list. The
    // type found goes to tipo. What is not a regular file, or cannot be read, is refused.
    static bool DocumentoPermitido(const QString& caminho, QString* tipo = nullptr);

    // The MIME types of the documents the dashboard hands to the desktop: PDF, pictures, texts,
    // spreadsheets and presentations of the common office formats, none that carries macros or
    // runs scripts.
    static const QStringList& TiposPermitidos();
};
