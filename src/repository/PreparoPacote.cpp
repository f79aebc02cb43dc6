/*
 * Unpacks and checks a package in a temporary folder and, on request, moves its files into the
 * working folder. The constructor does the whole check and leaves the outcome in m_resultado,
 * discarding the folder itself on a refusal. Instalar is a separate step that does not look at the
 * outcome, so callers must see Aprovado return true first.
 */
#include "repository/PreparoPacote.h"

#include "core/modSistema.h"
#include "platform/BackgroundWork.h"
#include "platform/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The pattern of a new folder inside Temp, once those that earlier opens left there are gone.
QString pastaNova()
{
    // m_pasta is built from the pattern returned here, so the clean-up runs before the new folder
    // exists and cannot take it.
    modSistema::RemoverPastasAbertura();
    return QDir(modSistema::PastaTemporaria()).filePath(modSistema::PrefixoPastaAbertura + QStringLiteral("XXXXXX"));
}

} // namespace

PreparoPacote::PreparoPacote(const QString& pacote, const std::function<void(int)>& ceder) : m_pasta(pastaNova())
{
    if (!m_pasta.isValid()) {
        m_resultado.recusa = VerificacaoPacote::Recusa::TempSemEscrita;
        m_resultado.detalhe = QStringLiteral("No folder can be made in %1.").arg(modSistema::PastaTemporaria());
        return;
    }
    // Everything the work reads of the program is taken here, on this thread.
    const VerificacaoPacote::Limites limites = VerificacaoPacote::LimitesConfigurados();
    const QString senha = modSistema::SenhaPacote;
    const QString pasta = m_pasta.path();
    VerificacaoPacote::Andamento andamento;
    // Captures the constructor's locals by reference, so the work must end before the constructor
    // returns.
    const auto verificar = [&] {
        m_resultado = VerificacaoPacote::Verificar(pacote, pasta, senha, limites, AtualizacaoEsquema::Programa(), &andamento);
    };
    if (ceder)
        platform::BackgroundWork::run(verificar, [&] { ceder(andamento.Porcento()); });
    else
        verificar();
    if (!Aprovado())
        Descartar();
}

void PreparoPacote::Instalar()
{
    const QDir temp(modSistema::PastaTemporaria());
    const QDir pronto(m_pasta.path());
    // Only files are listed, so the unpacked package, itself a folder inside Temp, survives. The
    // old files go first because QFile::rename does not overwrite an existing one.
    for (const QFileInfo& arquivo : temp.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(arquivo.absoluteFilePath());
    for (const QString& nome : pronto.entryList(QDir::Files))
        if (!QFile::rename(pronto.filePath(nome), temp.filePath(nome)))
            throw platform::RuntimeError(platform::RuntimeError::PathFileAccessError,
                                         QStringLiteral("The package could not be moved into the working folder."),
                                         QStringLiteral("PreparoPacote.Instalar"));
    Descartar();
}
