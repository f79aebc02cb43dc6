#pragma once

#include <QString>

#include <atomic>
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
    // The most bytes such a text takes in the database: three for each UTF-16 unit at most (UTF-8), two in a
    // database of UTF-16. No value the program reads is longer, so the check reads none that is.
    static constexpr int BytesValor = 3 * CaracteresTexto;

    struct Falha {
        QString tabela;
        QString detalhe; // the row, the column and what is wrong, in English
        int numero = 0;  // the error's number (platform::ado::ErrorNumbers::Timeout for a row past its time)
    };

    // How far a check has come, for another thread to read while it runs: the rows read of the
    // repository's rows, counted before the first is read.
    struct Contagem {
        std::atomic<qint64> lidas{0};
        std::atomic<qint64> total{0};
    };

    // The first value of the repository on c that the program could not read, or none. A failure
    // of the database itself while reading a table counts as such a value of that table. Each table's
    // columns are found once, and every row read by position.
    static std::optional<Falha> Verificar(platform::ado::Connection& c, Contagem* contagem = nullptr);
};
