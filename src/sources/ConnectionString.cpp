/*
 * Reads a connection text into an ordered list of pairs, looks them up, edits them and writes them
 * back. Parsing is a single pass that drops separators and outer blanks but remembers each value's
 * quote, which the writer uses again. Look-ups share one search from the end, so the last of
 * several equal keys counts, while an edit keeps the place of the first. Masking rests on the same
 * parser: it collects the password pairs, those of nested texts included, works out how each may
 * be spelled in a message and replaces the matching stretches.
 */
#include "sources/ConnectionString.h"

#include "sources/OleDbError.h"

#include <algorithm>

namespace sources {

namespace {

// Braces are the one quote whose two ends differ, and it is the closing sign that gets doubled
// inside a value: {a}}b} holds a}b.
QChar closingOf(QChar quote) { return quote == QLatin1Char('{') ? QLatin1Char('}') : quote; }

[[noreturn]] void malformed(const QString& why)
{
    throw OleDbError(OleDbError::ProviderFailure,
                     QStringLiteral("The connection text is not valid: %1.").arg(why));
}

// Writes a value so that parse() reads the same value back. A quote that is given is kept even
// where the value could stand bare; a null one is chosen here, and only when needed.
QString quoted(const QString& value, QChar quote)
{
    if (quote.isNull()) {
        // A bare value would end at its first ";" and lose its outer blanks, and a quote sign or
        // "{" at its front would open a quoted value. Quote signs further in do no harm, so a"b
        // stays bare.
        const bool needs = value.contains(QLatin1Char(';')) || value.startsWith(QLatin1Char('\''))
            || value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('{'))
            || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
        if (!needs)
            return value;
        // A quote that the value does not hold needs no doubling: a;b becomes "a;b" and a;"b
        // becomes 'a;"b'. When the value holds both, double quotes are taken and the inner ones
        // doubled.
        quote = !value.contains(QLatin1Char('"')) ? QLatin1Char('"')
            : !value.contains(QLatin1Char('\'')) ? QLatin1Char('\'')
                                                 : QLatin1Char('"');
    }
    const QChar close = closingOf(quote);
    QString escaped = value;
    escaped.replace(close, QString(2, close));
    return quote + escaped + close;
}

// The keys under which the program writes a password for a driver (an ODBC text's PWD from an OLE DB text's
// Password) and the drivers take one; the key of a Jet database's password ends in the first.
constexpr const char* PasswordKeys[] = {"Password", "PWD"};

// A password field where a message quotes it: from its key to the end of its value.
struct QuotedField {
    qsizetype start, valueStart, end;
};

// The ways a connection text may write a value: bare or quoted each way, and, nested in a quoted value of another
// text, with that value's quote doubled; the longest first.
QStringList writtenForms(const QString& value)
{
    QStringList written = {value};
    for (const QChar quote : {QChar(u'\''), QChar(u'"'), QChar(u'{')}) {
        const QChar close = closingOf(quote);
        written.append(quote + QString(value).replace(close, QString(2, close)) + close);
    }
    QStringList forms;
    // The outer signs are closing ones, hence "}" and not "{". The password a'b inside a text that
    // itself stands in single quotes shows up as a''b.
    for (const QString& form : std::as_const(written))
        for (const QChar outer : {QChar(), QChar(u'\''), QChar(u'"'), QChar(u'}')})
            forms.append(outer.isNull() ? form : QString(form).replace(outer, QString(2, outer)));
    forms.removeDuplicates();
    // quotedFields() takes the first form that fits, so a form must come before its own prefix.
    // For the password a' the bare a' would otherwise match the doubled a'' and leave a quote sign
    // unmasked.
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return forms;
}

// Where text writes key (without regard to case), "=" and one of the forms of its value.
QList<QuotedField> quotedFields(const QString& text, const QString& key, const QStringList& forms)
{
    QList<QuotedField> fields;
    // Steps on by one character, so overlapping hits are reported too; redact() sorts them out. A
    // key also matches as the tail of a longer one.
    for (qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive); at >= 0; at = text.indexOf(key, at + 1, Qt::CaseInsensitive)) {
        qsizetype i = at + key.size();
        while (i < text.size() && text[i].isSpace())
            ++i;
        if (i >= text.size() || text[i] != QLatin1Char('='))
            continue;
        ++i;
        while (i < text.size() && text[i].isSpace())
            ++i;
        for (const QString& form : forms) {
            // Unlike the key, the value is compared with regard to case.
            if (QStringView(text).mid(i).startsWith(form)) {
                fields.append(QuotedField{at, i, i + form.size()});
                break;
            }
        }
    }
    return fields;
}

} // namespace

ConnectionString ConnectionString::parse(const QString& text)
{
    ConnectionString result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Each round takes one pair and leaves i on the ";" after it or at the end; the skipping above
    // the key then swallows that ";" and any empty segments, so a=1;;b=2 gives two pairs.
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        const qsizetype keyStart = i;
        while (i < n && text[i] != QLatin1Char('=') && text[i] != QLatin1Char(';'))
            ++i;
        Pair pair;
        pair.key = text.mid(keyStart, i - keyStart).trimmed();
        // A bare word has no "=" before its ";". It differs from "key=", which becomes a pair with
        // an empty value and hasValue true.
        if (i >= n || text[i] == QLatin1Char(';')) {
            pair.hasValue = false;
            result.m_pairs.append(pair);
            continue;
        }
        // keyStart counts from 0 and the message from 1, so the text "=x" is reported at position
        // 1.
        if (pair.key.isEmpty())
            malformed(QStringLiteral("a value without a key at position %1").arg(keyStart + 1));
        ++i; // past '='
        while (i < n && text[i].isSpace() && text[i] != QLatin1Char(';'))
            ++i;
        if (i < n && (text[i] == QLatin1Char('\'') || text[i] == QLatin1Char('"') || text[i] == QLatin1Char('{'))) {
            pair.quote = text[i];
            const QChar close = closingOf(pair.quote);
            ++i;
            bool closed = false;
            while (i < n) {
                // A doubled closing sign stands for one such sign in the value, a single one ends
                // it: 'it''s' gives it's.
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        pair.value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                pair.value += text[i++];
            }
            if (!closed)
                malformed(QStringLiteral("the value of \"%1\" has no closing %2").arg(pair.key, close));
            while (i < n && text[i].isSpace())
                ++i;
            // Only blanks may stand between the closing quote and the ";"; without this check the
            // rest would be read as the next key.
            if (i < n && text[i] != QLatin1Char(';'))
                malformed(QStringLiteral("text follows the quoted value of \"%1\"").arg(pair.key));
        } else {
            // Past its first character a bare value is taken literally up to the ";", further "="
            // signs included: a=b=c gives the key a and the value b=c.
            const qsizetype valueStart = i;
            while (i < n && text[i] != QLatin1Char(';'))
                ++i;
            pair.value = text.mid(valueStart, i - valueStart).trimmed();
        }
        result.m_pairs.append(pair);
    }
    return result;
}

// Searches from the end so that the last pair wins: PWD=a;PWD=b yields b. Bare words are found as
// well.
int ConnectionString::indexOf(const QString& key) const
{
    const QString wanted = key.trimmed();
    for (int i = static_cast<int>(m_pairs.size()) - 1; i >= 0; --i) {
        if (m_pairs[i].key.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool ConnectionString::contains(const QString& key) const { return indexOf(key) >= 0; }

bool ConnectionString::containsAny(std::initializer_list<const char*> keys) const
{
    for (const char* k : keys) {
        if (contains(QString::fromLatin1(k)))
            return true;
    }
    return false;
}

// A missing key and an empty value look the same here; contains() tells them apart.
QString ConnectionString::value(const QString& key) const
{
    const int i = indexOf(key);
    return i < 0 ? QString() : m_pairs[i].value;
}

// The order of keys decides, not the order in the text, and a key that is there with an empty
// value ends the search.
QString ConnectionString::firstOf(std::initializer_list<const char*> keys) const
{
    for (const char* k : keys) {
        const QString key = QString::fromLatin1(k);
        if (contains(key))
            return value(key);
    }
    return QString();
}

void ConnectionString::splitHostPort(const QString& address, QString& host, int& port)
{
    QString h = address.trimmed();
    // A comma goes before a colon, and a colon counts only when it is the only one, so the IPv6
    // address ::1 stays whole while db:3306 gives db and 3306.
    qsizetype cut = h.lastIndexOf(QLatin1Char(','));
    if (cut < 0 && h.count(QLatin1Char(':')) == 1)
        cut = h.indexOf(QLatin1Char(':'));
    if (cut >= 0) {
        bool ok = false;
        const int p = h.mid(cut + 1).trimmed().toInt(&ok);
        // Checked before either output is written, so a throw leaves the caller's host and port as
        // they were. "db:" fails here too, since an empty text is no number.
        if (!ok || p <= 0 || p > 65535)
            throw OleDbError::refused(QStringLiteral("The server address \"%1\" has no valid port.").arg(address));
        port = p;
        h = h.left(cut).trimmed();
    }
    host = h;
}

void ConnectionString::set(const QString& key, const QString& value, QChar quote)
{
    const QString wanted = key.trimmed();
    qsizetype first = -1;
    // The index stays put after a removal, because the next pair moves into its place. Setting A
    // to 9 in A=1;B=2;a=3 gives A=9;B=2, with the first pair's spelling of the key kept.
    for (qsizetype i = 0; i < m_pairs.size();) {
        if (m_pairs[i].key.compare(wanted, Qt::CaseInsensitive) != 0) {
            ++i;
        } else if (first < 0) {
            first = i;
            m_pairs[i].value = value;
            m_pairs[i].hasValue = true;
            // The old quote is replaced too; with the default null one, quoted() decides anew for
            // the new value.
            m_pairs[i].quote = quote;
            ++i;
        } else {
            m_pairs.removeAt(i);
        }
    }
    if (first < 0)
        m_pairs.append(Pair{wanted, value, quote, true});
}

void ConnectionString::setFirst(std::initializer_list<const char*> keys, const QString& value)
{
    for (const char* key : keys) {
        if (contains(QString::fromLatin1(key))) {
            set(QString::fromLatin1(key), value);
            return;
        }
    }
    // An empty value clears a key that the text already holds, in the loop above, but does not add
    // a new one.
    if (!value.isEmpty() && keys.size() > 0)
        set(QString::fromLatin1(*keys.begin()), value);
}

void ConnectionString::remove(const QString& key)
{
    const QString wanted = key.trimmed();
    m_pairs.removeIf([&](const Pair& p) { return p.key.compare(wanted, Qt::CaseInsensitive) == 0; });
}

QString ConnectionString::toString() const
{
    QStringList parts;
    for (const Pair& p : m_pairs)
        parts.append(p.hasValue ? p.key + QLatin1Char('=') + quoted(p.value, p.quote) : p.key);
    return parts.join(QLatin1Char(';'));
}

bool ConnectionString::isSecretKey(const QString& key)
{
    // The two endings begin at the colon, so whatever stands before it in the key makes no
    // difference.
    const QString k = key.trimmed().toLower();
    return k == QLatin1String("password") || k == QLatin1String("pwd")
        || k.endsWith(QLatin1String(":database password"))
        || k.endsWith(QLatin1String(":new database password"));
}

QList<ConnectionString::Pair> ConnectionString::secretPairs() const
{
    QList<Pair> found;
    for (const Pair& p : m_pairs) {
        if (isSecretKey(p.key)) {
            // An empty password has nothing to mask, and its empty form would match behind every
            // password key in a message.
            if (!p.value.isEmpty())
                found.append(p);
        } else if (p.value.contains(QLatin1Char('='))) {
            try {
                // A nested value is always shorter than the text it was parsed from, so the
                // recursion ends.
                found.append(parse(p.value).secretPairs());
            } catch (const OleDbError&) {
                // A value that is no connection text holds no nested secrets.
            }
        }
    }
    return found;
}

QList<QString> ConnectionString::secrets() const
{
    QList<QString> values;
    for (const Pair& p : secretPairs())
        values.append(p.value);
    return values;
}

QString ConnectionString::redact(const QString& text) const
{
    // Every password field of the text as the message may quote it, found in the message as it came; where fields
    // overlap, the one that starts first, and then the longest, is masked, so that no mask is read again.
    QList<QuotedField> found;
    for (const Pair& p : secretPairs()) {
        const QStringList forms = writtenForms(p.value);
        found += quotedFields(text, p.key.trimmed(), forms);
        for (const char* key : PasswordKeys)
            found += quotedFields(text, QLatin1String(key), forms);
    }
    std::sort(found.begin(), found.end(), [](const QuotedField& a, const QuotedField& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    QString result;
    qsizetype at = 0;
    for (const QuotedField& f : std::as_const(found)) {
        // Also drops repeats: a pair whose own key is PWD is found once under that key and once
        // more through PasswordKeys.
        if (f.start < at)
            continue;
        // Copies up to the value, so the key, the "=" and the blanks stay: "PWD = x;" becomes "PWD
        // = ***;".
        result += QStringView(text).mid(at, f.valueStart - at);
        result += QStringLiteral("***");
        at = f.end;
    }
    result += QStringView(text).mid(at);
    return result;
}

} // namespace sources
