#include "core/PastaExportacao.h"

#include "core/modSistema.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace PastaExportacao {

namespace {
const QString Chave = QStringLiteral("Export Folder");
}

QString Inicial()
{
    const QString lembrada = modSistema::LerIni(Chave);
    if (!lembrada.isEmpty() && QFileInfo(lembrada).isDir())
        return lembrada;
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documentos).isDir() ? documentos : QDir::homePath();
}

void Lembrar(const QString& arquivo)
{
    modSistema::GravarIni(Chave, QFileInfo(arquivo).absolutePath());
}

} // namespace PastaExportacao
