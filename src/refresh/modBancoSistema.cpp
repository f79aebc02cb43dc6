#include "refresh/modBancoSistema.h"

#include "platform/ProgramFolder.h"
#include "platform/RuntimeError.h"
#include "platform/ado/ErrorNumbers.h"

#include <QFileInfo>

namespace modBancoSistema {

QString CaminhoBancoSistema()
{
    return platform::ProgramFolder::filePath(ArquivoBancoSistema);
}

std::shared_ptr<platform::ado::Connection> AbrirBancoSistema()
{
    const QString caminho = CaminhoBancoSistema();
    // Opening must never create the file: an empty database would hide a broken installation.
    if (!QFileInfo(caminho).isFile())
        throw platform::RuntimeError(platform::ado::ErrorNumbers::ConnectionLost,
                                     QStringLiteral("The system database %1 was not found.").arg(caminho),
                                     QStringLiteral("AbrirBancoSistema"));
    auto conexao = platform::ado::Connection::create();
    conexao->open(caminho);
    // The file must hold the system tables; anything else is not our database.
    conexao->execute(QStringLiteral("SELECT COUNT(*) FROM Pacotes"));
    return conexao;
}

} // namespace modBancoSistema
