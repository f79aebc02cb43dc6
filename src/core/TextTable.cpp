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
        if (!ok || cols.size() != 4)
            continue;
        texts.insert(1000 + n, QString::fromUtf8(cols[2]));
        texts.insert(2000 + n, QString::fromUtf8(cols[3]));
    }
    return texts;
}

const QString& TextTable::text(qint64 id) const
{
    const auto it = m_texts.constFind(id);
    if (it == m_texts.constEnd()) {
        throw platform::RuntimeError(platform::RuntimeError::ResourceNotFound,
                                     QStringLiteral("Resource with identifier '%1' not found").arg(id),
                                     QStringLiteral("modSistema.ObterTexto"));
    }
    return *it;
}

} // namespace core
