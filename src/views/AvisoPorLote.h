#pragma once

#include <QObject>

#include <functional>

// A warning that one action makes several views raise, shown once, after the action. The views of a
// dashboard check their results from the event queue once an action has changed them, also from the
// yields inside the action (a chart's refill lets the queue run). The first request waits until the
// action is over (`emCurso` false), then queues the warning behind every check the action left
// waiting; the requests that come before it is shown, or while it is up, join it.
class AvisoPorLote : public QObject {
    Q_OBJECT
public:
    AvisoPorLote(std::function<void()> mostrar, std::function<bool()> emCurso, QObject* pai = nullptr);

    void Pedir();
    // True from the first request until the warning has been shown and closed.
    bool Pedido() const { return m_pedido; }

    // How long a warning asked for during an action waits before it looks again, in milliseconds.
    static constexpr int kEspera = 20;

private:
    void Enfileirar();
    void Mostrar();

    std::function<void()> m_mostrar;
    std::function<bool()> m_emCurso;
    bool m_pedido = false;
};
