#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <initializer_list>

namespace sources {

// A connection text of `key=value` pairs separated by ";". Keys are trimmed and compared without
// regard to case; a value may be quoted with ', " or braces and then hold ";". Pairs keep their
// order, spelling and quoting, so a parsed text is written back as it came, unknown keys included.
class ConnectionString {
public:
    struct Pair {
        QString key;
        QString value;
        QChar quote;           // ', " or { when the value was quoted, else null
        bool hasValue = true;  // false for a bare word such as "WSS"
    };

    ConnectionString() = default;

    // Throws OleDbError (provider failure) on an unterminated quote or text after a closing quote.
    static ConnectionString parse(const QString& text);

    bool contains(const QString& key) const;
    bool containsAny(std::initializer_list<const char*> keys) const;
    // The value of the last pair named key, or an empty text.
    QString value(const QString& key) const;
    // The value of the first of keys that the text holds, or an empty text.
    QString firstOf(std::initializer_list<const char*> keys) const;
    // Replaces every pair named key by one pair at the place of the first, or appends it;
    // quote (', " or {) makes the writer quote the value that way.
    void set(const QString& key, const QString& value, QChar quote = QChar());
    // Writes the value under the first of keys that the text holds; without one, under the first key when the value
    // is not empty: a text that is edited keeps the keys it used.
    void setFirst(std::initializer_list<const char*> keys, const QString& value);
    void remove(const QString& key);

    const QList<Pair>& pairs() const { return m_pairs; }
    bool isEmpty() const { return m_pairs.isEmpty(); }

    QString toString() const;

    // A server address, "host", "host:port" or "host,port", split into its host and its port (left as it is when
    // the address names none). Throws OleDbError (provider failure) for a port that is no port.
    static void splitHostPort(const QString& address, QString& host, int& port);

    // Keys whose values are secrets; their values are never shown in an error text.
    static bool isSecretKey(const QString& key);
    // Every secret value of this text and of any connection text nested in one of its values.
    QList<QString> secrets() const;
    // text with every password field of this connection text (and of those nested in it) written as "key=***": a
    // message that quotes the connection text, or a text the program wrote from it for a driver, shows it without
    // its passwords. A password is masked under its own key and under every key a driver takes one by (Password,
    // PWD), however it is quoted. The password's letters elsewhere in the message stay: masking them would garble
    // the message and tell the password (PWD=on, "Unable to c***nect").
    QString redact(const QString& text) const;

private:
    int indexOf(const QString& key) const;
    // The pairs that hold a secret: this text's, and those of the connection texts nested in its values.
    QList<Pair> secretPairs() const;

    QList<Pair> m_pairs;
};

} // namespace sources
