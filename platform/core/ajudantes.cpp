#include "platform/core/ajudantes.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>
#include <vector>

namespace orvex {

namespace {

// Threads that wait for runs, started when the first run is handed out: an idle one costs
// nothing, and each keeps the memory the allocator gave it. Stopping ends those running (they
// finish what is queued first) and the next run starts new ones.
class TPool {
public:
    explicit TPool(int AThreads) : fQuantos(AThreads) {}
    ~TPool() { Parar(); }

    void Executar(std::function<void()> ATarefa) {
        {
            const std::lock_guard trava(fTrava);
            if (fThreads.empty()) Iniciar();
            fFila.push_back(std::move(ATarefa));
        }
        fSinal.notify_one();
    }

    void Parar() {
        std::vector<std::thread> threads;
        {
            const std::lock_guard trava(fTrava);
            // Those of this generation end once the queue is empty; a run handed out from
            // now on starts threads of the next one.
            ++fGeracao;
            threads.swap(fThreads);
        }
        fSinal.notify_all();
        for (std::thread& t : threads) t.join();
    }

private:
    // Under fTrava.
    void Iniciar() {
        for (int i = 0; i < fQuantos; ++i)
            fThreads.emplace_back([this, geracao = fGeracao] { Rodar(geracao); });
    }

    void Rodar(unsigned AGeracao) {
        for (;;) {
            std::function<void()> tarefa;
            {
                std::unique_lock trava(fTrava);
                fSinal.wait(trava, [&] { return !fFila.empty() || AGeracao != fGeracao; });
                if (fFila.empty()) return;
                tarefa = std::move(fFila.front());
                fFila.pop_front();
            }
            tarefa();
        }
    }

    const int fQuantos;
    std::mutex fTrava;
    std::condition_variable fSinal;
    std::deque<std::function<void()>> fFila;
    std::vector<std::thread> fThreads;
    unsigned fGeracao = 0;
};

// Whether the pool was ever made: stopping a pool that never ran makes nothing.
std::atomic<bool> poolFeito{false};

TPool& Pool() {
    // Destroyed, its threads joined, when the process ends or the library holding it is
    // unloaded. A forked child has none of the parent's threads: they are stopped before the
    // fork, and each side starts new ones when it needs them.
    static TPool pool(QuantosAjudantes());
    static const int antesDoFork = pthread_atfork([] { Pool().Parar(); }, nullptr, nullptr);
    (void)antesDoFork;
    poolFeito.store(true, std::memory_order_release);
    return pool;
}

}  // namespace

int QuantosAjudantes() { return int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)); }

void PararAjudantes() {
    if (poolFeito.load(std::memory_order_acquire)) Pool().Parar();
}

TAjudantes::TAjudantes(int AQuantos, std::function<void()> ATarefa,
                       const std::function<void()>& AParar)
    : fTarefa(std::move(ATarefa)) {
    try {
        for (int i = 0; i < AQuantos; ++i) {
            {
                const std::lock_guard trava(fTrava);
                ++fAtivos;
            }
            Pool().Executar([this] {
                fTarefa();
                const std::lock_guard trava(fTrava);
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
    TAjudantes ajudantes(std::min(partes, QuantosAjudantes()) - 1, trabalhar);
    trabalhar();
}

}  // namespace orvex
