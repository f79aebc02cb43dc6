#include "sources/HostLookup.h"

#include "sources/ConnectionInterrupt.h"
#include "sources/OleDbError.h"
#include "sources/WireLimits.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sources {

namespace {

// Shared by the session and the look-up's thread; the last of them to let go closes the descriptor.
struct LookupAnswer {
    LookupAnswer()
        : done(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }
    ~LookupAnswer()
    {
        if (done >= 0)
            ::close(done);
    }
    LookupAnswer(const LookupAnswer&) = delete;
    LookupAnswer& operator=(const LookupAnswer&) = delete;

    int done;
    std::mutex mutex;
    QStringList addresses;
};

QString numericAddress(const sockaddr* address, socklen_t length)
{
    char text[NI_MAXHOST];
    if (getnameinfo(address, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return QString::fromLatin1(text);
}

void lookUpHost(const QByteArray& name, const std::shared_ptr<LookupAnswer>& answer)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    QStringList addresses;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) == 0) {
        for (const addrinfo* a = found; a; a = a->ai_next)
            if (const QString text = numericAddress(a->ai_addr, a->ai_addrlen); !text.isEmpty() && !addresses.contains(text))
                addresses.append(text);
        freeaddrinfo(found);
    }
    std::lock_guard<std::mutex> lock(answer->mutex);
    answer->addresses = addresses;
    const std::uint64_t one = 1;
    while (::write(answer->done, &one, sizeof one) < 0 && errno == EINTR) {
    }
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
    auto answer = std::make_shared<LookupAnswer>();
    const auto refuse = [] {
        throw OleDbError(OleDbError::ProviderFailure, QStringLiteral("The server's name cannot be looked up."));
    };
    if (answer->done < 0)
        refuse();
    try {
        std::thread(lookUpHost, host.toUtf8(), answer).detach();
    } catch (const std::system_error&) {
        refuse();
    }
    const QDeadlineTimer deadline(qint64(seconds) * 1000);
    pollfd waits[2] = {{answer->done, POLLIN, 0}, {interrupt.wakeDescriptor(), POLLIN, 0}};
    for (;;) {
        if (interrupt.interrupted())
            throw OleDbError(OleDbError::ProviderFailure, ConnectionInterrupt::stoppedText());
        {
            std::lock_guard<std::mutex> lock(answer->mutex);
            std::uint64_t count = 0;
            if (::read(answer->done, &count, sizeof count) == sizeof count)
                return answer->addresses;
        }
        if (deadline.hasExpired())
            throw OleDbError(OleDbError::ProviderFailure, WireLimits::connectTooLong(seconds));
        ::poll(waits, waits[1].fd >= 0 ? 2 : 1, int(qMin<qint64>(deadline.remainingTime(), 100)));
    }
}

} // namespace sources
