#pragma once

#include "platform/ZipArchive.h"
#include "repository/AtualizacaoEsquema.h"
#include "repository/VerificacaoLinhas.h"

#include <lumetra/Texto.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace platform::ado {
class Connection;
}

// Checks a package file before the program uses any of it, as a file from anywhere deserves. It is
// unpacked into a folder of its own within limits (total size, free space, expansion ratio of every
// entry and of the whole, only encrypted, visible, flat entries), and then, before anything opens
// its repository:
// - it holds only what the program writes into a package: the repository Repository.dat, cube
//   files named by their data source's number ("12.cub"), and pictures and linked files under the
//   names the program copies them under, which are never one the package keeps for itself nor one
//   SQLite gives the files it keeps beside a database (the database's name and a suffix: journals,
//   write-ahead logs, their index, super-journals);
// - what it takes on disk keeps to the size limit.
// Its repository is then opened alone in a folder of its own, read-only and immutable, so that
// SQLite neither rolls anything back nor creates anything beside it, and SQLite's integrity check
// runs on it before anything reads a row of it: damage refuses it. Its schema version
// (AtualizacaoEsquema) is read first: a mark that is no version is damage, a newer version is
// refused as such, and an older one is brought up to the program's in that unpacked copy, never in
// the package file. The repository must then have exactly the template's schema (every row of its
// schema table, SQLite's own included), give its version record, and hold no value the program
// could not read (VerificacaoLinhas), each statement (and each row of a table read) within a time
// limit. The check takes as long as the repository is large: each statement's limit grows with its size
// (LimiteVerificacao), and a check that still runs out of time refuses the package as too large to check
// in time, never as damaged.
class VerificacaoPacote {
public:
    struct Limites {
        qint64 totalMaximo = qint64(8) << 30;      // bytes, all entries together
        qint64 razaoMaxima = 200;                  // unpacked size over packed size, of each entry and of the whole
        qint64 margemLivre = qint64(256) << 20;    // bytes left free on Temp's file system
        int milissegundos = 10000;                 // for every statement on the unpacked repository, and
        qint64 bytesPorSegundo = qint64(4) << 20;  // a second more for each of these bytes of the repository
        // What loading one cube file may take: bytes at most (0: the engine's default) and how many
        // times the file's size (0: the engine's default).
        qint64 memoriaCubo = 0;
        qint64 razaoCubo = 0;
    };

    // Why a package is refused, for the message that names it.
    enum class Recusa {
        Nenhuma,
        Danificado,       // damaged, or not made by this program
        AcimaDosLimites,  // larger than the limits of the settings file allow
        SemEspaco,        // not enough free space where Temp lies
        TempSemEscrita,   // Temp cannot be written
        VersaoMaisNova,   // its repository's schema is newer than the program's
        Demorada,         // its repository could not be checked within the time its size allows
    };

    // How far taking a package in (or writing one) has come, for another thread to read while the work runs:
    // the archive's unpacking or packing, and the repository's check.
    struct Andamento {
        platform::ZipArchive::Progress arquivo;
        std::atomic<bool> integridade{false}; // the integrity check has passed
        VerificacaoLinhas::Contagem linhas;   // the rows read by the row check
        // Half for the archive's work, half for the check's (its integrity check, then its rows), in percent.
        int Porcento() const;
    };

    struct Resultado {
        Recusa recusa = Recusa::Nenhuma;
        // What a damaged package was found to be, and the entry, table or schema object it names.
        std::optional<Texto> causa;
        QString objeto;
        QString detalhe;       // in English, for the processing log and the developer
        QString versaoArquivo; // the repository's Versao_Arquivo, when the package may be opened
        // The schema versions of a newer repository and of the program.
        int versaoEsquema = 0;
        int versaoEsquemaPrograma = 0;
    };

    // The defaults, each replaced by its settings key when that holds a positive number:
    // "Package Size Limit MB", "Package Ratio Limit", "Temp Free Space MB", "Cube Memory Limit MB",
    // "Cube Ratio Limit".
    static Limites LimitesConfigurados();
    // What the limits ask of unpacking.
    static platform::ZipArchive::Limits LimitesArquivo(const Limites& limites);
    // The time each statement of the check of a repository of so many bytes may take, its integrity check,
    // a schema upgrade and the read of a table's rows, in milliseconds: the limits' milissegundos, and a
    // second for each bytesPorSegundo.
    static int LimiteVerificacao(const Limites& limites, qint64 bytes);

    // Unpacks the package at pacote into pasta and checks it (VerificarPasta). pasta is the
    // caller's to remove. andamento, when given, counts the work as it goes.
    static Resultado Verificar(const QString& pacote, const QString& pasta, const QString& senha, const Limites& limites,
                               const AtualizacaoEsquema& esquema = AtualizacaoEsquema::Programa(),
                               Andamento* andamento = nullptr);
    // Checks a package already unpacked into pasta, which holds nothing else, against the schema
    // versions of esquema. Whatever the outcome, pasta holds afterwards what it held before, but for
    // the repository of an older version that passed, which is then of the current one.
    static Resultado VerificarPasta(const QString& pasta, const Limites& limites,
                                    const AtualizacaoEsquema& esquema = AtualizacaoEsquema::Programa(),
                                    Andamento* andamento = nullptr);

    // True for a name the program gives a file it writes into a package.
    static bool EntradaPermitida(const QString& nome);
    // True for a name a picture or linked file may take when it is copied into the package: the
    // name it keeps, unless it is one the package keeps for its own files.
    static bool NomeDeCopia(const QString& nome);

    // SQLite's integrity check of the repository at caminho (every page, index and row), opened
    // read-only and immutable within the limits' time: none when it passes, else the damage
    // (CausaRepositorioDanificado, naming the table or index found damaged) or, for a file that is
    // no database, CausaRepositorioIlegivel. A check that runs out of the time LimiteVerificacao gives it is
    // Demorada.
    static std::optional<Resultado> ConferirIntegridade(const QString& caminho, const Limites& limites);
    // The checks of an unpacked repository of the program's own schema version, at caminho: the
    // integrity check, the schema and every row. None when it passes. Save runs it before packing.
    static std::optional<Resultado> VerificarRepositorio(const QString& caminho, const Limites& limites,
                                                         Andamento* andamento = nullptr);

    // True when the open repository has exactly the schema of modelo (rows of EsquemaModelo::Linhas);
    // otherwise the difference found first goes to objeto (the schema object's type and name) and motivo.
    static bool EsquemaConfere(platform::ado::Connection& repositorio, const QStringList& modelo, QString* objeto,
                               QString* motivo);

    // The refusal's message in the program's language: its text, then what the package was found to be.
    static QString Mensagem(const Resultado& resultado);
    // What the package was found to be (the cause and what it names), or "" when the refusal has none.
    static QString Achado(const Resultado& resultado);
};
