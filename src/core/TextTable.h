#pragma once

#include <QHash>
#include <QString>

#include <lumetra/Texto.h>

namespace core {

// The bilingual text table compiled into the program. Code names the texts it shows (modSistema::ObterTexto with a
// Texto); the table keeps each one under its string id, the language number followed by the text's number in at
// least three digits (1007 is number 7 in Portuguese).
class TextTable {
public:
    static constexpr int Portugues = 1;
    static constexpr int Ingles = 2;

    static const TextTable& instance();

    // The text of that number in that language. Throws platform::RuntimeError: resource not found when the table
    // has none, a type mismatch for a negative number.
    const QString& text(int idioma, int numero) const;
    // The named text in that language (modSistema::ObterTexto gives it in the current one).
    const QString& text(int idioma, Texto t) const { return text(idioma, static_cast<int>(t)); }
    // The string id of a text: the one place where the language and the number are put together.
    static qint64 id(int idioma, int numero);

    // Parses the table's source: "number<TAB>name<TAB>Portuguese<TAB>English" lines, '#' lines are
    // comments. The name is the code's (enum class Texto, generated from the same file).
    static QHash<qint64, QString> parse(const QByteArray& data);

private:
    TextTable();
    QHash<qint64, QString> m_texts;
};

} // namespace core
