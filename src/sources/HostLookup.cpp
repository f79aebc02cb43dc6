/*
 * Turns a host name into numeric addresses. A host that is already numeric comes back at once,
 * without a thread; a name goes to getaddrinfo() through DetachedCall, whose wait ends at the
 * interrupt or the time limit. A name that cannot be resolved gives an empty list, not an
 * exception.
 */
#include "sources/HostLookup.h"

#include "sources/DetachedCall.h"
#include "sources/WireLimits.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace sources {

namespace {

QString numericAddress(const sockaddr* address, socklen_t length)
{
    char text[NI_MAXHOST];
    if (getnameinfo(address, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return QString::fromLatin1(text);
}

QStringList lookUpHost(const QByteArray& name)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the system may list an address once for each type; the contains()
    // check below drops repeats that remain.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    QStringList addresses;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) == 0) {
        for (const addrinfo* a = found; a; a = a->ai_next)
            if (const QString text = numericAddress(a->ai_addr, a->ai_addrlen); !text.isEmpty() && !addresses.contains(text))
                addresses.append(text);
        freeaddrinfo(found);
    }
    return addresses;
}

} // namespace

bool HostLookup::isNumeric(const QString& host)
{
    const QByteArray text = host.toLatin1();
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.constData(), address) == 1 || inet_pton(AF_INET6, text.constData(), address) == 1;
}

QStringList HostLookup::addresses(const QString& host, int seconds, const ConnectionInterrupt& interrupt)
{
    if (isNumeric(host))
        return {host};
    // A list of strings needs no preparing for the other thread and no disposal beyond its
    // destructor.
    const auto nothing = [](QStringList&) {};
    DetachedCall::Wait wait;
    wait.seconds = seconds;
    wait.tooLong = WireLimits::connectTooLong(seconds);
    // The name is captured by value, because a look-up left behind can outlive this call and its
    // host argument.
    return DetachedCall::run<QStringList>([name = host.toUtf8()] { return lookUpHost(name); }, nothing, nothing, wait,
                                          interrupt, QStringLiteral("The server's name cannot be looked up."));
}

} // namespace sources
