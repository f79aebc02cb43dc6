#pragma once

#include "platform/FtpClient.h"

#include <QString>

#include <memory>

// The FTP credentials of the run: kept by a successful sign-in and used by the download list for
// its own connections. The password lives only here, in memory, and is never written anywhere.
class clsLogin {
public:
    // The one instance of the run, created on first use.
    static clsLogin& instance();

    QString Login_FTP;
    QString Senha_FTP;
    QString Servidor_FTP;
    QString Pasta_FTP;
    // Name prefix of the listing's filter; nothing sets it, so every package file is listed.
    QString Prefixo_Objetos;

    // Tries a connection with these credentials (the texts go to the server exactly as given). On
    // success keeps the four texts and returns true; on failure shows Texto::FalhaConectarComInformacoes with the client's
    // reason, keeps the earlier values and returns false.
    bool Entrar(const QString& usuario, const QString& senha, const QString& servidor, const QString& pasta);

    // The client's options from the settings file: TLS unless "FTP TLS=0"; "FTP CA File" names a
    // PEM file of trusted authorities for a server signed by a private authority; a download's deadline
    // at "FTP Minimum Rate KB" (KiB a second, default 32) of its size, or of "Package Size Limit MB"
    // when the server announces none.
    static platform::FtpClient::Options OpcoesFtp();
    // A new client set up for host, user and password.
    static std::unique_ptr<platform::FtpClient> NovoCliente(const QString& servidor, const QString& usuario,
                                                            const QString& senha);
};
