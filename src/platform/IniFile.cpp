/*
 * Reads and changes single values of a settings file, going through the whole file anew on each
 * call and keeping nothing but its path in memory. The file is split into lines that hold their
 * raw bytes and their own line ending. Text is decoded only to compare names and return values,
 * while a write joins the raw bytes again, which is how untouched lines survive unchanged.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QSaveFile>

namespace platform {

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Bytes that are not valid UTF-8 turn into replacement characters, so the result must not be
// written back in place of the line.
QString decode(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

// "a=1\r\nb" gives "a=1" with the ending "\r\n" and "b" with none. Joining all texts and endings
// must give back the data exactly, as write() relies on it.
QList<IniFile::Line> IniFile::splitLines(const QByteArray& data)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) {
            lines.append({data.mid(start), QByteArray()});
            break;
        }
        qsizetype textEnd = end;
        if (textEnd > start && data.at(textEnd - 1) == '\r')
            --textEnd;
        lines.append({data.mid(start, textEnd - start), data.mid(textEnd, end + 1 - textEnd)});
        start = end + 1;
    }
    return lines;
}

// A header without its closing bracket still counts: "[Main" names the section Main.
bool IniFile::isSection(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    return true;
}

// Splits at the first equals sign, so "a=b=c" is the key a with the value "b=c".
bool IniFile::isKey(const QString& line, QString* name, QString* value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *name = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return true;
}

QString IniFile::read(const QString& section, const QString& key) const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QList<Line> lines = splitLines(f.readAll());
    bool inSection = false;
    for (const Line& l : lines) {
        const QString text = decode(l.text);
        QString name, value;
        if (isSection(text, &name)) {
            if (inSection)
                break; // only the first section of that name counts
            inSection = sameName(name, section);
            continue;
        }
        if (!inSection || !isKey(text, &name, &value) || !sameName(name, key))
            continue;
        // Needs two characters so that a lone quote stays as it is. Blanks inside the quotes are
        // kept.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value.left(MaxValueLength);
    }
    return QString();
}

bool IniFile::write(const QString& section, const QString& key, const QString& value) const
{
    QByteArray data;
    {
        QFile f(m_path);
        // A missing file counts as empty and is created below. One that exists but cannot be read
        // ends the call, or it would be replaced by the new key alone.
        if (f.exists() && !f.open(QIODevice::ReadOnly))
            return false;
        if (f.isOpen())
            data = f.readAll();
    }
    QList<Line> lines = splitLines(data);

    // New lines take the file's own line ending.
    QByteArray eol = "\n";
    for (const Line& l : lines) {
        if (!l.ending.isEmpty()) {
            eol = l.ending;
            break;
        }
    }
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray keyLine = key.trimmed().toUtf8() + '=' + clean.toUtf8();

    qsizetype sectionAt = -1;
    qsizetype lastContent = -1; // last non-blank line of the section
    qsizetype keyAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString text = decode(lines[i].text);
        QString name, v;
        if (isSection(text, &name)) {
            // Ends at the next header of whatever name, so a second section of the same name is
            // not searched, as in read().
            if (sectionAt >= 0)
                break;
            if (sameName(name, section)) {
                sectionAt = i;
                lastContent = i;
            }
            continue;
        }
        if (sectionAt < 0)
            continue;
        if (!text.trimmed().isEmpty())
            lastContent = i;
        if (isKey(text, &name, &v) && sameName(name, key)) {
            keyAt = i;
            break;
        }
    }

    if (keyAt >= 0) {
        // Only the text changes; the line keeps its ending.
        lines[keyAt].text = keyLine;
    } else if (sectionAt >= 0) {
        // Without an ending on the line before, the new key would run on in that line.
        if (lines[lastContent].ending.isEmpty())
            lines[lastContent].ending = eol;
        // Goes after the last non-blank line, so blank lines before the next section stay between
        // the two.
        lines.insert(lastContent + 1, {keyLine, eol});
    } else {
        if (!lines.isEmpty() && lines.last().ending.isEmpty())
            lines.last().ending = eol;
        lines.append({'[' + section.trimmed().toUtf8() + ']', eol});
        lines.append({keyLine, eol});
    }

    QByteArray out;
    out.reserve(data.size() + keyLine.size() + 64);
    for (const Line& l : lines)
        out += l.text + l.ending;

    // The new contents go to a temporary file first, so a failed write leaves the old file in
    // place.
    QSaveFile save(m_path);
    if (!save.open(QIODevice::WriteOnly))
        return false;
    if (save.write(out) != out.size()) {
        save.cancelWriting();
        return false;
    }
    return save.commit();
}

} // namespace platform
