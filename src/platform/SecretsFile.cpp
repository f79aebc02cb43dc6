/*
 * Reads the whole file into a table of names and values, then copies out the required ones after
 * checking that each is there and has its exact length. Names in the file that nobody asked for
 * are ignored. Each failed check throws, so a table that is returned is complete.
 */
#include "platform/SecretsFile.h"

#include "platform/RuntimeError.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

QHash<QString, QString> SecretsFile::load(const QString& path, const QList<Required>& required)
{
    // Error texts give only the last part of the path, not the folder.
    const QString fileName = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw RuntimeError(RuntimeError::FileNotFound,
                           QStringLiteral("The secrets file '%1' could not be read.").arg(fileName),
                           QStringLiteral("SecretsFile.load"));
    }
    QHash<QString, QString> found;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (QByteArray line : lines) {
        // Splitting at '\n' leaves the '\r' of a Windows line end, which would otherwise count as
        // part of the value.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        // A line without '=' or with nothing before it is skipped without an error. Only the first
        // '=' separates, so "Key=a=b" has the value "a=b".
        if (eq <= 0)
            continue;
        // The name is trimmed but the value is not, so blanks around a value count towards its
        // length. A name given twice keeps its last value.
        found.insert(QString::fromUtf8(line.left(eq)).trimmed(), QString::fromUtf8(line.mid(eq + 1)));
    }
    QHash<QString, QString> result;
    for (const Required& r : required) {
        const auto it = found.constFind(r.name);
        if (it == found.constEnd()) {
            throw RuntimeError(RuntimeError::InvalidProcedureCall,
                               QStringLiteral("The secrets file '%1' has no value for %2.").arg(fileName, r.name),
                               QStringLiteral("SecretsFile.load"));
        }
        // Counts UTF-16 units of the decoded text, not bytes of the file.
        if (it->size() != r.length) {
            throw RuntimeError(RuntimeError::InvalidProcedureCall,
                               QStringLiteral("The value of %2 in the secrets file '%1' must be %3 characters long.")
                                   .arg(fileName, r.name)
                                   .arg(r.length),
                               QStringLiteral("SecretsFile.load"));
        }
        result.insert(r.name, *it);
    }
    return result;
}

} // namespace platform
