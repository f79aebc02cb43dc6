#include "views/AvisoPorLote.h"

#include <QMetaObject>
#include <QTimer>

AvisoPorLote::AvisoPorLote(std::function<void()> mostrar, std::function<bool()> emCurso, QObject* pai)
    : QObject(pai), m_mostrar(std::move(mostrar)), m_emCurso(std::move(emCurso))
{
}

void AvisoPorLote::Pedir()
{
    if (m_pedido)
        return;
    m_pedido = true;
    Enfileirar();
}

void AvisoPorLote::Enfileirar()
{
    // During the action a timer, not the queue: a queued look would run at every pass of a loop
    // that the action holds open, and keep it from sleeping.
    if (m_emCurso()) {
        QTimer::singleShot(kEspera, this, [this] { Enfileirar(); });
        return;
    }
    // Queued after the action: behind every check it left waiting.
    QMetaObject::invokeMethod(this, [this] { Mostrar(); }, Qt::QueuedConnection);
}

void AvisoPorLote::Mostrar()
{
    if (m_emCurso()) {
        Enfileirar();
        return;
    }
    struct Fim {
        bool& pedido;
        ~Fim() { pedido = false; }
    } fim{m_pedido};
    m_mostrar();
}
