#pragma once

#include "platform/ZipArchive.h"

#include <QString>

namespace platform::ado {
class Connection;
}

// Checks a package file before the program uses any of it, as a file from anywhere deserves: it
// is unpacked into a folder of its own within limits (total size, free space, expansion ratio of
// every entry and of the whole, only encrypted, visible, flat entries), and its repository must
// have exactly the template's schema (every row of its schema table, SQLite's own included: the
// same tables, columns, indexes and triggers; nothing else) and give its version record within a
// time limit.
class VerificacaoPacote {
public:
    struct Limites {
        qint64 totalMaximo = qint64(8) << 30;      // bytes, all entries together
        qint64 razaoMaxima = 200;                  // unpacked size over packed size, of each entry and of the whole
        qint64 margemLivre = qint64(256) << 20;    // bytes left free on Temp's file system
        int milissegundos = 10000;                 // for every statement on the unpacked repository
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
    };

    // The defaults, each replaced by its settings key when that holds a positive number:
    // "Package Size Limit MB", "Package Ratio Limit", "Temp Free Space MB", "Cube Memory Limit MB",
    // "Cube Ratio Limit".
    static Limites LimitesConfigurados();
    // What the limits ask of unpacking.
    static platform::ZipArchive::Limits LimitesArquivo(const Limites& limites);
    static Recusa RecusaDe(platform::ZipArchive::Cause causa);

    // Unpacks the package at pacote into pasta and checks its repository. Nenhuma when the package
    // may be opened, with the repository's Versao_Arquivo in versaoArquivo; otherwise why it is
    // refused, with the details (in English) in motivo. pasta is the caller's to remove.
    static Recusa Verificar(const QString& pacote, const QString& pasta, const QString& senha, const Limites& limites,
                            QString* versaoArquivo, QString* motivo);

    // True when the open repository has exactly the template's schema; otherwise the difference
    // found first goes to motivo.
    static bool EsquemaConfere(platform::ado::Connection& repositorio, QString* motivo);
};
