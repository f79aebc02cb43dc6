/*
 * Holds one inotify descriptor on a folder; abertos() drains its queued open events into a list of
 * names.
 */
#include "common/AberturasVigiadas.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace testing_support {

AberturasVigiadas::AberturasVigiadas(const QString& pasta)
    : m_vigia(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_vigia >= 0 && inotify_add_watch(m_vigia, QFile::encodeName(pasta).constData(), IN_OPEN) < 0) {
        close(m_vigia);
        m_vigia = -1;
    }
}

AberturasVigiadas::~AberturasVigiadas()
{
    if (m_vigia >= 0)
        close(m_vigia);
}

QStringList AberturasVigiadas::abertos()
{
    QStringList nomes;
    alignas(inotify_event) std::array<char, 4096> lido;
    for (;;) {
        const ssize_t n = read(m_vigia, lido.data(), lido.size());
        // The descriptor does not block: with the queue empty read() returns -1, which ends the
        // loop instead of waiting.
        if (n <= 0)
            return nomes;
        for (ssize_t i = 0; i < n;) {
            inotify_event evento;
            std::memcpy(&evento, lido.data() + i, sizeof evento);
            if (evento.len > 0)
                nomes << QFile::decodeName(lido.data() + i + sizeof evento);
            // Records vary in size: len counts the name and its null padding, so this lands on the
            // next record.
            i += ssize_t(sizeof evento + evento.len);
        }
    }
}

} // namespace testing_support
