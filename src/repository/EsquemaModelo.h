#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::ado {
class Connection;
}

// The schema of the repository template, from the schema script the program carries: what the
// repository of a package must match row for row, and the source of the triggers the program
// runs itself on the repository connection (those stored in a file never run).
class EsquemaModelo {
public:
    struct Gatilho {
        QString tabela;
        QString instrucao;   // creates it for one connection only (TEMP)
    };

    // Every row of the template's schema table, SQLite's own rows included, in the form of Linhas.
    static const QStringList& Modelo();
    // The rows of the template's schema once these statements have run on it, in order, in memory.
    static QStringList ModeloApos(const QStringList& instrucoes);
    // Every row of the schema table of c as "type|name|table|statement" (blanks in the statement
    // collapsed, so that only a real difference counts), sorted.
    static QStringList Linhas(platform::ado::Connection& c);
    // The template's schema version mark (AtualizacaoEsquema).
    static int Marca();
    static const QList<Gatilho>& Gatilhos();
};
