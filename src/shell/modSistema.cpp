#include "shell/modSistema.h"

#include "pivot/PivotCube.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "platform/VbCompat.h"
#include "repository/VerificacaoPacote.h"
#include "shell/CollapsiblePane.h"
#include "shell/WindowRegistry.h"
#include "shell/frmSplash.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QWidget>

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
            services.messageBox(ObterTexto(311), platform::vbExclamation + platform::vbOKOnly, ObterTexto(267));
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

        const QSize tela = services.screenSize();
        if (tela.width() < 1024 || tela.height() < 768) {
            services.messageBox(ObterTexto(312) + QStringLiteral(" '") + Secao + QStringLiteral("'."),
                                platform::vbExclamation + platform::vbOKOnly, ObterTexto(313));
        }

        CriarPastas();
        // What a run that was killed left behind.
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

void AlternarTelaCheia(QWidget* cabecalho, shell::CollapsiblePane* painel)
{
    const int normal = platform::TwipsPerPixel::toPixelsY(975);
    const bool fullScreen = cabecalho->height() == normal;
    cabecalho->setFixedHeight(fullScreen ? 0 : normal);
    if (painel)
        painel->setCollapsed(fullScreen);
    cabecalho->setFocus();
}

bool AtivarJanelaAberta(const QString& legenda)
{
    for (QWidget* w : shell::WindowRegistry::instance().windows()) {
        if (w->windowTitle() != legenda)
            continue;
        // A window that cannot take the focus (still hidden) still counts as found.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) {
                if (sub->mdiArea())
                    sub->mdiArea()->setActiveSubWindow(sub);
                break;
            }
        }
        if (w->isVisible()) {
            w->window()->activateWindow();
            w->setFocus();
        }
        return true;
    }
    return false;
}

namespace {
template <typename ItemData>
int findItem(int count, ItemData itemData, const std::function<bool(qint32)>& matches)
{
    for (int i = 0; i < count; ++i) {
        if (matches(itemData(i)))
            return i;
    }
    return -1;
}
} // namespace

int LocalizarItemPorValor(const QComboBox* caixa, qint32 valor)
{
    return findItem(caixa->count(), [caixa](int i) { return caixa->itemData(i).toInt(); },
                    [valor](qint32 d) { return d == valor; });
}

int LocalizarItemPorValor(const QListWidget* lista, qint32 valor)
{
    return findItem(lista->count(), [lista](int i) { return lista->item(i)->data(Qt::UserRole).toInt(); },
                    [valor](qint32 d) { return d == valor; });
}

int LocalizarItemPorTexto(const QComboBox* caixa, const QString& texto)
{
    return findItem(caixa->count(), [caixa](int i) { return caixa->itemData(i).toInt(); },
                    [&texto](qint32 d) { return QString::number(d) == texto; });
}

int LocalizarItemPorTexto(const QListWidget* lista, const QString& texto)
{
    return findItem(lista->count(), [lista](int i) { return lista->item(i)->data(Qt::UserRole).toInt(); },
                    [&texto](qint32 d) { return QString::number(d) == texto; });
}

void PintarTituloRodape(QWidget* titulo, QWidget* rodape)
{
    auto fill = [](QWidget* w, const QColor& color) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, color);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    fill(titulo, QColor(13, 165, 223));
    fill(rodape, QColor(0xE0, 0xE0, 0xE0));
}

void CentralizarFormulario(QWidget* janela)
{
    janela->setWindowState(janela->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    const QSize screen = platform::Services::instance().screenSize();
    const QSize outer = janela->frameGeometry().size();
    janela->move((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
}

QString SolicitarTexto(const QString& mensagem, const QString& titulo, const QString& textoPadrao,
                       qint32 comprimentoMaximo)
{
    auto limitar = [comprimentoMaximo](const QString& texto) {
        return comprimentoMaximo > 0 ? texto.left(comprimentoMaximo) : texto;
    };
    const std::optional<QString> resposta =
        platform::Services::instance().inputBox(mensagem, titulo, limitar(textoPadrao));
    return resposta ? limitar(*resposta) : TextoCancelado;
}

} // namespace modSistema
