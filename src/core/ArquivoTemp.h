#pragma once

#include <QString>

// Where a name stored in a package leads inside Temp. Packages are made elsewhere, so a stored
// name is outside input: only a bare file name is looked up, by its canonical path, and a name
// (or a link) that leads out of Temp is refused. Every reader of such a name goes through here.
class ArquivoTemp {
public:
    enum class Situacao {
        Dentro,  // a regular file whose canonical path lies inside Temp
        Ausente, // no such file, a broken link, or something that is not a regular file
        Fora,    // not a bare name, or a name or link that leads out of Temp
    };

    // Resolves a stored name; on Dentro the file's canonical path goes to caminho.
    static Situacao Resolver(const QString& nome, QString* caminho = nullptr);

    // The canonical path of the file a stored name names inside Temp, or "".
    static QString Caminho(const QString& nome);

    // A name without folder parts: not empty, no "/" or "\", not "." or "..".
    static bool NomeSimples(const QString& nome);
};
