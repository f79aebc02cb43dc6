/*
 * Turns a session's two timeouts into the limits of one server conversation, and words the
 * messages for a server that oversteps them.
 */
#include "sources/WireLimits.h"

namespace sources {

namespace {

// A shift by 20 bits divides by 1024 * 1024 and rounds down, so StepBytes reads as 64.
QString megabytes(qint64 bytes) { return QString::number(bytes >> 20); }

} // namespace

WireLimits WireLimits::of(int connectionTimeout, int commandTimeout)
{
    WireLimits limits;
    limits.connectSeconds = connectionTimeout > 0 ? connectionTimeout : 60;
    // A command timeout of 30 gives 35 s for replies and rows alike; 0 gives 65 s for a reply but
    // leaves rows without limit.
    limits.replySeconds = (commandTimeout > 0 ? commandTimeout : 60) + ServerGraceSeconds;
    limits.rowsSeconds = commandTimeout > 0 ? commandTimeout + ServerGraceSeconds : 0;
    return limits;
}

QString WireLimits::connectTooLong(int seconds)
{
    return QStringLiteral("The server did not complete the connection within %1 s.").arg(seconds);
}

QString WireLimits::openingTooLarge()
{
    return QStringLiteral("The server sent more than %1 MB while the connection opened.").arg(megabytes(StepBytes));
}

QString WireLimits::replyTooLarge(qint64 bytes)
{
    return QStringLiteral("The server sent more than %1 MB in one reply; the read was stopped.").arg(megabytes(bytes));
}

QString WireLimits::noAnswer(int seconds) { return QStringLiteral("The server did not answer within %1 s.").arg(seconds); }

QString WireLimits::moreRowsThanAsked() { return QStringLiteral("The server sent more rows than were asked for."); }

} // namespace sources
