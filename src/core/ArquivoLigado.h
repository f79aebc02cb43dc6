#pragma once

#include <QString>
#include <QStringList>

// The files a package names inside Temp: the linked files of link texts and pictures. Packages
// are made elsewhere, so a stored name is outside input: it is followed only where ArquivoTemp
// finds it inside Temp, and only a document of a type on the list below is handed to the desktop.
// A desktop may type a file by its name or by its content, whichever its MIME database ranks first
// (xdg-open without a desktop session goes by the content, and xdg-mime without its own helper asks the
// file command, which reads further into it), so a file is handed over only when its type by name and
// its types by content are all on the list and agree; anything else, whatever it is named, is refused.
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
    // execute bit nor the start of a program ("\x7FELF", "#!"), whose MIME types by name, by content
    // (the desktop's MIME database's, and the file command's: platform::FileMagic) and as a desktop
    // session decides are on the list and agree (the name's type is each content's or a kind of it; an
    // empty file has no content to go by). The type that keeps a file back goes to tipo. What is not a
    // regular file, or cannot be read, is refused.
    static bool DocumentoPermitido(const QString& caminho, QString* tipo = nullptr);

    // The MIME types of the documents the dashboard hands to the desktop: PDF, RTF, pictures and plain
    // texts. None carries macros; a PDF may carry scripts, which the PDF viewers of the Linux desktops
    // either do not run or run only within the document (README). Office documents, which carry macros
    // or fetch templates that do, are not on it.
    static const QStringList& TiposPermitidos();
};
