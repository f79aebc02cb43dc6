#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace platform::ado {
class Connection;
class StatementWatch;
}

// The versions of the repository's schema and the steps that bring an older one up to the program's.
// A repository carries its version in the user_version field of SQLite's file header, outside every
// table, so that marking it changes no row and no schema object: the template sets it
// ("PRAGMA user_version = 2;" in repository.sql) from the second version on, and a file without a
// mark (0) is of the first version, as is every package written before the first schema change.
// A schema change raises the template's mark and adds the step from the version before it.
class AtualizacaoEsquema {
public:
    // The statements that bring a repository of version de to version de + 1. The exact check that
    // follows compares each schema statement's text with the template's, blanks aside, so a step
    // leaves the text the template writes (ALTER TABLE ... ADD COLUMN appends ", column type" to the
    // table's statement, right before its closing parenthesis). desfazer takes the template of version
    // de + 1 back to version de: the schema a repository of an older version is checked against before
    // any step runs on it.
    struct Passo {
        int de = 0;
        QString instrucoes;
        QString desfazer;
    };

    static constexpr int PrimeiraVersao = 1;
    // More schema changes than any program will make: a mark beyond is damage, not a version.
    static constexpr int VersaoMaxima = 10000;

    // The program's: the template's version and every step up to it.
    static const AtualizacaoEsquema& Programa();

    // atual is the version the program reads; passos holds one step for each version from
    // PrimeiraVersao to atual - 1, in that order, each with its way back. Throws std::invalid_argument
    // otherwise.
    AtualizacaoEsquema(int atual, QList<Passo> passos);

    int Atual() const { return m_atual; }

    // The version a header mark stands for, or nothing when the mark is none a program writes
    // (below 0 or above VersaoMaxima).
    static std::optional<int> VersaoDaMarca(int marca);
    // The header mark of the repository open on c.
    static int Marca(platform::ado::Connection& c);

    // The schema of version versao (PrimeiraVersao to Atual) in the form of EsquemaModelo::Linhas: the
    // template's, with the steps from versao on taken back. Throws platform::RuntimeError.
    QStringList Esquema(int versao) const;

    // Brings the repository at caminho, of version versao (older than Atual), to the program's
    // version: every step from versao on and then the new mark, in one transaction, each statement
    // within milissegundos (0: no limit) and shown to vigia. Throws platform::RuntimeError; the file is
    // then as it was.
    void Atualizar(const QString& caminho, int versao, int milissegundos,
                   const std::shared_ptr<platform::ado::StatementWatch>& vigia = {}) const;

private:
    int m_atual;
    QList<Passo> m_passos;
};
