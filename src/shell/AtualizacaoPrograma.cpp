/*
 * Asks the service for its latest version and, if it is newer and the user agrees, downloads a
 * signed setup archive, checks it, starts the setup and closes the program. Executar keeps out a
 * second run and shows errors, while executar holds the sequence of steps. PrepararInstalador must
 * return Ok before the setup is started. The single Configuracao object supplies the address, the
 * key and the connection settings, and modSistema::CancelarDownload carries Cancel from the busy
 * window to the running download.
 */
#include "shell/AtualizacaoPrograma.h"

#include "core/modSistema.h"
#include "platform/HttpClient.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/Signature.h"
#include "platform/TransferFeedback.h"
#include "platform/VbCompat.h"
#include "platform/ZipArchive.h"
#include "ui/IMainWindow.h"
#include "ui/frmProcessando.h"
#include "ui/mdlPublic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QRegularExpression>
#include <QSet>

#include <optional>

#include <zip.h>

namespace modSistema {

namespace {

// The three parts of a version, or nothing when the text is not three whole numbers. Parts are
// compared as numbers of any length: leading zeros dropped, then by length, then by digits.
std::optional<QStringList> partesVersao(const QString& versao)
{
    static const QRegularExpression formato(QStringLiteral("^\\s*([0-9]+)\\.([0-9]+)\\.([0-9]+)\\s*$"));
    const QRegularExpressionMatch m = formato.match(versao);
    if (!m.hasMatch())
        return std::nullopt;
    QStringList partes;
    for (int i = 1; i <= 3; ++i) {
        QString parte = m.captured(i);
        // The size test keeps the last digit: "007" becomes "7" and "000" becomes "0". comparar
        // depends on this, since it takes the longer text for the larger number.
        while (parte.size() > 1 && parte.startsWith(QLatin1Char('0')))
            parte.remove(0, 1);
        partes << parte;
    }
    return partes;
}

// Expects digits without leading zeros. "10" beats "9" by length, and "12" comes before "13" by
// its digits; since nothing is converted to an integer, a long part cannot overflow.
int comparar(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b);
}

} // namespace

QString ObterVersaoAtual()
{
    const AtualizacaoPrograma::Configuracao& c = AtualizacaoPrograma::configuracao();
    platform::HttpClient cliente;
    AtualizacaoPrograma::Configurar(cliente);
    const platform::HttpClient::Reply r =
        cliente.get(QUrl(c.enderecoSite + QStringLiteral("/services/lumetra.php?metodo=versao_atual")),
                    c.tempoLimiteVersaoMs, 64 * 1024);
    // A reply with an error status can still count as ok(), so the status is tested as well: 404
    // gives "0.0.0" and 200 gives the body unchanged. The caller must still check that the body is
    // a version.
    if (r.ok())
        return r.status >= 400 && r.status <= 505 ? QStringLiteral("0.0.0") : QString::fromUtf8(r.body);
    return r.error == platform::HttpClient::Error::HostNotFound ? QStringLiteral("0.0.0") : QString();
}

bool VersaoMaisNova(const QString& versaoPrograma, const QString& versaoOferecida)
{
    const auto programa = partesVersao(versaoPrograma);
    const auto oferecida = partesVersao(versaoOferecida);
    if (!programa || !oferecida)
        return false;
    // The first part that differs decides. For program 2.9.5 and offer 2.10.0 the first parts are
    // equal, then "10" beats "9" and the third part is not looked at. Equal versions fall through
    // to false.
    for (int i = 0; i < 3; ++i) {
        const int c = comparar(oferecida->at(i), programa->at(i));
        if (c != 0)
            return c > 0;
    }
    return false;
}

} // namespace modSistema

namespace {

// The public half of the maker's signing key for update archives.
constexpr unsigned char ChaveMantenedor[platform::Signature::PublicKeyBytes] = {
    0x44, 0x31, 0x04, 0x6c, 0xc3, 0x0d, 0x69, 0x1e, 0x72, 0xeb, 0xcd, 0x24, 0x70, 0xc0, 0x97, 0xa0,
    0x51, 0x26, 0x07, 0xd2, 0xa0, 0x28, 0x8d, 0x98, 0xfc, 0x4e, 0x79, 0x87, 0xaf, 0x42, 0x91, 0x69,
};

// A setup program or archive larger than this is not ours.
constexpr qint64 TamanhoMaximo = qint64(1) << 30;

// The names of the archive's entries, or nothing when it cannot be read as an archive.
std::optional<QStringList> entradas(const QString& arquivo)
{
    int erro = 0;
    // ZIP_CHECKCONS makes libzip run extra consistency checks and refuse an archive that fails
    // them, which ends here as no names at all.
    zip_t* zip = zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &erro);
    if (!zip)
        return std::nullopt;
    QStringList nomes;
    const zip_int64_t total = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i >= 0 && i < total; ++i) {
        // The name belongs to the open archive, so it is copied into a QString before zip_discard
        // frees it. One unreadable name rejects the whole list, because a partial list could pass
        // for a complete one.
        const char* nome = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!nome) {
            zip_discard(zip);
            return std::nullopt;
        }
        nomes << QString::fromUtf8(nome);
    }
    // Closes the archive without writing anything back and frees the handle; the early return in
    // the loop has to do the same.
    zip_discard(zip);
    // A negative count skips the loop, so without this test an error would look like an empty
    // archive.
    if (total < 0)
        return std::nullopt;
    return nomes;
}

// A file that is missing, unreadable or over the limit gives empty bytes, so the caller has one
// case to handle. The size is tested before reading, so a large file is not loaded.
QByteArray lerPequeno(const QString& caminho, qint64 limite)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly) || f.size() > limite)
        return QByteArray();
    return f.readAll();
}

} // namespace

AtualizacaoPrograma::Configuracao AtualizacaoPrograma::configuracaoPadrao()
{
    Configuracao c;
    c.enderecoSite = EnderecoSite;
    // The length is passed because the key is raw bytes, not text that ends at a zero. The fields
    // not set here keep the defaults of the struct.
    c.chavePublica = QByteArray(reinterpret_cast<const char*>(ChaveMantenedor), sizeof ChaveMantenedor);
    return c;
}

AtualizacaoPrograma::Configuracao& AtualizacaoPrograma::configuracao()
{
    // Built on the first call and shared from then on. Writing through the returned reference
    // changes the address, key and connection settings for later calls.
    static Configuracao c = configuracaoPadrao();
    return c;
}

bool AtualizacaoPrograma::AssinaturaConfere(const QString& arquivo, const QByteArray& assinatura,
                                            const QByteArray& chave)
{
    return platform::Signature::verifyFile(arquivo, assinatura, chave, TamanhoMaximo);
}

AtualizacaoPrograma::Resultado AtualizacaoPrograma::PrepararInstalador(const QString& arquivo,
                                                                       const QByteArray& assinaturaArquivo,
                                                                       const QString& pasta, QString* instalador)
{
    // Kept for the whole call, so the archive and the setup are checked under the same key.
    const QByteArray chave = configuracao().chavePublica;
    if (!AssinaturaConfere(arquivo, assinaturaArquivo, chave))
        return Resultado::AssinaturaArquivo;

    // Exactly the setup and its signature, both bare names, before anything is written.
    const auto nomes = entradas(arquivo);
    if (!nomes)
        return Resultado::ConteudoArquivo;
    const QSet<QString> esperadas{NomeInstalador, NomeAssinaturaInstalador};
    // Both tests are needed. Two entries with the same name pass the count but make a set of one;
    // three entries with one name repeated make the right set but fail the count.
    if (nomes->size() != 2 || QSet<QString>(nomes->begin(), nomes->end()) != esperadas)
        return Resultado::ConteudoArquivo;
    // The names equal the two constants by now, so this refuses them only if a constant is ever
    // changed to hold a folder.
    for (const QString& nome : *nomes) {
        if (!platform::ZipArchive::isBareFileName(nome))
            return Resultado::ConteudoArquivo;
    }

    const QDir destino(pasta);
    const QString setup = destino.filePath(NomeInstalador);
    const QString assinaturaSetup = destino.filePath(NomeAssinaturaInstalador);
    platform::ZipArchive::Limits limites;
    limites.maxEntries = 2;
    // Limits the unpacked size too, since a small archive can expand to a very large one.
    limites.maxTotalBytes = TamanhoMaximo;
    const int r = platform::ZipArchive::unpack(arquivo, pasta, QString(), limites);
    // A failed write is kept apart from a bad archive because the user gets a different message
    // for each.
    if (r != platform::ZipArchive::Ok)
        return r == platform::ZipArchive::WriteFailed ? Resultado::Gravacao : Resultado::ConteudoArquivo;

    // Read into memory and deleted before the check, so the folder holds just the setup whichever
    // way the check goes. A signature file longer than SignatureBytes reads as empty.
    const QByteArray assinatura = lerPequeno(assinaturaSetup, platform::Signature::SignatureBytes);
    QFile::remove(assinaturaSetup);
    if (!AssinaturaConfere(setup, assinatura, chave)) {
        QFile::remove(setup);
        return Resultado::AssinaturaInstalador;
    }
    // Comes after the signature check, so a refused setup is not made executable here. The call
    // replaces the whole permission set, leaving none for group and others.
    QFile::setPermissions(setup, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (instalador)
        *instalador = setup;
    return Resultado::Ok;
}

QString AtualizacaoPrograma::Mensagem(Resultado resultado)
{
    // Without a default branch the compiler can warn when a new Resultado has no message.
    switch (resultado) {
    case Resultado::Ok: return QString();
    case Resultado::AssinaturaArquivo: return modSistema::ObterTexto(Texto::AtualizacaoRecusadaAssinaturaArquivo);
    case Resultado::ConteudoArquivo: return modSistema::ObterTexto(Texto::AtualizacaoRecusadaConteudoArquivo);
    case Resultado::AssinaturaInstalador: return modSistema::ObterTexto(Texto::AtualizacaoRecusadaAssinaturaInstalador);
    case Resultado::Execucao: return modSistema::ObterTexto(Texto::AtualizacaoNaoIniciada);
    case Resultado::Gravacao: return modSistema::ObterTexto(Texto::AtualizacaoNaoGravada);
    }
    return QString();
}

void AtualizacaoPrograma::Configurar(platform::HttpClient& cliente)
{
    cliente.setAllowPlainHttp(configuracao().permitirHttp);
    cliente.addCaCertificates(configuracao().autoridades);
}

void AtualizacaoPrograma::ExibirProgresso(const QString& percentual)
{
    // Without a busy window there is nothing to update, and the download goes on unseen.
    if (frmProcessando* ocupado = frmProcessando::Instancia()) {
        ocupado->lblMensagem()->setText(modSistema::ObterTexto(Texto::BaixandoAtualizacao) + QStringLiteral(" (") + percentual
                                        + QStringLiteral("%)"));
        ocupado->lblMensagem()->adjustSize();
    }
}

bool AtualizacaoPrograma::BaixarArquivo(const QString& endereco, const QString& arquivo, bool* cancelado)
{
    if (cancelado)
        *cancelado = false;
    // Handles clicks still waiting in the queue, so a Cancel pressed between the archive and its
    // signature is known before the next request starts.
    QCoreApplication::processEvents();
    platform::TransferFeedback retorno;
    // The busy window's Cancel sets CancelarDownload; the client sees it before its next chunk.
    if (modSistema::CancelarDownload)
        retorno.cancel();
    // retorno is a local object; Qt drops the connection when it is destroyed, so a later click on
    // Cancel does not reach a finished download.
    if (frmProcessando* ocupado = frmProcessando::Instancia())
        QObject::connect(ocupado->cmdCancelar(), &QPushButton::clicked, &retorno, &platform::TransferFeedback::cancel,
                Qt::DirectConnection);
    QObject::connect(&retorno, &platform::TransferFeedback::progressChanged, &retorno,
            [&retorno](double percentual) {
                if (modSistema::CancelarDownload)
                    retorno.cancel();
                ExibirProgresso(QString::number(qint64(platform::VbCompat::Round(percentual))));
            },
            Qt::DirectConnection);

    platform::HttpClient cliente;
    AtualizacaoPrograma::Configurar(cliente);
    const platform::HttpClient::Download d = cliente.download(QUrl(endereco), arquivo, &retorno);
    // Cancel outranks the outcome: pressed as the last bytes arrive, it still makes the result
    // false. The flag is cleared so that the next download does not start out cancelled.
    if (retorno.isCanceled() || modSistema::CancelarDownload) {
        modSistema::CancelarDownload = false;
        if (cancelado)
            *cancelado = true;
        return false;
    }
    return d.ok();
}

void AtualizacaoPrograma::Executar(const std::function<void()>& descarregarInicio)
{
    // The download handles window events, so the link can be clicked again while an update is
    // under way. The flag is cleared below after a normal end and after either handler.
    static bool emAndamento = false;
    if (emAndamento)
        return;
    emAndamento = true;
    try {
        executar(descarregarInicio);
    } catch (const platform::RuntimeError& e) {
        // executar can throw while the busy window is up, so it is taken down before the error is
        // shown. This handler comes first to keep the error's own number and description.
        frmProcessando::Descarregar();
        mdlPublic::ShowError(nullptr, QStringLiteral("lblAtualizacao_Click"), e);
    } catch (const std::exception& e) {
        frmProcessando::Descarregar();
        mdlPublic::ShowError(nullptr, QStringLiteral("lblAtualizacao_Click"),
                             platform::RuntimeError(51, QString::fromLocal8Bit(e.what()), QStringLiteral("Lumetra")));
    }
    emAndamento = false;
}

void AtualizacaoPrograma::executar(const std::function<void()>& descarregarInicio)
{
    auto& services = platform::Services::instance();
    const QString oferecida = modSistema::ObterVersaoAtual();
    // A failed query reads as no text, or as version 0.0.0 when the service is missing: the check
    // was not made, which is no news of "no updates".
    if (!modSistema::partesVersao(oferecida) || oferecida.trimmed() == QLatin1String("0.0.0")) {
        services.messageBox(modSistema::ObterTexto(Texto::FalhaVerificarAtualizacoes), platform::vbExclamation | platform::vbOKOnly,
                            modSistema::ObterTexto(Texto::Atencao));
        return;
    }
    // An equal or older version on the server also ends here.
    if (!modSistema::VersaoMaisNova(modSistema::VersaoPrograma(), oferecida)) {
        services.messageBox(modSistema::ObterTexto(Texto::SemAtualizacoesDisponiveis), platform::vbInformation | platform::vbOKOnly,
                            modSistema::ObterTexto(Texto::Informacao));
        return;
    }
    // The second button, No, is the default, so pressing Enter does not start a download. The
    // version is trimmed for the title because the service's text may end in a line break.
    const int resposta = services.messageBox(
        modSistema::ObterTexto(Texto::AtualizacaoDisponivelServidores) + QStringLiteral("\n\n") + modSistema::ObterTexto(Texto::PerguntaBaixarAgora),
        platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
        modSistema::ObterTexto(Texto::AtualizacaoDisponivel) + QStringLiteral(" (") + oferecida.trimmed() + QLatin1Char(')'));
    if (resposta != platform::vbYes)
        return;

    frmProcessando* ocupado = frmProcessando::Carregar(shell::IMainWindow::Instancia());
    ocupado->cmdCancelar()->setVisible(true);
    ocupado->show();
    // Lets the busy window paint before the work below begins.
    QCoreApplication::processEvents();

    // Everything downloaded stays in a folder of the user's own, removed unless the setup runs.
    QTemporaryDir pasta(QDir(QDir::tempPath()).filePath(QStringLiteral("lumetra-atualizacao-XXXXXX")));
    if (!pasta.isValid()) {
        frmProcessando::Descarregar();
        services.messageBox(Mensagem(Resultado::Gravacao), platform::vbExclamation | platform::vbOKOnly,
                            modSistema::ObterTexto(Texto::Atencao));
        return;
    }
    const QString endereco = configuracao().enderecoSite + QStringLiteral("/downloads/") + NomeArquivo;
    const QString arquivo = QDir(pasta.path()).filePath(NomeArquivo);
    if (!BaixarArquivo(endereco, arquivo)) {
        frmProcessando::Descarregar();
        return;
    }
    const QString arquivoAssinatura = QDir(pasta.path()).filePath(NomeAssinaturaArquivo);
    bool cancelado = false;
    const bool assinaturaBaixada =
        BaixarArquivo(endereco + QStringLiteral(".sig"), arquivoAssinatura, &cancelado);
    // Only Cancel ends the update here. If the signature failed to download, its bytes stay empty
    // and PrepararInstalador refuses the archive, so the user is told why.
    if (cancelado) {
        frmProcessando::Descarregar();
        return;
    }
    QFile assinatura(arquivoAssinatura);
    // A signature file over 64 bytes is treated like a missing one.
    const QByteArray bytesAssinatura =
        assinaturaBaixada && assinatura.open(QIODevice::ReadOnly) && assinatura.size() <= 64 ? assinatura.readAll()
                                                                                               : QByteArray();
    assinatura.close();

    QString instalador;
    Resultado r = PrepararInstalador(arquivo, bytesAssinatura, pasta.path(), &instalador);
    // Both downloads go before the setup starts, so the folder that is left behind on success
    // holds the setup alone.
    QFile::remove(arquivo);
    QFile::remove(arquivoAssinatura);
    // The setup is started only after Ok; if it does not start, the folder is removed with
    // everything in it when pasta goes out of scope.
    if (r == Resultado::Ok && !services.startProcess(instalador, {}))
        r = Resultado::Execucao;
    frmProcessando::Descarregar();
    if (r != Resultado::Ok) {
        services.messageBox(Mensagem(r), platform::vbExclamation | platform::vbOKOnly, modSistema::ObterTexto(Texto::Atencao));
        return;
    }
    // The setup runs from the folder; it stays when the program ends.
    pasta.setAutoRemove(false);

    // Reached only once the setup has been started; the earlier returns leave the program open and
    // its exit question in place.
    modSistema::SairSemConfirmar = true;
    if (descarregarInicio)
        descarregarInicio();
    // Closed once the event that started the update is over.
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        QTimer::singleShot(0, principal, [principal] { principal->close(); });
}
