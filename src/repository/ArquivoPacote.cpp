#include "repository/ArquivoPacote.h"

#include "core/TextTable.h"
#include "core/modSistema.h"
#include "platform/BackgroundWork.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/UserFile.h"
#include "platform/VbCompat.h"
#include "platform/ZipArchive.h"
#include "platform/ado/Connection.h"
#include "repository/PreparoPacote.h"
#include "repository/VerificacaoPacote.h"
#include "repository/VersaoArquivo.h"
#include "repository/clsCategorias.h"
#include "repository/clsConfiguracoes.h"
#include "repository/clsPaineis.h"
#include "repository/modADO.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

std::function<int(const QString&, const QStringList&, const QString&, platform::ZipArchive::Progress*)> ArquivoPacote::Compactar =
    [](const QString& zip, const QStringList& files, const QString& password, platform::ZipArchive::Progress* progress) {
        return platform::ZipArchive::pack(zip, files, password, progress);
    };

std::function<VerificacaoPacote::Limites()> ArquivoPacote::LimitesGravacao = [] {
    return VerificacaoPacote::LimitesSalvar(VerificacaoPacote::LimitesConfigurados());
};

namespace {

const QString kRepositorio = QStringLiteral("Repository.dat");
const QString CR = QStringLiteral("\r");

void chamar(const std::function<void()>& gancho)
{
    if (gancho)
        gancho();
}

// No package open: connection closed, ArquivoAtual empty, tree emptied, Temp emptied.
void fecharPacote()
{
    modADO::Fecha_Conexao_ADO();
    modSistema::ArquivoAtual.clear();
    chamar(ArquivoPacote::LimparArvore);
    modSistema::LimparPastaTemporaria();
}

// The unpacked repository is a database we can read, checked before the command layer opens it
// (whose failures end the program).
bool repositorioLegivel(const QString& caminho)
{
    if (!QFileInfo(caminho).isFile())
        return false;
    try {
        auto c = platform::ado::Connection::create();
        c->open(caminho);
        c->execute(QStringLiteral("SELECT Versao_Arquivo FROM Configuracoes WHERE ID_Configuracao = 1"));
        return true;
    } catch (const platform::RuntimeError&) {
        return false;
    }
}

bool dentroDe(const QString& caminho, const QString& pasta)
{
    const QString alvo = QFileInfo(QFileInfo(caminho).absolutePath()).canonicalFilePath();
    const QString base = QFileInfo(pasta).canonicalFilePath();
    return !alvo.isEmpty() && !base.isEmpty() && (alvo == base || alvo.startsWith(base + QLatin1Char('/')));
}

// The message that names why a package was refused.
void mostrarRecusa(const VerificacaoPacote::Resultado& resultado)
{
    platform::Services::instance().messageBox(VerificacaoPacote::Mensagem(resultado), platform::vbExclamation | platform::vbOKOnly,
                                              modSistema::ObterTexto(Texto::Atencao));
}

VerificacaoPacote::Resultado recusa(VerificacaoPacote::Recusa recusa)
{
    VerificacaoPacote::Resultado r;
    r.recusa = recusa;
    return r;
}

void mostrarErro(const QString& motivo)
{
    platform::Services::instance().messageBox(motivo, platform::vbCritical | platform::vbOKOnly, modSistema::ObterTexto(Texto::Erro));
}

// Runs work off the window's thread while the window keeps painting (no input reaches it) and shows in the busy
// window how far the work has come, under texto.
void foraDaJanela(Texto texto, const std::function<void()>& trabalho, const std::function<int()>& porcento)
{
    platform::BackgroundWork::run(trabalho, [&] {
        if (ArquivoPacote::Andamento)
            ArquivoPacote::Andamento(texto, porcento());
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (ArquivoPacote::Andamento)
        ArquivoPacote::Andamento(texto, -1);
}

// Checks the working copy's repository and packs Temp into destino, a file of the user's that is replaced only
// once the new one is whole; the new file is made only once the check has passed. The reason the package was not
// written, or "" when it was. A repository the open would refuse is not written, one that cannot be checked in
// time included: the check has half the open's time (LimitesGravacao), so what is written opens here.
QString gravarPacote(const QString& destino)
{
    // Everything the work reads of the program is taken here, on this thread.
    const VerificacaoPacote::Limites limites = ArquivoPacote::LimitesGravacao();
    const QDir temp(modSistema::PastaTemporaria());
    const QString senha = modSistema::SenhaPacote;
    QStringList arquivos;
    for (const QString& nome : temp.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name))
        arquivos << temp.filePath(nome);

    VerificacaoPacote::Andamento andamento;
    std::optional<VerificacaoPacote::Resultado> recusa;
    int resultado = platform::ZipArchive::WriteFailed;
    QString motivo;
    foraDaJanela(
        Texto::SalvandoPacote,
        [&] {
            recusa = VerificacaoPacote::VerificarRepositorio(temp.filePath(kRepositorio), limites, &andamento);
            if (recusa)
                return;
            platform::UserFile pacote(destino);
            if (!pacote.isOpen())
                return;
            resultado = ArquivoPacote::Compactar(pacote.path(), arquivos, senha, &andamento.arquivo);
            // Put in the target's place here too: bringing a large file to the disk takes a while.
            const QFileInfo escrito(pacote.path());
            if (resultado == platform::ZipArchive::Ok && escrito.isFile() && escrito.size() > 0) {
                if (!pacote.commit())
                    motivo = QStringLiteral("The package could not replace %1.").arg(destino);
            } else if (resultado == platform::ZipArchive::Ok) {
                resultado = platform::ZipArchive::WriteFailed;
            }
        },
        [&] { return andamento.Porcento(); });

    // A repository the open would refuse is never written: the earlier file stays as it was.
    if (recusa) {
        QString texto = modSistema::ObterTexto(recusa->recusa == VerificacaoPacote::Recusa::Demorada
                                                   ? Texto::PacoteNaoSalvoVerificacaoDemorada
                                                   : Texto::PacoteNaoSalvoRepositorioDanificado);
        if (const QString achado = VerificacaoPacote::Achado(*recusa); !achado.isEmpty())
            texto += CR + CR + achado;
        return texto;
    }
    if (resultado != platform::ZipArchive::Ok)
        return platform::ZipArchive::describe(resultado);
    return motivo;
}

} // namespace

QString ArquivoPacote::PastaAtual()
{
    const QString& arquivo = modSistema::ArquivoAtual;
    if (arquivo.isEmpty() || arquivo == QLatin1String("NOVO"))
        return QString();
    return QFileInfo(arquivo).absolutePath();
}

QString ArquivoPacote::VersaoTexto()
{
    return VersaoPrograma.isEmpty() ? modSistema::VersaoPrograma() : VersaoPrograma;
}

bool ArquivoPacote::AbrirArquivo(const QString& pArquivo)
{
    bool substituindo = false;
    try {
        modSistema::CriarPastas();
        QString caminho = pArquivo;
        if (caminho.isEmpty()) {
            platform::FileDialogRequest pedido;
            pedido.title = modSistema::ObterTexto(Texto::AbrirArquivoPaineisBordo);
            pedido.filter = modSistema::ObterTexto(Texto::FiltroArquivoLum);
            pedido.folder = modSistema::PastaLocal;
            caminho = platform::Services::instance().openFileName(pedido);
            if (caminho.isEmpty())
                return false;
        }

        // The open package stays as it is until the new one has passed every check, which runs off
        // the window's thread: the window keeps painting, and takes no input meanwhile.
        PreparoPacote preparo(caminho, [](int porcento) {
            if (Andamento)
                Andamento(Texto::AbrindoPacote, porcento);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        if (Andamento)
            Andamento(Texto::AbrindoPacote, -1);
        if (!preparo.Aprovado()) {
            mostrarRecusa(preparo.Resultado());
            return false;
        }
        const QString versao = VersaoTexto();
        const QString versaoArquivo = preparo.Resultado().versaoArquivo;
        bool maisNova = false;
        try {
            maisNova = modSistema::VersaoArquivoMaisNova(versao, versaoArquivo);
        } catch (const platform::RuntimeError& e) {
            preparo.Descartar();
            VerificacaoPacote::Resultado ilegivel = recusa(VerificacaoPacote::Recusa::Danificado);
            ilegivel.causa = Texto::CausaVersaoIlegivel;
            ilegivel.objeto = versaoArquivo;
            ilegivel.detalhe = e.description();
            mostrarRecusa(ilegivel);
            return false;
        }
        if (maisNova) {
            preparo.Descartar();
            platform::Services::instance().messageBox(modSistema::ObterTexto(Texto::ArquivoVersaoMaisRecente), platform::vbExclamation | platform::vbOKOnly,
                                                      modSistema::ObterTexto(Texto::Atencao));
            return false;
        }

        substituindo = true;
        chamar(FecharPaineis);
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
        preparo.Instalar();

        modADO::StringConexao = modADO::StringConexaoTemp();
        modADO::Abre_Conexao_ADO();
        // A connection that did not open was reported and left no package open.
        if (!modADO::ConexaoAberta())
            return false;
        // The package is known by where it is, whatever the working folder becomes.
        modSistema::ArquivoAtual = QFileInfo(caminho).absoluteFilePath();
        modGeral::AtualizarVersaoArquivo(versao, versaoArquivo);
        return true;
    } catch (const std::exception&) {
        if (Andamento)
            Andamento(Texto::AbrindoPacote, -1);
        // Before the open package was given up nothing has changed; after, none is left open.
        if (substituindo)
            fecharPacote();
        modSistema::RemoverPastasAbertura();
        const QFileInfo temp(modSistema::PastaTemporaria());
        mostrarRecusa(recusa(temp.isDir() && temp.isWritable() ? VerificacaoPacote::Recusa::Danificado
                                                                : VerificacaoPacote::Recusa::TempSemEscrita));
        return false;
    }
}

bool ArquivoPacote::SalvarArquivo(const QString& pArquivo)
{
    modSistema::CriarPastas();
    QString destino = pArquivo;
    if (destino.isEmpty()) {
        const bool novo = modSistema::ArquivoAtual == QLatin1String("NOVO");
        platform::FileDialogRequest pedido;
        pedido.title = modSistema::ObterTexto(Texto::SalvarArquivoPaineisBordo);
        pedido.filter = modSistema::ObterTexto(Texto::FiltroArquivoLum);
        const QFileInfo atual(modSistema::ArquivoAtual);
        pedido.folder = novo ? modSistema::PastaLocal : atual.absolutePath();
        pedido.fileName = novo ? QString() : atual.fileName();
        pedido.defaultSuffix = QStringLiteral("lum");
        destino = platform::Services::instance().saveFileName(pedido);
        if (destino.isEmpty())
            return false;
    }
    if (dentroDe(destino, modSistema::PastaTemporaria())) {
        mostrarErro(QStringLiteral("A package cannot be saved inside the working folder: %1").arg(destino));
        return false;
    }

    QString motivo;
    try {
        auto& configuracoes = clsConfiguracoes::instance();
        configuracoes.ID_Configuracao = 1;
        configuracoes.Versao_Arquivo = VersaoTexto();
        configuracoes.Alterar();
        modADO::Fecha_Conexao_ADO();

        const QFileInfo alvo(destino);
        if (!alvo.absoluteDir().exists())
            motivo = QStringLiteral("The folder does not exist: %1").arg(alvo.absolutePath());
        else
            motivo = gravarPacote(alvo.absoluteFilePath());
    } catch (const std::exception& e) {
        motivo = QString::fromUtf8(e.what());
    }

    modADO::Abre_Conexao_ADO();
    if (!motivo.isEmpty()) {
        mostrarErro(motivo);
        return false;
    }
    modSistema::ArquivoAtual = destino;
    return true;
}

void ArquivoPacote::NomearPrimeiraArea()
{
    // The template ships its first area named in Portuguese; a template someone renamed keeps its name.
    const QString sufixo = QStringLiteral(" 1");
    auto& categorias = clsCategorias::instance();
    categorias.ID_Categoria = 1;
    if (!categorias.Consultar() || categorias.Nome != core::TextTable::instance().text(core::TextTable::Portugues, Texto::AreaNegocio) + sufixo)
        return;
    categorias.Nome = modSistema::ObterTexto(Texto::AreaNegocio) + sufixo;
    categorias.Alterar();
}

bool ArquivoPacote::CriarArquivo()
{
    const QString modelo = platform::ProgramFolder::filePath(kRepositorio);
    const QString copia = QDir(modSistema::PastaTemporaria()).filePath(kRepositorio);
    auto falhar = [&] {
        mostrarErro(modSistema::ObterTexto(Texto::ArquivoNaoEncontrado) + CR + CR + modelo);
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
        return false;
    };
    if (!repositorioLegivel(modelo))
        return falhar();
    modSistema::CriarPastas();
    modSistema::LimparPastaTemporaria();
    if (!QFile::copy(modelo, copia))
        return falhar();
    QFile::setPermissions(copia, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    modADO::StringConexao = modADO::StringConexaoTemp();
    modADO::Abre_Conexao_ADO();
    modSistema::ArquivoAtual = QStringLiteral("NOVO");
    NomearPrimeiraArea();

    auto& paineis = clsPaineis::instance();
    paineis.IncluirNovo(paineis.NomeNovo(), 1);
    return true;
}

bool ArquivoPacote::FechamentoPendente()
{
    return s_fechamentoPendente && s_conexaoIlegivel.lock() == modADO::Conexao;
}

void ArquivoPacote::FecharPacoteIlegivel()
{
    if (FechamentoPendente())
        return;
    s_fechamentoPendente = true;
    s_conexaoIlegivel = modADO::Conexao;
    // Without an event loop no window can be at work on the package.
    if (!QCoreApplication::instance())
        TentarFechar();
    else
        QTimer::singleShot(0, QCoreApplication::instance(), &ArquivoPacote::TentarFechar);
}

void ArquivoPacote::TentarFechar()
{
    if (!FechamentoPendente()) {
        s_fechamentoPendente = false;
        return;
    }
    if (JanelasOcupadas && JanelasOcupadas()) {
        QTimer::singleShot(100, QCoreApplication::instance(), &ArquivoPacote::TentarFechar);
        return;
    }
    s_fechamentoPendente = false;
    s_conexaoIlegivel.reset();
    chamar(FecharPaineis);
    modADO::Fecha_Conexao_ADO();
    modSistema::ArquivoAtual.clear();
    chamar(LimparArvore);
}
