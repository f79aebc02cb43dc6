#pragma once

#include <QString>

// A picture or linked file that the properties save copies into Temp under its file name. The
// copy is written beside its target first and put in place only when the save gets there, so a
// failure leaves Temp as it was. Names stored in a package are outside input: only a file the user
// picked by its full path is ever read, and only a bare name inside Temp is ever replaced.
class CopiaTemp {
public:
    enum class Situacao {
        Nenhuma,    // nothing to copy: no such file, a stored name, or the copy in Temp itself
        Copiar,     // a file outside Temp, copied under its name
        Reservado,  // its name is one of the package's own files
        Executavel, // a linked file that the dashboard would never open
    };

    // The file the text names (a full path, or a name the row stored) and the name it takes in
    // Temp; ligado for a linked file, which may not be a program.
    CopiaTemp(const QString& texto, const QString& nome, bool ligado);
    ~CopiaTemp();
    CopiaTemp(const CopiaTemp&) = delete;
    CopiaTemp& operator=(const CopiaTemp&) = delete;

    Situacao situacao() const { return m_situacao; }

    // A name a copy may not take: one the package keeps for its own files in the flat Temp, or
    // one the package check would not take back when the package is opened again.
    static bool NomeReservado(const QString& nome);

    // Writes the copy beside its target. Throws platform::RuntimeError when the copy cannot be
    // made (its target taken by a folder or a link out of Temp, the source unreadable, the disk
    // full); nothing is left behind then.
    void Preparar();
    // Puts the prepared copy in place, replacing a file of that name. Throws platform::RuntimeError
    // when it cannot; the prepared copy goes then.
    void Concluir();

private:
    void Descartar();

    Situacao m_situacao = Situacao::Nenhuma;
    QString m_origem;
    QString m_destino;
    QString m_preparado;
};
