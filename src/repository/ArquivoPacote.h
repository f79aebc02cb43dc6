#pragma once

#include <QString>
#include <QStringList>

#include <functional>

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
    // Writes the archive; tests put a failing one in its place.
    static std::function<int(const QString& zip, const QStringList& files, const QString& password)> Compactar;
    // The program's version text stamped into saved packages; "" takes the program's own.
    static inline QString VersaoPrograma;

    // Opens the package at pArquivo, or asks for one when it is empty. True when it is open;
    // False when cancelled, damaged or from a newer program (text 437), with no package open
    // and Temp emptied (a cancelled dialog changes nothing).
    static bool AbrirArquivo(const QString& pArquivo = QString());
    // Asks for the target and writes the package there all or nothing: a failure keeps an earlier
    // file as it was and shows the reason. The connection is open again afterwards in any case.
    // True when the package was written.
    static bool SalvarArquivo();
    // A new package from the template Repository.dat of the program folder, with its first
    // dashboard. False, with a message and no package open, when the template cannot be read.
    static bool CriarArquivo();

    static QString VersaoTexto();
};
