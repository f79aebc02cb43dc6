#include "shell/modSistema.h"

#include "core/IdiomaPrograma.h"
#include "pivot/PivotCube.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/UserFile.h"
#include "platform/VbCompat.h"
#include "repository/VerificacaoPacote.h"
#include "shell/frmSplash.h"
#include "views/TextosGrade.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <memory>

namespace modSistema {

namespace {

// The running instance's hold on its program folder.
std::unique_ptr<QLockFile> g_instancia;

} // namespace

ResultadoInicio Main(const FabricaJanelaPrincipal& fabricaJanelaPrincipal)
{
    auto& services = platform::Services::instance();
    // Started from the root of the file system: nothing may be written there.
    if (QDir(platform::ProgramFolder::path()).isRoot())
        return ResultadoInicio::EncerradoSemMensagem;

    auto instancia = std::make_unique<QLockFile>(platform::ProgramFolder::filePath(ArquivoInstancia));
    instancia->setStaleLockTime(0); // only a dead owner makes a lock stale, never its age
    if (!instancia->tryLock(0)) {
        if (instancia->error() == QLockFile::LockFailedError)
            return ResultadoInicio::EncerradoSemMensagem;
        // A folder where no lock can be written: run unguarded; its other files show the problem.
        instancia.reset();
    }

    try {
        if (!QFileInfo(platform::ProgramFolder::filePath(ArquivoIni)).isFile()) {
            services.messageBox(ObterTexto(Texto::ArquivoIniNaoEncontrado), platform::vbExclamation + platform::vbOKOnly, ObterTexto(Texto::Atencao));
            return ResultadoInicio::EncerradoAposMensagem;
        }

        CarregarSegredos();

        ConfigSkin = LerIni(QStringLiteral("Skin"));
        // Empty or not a number is a conversion error that ends start-up.
        const qint32 idioma = platform::VbCompat::CLng(platform::Variant(LerIni(QStringLiteral("Language"))));
        PastaLocal = LerIni(QStringLiteral("Local Folder"));
        ConfigUsuarioFTP = LerIni(QStringLiteral("FTP User"));
        ConfigServidorFTP = LerIni(QStringLiteral("FTP Server"));
        ConfigPastaFTP = LerIni(QStringLiteral("FTP Folder"));
        ConfigPastaDownload = LerIni(QStringLiteral("Download Folder"));
        if (PastaLocal.isEmpty()) {
            PastaLocal = platform::ProgramFolder::path() + QStringLiteral("/Repository/");
            GravarIni(QStringLiteral("Local Folder"), PastaLocal);
        }
        // Any other number counts as Portuguese; the file keeps what it holds.
        Idioma = (idioma < 1 || idioma > 2) ? 1 : idioma;
        AplicarIdiomaProcesso();

        const QSize tela = services.screenSize();
        if (tela.width() < 1024 || tela.height() < 768) {
            services.messageBox(ObterTexto(Texto::RecomendacaoResolucao) + QStringLiteral(" '") + Secao + QStringLiteral("'."),
                                platform::vbExclamation + platform::vbOKOnly, ObterTexto(Texto::Sugestao));
        }

        CriarPastas();
        // What a run that was killed left behind: its working files, and the temporary files of its writes beside
        // their targets (this instance holds the folder, so no write of another is under way).
        platform::UserFile::useJournal(platform::ProgramFolder::filePath(ArquivoGravacoes));
        LimparPastaTemporaria();
        const VerificacaoPacote::Limites limites = VerificacaoPacote::LimitesConfigurados();
        pivot::PivotCube::setLoadMemoryLimit(std::size_t(limites.memoriaCubo));
        pivot::PivotCube::setLoadExpansion(std::size_t(limites.razaoCubo), 0);

        auto* splash = new frmSplash(fabricaJanelaPrincipal);
        CentralizarFormulario(splash);
        splash->show();
    } catch (const platform::RuntimeError& e) {
        MostrarErroInicio(e);
        return ResultadoInicio::EncerradoAposMensagem;
    } catch (const std::exception& e) {
        MostrarErroInicio(platform::RuntimeError(51, QString::fromLocal8Bit(e.what()), QStringLiteral("modSistema.Main")));
        return ResultadoInicio::EncerradoAposMensagem;
    }
    g_instancia = std::move(instancia);
    return ResultadoInicio::Executando;
}

void AplicarIdiomaProcesso()
{
    IdiomaPrograma::Aplicar(Idioma);
    TextosGrade::Aplicar();
}

} // namespace modSistema
