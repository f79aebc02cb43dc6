#pragma once

#include <QString>

namespace platform::ado {
class Connection;
}

// Checks a package file before the program uses any of it, as a file from anywhere deserves: it
// is unpacked into a folder of its own within limits (total size, free space, expansion ratio,
// only encrypted, visible, flat entries), and its repository must have exactly the template's
// schema (the same tables, columns, indexes and triggers; no views, no triggers of its own, no
// virtual tables) and give its version record within a time limit.
class VerificacaoPacote {
public:
    struct Limites {
        qint64 totalMaximo = qint64(8) << 30;      // bytes, all entries together
        qint64 razaoMaxima = 200;                  // unpacked size over packed size
        qint64 razaoAcimaDe = qint64(1) << 20;     // bytes; smaller entries have no ratio limit
        qint64 margemLivre = qint64(256) << 20;    // bytes left free on Temp's file system
        int milissegundos = 10000;                 // for every statement on the unpacked repository
    };

    // The defaults, each replaced by its settings key when that holds a positive number:
    // "Package Size Limit MB", "Package Ratio Limit", "Temp Free Space MB".
    static Limites LimitesConfigurados();

    // Unpacks the package at pacote into pasta and checks its repository. True when the package
    // may be opened, with the repository's Versao_Arquivo in versaoArquivo; false when it is
    // refused, with the reason (in English) in motivo. pasta is the caller's to remove.
    static bool Verificar(const QString& pacote, const QString& pasta, const QString& senha, const Limites& limites,
                          QString* versaoArquivo, QString* motivo);

    // True when the open repository has exactly the template's schema; otherwise the difference
    // found first goes to motivo.
    static bool EsquemaConfere(platform::ado::Connection& repositorio, QString* motivo);
};
