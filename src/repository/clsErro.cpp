#include "repository/clsErro.h"

#include "core/modSistema.h"
#include "platform/Services.h"
#include "platform/ado/ErrorNumbers.h"
#include "repository/modADO.h"

#include <QCoreApplication>

namespace {
using platform::ado::ErrorNumbers::ConnectionLost;
using platform::ado::ErrorNumbers::Integrity;
using platform::ado::ErrorNumbers::IntegrityViolation;
using platform::ado::ErrorNumbers::InvalidPassword;

const QString CR = QStringLiteral("\r");
} // namespace

clsErro& clsErro::instance()
{
    static clsErro erro;
    return erro;
}

bool clsErro::Trata_Erro(qint32 pNumErro, const QString& pDescErro, const QString& pLocal)
{
    bool encerrar = true;
    return Trata_Erro(pNumErro, pDescErro, pLocal, encerrar);
}

bool clsErro::Trata_Erro(qint32 pNumErro, const QString& pDescErro, const QString& pLocal, bool& pEncerrar)
{
    using modSistema::ObterTexto;
    auto& services = platform::Services::instance();

    QString mensagem;
    QString titulo = ObterTexto(266);
    if (pNumErro == Integrity || pNumErro == IntegrityViolation) {
        mensagem = ObterTexto(352) + CR + CR + ObterTexto(353) + CR + CR + CR + ObterTexto(351) + CR + CR + pDescErro;
        pEncerrar = false;
    } else if (pNumErro == InvalidPassword) {
        mensagem = ObterTexto(355) + CR + CR + ObterTexto(356);
        pEncerrar = true;
    } else if (pNumErro == ConnectionLost) {
        mensagem = ObterTexto(334) + CR + CR + ObterTexto(354);
        pEncerrar = false;
    } else {
        mensagem = ObterTexto(357) + CR + CR + pDescErro + CR + CR + ObterTexto(356);
        titulo += QStringLiteral(" %1 (%2)").arg(pNumErro).arg(pLocal);
        pEncerrar = true;
    }
    services.messageBox(mensagem, platform::vbCritical | platform::vbOKOnly, titulo);

    if (pEncerrar) {
        services.endProgram(1);
        return false;
    }
    if (pNumErro == Integrity || pNumErro == IntegrityViolation) {
        m_ultimoErro = pNumErro;
        return false;
    }

    // Lost connection: offer to reconnect; No ends the program.
    const int resposta = services.messageBox(ObterTexto(340), platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton1,
                                             ObterTexto(341));
    if (resposta != platform::vbYes) {
        pEncerrar = true;
        services.endProgram(1);
        return false;
    }
    QCoreApplication::processEvents();
    // The interrupted statement was not repeated: the write that issued it must not report success.
    m_ultimoErro = pNumErro;
    modADO::Abre_Conexao_ADO();
    return true;
}
