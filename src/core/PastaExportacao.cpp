/*
 * Picks the folder an export starts in and makes a file name from a title. Lembrar writes the
 * setting that Inicial reads back; NomeArquivo touches neither the settings nor the disk.
 */
#include "core/PastaExportacao.h"

#include "core/modSistema.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace PastaExportacao {

namespace {
const QString Chave = QStringLiteral("Export Folder");
}

QString Inicial()
{
    const QString lembrada = modSistema::LerIni(Chave);
    // A folder that is gone is passed over but stays in the ini, so it counts again once it is
    // back.
    if (!lembrada.isEmpty() && QFileInfo(lembrada).isDir())
        return lembrada;
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documentos).isDir() ? documentos : QDir::homePath();
}

void Lembrar(const QString& arquivo)
{
    modSistema::GravarIni(Chave, QFileInfo(arquivo).absolutePath());
}

QString NomeArquivo(const QString& titulo)
{
    constexpr qsizetype BytesMaximos = 150;
    static const QString proibidos = QStringLiteral("/\\:*?\"<>|");
    QString nome;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < titulo.size(); ++i) {
        // A character outside the basic plane is a pair of halves, kept or left together.
        const qsizetype tamanho = titulo.at(i).isHighSurrogate() && i + 1 < titulo.size() ? 2 : 1;
        QString c = titulo.mid(i, tamanho);
        const QChar::Category categoria = QChar::category(c.toUcs4().value(0));
        if (proibidos.contains(c) || categoria == QChar::Other_Control || categoria == QChar::Other_Format
            || (c.at(0).isSurrogate() && tamanho == 1))
            c = QStringLiteral("-");
        // Counted after the replacement, in UTF-8: "é" adds 2, a "-" adds 1. The character that
        // would pass the limit is left out whole.
        bytes += c.toUtf8().size();
        if (bytes > BytesMaximos)
            break;
        nome += c;
        i += tamanho - 1;
    }
    // Trimmed after the cut, which may itself leave a blank or a point at the end.
    static const QRegularExpression pontas(QStringLiteral("^[\\s.]+|[\\s.]+$"));
    nome.remove(pontas);
    return nome.isEmpty() ? QStringLiteral("Lumetra") : nome;
}

} // namespace PastaExportacao
