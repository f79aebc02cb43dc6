#pragma once

#include "platform/ZipArchive.h"
#include "repository/VerificacaoPacote.h"

#include <lumetra/Texto.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform::ado {
class Connection;
}

// The package file behind the main window's New, Open and Save: a zip archive of every file of
// Temp (the repository, cube files, pictures, linked files) encrypted with SenhaPacote. The
// program works on the unpacked copy in Temp; ArquivoAtual names the open package ("NOVO" for a
// new one never saved, "" for none). frmPrincipal's AbrirArquivo, SalvarArquivo and CriarArquivo
// are these three.
class ArquivoPacote {
public:
    // What the main window does for these operations: close every dashboard window and empty
    // the dashboard tree. Empty until the main window sets them.
    static inline std::function<void()> FecharPaineis;
    static inline std::function<void()> LimparArvore;
    // Shows how far the open or the save of a package has come (0 to 100) under texto (AbrindoPacote,
    // SalvandoPacote), called on the window's thread while the work (unpacking and check, or check
    // and packing) runs on a thread of its own, and with -1 once it is done. Meanwhile the window
    // repaints and its timers run, but no input reaches it. Empty until the main window sets it.
    static inline std::function<void(Texto texto, int porcento)> Andamento;
    // Writes the archive, counting its work in progress; tests put a failing one in its place. It
    // runs off the window's thread.
    static std::function<int(const QString& zip, const QStringList& files, const QString& password,
                             platform::ZipArchive::Progress* progress)>
        Compactar;
    // The limits of Save's check of the repository: half the open's time (VerificacaoPacote::LimitesSalvar) within
    // the settings file's limits; tests put tighter ones in its place. Read on the window's thread.
    static std::function<VerificacaoPacote::Limites()> LimitesGravacao;
    // The program's version text stamped into saved packages; "" takes the program's own.
    static inline QString VersaoPrograma;

    // Opens the package at pArquivo, or asks for one when it is empty. True when it is open.
    // The package is unpacked and checked (PreparoPacote) before the open one is given up: False
    // when cancelled, refused or from a newer program (Texto::ArquivoVersaoMaisRecente), and then the open package, its
    // windows, its unsaved changes and Temp are as they were. A refusal names its cause: damaged or not made by this
    // program (Texto::FalhaAbrirPacoteDanificado, followed by the file, table or schema object it concerns), larger
    // than Lumetra.ini's limits allow (Texto::FalhaAbrirPacoteGrandeDemais), not enough free space where Temp lies
    // (Texto::FalhaAbrirPacoteSemEspaco), Temp cannot be written (Texto::FalhaAbrirPacoteTempSomenteLeitura).
    static bool AbrirArquivo(const QString& pArquivo = QString());
    // Writes the package to pArquivo, or to the target asked for when it is empty, all or nothing:
    // a failure keeps an earlier file as it was and shows the reason. A repository that Open would
    // refuse as damaged (damaged, another schema, a value the program cannot read) is not written
    // (PacoteNaoSalvoRepositorioDanificado); one that cannot be checked in time is. The check and the
    // packing run off the window's thread, the busy window showing how far they have come (Andamento).
    // The new file is on the disk before it replaces the old one, and temporary files that killed saves left beside the target
    // go. The connection is open again afterwards in any case. True when the package was written.
    static bool SalvarArquivo(const QString& pArquivo = QString());
    // A new package from the template Repository.dat of the program folder, with its first
    // dashboard. False, with a message and no package open, when the template cannot be read.
    static bool CriarArquivo();

    static QString VersaoTexto();
    // The folder of the package open, which its data sources' relative file paths are read against; empty when no
    // package is open or the new one was never saved.
    static QString PastaAtual();

    // Whether a window is at work on the open package now (a modal dialog, the busy window): the
    // main window's answer. Closing a package whose repository failed waits until none is.
    static inline std::function<bool()> JanelasOcupadas;
    // Closes the open package, whose repository can no longer be read, as soon as no window is at
    // work on it: its windows, the connection, ArquivoAtual and the tree. Temp keeps its files
    // until the next Open or New. A package whose connection took the place of that one meanwhile
    // is left alone.
    static void FecharPacoteIlegivel();
    // True from FecharPacoteIlegivel until that package is closed or another takes its place.
    static bool FechamentoPendente();

private:
    // The connection of the package to close, while its close is pending.
    static inline std::weak_ptr<platform::ado::Connection> s_conexaoIlegivel;
    static inline bool s_fechamentoPendente = false;
    static void TentarFechar();
    // The template's first business area, named in the program's language.
    static void NomearPrimeiraArea();
};
