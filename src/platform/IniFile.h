#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

// A settings file with the semantics of the classic profile functions, which QSettings does not
// have: section and key names match without regard to case or surrounding blanks, the first match
// wins, values lose their surrounding blanks (and one pair of enclosing quotes) and are cut to
// 999 characters. A write changes only the line of its key (or adds the key, the section or the
// file) and keeps every other byte of the file as it was.
class IniFile {
public:
    static constexpr int MaxValueLength = 999;

    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    // The value of key in section; "" when the file, the section or the key is missing.
    QString read(const QString& section, const QString& key) const;

    // Writes key=value into section. False when the file cannot be written; the old file is then
    // left untouched. Line breaks in the value become blanks, so a value can never add a line.
    bool write(const QString& section, const QString& key, const QString& value) const;

private:
    struct Line {
        QByteArray text;  // without its line ending
        QByteArray ending;
    };
    static QList<Line> splitLines(const QByteArray& data);
    static bool isSection(const QString& line, QString* name);
    static bool isKey(const QString& line, QString* name, QString* value);

    QString m_path;
};

} // namespace platform
