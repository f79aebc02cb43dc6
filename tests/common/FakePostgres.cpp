/*
 * Plays the server side of the PostgreSQL wire protocol, version 3: a startup packet, a login,
 * then a loop that answers typed messages. Parse, Bind and Execute hand data on through maps from
 * statement name to SQL, from portal to SQL and result format, and from cursor to the query behind
 * it. SQL is not parsed but recognised by its first word and by the table name lumetra_fake, whose
 * query yields one float8 value. The chosen misbehaviour changes single steps of this path. A
 * cancel request comes in on a connection of its own and reaches the running statement through the
 * shared server object.
 */
#include "common/FakePostgres.h"

#include <QByteArrayList>
#include <QHash>
#include <QtEndian>

#include <cctype>

namespace testing_support {

namespace {

using Misbehaviour = FakePostgres::Misbehaviour;

// The major version sits in the upper 16 bits: 3 * 65536 = 196608. The three request codes below
// take the same place in a startup packet, so startup() tells them apart by this one number.
constexpr qint32 ProtocolVersion3 = 196608;
constexpr qint32 SslRequest = 80877103;
constexpr qint32 GssRequest = 80877104;
constexpr qint32 CancelRequest = 80877102;
constexpr quint32 Float8 = 701;
constexpr quint32 Text = 25;

// A whole number in the protocol's byte order.
template <typename T>
QByteArray bigEndian(T v)
{
    QByteArray b(sizeof(T), '\0');
    qToBigEndian<T>(v, b.data());
    return b;
}

QByteArray int16(int v) { return bigEndian(qint16(v)); }

QByteArray int32(qint32 v) { return bigEndian(v); }

QByteArray text(const QByteArray& s) { return s + '\0'; }

// The length counts its own four bytes but not the type byte, so an empty body is sent with length
// 4.
QByteArray message(char type, const QByteArray& body) { return type + int32(qint32(body.size() + 4)) + body; }

// Reads the fields of a message body in order.
class Body {
public:
    // Keeps a reference, not a copy: the bytes must outlive this reader and stay unchanged while
    // it is in use.
    explicit Body(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }
    QByteArray text()
    {
        // Without a closing zero byte the rest of the body is the string, and the position moves
        // to the end.
        const qsizetype end = m_bytes.indexOf('\0', m_at);
        const QByteArray s = m_bytes.mid(m_at, end < 0 ? -1 : end - m_at);
        m_at = end < 0 ? m_bytes.size() : end + 1;
        return s;
    }
    int int16()
    {
        // A number that is cut short reads as 0 and leaves the position where it was.
        if (m_at + 2 > m_bytes.size())
            return 0;
        const int v = qFromBigEndian<qint16>(m_bytes.constData() + m_at);
        m_at += 2;
        return v;
    }
    qint32 int32()
    {
        if (m_at + 4 > m_bytes.size())
            return 0;
        const qint32 v = qFromBigEndian<qint32>(m_bytes.constData() + m_at);
        m_at += 4;
        return v;
    }
    char byte() { return m_at < m_bytes.size() ? m_bytes[m_at++] : '\0'; }
    // A negative count moves nothing. bind() relies on this, since a null parameter has length -1
    // and no bytes after it.
    void skip(qsizetype n) { m_at += qMax<qsizetype>(0, n); }

private:
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
};

// A parameter of a startup packet: names and values, each ended by a zero byte.
QByteArray startupParameter(const QByteArray& parameters, const QByteArray& name)
{
    const QList<QByteArray> parts = parameters.split('\0');
    // Steps by pairs so that a value equal to the name sought is not taken for a name: in user,
    // bob, database, user the second "user" is passed over.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        if (parts[i] == name)
            return parts[i + 1];
    return QByteArray();
}

// Leading blanks are dropped and the word ends at the first character that is no letter, digit or
// underscore, so " select(1)" gives "SELECT".
QByteArray firstWord(const QByteArray& sql)
{
    const QByteArray t = sql.trimmed();
    qsizetype end = 0;
    while (end < t.size() && (std::isalnum(static_cast<unsigned char>(t[end])) || t[end] == '_'))
        ++end;
    return t.left(end).toUpper();
}

// The first word matters as well as the table name: a DECLARE that holds the source query is not
// itself the source, but the query stored for its cursor is. The table name is matched in lower
// case.
bool isSource(const QByteArray& sql)
{
    const QByteArray word = firstWord(sql);
    return sql.contains("lumetra_fake") && (word == "SELECT" || word == "WITH");
}

// The select list of a SELECT split at its commas outside parentheses: one column each.
int selectColumns(const QByteArray& sql)
{
    QByteArray upper = sql.toUpper();
    const qsizetype from = upper.indexOf("SELECT") + 6;
    // Commas count at depth 0 alone: "SELECT a, f(b, c) FROM t" has 2 columns. The scan stops at
    // the blank before FROM, so commas later in the statement are not counted.
    int depth = 0;
    int columns = 1;
    for (qsizetype i = from; i < upper.size(); ++i) {
        const char c = upper[i];
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ',' && depth == 0)
            ++columns;
        else if (depth == 0 && upper.mid(i, 6) == " FROM ")
            break;
    }
    return columns;
}

struct Column {
    QByteArray name;
    quint32 type;
};

// A tree of the server's reading of a plain query that calls nothing, as debug_print_rewritten writes it.
const QByteArray ReadingOfTheStatement =
    "(\n   {QUERY :commandType 1 :querySource 0 :canSetTag true :utilityStmt <> :resultRelation 0 :rtable <> "
    ":targetList ({TARGETENTRY :expr {CONST :consttype 701 :consttypmod -1 :constlen 8 :constbyval true "
    ":constisnull false :location 7} :resno 1 :resname v :resjunk false})}\n)";


// One client's conversation.
class Conversation : public FakeConversation<Misbehaviour> {
public:
    using FakeConversation::FakeConversation;

private:
    // Startup packets carry no type byte, only a length that includes itself and then a code.
    // Returns true for a protocol 3 startup alone; a cancel request or an unknown code ends the
    // conversation.
    bool startup() override
    {
        for (;;) {
            char head[4];
            if (!m_c.read(head, 4))
                return false;
            QByteArray body;
            if (!m_c.readBytes(body, std::size_t(qMax(0, qFromBigEndian<qint32>(head) - 4))) || body.size() < 4)
                return false;
            const qint32 code = qFromBigEndian<qint32>(body.constData());
            if (code == SslRequest || code == GssRequest) {
                // The single byte N refuses encryption; the client may then go on in clear over
                // the same connection, hence the loop.
                if (!m_c.write("N"))
                    return false;
                continue;
            }
            if (code == CancelRequest) {
                // The stop is recorded before any holding back, so the connection that runs the
                // statement can see it even while this one stays open.
                m_server.requestStop();
                if (m_misbehaviour == Misbehaviour::HoldsCancel)
                    m_c.ignoreEverything();
            }
            if (code == ProtocolVersion3)
                m_user = startupParameter(body.mid(4), "user");
            return code == ProtocolVersion3;
        }
    }

    bool login() override
    {
        if (m_misbehaviour == Misbehaviour::CleartextPassword || m_misbehaviour == Misbehaviour::SilentAtPassword) {
            // Authentication code 3 asks for the password in clear, and the client answers with a
            // message of type p.
            if (!m_c.write(message('R', int32(3))))
                return false;
            char type = 0;
            QByteArray body;
            if (!readMessage(type, body) || type != 'p')
                return false;
            // Recorded before the silent case branches off, so a test can check the password even
            // when the login never completes.
            m_server.recordLogin(QString::fromUtf8(m_user), QString::fromUtf8(Body(body).text()));
            if (m_misbehaviour == Misbehaviour::SilentAtPassword) {
                m_c.ignoreEverything();
                return false;
            }
        }
        QByteArray out = message('R', int32(0));
        // Names and values alternate, and the loop below sends one ParameterStatus message per
        // pair; keep the number of entries even.
        const QByteArrayList settings = {"server_version", "15.0",        "server_encoding", "UTF8",
                                         "client_encoding", "UTF8",       "standard_conforming_strings", "on",
                                         "integer_datetimes", "on",       "DateStyle", "ISO, MDY",
                                         "TimeZone", "UTC",               "is_superuser", "off"};
        for (qsizetype i = 0; i + 1 < settings.size(); i += 2)
            out += message('S', text(settings[i]) + text(settings[i + 1]));
        out += message('K', int32(4242) + int32(2424));
        out += message('Z', "I");
        return m_misbehaviour == Misbehaviour::TrickleAtLogin ? m_c.trickle(out) : m_c.write(out);
    }

    // Returns false once the connection gives no more bytes, which ends serve(). A length below 4
    // is treated as an empty body.
    bool readMessage(char& type, QByteArray& body)
    {
        char head[5];
        if (!m_c.read(head, 5))
            return false;
        type = head[0];
        return m_c.readBytes(body, std::size_t(qMax(0, qFromBigEndian<qint32>(head + 1) - 4)));
    }

    // A handler returns false to end the conversation and true to wait for the next message. Types
    // without a case, such as Flush, get no answer.
    void serve() override
    {
        char type = 0;
        QByteArray body;
        while (readMessage(type, body)) {
            Body in(body);
            bool going = true;
            switch (type) {
            case 'P': going = parse(in); break;
            case 'B': going = bind(in); break;
            case 'D': going = describe(in); break;
            // After an error, Parse, Bind, Describe and Execute are passed over without an answer
            // until Sync, as the protocol requires.
            case 'E': going = m_skipping || execute(m_portals.value(in.text())); break;
            case 'S':
                // Sync ends the skipping and reports the transaction state, which lets the client
                // start its next round.
                m_skipping = false;
                going = m_c.write(message('Z', QByteArray(1, m_transaction)));
                break;
            case 'C': going = m_c.write(message('3', {})); break;
            case 'Q': going = execute({in.text(), false}) && m_c.write(message('Z', QByteArray(1, m_transaction))); break;
            case 'X': return;
            default: break;
            }
            if (!going)
                return;
        }
    }

    struct Portal {
        QByteArray sql;
        bool binary = false;
    };

    // For the source statement the rewritten tree goes out as a notice ahead of ParseComplete, as
    // a server does with debug_print_rewritten on.
    bool parse(Body& in)
    {
        const QByteArray name = in.text();
        const QByteArray sql = in.text();
        if (m_skipping)
            return true;
        if (isSource(sql)) {
            // A notice is a run of fields, each a letter and a zero-ended text, closed by one more
            // zero byte. The tree travels in the detail field D.
            const QByteArray notice = message('N', text("SLOG") + text("VLOG") + text("C00000")
                                                       + text("Mrewritten parse tree:") + 'D' + text(ReadingOfTheStatement)
                                                       + QByteArray(1, '\0'));
            if (m_misbehaviour == Misbehaviour::EndlessNotices) {
                const QByteArray chunk = message('N', text("SLOG") + text("VLOG") + text("C00000")
                                                          + text("Mrewritten parse tree:") + 'D'
                                                          + text(QByteArray(64 * 1024, ' ')) + QByteArray(1, '\0'));
                // Runs until a write fails; stop requests are not looked at here, so the client
                // has to close the connection.
                while (m_c.write(chunk)) {
                }
                return false;
            }
            if (!m_c.write(notice))
                return false;
        }
        // A repeated name replaces the earlier statement, as the unnamed one needs.
        m_statements.insert(name, sql);
        return m_c.write(message('1', {}));
    }

    // The fields must be read in this order to reach the result formats at the end. Parameter
    // values are skipped, and the first result format stands for the whole row; with no format
    // given the result is text.
    bool bind(Body& in)
    {
        const QByteArray portal = in.text();
        const QByteArray statement = in.text();
        const int formats = in.int16();
        for (int i = 0; i < formats; ++i)
            in.int16();
        const int parameters = in.int16();
        for (int i = 0; i < parameters; ++i)
            in.skip(in.int32());
        const int results = in.int16();
        const bool binary = results > 0 && in.int16() == 1;
        if (m_skipping)
            return true;
        m_portals.insert(portal, Portal{m_statements.value(statement), binary});
        return m_c.write(message('2', {}));
    }

    // A FETCH has the columns of its cursor's query, found by the last word: "FETCH FORWARD 100
    // FROM c1" looks up c1. Statements that return no rows give an empty list, which
    // rowDescription() turns into NoData.
    QList<Column> columnsOf(const QByteArray& sql) const
    {
        const QByteArray word = firstWord(sql);
        if (word == "FETCH")
            return columnsOf(m_cursors.value(sql.trimmed().split(' ').last()));
        if (isSource(sql))
            return {Column{"v", Float8}};
        if (word != "SELECT" && word != "WITH")
            return {};
        QList<Column> columns;
        for (int i = 0; i < selectColumns(sql); ++i)
            columns.append(Column{"c" + QByteArray::number(i + 1), Text});
        return columns;
    }

    QByteArray rowDescription(const QList<Column>& columns, bool binary) const
    {
        if (columns.isEmpty())
            return message('n', {});
        QByteArray body = int16(int(columns.size()));
        // After the name come table and column number (0, no real table), type, size (-1 for
        // variable length), type modifier (-1, none) and format.
        for (const Column& c : columns)
            body += text(c.name) + int32(0) + int16(0) + int32(qint32(c.type)) + int16(c.type == Float8 ? 8 : -1)
                + int32(-1) + int16(binary ? 1 : 0);
        return message('T', body);
    }

    bool describe(Body& in)
    {
        const char kind = in.byte();
        const QByteArray name = in.text();
        if (m_skipping)
            return true;
        // A statement is described before Bind has chosen a format, so its columns are announced
        // as text, after an empty parameter list.
        if (kind == 'S')
            return m_c.write(message('t', int16(0)) + rowDescription(columnsOf(m_statements.value(name)), false));
        // A cursor's portal is described by the cursor's name.
        if (m_cursors.contains(name))
            return m_c.write(rowDescription(columnsOf(m_cursors.value(name)), false));
        const Portal portal = m_portals.value(name);
        return m_c.write(rowDescription(columnsOf(portal.sql), portal.binary));
    }

    bool complete(const QByteArray& tag) { return m_c.write(message('C', text(tag))); }

    bool execute(const Portal& portal)
    {
        const QByteArray sql = portal.sql.trimmed();
        const QByteArray word = firstWord(sql);
        if (word == "BEGIN" || word == "START") {
            m_transaction = 'T';
            return complete("BEGIN");
        }
        // ROLLBACK TO a savepoint leaves the transaction open, so it must not reset the state; it
        // falls through to the plain answer at the end.
        if ((word == "COMMIT" || word == "ROLLBACK") && !sql.toUpper().startsWith("ROLLBACK TO")) {
            m_transaction = 'I';
            return complete(word);
        }
        if (word == "DECLARE") {
            const QByteArrayList words = sql.simplified().split(' ');
            // The query starts right after "FOR" and a line break, four characters in all:
            // "DECLARE c1 CURSOR FOR\nSELECT 1" stores "SELECT 1" under c1. Without that exact
            // text an empty query is stored, and a later FETCH finds no rows.
            const qsizetype inner = sql.indexOf("FOR\n");
            m_cursors.insert(words.value(1), inner < 0 ? QByteArray() : sql.mid(inner + 4));
            return complete("DECLARE CURSOR");
        }
        if (word == "FETCH") {
            const QByteArrayList words = sql.simplified().split(' ');
            const QByteArray inner = m_cursors.value(words.last());
            if (isSource(inner))
                return sourceRows(words.value(2).toLongLong(), portal.binary);
            return complete("FETCH 0");
        }
        if (word == "COPY")
            return copyOut();
        if (word == "SELECT" || word == "WITH") {
            if (isSource(sql))
                return sourceRows(1, portal.binary);
            // The settings view holds a row for every setting, the search path's among them; the fake's other
            // relations are empty.
            if (sql.toUpper().contains(" FROM ") && !sql.contains("pg_catalog.pg_settings"))
                return complete("SELECT 0");
            // One row of empty texts: length 0 is an empty value, whereas null would be -1. Two
            // columns make a body of 2 + 4 + 4 = 10 bytes.
            QByteArray row = int16(selectColumns(sql));
            for (int i = 0; i < selectColumns(sql); ++i)
                row += int32(0);
            return m_c.write(message('D', row)) && complete("SELECT 1");
        }
        return complete(word);
    }

    // The source statement's float8 value as a row: binary (the eight bytes of a double, but one when misbehaving) or
    // as text.
    QByteArray sourceValue(bool binary) const
    {
        // Change this text together with FakePostgres::Value, which the binary form sends.
        if (!binary)
            return "1.5";
        QByteArray bytes(8, '\0');
        qToBigEndian<double>(FakePostgres::Value, bytes.data());
        // The callers take the field length from the returned bytes, so the short value still
        // travels in a well-formed message that declares 1 byte.
        return m_misbehaviour == Misbehaviour::ShortFloat8 ? bytes.left(1) : bytes;
    }

    // Polled between writes of endless rows. On a stop it sends error 57014 and starts the
    // skipping that lasts until Sync; returning true lets the conversation go on afterwards.
    bool stopped()
    {
        if (!m_server.takeStopRequest())
            return false;
        m_skipping = true;
        m_c.write(message('E', text("SERROR") + text("VERROR") + text("C57014") + text("Mcanceling statement due to user request")
                                   + QByteArray(1, '\0')));
        return true;
    }

    bool sourceRows(qint64 count, bool binary)
    {
        if (m_misbehaviour == Misbehaviour::SilentOnRows || m_misbehaviour == Misbehaviour::HoldsCancel) {
            m_c.ignoreEverything();
            return false;
        }
        // A binary value gives a body of 2 + 4 + 8 = 14 bytes, 19 with type and length.
        const QByteArray row = message('D', int16(1) + int32(qint32(sourceValue(binary).size())) + sourceValue(binary));
        if (m_misbehaviour == Misbehaviour::TrickleRows) {
            while (m_c.trickle(row)) {
            }
            return false;
        }
        if (m_misbehaviour == Misbehaviour::EndlessRows) {
            // A thousand rows go out per write, so a stop request is noticed between batches and
            // not in the middle of a message. The requested count plays no part here.
            QByteArray many;
            for (int i = 0; i < 1000; ++i)
                many += row;
            while (!stopped())
                if (!m_c.write(many))
                    return false;
            return true;
        }
        // The row goes out once per conversation: the first FETCH gets it, the next gets "FETCH
        // 0", which tells the client that the cursor is at its end.
        const bool send = !m_rowsSent && count > 0;
        m_rowsSent = true;
        return (!send || m_c.write(row)) && complete(send ? "FETCH 1" : "FETCH 0");
    }

    bool copyOut()
    {
        if (m_misbehaviour == Misbehaviour::SilentOnRows || m_misbehaviour == Misbehaviour::HoldsCancel) {
            m_c.ignoreEverything();
            return false;
        }
        // Announces a binary copy of one column, itself in binary format.
        QByteArray start = message('H', QByteArray(1, '\1') + int16(1) + int16(1));
        // The size 11 is given because the signature ends in a zero byte, which would otherwise be
        // taken as the end of the literal. Flags and extension length, both 0, complete the
        // 19-byte header.
        start += message('d', QByteArray("PGCOPY\n\377\r\n\0", 11) + int32(0) + int32(0));
        if (!m_c.write(start))
            return false;
        const QByteArray row = message('d', int16(1) + int32(qint32(sourceValue(true).size())) + sourceValue(true));
        if (m_misbehaviour == Misbehaviour::TrickleRows) {
            while (m_c.trickle(row)) {
            }
            return false;
        }
        if (m_misbehaviour == Misbehaviour::EndlessRows) {
            while (!stopped())
                if (!m_c.write(row))
                    return false;
            return true;
        }
        // A field count of -1 is the trailer of a binary copy; CopyDone and the command tag must
        // follow it in this order. Unlike sourceRows(), this does not consult m_rowsSent, so a
        // repeated COPY sends its row again.
        return m_c.write(row + message('d', int16(-1)) + message('c', {})) && complete("COPY 1");
    }

    // Set by startup() and used by login() when it records the password.
    QByteArray m_user;
    QHash<QByteArray, QByteArray> m_statements;
    QHash<QByteArray, Portal> m_portals;
    QHash<QByteArray, QByteArray> m_cursors;
    char m_transaction = 'I';
    // Set when a statement is stopped, cleared by Sync.
    bool m_skipping = false;
    bool m_rowsSent = false;
};

} // namespace

// QPSQL is the name of Qt's PostgreSQL driver. The base class is not yet constructed when this
// pointer is passed on, so conversations() may keep it but must not use the object through it at
// that point.
FakePostgres::FakePostgres(Misbehaviour misbehaviour)
    : FakeDatabase(QStringLiteral("QPSQL"), conversations<Conversation>(this, misbehaviour))
{
}

} // namespace testing_support
