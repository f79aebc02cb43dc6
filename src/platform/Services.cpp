#include "platform/Services.h"

#include "platform/RealServices.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
Services* g_installed = nullptr;
}

Services& Services::instance()
{
    if (g_installed)
        return *g_installed;
    static RealServices real;
    return real;
}

QString FileDialogRequest::startPath() const
{
    if (fileName.isEmpty())
        return folder;
    const QFileInfo nome(fileName);
    if (nome.fileName() != fileName && nome.absoluteDir().exists())
        return nome.absoluteFilePath();
    return folder.isEmpty() ? nome.fileName() : QDir(folder).filePath(nome.fileName());
}

void Services::install(Services* services)
{
    g_installed = services;
}

} // namespace platform
