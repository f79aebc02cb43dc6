#include "common/FakeMariaDb.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtEndian>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <utility>


namespace testing_support {

namespace {

using Misbehaviour = FakeMariaDb::Misbehaviour;

// Capability flags of the greeting: a MySQL 4.1 protocol server with plugin logins and EOF packets.
constexpr quint32 ClientMysql = 1, LongFlag = 4, ConnectWithDb = 8, Protocol41 = 512, Transactions = 8192,
                  SecureConnection = 32768, MultiStatements = 1u << 16, MultiResults = 1u << 17, PsMultiResults = 1u << 18,
                  PluginAuth = 1u << 19, LenencClientData = 1u << 21;
constexpr quint32 Capabilities = ClientMysql | LongFlag | ConnectWithDb | Protocol41 | Transactions | SecureConnection
    | MultiStatements | MultiResults | PsMultiResults | PluginAuth | LenencClientData;

// The server's half of every login: the native password's scramble, caching SHA-2's too.
const QByteArray Scramble(20, 'x');

constexpr int TypeDouble = 5;
constexpr int TypeVarString = 253;
constexpr int NormalisedFormNote = 1003;

QByteArray little(quint64 v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray lenenc(quint64 v)
{
    if (v < 251)
        return little(v, 1);
    if (v < (1u << 16))
        return char(0xFC) + little(v, 2);
    if (v < (1u << 24))
        return char(0xFD) + little(v, 3);
    return char(0xFE) + little(v, 8);
}

QByteArray lenencText(const QByteArray& s) { return lenenc(quint64(s.size())) + s; }

QByteArray okPacket() { return QByteArray(1, '\0') + lenenc(0) + lenenc(0) + little(2, 2) + little(0, 2); }

// Its server status: autocommit (2), with a cursor open (0x40), past the cursor's last row (0x80).
constexpr quint16 StatusAutocommit = 2, StatusCursorExists = 0x40, StatusLastRowSent = 0x80;

QByteArray eofPacket(quint16 status = StatusAutocommit) { return char(0xFE) + little(0, 2) + little(status, 2); }

QByteArray column(const QByteArray& name, int type)
{
    const bool number = type == TypeDouble;
    return lenencText("def") + lenencText({}) + lenencText({}) + lenencText({}) + lenencText(name) + lenencText(name)
        + lenenc(0x0c) + little(number ? 63 : 33, 2) + little(number ? 22 : 1020, 4) + little(quint64(type), 1)
        + little(number ? 128 : 0, 2) + little(number ? 31 : 0, 1) + little(0, 2);
}

// The server's RSA key, made once, which caching_sha2_password's full login hands to a client without TLS.
EVP_PKEY* serverKey()
{
    static EVP_PKEY* const key = EVP_RSA_gen(2048);
    return key;
}

QByteArray publicKeyPem()
{
    const std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    if (!out || PEM_write_bio_PUBKEY(out.get(), serverKey()) != 1)
        return {};
    char* data = nullptr;
    const long length = BIO_get_mem_data(out.get(), &data);
    return QByteArray(data, qsizetype(length));
}

// The password a client sent encrypted with the server's key, as the client library encrypts it: the password and
// its ending zero, each byte xor the scramble's, with OAEP padding. Empty when it cannot be opened.
QByteArray openedPassword(const QByteArray& encrypted, const QByteArray& scramble)
{
    const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(serverKey(), nullptr),
                                                                              &EVP_PKEY_CTX_free);
    QByteArray plain(EVP_PKEY_get_size(serverKey()), '\0');
    std::size_t length = std::size_t(plain.size());
    const auto* in = reinterpret_cast<const unsigned char*>(encrypted.constData());
    if (!context || EVP_PKEY_decrypt_init(context.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) != 1
        || EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, in,
                            std::size_t(encrypted.size())) != 1)
        return {};
    plain.truncate(qsizetype(length));
    for (qsizetype i = 0; i < plain.size(); ++i)
        plain[i] = char(plain[i] ^ scramble[i % scramble.size()]);
    while (plain.endsWith('\0'))
        plain.chop(1);
    return plain;
}

bool isSource(const QByteArray& sql)
{
    const QByteArray upper = sql.trimmed().toUpper();
    return sql.contains("lumetra_fake") && (upper.startsWith("SELECT") || upper.startsWith("WITH"));
}


// One client's conversation.
class Conversation : public FakeConversation<Misbehaviour> {
public:
    using FakeConversation::FakeConversation;

private:
    void serve() override
    {
        QByteArray command;
        while (readPacket(command) && !command.isEmpty() && serve(command)) {
        }
    }

    bool readPacket(QByteArray& payload)
    {
        char head[4];
        if (!m_c.read(head, 4))
            return false;
        const quint32 length = quint8(head[0]) | quint32(quint8(head[1])) << 8 | quint32(quint8(head[2])) << 16;
        m_sequence = quint8(head[3]);
        return m_c.readBytes(payload, length);
    }

    // The next packet of the reply, numbered after the one before.
    QByteArray packet(const QByteArray& payload)
    {
        ++m_sequence;
        return little(quint64(payload.size()), 3) + char(m_sequence) + payload;
    }

    // The plugin the server asks the client to switch to, with the data of its request; none when it takes the
    // first answer.
    std::pair<QByteArray, QByteArray> switchRequest() const
    {
        switch (m_misbehaviour) {
        case Misbehaviour::CleartextPassword: return {"mysql_clear_password", {}};
        // The question's first byte: a password (4), and the last question (1).
        case Misbehaviour::DialogPassword: return {"dialog", QByteArray(1, char(4 | 1)) + "Password: "};
        case Misbehaviour::DialogOnStopRequest:
            return m_first ? std::pair<QByteArray, QByteArray>{} : std::pair<QByteArray, QByteArray>{"dialog", QByteArray(1, char(4 | 1)) + "Password: "};
        case Misbehaviour::CachingSha2:
        case Misbehaviour::CachingSha2FullLogin: return {"caching_sha2_password", Scramble + '\0'};
        case Misbehaviour::FullLoginOnStopRequest:
            return m_first ? std::pair<QByteArray, QByteArray>{} : std::pair<QByteArray, QByteArray>{"caching_sha2_password", Scramble + '\0'};
        case Misbehaviour::Ed25519: return {"client_ed25519", QByteArray(32, 'n')};
        default: return {};
        }
    }

    bool login() override
    {
        if (m_misbehaviour == Misbehaviour::SilentOnStopRequest && !m_first) {
            m_c.ignoreEverything();
            return false;
        }
        const QByteArray greeting = char(10) + QByteArray("10.11.5-MariaDB-fake") + '\0' + little(7, 4) + Scramble.left(8)
            + '\0' + little(Capabilities & 0xFFFF, 2) + char(45) + little(2, 2) + little(Capabilities >> 16, 2)
            + char(21) + QByteArray(10, '\0') + Scramble.mid(8) + '\0' + QByteArray("mysql_native_password") + '\0';
        m_sequence = 255;
        QByteArray reply;
        const bool greeted = m_misbehaviour == Misbehaviour::TrickleAtLogin ? m_c.trickle(packet(greeting))
                                                                            : m_c.write(packet(greeting));
        if (!greeted || !readPacket(reply) || reply.size() < 33)
            return false;
        qsizetype at = 32;  // after the capabilities, the largest packet, the character set and the filler
        const qsizetype userEnd = reply.indexOf('\0', at);
        const QByteArray user = reply.mid(at, userEnd - at);
        at = userEnd + 1;
        // A length of one byte either way (a length-encoded one below 251 is that byte): the answers here are short.
        const qsizetype length = quint8(reply.at(at++));
        QByteArray answer = reply.mid(at, length);
        const auto [plugin, data] = switchRequest();
        if (!plugin.isEmpty() && (!m_c.write(packet(char(0xFE) + plugin + '\0' + data)) || !readPacket(answer)))
            return false;
        const bool clear = plugin == "mysql_clear_password" || plugin == "dialog";
        while (clear && answer.endsWith('\0'))
            answer.chop(1);
        QString recorded = clear ? QString::fromUtf8(answer) : QString::fromLatin1(answer.toHex());
        if (plugin == "caching_sha2_password" && !sha2Login(recorded))
            return false;
        m_server.recordLogin(QString::fromUtf8(user), recorded);
        if (m_misbehaviour == Misbehaviour::SilentAtPassword) {
            m_c.ignoreEverything();
            return false;
        }
        return m_c.write(packet(okPacket()));
    }

    // The rest of a caching_sha2_password login after the client's scramble. The fast login: the server knows the
    // password's digest and needs nothing more. The full login: the client sends the password, in clear over TLS,
    // otherwise encrypted with the server's key, which it asks for first; `recorded` becomes the password.
    bool sha2Login(QString& recorded)
    {
        const bool full = m_misbehaviour == Misbehaviour::CachingSha2FullLogin || m_misbehaviour == Misbehaviour::FullLoginOnStopRequest;
        if (!full)
            return m_c.write(packet(QByteArray("\x01\x03", 2)));
        QByteArray reply;
        if (!m_c.write(packet(QByteArray("\x01\x04", 2))) || !readPacket(reply))
            return false;
        if (reply == QByteArray(1, '\x02') && (!m_c.write(packet('\x01' + publicKeyPem())) || !readPacket(reply)))
            return false;
        const QByteArray opened = openedPassword(reply, Scramble);
        recorded = QString::fromUtf8(opened.isEmpty() ? reply.left(reply.indexOf('\0')) : opened);
        return true;
    }

    bool textResult(const QList<QByteArray>& names, const QList<QList<QByteArray>>& rows)
    {
        QByteArray out = packet(lenenc(quint64(names.size())));
        for (const QByteArray& n : names)
            out += packet(column(n, TypeVarString));
        out += packet(eofPacket());
        for (const QList<QByteArray>& row : rows) {
            QByteArray values;
            for (const QByteArray& v : row)
                values += lenencText(v);
            out += packet(values);
        }
        return m_c.write(out + packet(eofPacket()));
    }

    // The optimizer trace of the statement prepared last, as the server writes it: the statement's one select with the
    // statement's text as its expanded form.
    bool trace()
    {
        const QList<QByteArray> names = {"TRACE", "MISSING_BYTES_BEYOND_MAX_MEM_SIZE", "INSUFFICIENT_PRIVILEGES"};
        if (m_misbehaviour == Misbehaviour::NoTrace)
            return textResult(names, {});
        // The trace of EXPLAIN is that of the statement it explains.
        static const QRegularExpression explain(QStringLiteral("^\\s*EXPLAIN(\\s+EXTENDED)?\\s+"), QRegularExpression::CaseInsensitiveOption);
        const QString statement = QString::fromUtf8(m_statements.value(m_lastStatement)).remove(explain);
        QJsonObject expanded{{QStringLiteral("expanded_query"), statement}};
        QJsonObject preparation{{QStringLiteral("select_id"), 1}, {QStringLiteral("steps"), QJsonArray{expanded}}};
        const QJsonObject trace{{QStringLiteral("steps"), QJsonArray{QJsonObject{{QStringLiteral("join_preparation"), preparation}}}}};
        const QByteArray text = m_misbehaviour == Misbehaviour::UnreadableTrace ? QByteArray("{\"steps\": [")
                                                                                 : QJsonDocument(trace).toJson();
        return textResult(names, {{text, "0", "0"}});
    }

    bool query(const QByteArray& sql)
    {
        m_server.recordQuery(QString::fromUtf8(sql));
        const QByteArray upper = sql.trimmed().toUpper();
        if (upper.startsWith("SELECT @@"))
            return textResult({"@@SESSION.sql_mode"}, {{"STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION"}});
        if (upper.startsWith("SELECT DATABASE()"))
            return textResult({"DATABASE()"}, {{"lumetra"}});
        if (upper.contains("INFORMATION_SCHEMA.OPTIMIZER_TRACE"))
            return trace();
        if (upper.startsWith("SHOW WARNINGS")) {
            const QList<QByteArray> note = {"Note", QByteArray::number(NormalisedFormNote), "select 1.5 AS `v`"};
            if (m_misbehaviour != Misbehaviour::EndlessNotes)
                return textResult({"Level", "Code", "Message"}, {note});
            QByteArray out = packet(lenenc(3)) + packet(column("Level", TypeVarString)) + packet(column("Code", TypeVarString))
                + packet(column("Message", TypeVarString)) + packet(eofPacket());
            const QByteArray row = lenencText(note[0]) + lenencText(note[1]) + lenencText(QByteArray(4000, 'x'));
            while (m_c.write(out))
                out = packet(row);
            return false;
        }
        if (m_misbehaviour == Misbehaviour::EndsOnListing && upper.contains("INFORMATION_SCHEMA.TABLES"))
            return false;
        // A second connection's request to stop a session's statement.
        if (upper.startsWith("KILL QUERY"))
            m_server.requestStop();
        if (upper.startsWith("SELECT"))
            return textResult({"TRACE", "MISSING_BYTES_BEYOND_MAX_MEM_SIZE", "INSUFFICIENT_PRIVILEGES"}, {});
        return m_c.write(packet(okPacket()));
    }

    bool prepare(const QByteArray& sql)
    {
        const quint32 id = ++m_lastStatement;
        m_statements.insert(id, sql);
        const int parameters = int(sql.count('?'));
        const int columns = columnsOf(sql);
        QByteArray out = packet(QByteArray(1, '\0') + little(id, 4) + little(quint64(columns), 2)
                                + little(quint64(parameters), 2) + '\0' + little(0, 2));
        if (parameters > 0) {
            for (int i = 0; i < parameters; ++i)
                out += packet(column("?", TypeVarString));
            out += packet(eofPacket());
        }
        if (columns > 0) {
            out += packet(column(isSource(sql) ? "v" : "c", isSource(sql) ? TypeDouble : TypeVarString));
            out += packet(eofPacket());
        }
        return m_c.write(out);
    }

    static int columnsOf(const QByteArray& sql)
    {
        const QByteArray upper = sql.trimmed().toUpper();
        return upper.startsWith("SELECT") || upper.startsWith("WITH") || upper.startsWith("EXPLAIN") ? 1 : 0;
    }

    // Runs a prepared statement; a source statement run with a cursor (flags 1) sends only its description, and its
    // rows as they are fetched.
    bool execute(quint32 id, quint8 flags)
    {
        const QByteArray sql = m_statements.value(id);
        if (columnsOf(sql) == 0)
            return m_c.write(packet(okPacket()));
        if (!isSource(sql))
            return m_c.write(packet(lenenc(1)) + packet(column("c", TypeVarString)) + packet(eofPacket()) + packet(eofPacket()));
        if (m_misbehaviour == Misbehaviour::SilentOnRows || m_misbehaviour == Misbehaviour::DialogOnStopRequest
            || m_misbehaviour == Misbehaviour::FullLoginOnStopRequest || m_misbehaviour == Misbehaviour::SilentOnStopRequest) {
            m_c.ignoreEverything();
            return false;
        }
        const QByteArray description = packet(lenenc(1)) + packet(column("v", TypeDouble));
        if (flags & 1)
            return m_c.write(description + packet(eofPacket(StatusAutocommit | StatusCursorExists)));
        return rows(description + packet(eofPacket()), StatusAutocommit);
    }

    // The rows of the source statement after `out`, as the misbehaviour has them: one row (v = 1.5) and the end,
    // whose status is given.
    bool rows(QByteArray out, quint16 endStatus)
    {
        QByteArray value(8, '\0');
        qToLittleEndian<double>(1.5, value.data());
        if (m_misbehaviour == Misbehaviour::ShortDouble)
            value.truncate(1);
        const QByteArray row = QByteArray(2, '\0') + value;  // the row's mark, then its one-byte bitmap of nulls
        if (m_misbehaviour == Misbehaviour::TrickleRows) {
            while (m_c.trickle(out))
                out = packet(row);
            return false;
        }
        if (m_misbehaviour == Misbehaviour::EndlessRows) {
            while (m_c.write(out)) {
                out.clear();
                for (int i = 0; i < 1000; ++i)
                    out += packet(row);
            }
            return false;
        }
        return m_c.write(out + packet(row) + packet(eofPacket(endStatus)));
    }

    bool serve(const QByteArray& command)
    {
        const QByteArray body = command.mid(1);
        switch (quint8(command[0])) {
        case 0x01: return false;                      // quit
        case 0x03: return query(body);                // query
        case 0x16: return prepare(body);              // prepare a statement
        case 0x17: return execute(qFromLittleEndian<quint32>(body.constData()), quint8(body.at(4)));
        case 0x19: return true;                       // close a statement: no answer
        case 0x1C: return rows({}, StatusAutocommit | StatusCursorExists | StatusLastRowSent);  // fetch from a cursor
        default: return m_c.write(packet(okPacket()));  // the database, a ping, an option, a reset
        }
    }

    // The server's first connection: later ones are requests to stop its statement.
    const bool m_first = m_server.connections() <= 1;
    quint8 m_sequence = 0;
    quint32 m_lastStatement = 0;
    QHash<quint32, QByteArray> m_statements;
};

} // namespace

FakeMariaDb::FakeMariaDb(Misbehaviour misbehaviour, const char* address)
    : FakeDatabase(QStringLiteral("QMYSQL"), conversations<Conversation>(this, misbehaviour), address)
{
}

QString FakeMariaDb::nativeAnswer(const QString& password)
{
    if (password.isEmpty())
        return QString();
    // SHA1(password) xor SHA1(scramble + SHA1(SHA1(password))), as the client library computes it.
    const auto sha1 = [](const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha1); };
    const QByteArray once = sha1(password.toUtf8());
    const QByteArray mask = sha1(Scramble + sha1(once));
    QByteArray answer(once.size(), '\0');
    for (qsizetype i = 0; i < once.size(); ++i)
        answer[i] = char(once[i] ^ mask[i]);
    return QString::fromLatin1(answer.toHex());
}

} // namespace testing_support
