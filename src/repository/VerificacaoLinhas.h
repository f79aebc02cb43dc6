#pragma once

#include <QString>

#include <optional>

namespace platform::ado {
class Connection;
}

// Reads every row of a package's repository the way the program will read it, before the package
// is used, so that no value found later can stop a window or end the program: each column through
// its entity class's own reading into the property's type (a text in a number column, a number or
// a date beyond what the type holds fails), a dashboard's colour as its window reads it, and every
// text within what the program shows and sorts: a name as long as an edit box takes, a long text
// (descriptions, text objects, statements, connection texts, item texts, variable values) up to
// 1 Mi characters, so that no row the program lists or sorts grows past what SQLite hands over.
class VerificacaoLinhas {
public:
    static constexpr int CaracteresNome = 32767;
    static constexpr int CaracteresTexto = 1 << 20;

    struct Falha {
        QString tabela;
        QString detalhe; // the row, the column and what is wrong, in English
    };

    // The first value of the repository on c that the program could not read, or none. A failure
    // of the database itself while reading a table counts as such a value of that table.
    static std::optional<Falha> Verificar(platform::ado::Connection& c);
};
