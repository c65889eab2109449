/*
 * Runs tasks on a few long-lived threads and lets a caller wait for the runs it queued. All runs
 * pass through one locked queue shared by the process; each TAjudantes counts its own, and Esperar
 * or the destructor blocks until that count is zero. TEquipe adds a stop flag and signal, and
 * EmPartes shares a range between helpers and the calling thread.
 */
#include "boleto/ajudantes.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>

namespace boleto {

namespace {

// Threads that wait for runs and are never ended: an idle one costs nothing, and each keeps
// the memory the allocator gave it.
class TPool {
public:
    explicit TPool(int AThreads) {
        for (int i = 0; i < AThreads; ++i) std::thread([this] { Rodar(); }).detach();
    }

    void Executar(std::function<void()> ATarefa) {
        {
            const std::lock_guard trava(fTrava);
            fFila.push_back(std::move(ATarefa));
        }
        fSinal.notify_one();
    }

private:
    void Rodar() {
        for (;;) {
            std::function<void()> tarefa;
            {
                std::unique_lock trava(fTrava);
                fSinal.wait(trava, [this] { return !fFila.empty(); });
                tarefa = std::move(fFila.front());
                fFila.pop_front();
            }
            // Run without the lock, so other threads can queue and take tasks meanwhile. A task
            // must not throw: an exception leaving the thread ends the process.
            tarefa();
        }
    }

    std::mutex fTrava;
    std::condition_variable fSinal;
    std::deque<std::function<void()>> fFila;
};

TPool& Pool() {
    // Never freed: its threads wait on it until the process ends.
    static TPool* pool = new TPool(QuantosAjudantes());
    return *pool;
}

}  // namespace

// hardware_concurrency may return 0 when unknown, which gives 2 here; 16 gives 8.
int QuantosAjudantes() { return int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)); }

TAjudantes::TAjudantes(int AQuantos, std::function<void()> ATarefa,
                       const std::function<void()>& AParar)
    : fTarefa(std::move(ATarefa)) {
    try {
        for (int i = 0; i < AQuantos; ++i) {
            {
                const std::lock_guard trava(fTrava);
                // Counted before queueing, since a fast run could otherwise finish before it was
                // counted.
                ++fAtivos;
            }
            Pool().Executar([this] {
                fTarefa();
                const std::lock_guard trava(fTrava);
                // Notified under the lock, so the waiter cannot return and destroy this object
                // before the call ends.
                if (--fAtivos == 0) fFim.notify_all();
            });
        }
    } catch (...) {
        // The run that could not be queued is not waited for; those queued are.
        {
            const std::lock_guard trava(fTrava);
            --fAtivos;
        }
        if (AParar) AParar();
        // The destructor does not run when a constructor throws, so the queued runs, which use
        // this object, are awaited here.
        Esperar();
        throw;
    }
}

TAjudantes::~TAjudantes() { Esperar(); }

void TAjudantes::Esperar() {
    std::unique_lock trava(fTrava);
    fFim.wait(trava, [this] { return fAtivos == 0; });
}

void TEquipe::Iniciar(int AQuantos, std::function<void()> ATarefa) {
    fAjudantes =
        std::make_unique<TAjudantes>(AQuantos, std::move(ATarefa), [this] { Sinalizar(); });
}

void TEquipe::Parar() {
    Sinalizar();
    if (fAjudantes) fAjudantes->Esperar();
}

void TEquipe::Sinalizar() {
    {
        const std::lock_guard trava(fTrava);
        fFim = true;
    }
    fSinal.notify_all();
}

void EmPartes(int AQuantidade, int APorParte, const std::function<void(int, int)>& AFazer) {
    // Rounds up: 10 items by 4 make 3 parts, the last covering 8 to 10.
    const int partes = (AQuantidade + APorParte - 1) / APorParte;
    if (partes < 2) {
        if (AQuantidade > 0) AFazer(0, AQuantidade);
        return;
    }
    std::atomic<int> proxima{0};
    const auto trabalhar = [&] {
        for (int p = proxima++; p < partes; p = proxima++)
            AFazer(p * APorParte, std::min(AQuantidade, (p + 1) * APorParte));
    };
    // One fewer helper, as this thread works too. Declared after proxima, it is destroyed first
    // and waits while the captured locals still exist.
    TAjudantes ajudantes(std::min(partes, QuantosAjudantes()) - 1, trabalhar);
    trabalhar();
}

}  // namespace boleto
