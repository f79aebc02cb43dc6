#include "shell/modSistema.h"

#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeError.h"
#include "platform/SecretsFile.h"
#include "shell/TextTable.h"

namespace modSistema {

namespace {
platform::IniFile settingsFile()
{
    return platform::IniFile(platform::ProgramFolder::filePath(ArquivoIni));
}
} // namespace

QString LerIni(const QString& chave)
{
    return settingsFile().read(Secao, chave);
}

void GravarIni(const QString& chave, const QString& valor)
{
    settingsFile().write(Secao, chave, valor);
}

QString ObterTexto(int n)
{
    // The id is the language written in decimal followed by the number in at least three digits.
    if (n < 0) {
        throw platform::RuntimeError(platform::RuntimeError::TypeMismatch, QStringLiteral("Type mismatch"),
                                     QStringLiteral("modSistema.ObterTexto"));
    }
    const QString idText = QString::number(Idioma) + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    if (!ok) {
        throw platform::RuntimeError(platform::RuntimeError::TypeMismatch, QStringLiteral("Type mismatch"),
                                     QStringLiteral("modSistema.ObterTexto"));
    }
    return shell::TextTable::instance().text(id);
}

void CarregarSegredos()
{
    const auto secrets = platform::SecretsFile::load(platform::ProgramFolder::filePath(ArquivoSegredos),
                                                     {{QStringLiteral("SenhaBancoSistema"), 10},
                                                      {QStringLiteral("SenhaRepositorio"), 13},
                                                      {QStringLiteral("SenhaPacote"), 10},
                                                      {QStringLiteral("SenhaCubo"), 12},
                                                      {QStringLiteral("ChaveTextoConexao"), 14}});
    SenhaBancoSistema = secrets.value(QStringLiteral("SenhaBancoSistema"));
    SenhaRepositorio = secrets.value(QStringLiteral("SenhaRepositorio"));
    SenhaPacote = secrets.value(QStringLiteral("SenhaPacote"));
    SenhaCubo = secrets.value(QStringLiteral("SenhaCubo"));
    SenhaDesenvolvedor.clear();
    ChaveTextoConexao = secrets.value(QStringLiteral("ChaveTextoConexao"));
}

} // namespace modSistema
