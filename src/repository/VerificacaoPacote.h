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
// SQLite neither rolls anything back nor creates anything beside it, and nothing it holds is
// evaluated before its schema is known to be the program's: its schema version (AtualizacaoEsquema,
// from the file's header) and its schema rows, which SQLite only reads, come first; a mark that is no
// version is damage, a newer version is refused as such, and any schema but exactly its version's
// (every row of its schema table, SQLite's own included) is refused at once. SQLite's integrity check
// then runs before anything reads a row (damage refuses it), an older version is brought up to the
// program's in that unpacked copy, never in the package file, and the repository must give its
// version record and hold no value the program could not read (VerificacaoLinhas). Throughout, no
// value longer than the row check allows is read (VerificacaoLinhas::BytesValor). Each statement of
// the check (and each row of a table it reads) may take as long as the repository is large
// (LimiteVerificacao), and the check ends when one runs past that time, however long one step of
// SQLite takes: it runs on a thread of its own, given up on at that moment. A check out of time
// refuses the package as too large to check in time, never as damaged.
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
    // The limits of the check Save runs before it writes: half the time the open gives the same repository, so
    // that a package Save writes opens on the machine that wrote it even when that machine is busier then.
    static Limites LimitesSalvar(Limites limites);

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

    // The checks of the program's own working copy of a repository, at caminho, which must be of its schema
    // version, as the open checks an unpacked one (but for an upgrade), within the limits' time: its schema, the
    // integrity check and every row. None when it passes. Save runs it before packing.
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
