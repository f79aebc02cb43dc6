/*
 * Holds the FTP sign-in for the life of the process and builds clients configured from the
 * settings. Entrar tests the given credentials with a short connection and keeps them only if it
 * succeeds; other code then reads them from the one instance and opens its own connections through
 * NovoCliente.
 */
#include "refresh/clsLogin.h"

#include "core/modSistema.h"
#include "platform/Services.h"
#include "repository/VerificacaoPacote.h"

using platform::FtpClient;

clsLogin& clsLogin::instance()
{
    static clsLogin login;
    return login;
}

FtpClient::Options clsLogin::OpcoesFtp()
{
    FtpClient::Options opcoes;
    opcoes.tls = FtpClient::tlsFromSetting(modSistema::LerIni(QStringLiteral("FTP TLS")));
    opcoes.caFile = modSistema::LerIni(QStringLiteral("FTP CA File"));
    // A download is a package: it may bring no more than a package may unpack to.
    opcoes.maximumBytes = VerificacaoPacote::LimitesConfigurados().totalMaximo;
    bool ok = false;
    const qint64 kb = modSistema::LerIni(QStringLiteral("FTP Minimum Rate KB")).trimmed().toLongLong(&ok);
    // An empty, non-numeric, zero or negative setting leaves the client's default rate. The upper
    // bound keeps the shift from KiB to bytes within qint64: 32 becomes 32768.
    if (ok && kb > 0 && kb < (qint64(1) << 40))
        opcoes.minimumBytesPerSecond = kb << 10;
    return opcoes;
}

// The client is returned unconnected; the caller connects it and handles the failure.
std::unique_ptr<FtpClient> clsLogin::NovoCliente(const QString& servidor, const QString& usuario, const QString& senha)
{
    auto cliente = FtpClient::create(OpcoesFtp());
    cliente->setHost(servidor);
    cliente->setUser(usuario);
    cliente->setPassword(senha);
    return cliente;
}

bool clsLogin::Entrar(const QString& usuario, const QString& senha, const QString& servidor, const QString& pasta)
{
    auto cliente = NovoCliente(servidor, usuario, senha);
    const bool conectado = cliente->connect();
    // The reason is taken before disconnect, which could otherwise replace it.
    const QString motivo = cliente->lastError();
    cliente->disconnect();
    if (!conectado) {
        QString texto = modSistema::ObterTexto(Texto::FalhaConectarComInformacoes);
        // The client's reason may quote what was sent, so the password is removed before it is
        // shown.
        if (!motivo.isEmpty())
            texto += QStringLiteral("\r\r") + FtpClient::withoutSecret(motivo, senha);
        platform::Services::instance().messageBox(texto, platform::vbOKOnly | platform::vbExclamation,
                                                  modSistema::ObterTexto(Texto::Atencao));
        return false;
    }
    // The fields change only after a successful connection, and together, so a failed attempt
    // leaves the earlier sign-in usable. The folder is stored without being tested here.
    Login_FTP = usuario;
    Senha_FTP = senha;
    Servidor_FTP = servidor;
    Pasta_FTP = pasta;
    return true;
}
