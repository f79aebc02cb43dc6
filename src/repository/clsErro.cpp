#include "repository/clsErro.h"

#include "core/modSistema.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/ado/ErrorNumbers.h"
#include "repository/ArquivoPacote.h"
#include "repository/modADO.h"

#include <QCoreApplication>

namespace {
using platform::ado::ErrorNumbers::ConnectionLost;
using platform::ado::ErrorNumbers::Damaged;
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

bool clsErro::Trata_Erro(qint32 pNumErro, const QString& pDescErro, const QString& pLocal, Origem origem)
{
    bool encerrar = true;
    return Trata_Erro(pNumErro, pDescErro, pLocal, encerrar, origem);
}

bool clsErro::Trata_Erro(qint32 pNumErro, const QString& pDescErro, const QString& pLocal, bool& pEncerrar, Origem origem)
{
    if (m_semMensagens > 0)
        throw platform::RuntimeError(pNumErro, pDescErro, pLocal);
    using modSistema::ObterTexto;
    auto& services = platform::Services::instance();
    // Within a change of several statements (a transaction open on the repository's connection) the
    // program still ends: its caller would otherwise go on and commit what the change wrote so far.
    const bool doPacote = origem == Origem::Repositorio && !(modADO::Conexao && modADO::Conexao->inTransaction());
    // The package is closing already: its message was shown.
    if (doPacote && ArquivoPacote::FechamentoPendente()) {
        pEncerrar = false;
        return false;
    }
    // What follows a failure that neither lets the program go on as it was nor reconnects.
    const QString desfecho = ObterTexto(doPacote ? Texto::PacoteFechadoRepositorioIlegivel : Texto::ContateAdministrador);

    QString mensagem;
    QString titulo = ObterTexto(Texto::Erro);
    if (pNumErro == Integrity || pNumErro == IntegrityViolation) {
        mensagem = ObterTexto(Texto::RegistroPodeJaExistir) + CR + CR + ObterTexto(Texto::ExcluaRegistrosDependentes) + CR + CR + CR + ObterTexto(Texto::RotuloDescricaoErro) + CR + CR + pDescErro;
        pEncerrar = false;
    } else if (pNumErro == InvalidPassword) {
        mensagem = ObterTexto(Texto::SenhaBaseDadosInvalida) + CR + CR + desfecho;
        pEncerrar = true;
    } else if (pNumErro == Damaged) {
        // A damaged file is the package's own fault: reconnecting cannot mend it.
        mensagem = desfecho + CR + CR + ObterTexto(Texto::RotuloDescricaoErro) + CR + CR + pDescErro;
        pEncerrar = true;
    } else if (pNumErro == ConnectionLost) {
        mensagem = ObterTexto(Texto::FalhaConectarFonteDados) + CR + CR + ObterTexto(Texto::TenteNovamenteMaisTarde);
        pEncerrar = false;
    } else {
        mensagem = ObterTexto(Texto::ErroDesconhecido) + CR + CR + pDescErro + CR + CR + desfecho;
        titulo += QStringLiteral(" %1 (%2)").arg(pNumErro).arg(pLocal);
        pEncerrar = true;
    }
    services.messageBox(mensagem, platform::vbCritical | platform::vbOKOnly, titulo);

    if (pEncerrar)
        return encerrarOuFechar(pEncerrar, doPacote);
    if (pNumErro == Integrity || pNumErro == IntegrityViolation) {
        m_ultimoErro = pNumErro;
        return false;
    }

    // Lost connection: offer to reconnect; No closes the package, or ends the program.
    const int resposta = services.messageBox(ObterTexto(Texto::PerguntaReconectarBaseDados), platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton1,
                                             ObterTexto(Texto::Reconexao));
    if (resposta != platform::vbYes) {
        if (doPacote)
            services.messageBox(desfecho, platform::vbExclamation | platform::vbOKOnly, ObterTexto(Texto::Atencao));
        pEncerrar = true;
        return encerrarOuFechar(pEncerrar, doPacote);
    }
    QCoreApplication::processEvents();
    // The interrupted statement was not repeated: the write that issued it must not report success.
    m_ultimoErro = pNumErro;
    modADO::Abre_Conexao_ADO();
    return true;
}

bool clsErro::encerrarOuFechar(bool& pEncerrar, bool doPacote)
{
    if (doPacote) {
        pEncerrar = false;
        ArquivoPacote::FecharPacoteIlegivel();
    } else {
        platform::Services::instance().endProgram(1);
    }
    return false;
}
