#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <functional>

namespace platform {
class HttpClient;
}

namespace modSistema {

// The latest version as the maker's service states it: the reply's body, "0.0.0" for a status
// from 400 to 505 or a host name that does not resolve, "" for any other failure (refused, no
// answer within the time limit, a certificate that does not check out). Shows nothing.
QString ObterVersaoAtual();

// True when the offered version is newer than the program's. Both must be three whole numbers
// joined by "." (blanks around the text are allowed); anything else never counts as newer.
bool VersaoMaisNova(const QString& versaoPrograma, const QString& versaoOferecida);

} // namespace modSistema

// The program update's checks of what it downloaded. The setup archive comes with a detached
// Ed25519 signature (Lumetra_Setup.zip.sig, 64 bytes) made with the maker's key, whose public
// half is compiled in. Only an archive whose signature verifies is opened; it must hold the setup
// program and its own signature and nothing else, and the setup's signature must verify too.
class AtualizacaoPrograma {
public:
    static inline const QString NomeArquivo = QStringLiteral("Lumetra_Setup.zip");
    static inline const QString NomeAssinaturaArquivo = QStringLiteral("Lumetra_Setup.zip.sig");
    static inline const QString NomeInstalador = QStringLiteral("Lumetra_Setup");
    static inline const QString NomeAssinaturaInstalador = QStringLiteral("Lumetra_Setup.sig");
    // The maker's site (scheme and host, no path), which the start page and About link to too.
    static inline const QString EnderecoSite = QStringLiteral("https://lumetra.example.com");

    // What the update reaches and trusts. The defaults are the program's own; tests point them at
    // a server of theirs and a key of theirs.
    struct Configuracao {
        QString enderecoSite;
        QByteArray chavePublica;           // 32 bytes
        int tempoLimiteVersaoMs = 20000;
        bool permitirHttp = false;
        QList<QSslCertificate> autoridades; // trusted besides the system's
    };
    static Configuracao& configuracao();
    static Configuracao configuracaoPadrao();

    enum class Resultado {
        Ok,
        AssinaturaArquivo,    // the archive's signature is missing or does not verify
        ConteudoArquivo,      // not a readable archive, or not exactly the setup and its signature
        AssinaturaInstalador, // the setup's signature is missing or does not verify
        Gravacao,             // the setup could not be written into the folder
        Execucao,             // the setup could not be started
    };

    // True when assinatura is the detached Ed25519 signature of the file's bytes under chave.
    static bool AssinaturaConfere(const QString& arquivo, const QByteArray& assinatura, const QByteArray& chave);

    // Checks the archive against its signature, takes the setup and its signature out of it into
    // pasta (a private folder) and checks the setup. On Ok, instalador is the setup's path, made
    // executable for its owner; on any other result nothing of the archive is left in pasta.
    static Resultado PrepararInstalador(const QString& arquivo, const QByteArray& assinaturaArquivo,
                                        const QString& pasta, QString* instalador);

    // The message that tells the user why an update was refused, in the current language.
    static QString Mensagem(Resultado resultado);

    // Sets a client up for the maker's service as the configuration says.
    static void Configurar(platform::HttpClient& cliente);

    // Downloads the address into the file, showing the progress in the busy window; its Cancel
    // (CancelarDownload) stops the download between chunks and is cleared. True only for the
    // whole body as announced; otherwise no file is left and cancelado tells whether Cancel ended it.
    static bool BaixarArquivo(const QString& endereco, const QString& arquivo, bool* cancelado = nullptr);
    // The busy window's message: Texto::BaixandoAtualizacao and the percentage in parentheses.
    static void ExibirProgresso(const QString& percentual);

    // The update command of the start page's link: asks the service, offers a newer version,
    // downloads the archive and its signature into a private temporary folder with the busy
    // window's progress and Cancel, checks them, starts the setup and closes the program without
    // the exit question, the start page (descarregarInicio) first. A second click while an update
    // runs is ignored. Never throws.
    static void Executar(const std::function<void()>& descarregarInicio);

private:
    static void executar(const std::function<void()>& descarregarInicio);
};
