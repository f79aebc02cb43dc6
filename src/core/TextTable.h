#pragma once

#include <QHash>
#include <QString>

namespace core {

// The bilingual text table compiled into the program. Texts are found by string id: the
// language number followed by the text number in three digits (1007 is text 7 in Portuguese).
class TextTable {
public:
    static const TextTable& instance();

    // The text of a string id; throws platform::RuntimeError (resource not found) when absent.
    const QString& text(qint64 id) const;
    bool contains(qint64 id) const { return m_texts.contains(id); }

    // Parses the table's source: "number<TAB>name<TAB>Portuguese<TAB>English" lines, '#' lines are
    // comments. The name is the code's (enum class Texto, generated from the same file).
    static QHash<qint64, QString> parse(const QByteArray& data);

private:
    TextTable();
    QHash<qint64, QString> m_texts;
};

} // namespace core
