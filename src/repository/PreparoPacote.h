#pragma once

#include "repository/VerificacaoPacote.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>

// A package taken in the one way both the main window's Open and the batch run take one: unpacked
// and checked (VerificacaoPacote, with the limits of the settings file) in a folder of its own
// inside Temp, beside whatever Temp holds, which stays as it is until the package has passed every
// check and is installed. The folder, and whatever of a refused package lies in it, goes with the
// object. Given ceder, the work runs on a thread of its own (platform::BackgroundWork) while ceder
// is called on this one every few milliseconds with how far the work has come (0 to 100): the unpacking, then
// the check.
class PreparoPacote {
public:
    explicit PreparoPacote(const QString& pacote, const std::function<void(int porcento)>& ceder = {});
    PreparoPacote(const PreparoPacote&) = delete;
    PreparoPacote& operator=(const PreparoPacote&) = delete;

    const VerificacaoPacote::Resultado& Resultado() const { return m_resultado; }
    bool Aprovado() const { return m_resultado.recusa == VerificacaoPacote::Recusa::Nenhuma; }
    // Removes what was unpacked, before the refusal is shown: nothing of a refused package stays
    // in Temp even when the program is ended meanwhile.
    void Descartar() { m_pasta.remove(); }

    // Replaces Temp's files by the package's. Throws platform::RuntimeError when a file cannot be
    // moved; Temp may then hold part of the package.
    void Instalar();

private:
    QTemporaryDir m_pasta;
    VerificacaoPacote::Resultado m_resultado;
};
