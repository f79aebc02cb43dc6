/*
 * Reads the delimited text files of a folder, in name order, into tables whose cells are still
 * plain text. Each file is decoded, split into rows by parse, and its first row moved to the
 * column names if a header is expected; finding the types is left to TableLoader through
 * cellsAreText. A value in schema.ini wins over the caller's argument for the same setting. One
 * file that is too large, cannot be opened or ends inside quotes stops the whole read with an
 * OleDbError.
 */
#include "sources/files/TextFolderReader.h"

#include "platform/IniFile.h"
#include "sources/OleDbError.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace sources::files {

namespace {

QString decode(const QByteArray& bytes, const QString& characterSet)
{
    const QString set = characterSet.trimmed().toLower();
    if (set == QLatin1String("unicode"))
        return QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless)(bytes);
    if (set.isEmpty() || set == QLatin1String("utf-8") || set == QLatin1String("utf8") || set == QLatin1String("65001")) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The QString has to be built before hasError is asked, as the decoder converts only at
        // that point.
        const QString text = utf8(bytes);
        // A set named as UTF-8 is kept even with bad bytes. With no set named, bytes that are not
        // UTF-8, such as a lone 0xE9 before a comma, lead on to the code page.
        if (!utf8.hasError() || !set.isEmpty())
            return text;
    }
    // ANSI text of the Windows code page, or the OEM page when asked for.
    const char* name = set == QLatin1String("oem") || set == QLatin1String("850") ? "IBM850" : "windows-1252";
    // Which named code pages exist depends on the Qt build, hence the Latin-1 fallback below.
    QStringDecoder page(name);
    if (page.isValid())
        return page(bytes);
    return QString::fromLatin1(bytes);
}

QChar delimiterOf(const QString& format)
{
    const QString f = format.trimmed();
    if (f.compare(QLatin1String("TabDelimited"), Qt::CaseInsensitive) == 0)
        return QLatin1Char('\t');
    // "Delimited(" has 10 characters, so with one delimiter and ")" the length is 12 and the
    // delimiter sits at index 10: "Delimited(;)" gives ";".
    if (f.startsWith(QLatin1String("Delimited("), Qt::CaseInsensitive) && f.endsWith(QLatin1Char(')')) && f.size() == 12)
        return f[10];
    return QLatin1Char(',');
}

} // namespace

QList<QStringList> TextFolderReader::parse(const QString& text, QChar delimiter, bool* complete)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Tells a quote that opens a field from one inside it: in 5"x the quote is an ordinary
    // character. It stays true after the closing quote, so "ab"c reads as abc.
    bool fieldStarted = false;
    const qsizetype n = text.size();
    auto endRow = [&] {
        row.append(field);
        field.clear();
        fieldStarted = false;
        // A blank line, or one holding just "", gives a single empty field and is not kept as a
        // row.
        if (!(row.size() == 1 && row.first().isEmpty()))
            rows.append(row);
        row.clear();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == delimiter) {
            row.append(field);
            field.clear();
            fieldStarted = false;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one line end, as does a lone CR or LF.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (complete)
        *complete = !quoted;
    // Takes the last line when no line break follows it; "a," at the end still gives two fields.
    if (fieldStarted || !field.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

QList<SheetTable> TextFolderReader::read(const QString& folder, bool header, const QString& format,
                                         const QString& characterSet)
{
    const QDir dir(folder);
    // An empty path would make QDir use the current directory, so it is refused by itself.
    if (folder.trimmed().isEmpty() || !dir.exists())
        throw OleDbError(OleDbError::ProviderFailure,
                         QStringLiteral("The folder \"%1\" cannot be found.").arg(folder));
    const platform::IniFile schema(dir.filePath(QStringLiteral("schema.ini")));
    QList<SheetTable> tables;
    const QStringList files = dir.entryList({QStringLiteral("*.csv"), QStringLiteral("*.txt")},
                                            QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        QFile f(dir.filePath(file));
        // The size is checked before opening because readAll brings the whole file into memory.
        if (f.size() > MaxFileSize)
            throw OleDbError(OleDbError::ProviderFailure,
                             QStringLiteral("The file \"%1\" is larger than %2 MB.").arg(file).arg(MaxFileSize / (1024 * 1024)));
        if (!f.open(QIODevice::ReadOnly))
            throw OleDbError(OleDbError::ProviderFailure,
                             QStringLiteral("The file \"%1\" cannot be read: %2").arg(file, f.errorString()));
        const QString fileSet = schema.read(file, QStringLiteral("CharacterSet"));
        const QString fileFormat = schema.read(file, QStringLiteral("Format"));
        const QString text = decode(f.readAll(), fileSet.isEmpty() ? characterSet : fileSet);
        bool complete = true;
        QList<QStringList> rows = parse(text, delimiterOf(fileFormat.isEmpty() ? format : fileFormat), &complete);
        // An unclosed quote swallows all later rows into one field, so the file is refused.
        if (!complete)
            throw OleDbError(OleDbError::ProviderFailure,
                             QStringLiteral("The file \"%1\" ends inside a quoted field.").arg(file));
        SheetTable table;
        table.name = file;
        table.cellsAreText = true;
        const QString decimal = schema.read(file, QStringLiteral("DecimalSymbol"));
        // A symbol that is not exactly one character is ignored and the default dot stays.
        if (decimal.size() == 1)
            table.decimalSymbol = decimal[0];
        const QString names = schema.read(file, QStringLiteral("ColNameHeader"));
        bool hasHeader = header;
        // Once the setting is present, any value but "True" means no header.
        if (!names.isEmpty())
            hasHeader = names.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        // parse has dropped blank lines, so the header is the first line with content.
        if (hasHeader && !rows.isEmpty())
            table.columns = rows.takeFirst();
        for (const QStringList& r : rows) {
            QList<platform::Variant> cells;
            for (const QString& v : r)
                cells.append(platform::Variant(v));
            table.rows.append(cells);
        }
        tables.append(table);
    }
    return tables;
}

} // namespace sources::files
