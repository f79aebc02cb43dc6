/*
 * Runs the work on a second thread and waits for it on the calling one. The worker keeps what was
 * thrown, then sets pronto under the mutex and notifies, while the caller waits in slices of 20 ms
 * with a call of ceder between them.
 */
#include "datasources/SemTravarJanela.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

void SemTravarJanela::Executar(const std::function<void()>& trabalho, const std::function<void()>& ceder)
{
    std::mutex guarda;
    std::condition_variable aviso;
    bool pronto = false;
    std::exception_ptr erro;
    std::thread executor;
    try {
        executor = std::thread([&] {
            try {
                trabalho();
            } catch (...) {
                erro = std::current_exception();
            }
            std::lock_guard<std::mutex> trava(guarda);
            pronto = true;
            aviso.notify_all();
        });
    } catch (const std::system_error&) {
        // Without a thread to spare the work runs here, the window waiting for it.
        trabalho();
        return;
    }
    for (;;) {
        {
            std::unique_lock<std::mutex> trava(guarda);
            if (aviso.wait_for(trava, std::chrono::milliseconds(20), [&] { return pronto; }))
                break;
        }
        // Runs with the mutex released, so the worker can report its end meanwhile.
        ceder();
    }
    // The worker uses these locals by reference, so it is joined before they go.
    executor.join();
    if (erro)
        std::rethrow_exception(erro);
}
