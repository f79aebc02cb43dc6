/*
 * Loads the text table from the program's resources once and answers lookups from a hash. parse
 * and text both build their keys with id, so a change to the key's form reaches writing and
 * reading together. The table is filled in the constructor and not changed later, so the
 * references text returns stay valid.
 */
#include "core/TextTable.h"

#include "platform/RuntimeError.h"

#include <QFile>

namespace core {

TextTable::TextTable()
{
    QFile f(QStringLiteral(":/texts.tsv"));
    if (f.open(QIODevice::ReadOnly))
        m_texts = parse(f.readAll());
}

const TextTable& TextTable::instance()
{
    static const TextTable table;
    return table;
}

QHash<qint64, QString> TextTable::parse(const QByteArray& data)
{
    QHash<qint64, QString> texts;
    for (const QByteArray& raw : data.split('\n')) {
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;
        const QList<QByteArray> cols = raw.split('\t');
        bool ok = false;
        const int n = cols.value(0).toInt(&ok);
        // A line without a number or without exactly four columns is skipped; looking up its text
        // then throws.
        if (!ok || cols.size() != 4)
            continue;
        texts.insert(id(Portugues, n), QString::fromUtf8(cols[2]));
        texts.insert(id(Ingles, n), QString::fromUtf8(cols[3]));
    }
    return texts;
}

// Number 7 in language 1 gives "1" and "007", so 1007. Number 1234 gives 11234; 1 * 1000 + 1234
// would give 2234, the id of number 234 in English.
qint64 TextTable::id(int idioma, int numero)
{
    if (numero < 0) {
        throw platform::RuntimeError(platform::RuntimeError::TypeMismatch, QStringLiteral("Type mismatch"),
                                     QStringLiteral("modSistema.ObterTexto"));
    }
    // Written out, not multiplied: a number of four digits makes an id of its own, found in no language.
    return (QString::number(idioma) + QStringLiteral("%1").arg(numero, 3, 10, QLatin1Char('0'))).toLongLong();
}

const QString& TextTable::text(int idioma, int numero) const
{
    const qint64 chave = id(idioma, numero);
    const auto it = m_texts.constFind(chave);
    if (it == m_texts.constEnd()) {
        throw platform::RuntimeError(platform::RuntimeError::ResourceNotFound,
                                     QStringLiteral("Resource with identifier '%1' not found").arg(chave),
                                     QStringLiteral("modSistema.ObterTexto"));
    }
    return *it;
}

} // namespace core
