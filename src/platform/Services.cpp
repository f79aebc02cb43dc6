/*
 * Keeps the one pointer that decides which services the program talks to, and works out the start
 * path and the suffixes of file dialogs from a request.
 */
#include "platform/Services.h"

#include "platform/RealServices.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

namespace {
// Not owned: whoever installs services must keep them alive until others are installed.
Services* g_installed = nullptr;
}

Services& Services::instance()
{
    if (g_installed)
        return *g_installed;
    // Created at the first call that finds nothing installed, then kept until the program ends.
    static RealServices real;
    return real;
}

QString FileDialogRequest::startPath() const
{
    if (fileName.isEmpty())
        return folder;
    const QFileInfo nome(fileName);
    // The two names differ only when fileName has a folder part.
    if (nome.fileName() != fileName && nome.absoluteDir().exists())
        return nome.absoluteFilePath();
    return folder.isEmpty() ? nome.fileName() : QDir(folder).filePath(nome.fileName());
}

QString FileDialogRequest::suffixOfFilter(int index) const
{
    const QStringList filtros = filter.split(QStringLiteral(";;"));
    if (index < 1 || index > filtros.size())
        return {};
    // Takes a pattern only when its ending is one plain word: "(*.png *.jpg)" gives "png", while
    // "(*.*)" and "(*.tar.gz)" give nothing.
    static const QRegularExpression padrao(QStringLiteral("\\(\\s*\\*\\.(\\w+)[\\s)]"));
    return padrao.match(filtros.at(index - 1)).captured(1);
}

QString FileDialogRequest::withChosenSuffix(const QString& file) const
{
    const QString sufixo = suffixOfFilter(filterIndex);
    // Whatever follows the last point counts as an ending, so "report.v2" stays as it is, while
    // "report" becomes "report.png" under a png filter.
    if (file.isEmpty() || sufixo.isEmpty() || !QFileInfo(file).suffix().isEmpty() || file.endsWith(QLatin1Char('/')))
        return file;
    return file + QLatin1Char('.') + sufixo;
}

void Services::install(Services* services)
{
    g_installed = services;
}

} // namespace platform
