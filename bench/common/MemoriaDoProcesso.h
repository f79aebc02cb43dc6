#pragma once

// The process's resident memory as the kernel counts it (/proc/self), for the benchmarks' peak-memory counters.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace memoria_do_processo {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 where there is none.
inline qint64 kbDoProcesso(const char* campo)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linha : status.readAll().split('\n'))
        if (linha.startsWith(campo))
            return linha.mid(qstrlen(campo)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts the process's resident peak (VmHWM) again from what is resident now.
inline void zerarPicoDeMemoria()
{
    QFile limpar(QStringLiteral("/proc/self/clear_refs"));
    if (limpar.open(QIODevice::WriteOnly))
        limpar.write("5");
}

// The growth of the resident peak over what is resident now, in kB, while f runs.
template <class F>
qint64 crescimentoDoPicoKb(F&& f)
{
    zerarPicoDeMemoria();
    const qint64 inicio = kbDoProcesso("VmRSS:");
    f();
    return kbDoProcesso("VmHWM:") - inicio;
}

} // namespace memoria_do_processo
