#include "common/FakeTds.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <initializer_list>

namespace testing_support {

namespace {

using Misbehaviour = FakeTds::Misbehaviour;

// The types of the client's messages, and of every reply.
constexpr char Batch = 1, Rpc = 3, Attention = 6, TransactionManager = 14, Login = 16, PreLogin = 18;
constexpr char Reply = 4;
// A message ends in the packet whose status has this bit.
constexpr char EndOfMessage = 1;
// The procedures the driver calls by number or by name: preparing a statement (its columns described), running it.
constexpr quint16 PrepareProcedure = 11, ExecuteProcedure = 12;
// The transaction manager's requests: begin, commit, rollback.
constexpr quint16 BeginTransaction = 5, CommitTransaction = 7;
// Tokens of a reply.
constexpr char ColumnsToken = char(0x81), RowToken = char(0xD1), DoneToken = char(0xFD), DoneInProcedureToken = char(0xFF),
               DoneProcedureToken = char(0xFE), ReturnStatusToken = char(0x79), ReturnValueToken = char(0xAC),
               LoginAckToken = char(0xAD), EnvironmentToken = char(0xE3);
// The status of a DONE that more of the reply follows, of one that counts rows and of one that acknowledges an
// attention.
constexpr quint16 DoneMore = 0x01, DoneCount = 0x10, DoneAttention = 0x20;
// A nullable float of 8 bytes (FLTN) and a nullable integer of 4 (INTN).
constexpr char FloatType = 0x6D, IntegerType = 0x26;

QByteArray little(quint64 v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

// Bytes written one after the other.
QByteArray bytes(std::initializer_list<char> each) { return QByteArray(each.begin(), qsizetype(each.size())); }

QByteArray ucs2(const QString& s)
{
    QByteArray b;
    for (const QChar c : s)
        b += little(c.unicode(), 2);
    return b;
}

// A text of at most 255 characters, after its length in characters.
QByteArray shortText(const QString& s) { return char(s.size()) + ucs2(s); }

QByteArray done(quint16 status = 0, quint64 rows = 0, char token = DoneToken)
{
    return token + little(status, 2) + little(0, 2) + little(rows, 8);
}

QByteArray environment(char type, const QByteArray& now, const QByteArray& before)
{
    const QByteArray change = type + now + before;
    return EnvironmentToken + little(quint64(change.size()), 2) + change;
}

// The statement's one column, "v", a float that may be null.
QByteArray columns()
{
    return ColumnsToken + little(1, 2) + little(0, 4) + little(0x09, 2) + bytes({FloatType, 8}) + shortText(QStringLiteral("v"));
}

QByteArray rows()
{
    QByteArray out;
    for (const double v : FakeTds::Values) {
        out += bytes({RowToken, 8}) + little(std::bit_cast<quint64>(v), 8);
    }
    return out;
}

// The eight bytes that name the session's transaction.
const QByteArray Transaction(8, '\x01');

// One client's conversation.
class Conversation : public FakeConversation<Misbehaviour> {
public:
    using FakeConversation::FakeConversation;

private:
    // The client speaks first: its pre-login message.
    bool startup() override
    {
        char type = 0;
        QByteArray message;
        return readMessage(type, message) && type == PreLogin;
    }

    // The pre-login's answer (no encryption), then the login's: the database, the version the client asked for and
    // the session's packet size.
    bool login() override
    {
        const QList<std::pair<char, QByteArray>> options = {
            {0, QByteArray("\x0F\x00\x07\xD0\x00\x00", 6)}, {1, QByteArray(1, '\x02')}, {2, QByteArray(1, '\0')},
            {4, QByteArray(1, '\0')}};
        QByteArray table, data;
        for (const auto& [option, value] : options) {
            const quint16 offset = quint16(options.size() * 5 + 1 + data.size());
            table += bytes({option, char(offset >> 8), char(offset & 0xFF), char(value.size() >> 8), char(value.size() & 0xFF)});
            data += value;
        }
        char type = 0;
        QByteArray login;
        if (!send(table + char(0xFF) + data) || !readMessage(type, login) || type != Login || login.size() < 60)
            return false;
        recordLogin(login);
        // The version the client asked for, which the acknowledgement writes the other way round.
        QByteArray version = login.mid(4, 4);
        std::reverse(version.begin(), version.end());
        const QByteArray ack = char(1) + version + shortText(QStringLiteral("Lumetra fake")) + QByteArray("\x0F\x00\x07\xD0", 4);
        return send(environment(1, shortText(QStringLiteral("fake")), shortText(QStringLiteral("master")))
                    + LoginAckToken + little(quint64(ack.size()), 2) + ack
                    + environment(4, shortText(QStringLiteral("4096")), shortText(QStringLiteral("4096"))) + done());
    }

    // The user and the password (sent with its bits turned), from the login's table of offsets and lengths.
    void recordLogin(const QByteArray& login)
    {
        const auto field = [&](int at) {
            const int offset = qFromLittleEndian<quint16>(login.constData() + at);
            const int length = qFromLittleEndian<quint16>(login.constData() + at + 2);
            return login.mid(offset, 2 * length);
        };
        QByteArray password = field(44);
        for (char& c : password) {
            const auto b = quint8(quint8(c) ^ 0xA5);
            c = char(quint8(b << 4) | quint8(b >> 4));
        }
        const auto text = [](const QByteArray& b) {
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
        };
        m_server.recordLogin(text(field(40)), text(password));
    }

    void serve() override
    {
        char type = 0;
        QByteArray message;
        while (readMessage(type, message) && answer(type, message)) {
        }
    }

    bool answer(char type, const QByteArray& message)
    {
        if (type == Attention)
            return send(done(DoneAttention));
        // What follows the headers of a request (their length comes first).
        const QByteArray request = message.mid(message.size() >= 4 ? qFromLittleEndian<quint32>(message.constData()) : 0);
        const bool source = request.contains(ucs2(QStringLiteral("lumetra_fake")));
        if (type == TransactionManager) {
            const quint16 kind = request.size() >= 2 ? qFromLittleEndian<quint16>(request.constData()) : 0;
            if (kind == BeginTransaction)
                return send(environment(8, char(8) + Transaction, QByteArray(1, '\0')) + done());
            return send(environment(kind == CommitTransaction ? 9 : 10, QByteArray(1, '\0'), char(8) + Transaction) + done());
        }
        if (type == Batch)
            return send(source ? columns() + rows() + done(DoneCount, std::size(FakeTds::Values)) : done());
        if (type != Rpc)
            return send(done());
        // A procedure by its number, or by its name.
        const bool numbered = request.startsWith("\xFF\xFF");
        const quint16 number = numbered && request.size() >= 4 ? qFromLittleEndian<quint16>(request.constData() + 2) : 0;
        const bool runs = number == ExecuteProcedure || (!numbered && request.contains(ucs2(QStringLiteral("sp_execute"))));
        if (number == PrepareProcedure && source) {
            // The statement's columns and the handle it runs by, an output parameter.
            const QByteArray handle = ReturnValueToken + little(0, 2) + shortText(QStringLiteral("@handle")) + char(1)
                + little(0, 4) + little(0, 2) + bytes({IntegerType, 4, 4}) + little(1, 4);
            return send(columns() + ReturnStatusToken + little(0, 4) + handle + done(0, 0, DoneProcedureToken));
        }
        if (runs && m_misbehaviour == Misbehaviour::SilentOnRows) {
            m_c.ignoreEverything();
            return false;
        }
        if (runs)
            return send(columns() + rows() + done(DoneMore | DoneCount, std::size(FakeTds::Values), DoneInProcedureToken)
                        + ReturnStatusToken + little(0, 4) + done(0, 0, DoneProcedureToken));
        return send(done(0, 0, DoneProcedureToken));
    }

    // One message of the client, over as many packets as it takes.
    bool readMessage(char& type, QByteArray& message)
    {
        message.clear();
        for (;;) {
            char head[8];
            QByteArray body;
            if (!m_c.read(head, 8))
                return false;
            const int length = qFromBigEndian<quint16>(head + 2);
            if (length < 8 || !m_c.readBytes(body, std::size_t(length - 8)))
                return false;
            type = head[0];
            message += body;
            if (head[1] & EndOfMessage)
                return true;
        }
    }

    bool send(const QByteArray& tokens)
    {
        const int length = int(tokens.size()) + 8;
        const char head[8] = {Reply, EndOfMessage, char(length >> 8), char(length & 0xFF), 0, 55, 1, 0};
        return m_c.write(QByteArray(head, 8) + tokens);
    }
};

} // namespace

FakeTds::FakeTds(Misbehaviour misbehaviour)
    : FakeDatabase(QStringLiteral("SQLNCLI10"), conversations<Conversation>(this, misbehaviour))
{
}

QString FakeTds::connectionText(const QString& more) const
{
    return QStringLiteral("Provider=SQLNCLI10.1;Data Source=127.0.0.1,%1;Initial Catalog=fake;%2").arg(port()).arg(more);
}

} // namespace testing_support
