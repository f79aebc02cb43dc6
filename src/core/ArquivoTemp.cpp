/*
 * Follows a stored name in two stages: the text of the name is judged first, then the file system
 * says where it really leads. Resolver does both, and Caminho reduces its answer to a path or
 * nothing.
 */
#include "core/ArquivoTemp.h"

#include "core/modSistema.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

bool ArquivoTemp::NomeSimples(const QString& nome)
{
    return !nome.isEmpty() && nome != QStringLiteral(".") && nome != QStringLiteral("..") &&
           !nome.contains(QLatin1Char('/')) && !nome.contains(QLatin1Char('\\'));
}

ArquivoTemp::Situacao ArquivoTemp::Resolver(const QString& nome, QString* caminho)
{
    if (!NomeSimples(nome))
        return Situacao::Fora;
    const QString temp = QFileInfo(modSistema::PastaTemporaria()).canonicalFilePath();
    if (temp.isEmpty())
        return Situacao::Ausente;
    // A link whose target is missing resolves to nothing.
    const QString real = QFileInfo(QDir(temp).filePath(nome)).canonicalFilePath();
    if (real.isEmpty())
        return Situacao::Ausente;
    // Both paths are canonical, so links and ".." are already gone. The added slash keeps out
    // neighbours that share the prefix: with Temp at /a/Temp, a link to /a/Temp2/x is Fora.
    if (!real.startsWith(temp + QLatin1Char('/')))
        return Situacao::Fora;
    // Pipes and devices count as absent: reading them could block.
    std::error_code erro;
    if (!std::filesystem::is_regular_file(std::filesystem::path(real.toStdString()), erro))
        return Situacao::Ausente;
    if (caminho)
        *caminho = real;
    return Situacao::Dentro;
}

QString ArquivoTemp::Caminho(const QString& nome)
{
    QString caminho;
    return Resolver(nome, &caminho) == Situacao::Dentro ? caminho : QString();
}
