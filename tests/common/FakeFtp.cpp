/*
 * Runs the two halves of an FTP server on separate ports and threads: converse answers commands,
 * and send delivers the file on a data connection. They meet only in two counters. RETR raises
 * m_requested, which releases the waiting data connection, and send raises m_sent, which lets the
 * control connection report the end.
 */
#include "common/FakeFtp.h"

#include <chrono>
#include <thread>

namespace testing_support {

namespace {

// One command line of the client, without its line end; false once the client has gone.
bool readLine(FakeConnection& c, QByteArray* line)
{
    line->clear();
    char ch = 0;
    // Text still without a line end when reading stops is not taken as a command: the result is
    // false.
    while (c.read(&ch, 1)) {
        if (ch == '\n') {
            if (line->endsWith('\r'))
                line->chop(1);
            return true;
        }
        line->append(ch);
    }
    return false;
}

} // namespace

FakeFtp::FakeFtp(QByteArray name, QByteArray content, Pace pace, bool tellsSize)
    : m_name(std::move(name))
    , m_content(std::move(content))
    , m_pace(pace)
    , m_tellsSize(tellsSize)
    , m_data([this](FakeConnection& c) { send(c); })
    , m_control([this](FakeConnection& c) { converse(c); })
{
}

template <class Condition>
bool FakeFtp::waitUntil(const FakeConnection& c, Condition condition)
{
    // Polls every 10 ms and looks at stopping() each round, so a connection waiting for a transfer
    // that never comes still ends with the server.
    while (!condition()) {
        if (c.stopping())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void FakeFtp::send(FakeConnection& c)
{
    // A client opens the data connection before it sends RETR, so the file has to wait here for
    // the request.
    if (!waitUntil(c, [this] { return m_requested.load() > m_sent.load(); }))
        return;
    // A transfer counts only when all its bytes were written; if the client leaves halfway, m_sent
    // stays as it was.
    if (m_pace.chunk == 0 ? c.write(m_content) : c.writePaced(m_content, m_pace.chunk, m_pace.everyMs))
        ++m_sent;
}

void FakeFtp::converse(FakeConnection& c)
{
    const auto reply = [&](const QByteArray& text) { return c.write(text + "\r\n"); };
    if (!reply("220 Fake FTP ready"))
        return;
    QByteArray line;
    while (readLine(c, &line)) {
        const qsizetype blank = line.indexOf(' ');
        const QByteArray command = (blank < 0 ? line : line.left(blank)).toUpper();
        const QByteArray argument = blank < 0 ? QByteArray() : line.mid(blank + 1);
        bool ok = true;
        // PASV gives the port as two bytes: 50000 is sent as 195,80, since 195 * 256 + 80 = 50000.
        // A RETR for another name falls through to the 502 answer.
        if (command == "USER")
            ok = reply("331 Password, please");
        else if (command == "PASS")
            ok = reply("230 Signed in");
        else if (command == "PWD")
            ok = reply("257 \"/\"");
        else if (command == "CWD")
            ok = reply("250 Folder entered");
        else if (command == "TYPE" || command == "NOOP")
            ok = reply("200 OK");
        else if (command == "SIZE" && !m_tellsSize)
            ok = reply("502 Not implemented");
        else if (command == "SIZE")
            ok = reply(argument == m_name ? "213 " + QByteArray::number(m_content.size()) : QByteArray("550 No such file"));
        else if (command == "EPSV")
            ok = reply("229 Entering Extended Passive Mode (|||" + QByteArray::number(m_data.port()) + "|)");
        else if (command == "PASV")
            ok = reply("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(m_data.port() >> 8) + ','
                       + QByteArray::number(m_data.port() & 0xFF) + ')');
        else if (command == "RETR" && argument == m_name) {
            // The number of this transfer: the first gets 1 and is complete once m_sent reaches 1.
            const int transfer = ++m_requested;
            ok = reply("150 Sending the file") && waitUntil(c, [&] { return m_sent.load() >= transfer; })
                 && reply("226 Transfer complete");
        } else if (command == "QUIT") {
            reply("221 Goodbye");
            return;
        } else
            ok = reply("502 Not implemented");
        // A failed write or a stopped wait ends the conversation.
        if (!ok)
            return;
    }
}

} // namespace testing_support
