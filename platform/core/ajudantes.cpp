#include "platform/core/ajudantes.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace orvex {

namespace {

// Set on the pool's own threads: a fork made from one of them must not wait for the helpers.
thread_local bool ehAjudante = false;

// Threads that wait for runs, started when the first run is handed out: an idle one costs
// nothing, and each keeps the memory the allocator gave it. Stopping ends those running (they
// finish what is queued first) and the next run starts new ones. The threads are kept as plain
// pthread_t: a forked child must be able to forget the parent's without touching them.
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
        std::vector<pthread_t> threads;
        {
            const std::lock_guard trava(fTrava);
            // Those of this generation end once the queue is empty; a run handed out from
            // now on starts threads of the next one.
            ++fGeracao;
            threads.swap(fThreads);
        }
        fSinal.notify_all();
        for (pthread_t t : threads) pthread_join(t, nullptr);
    }

    // Before a fork. From any other thread the helpers are stopped and joined, so the child
    // misses none. A helper cannot join itself, nor wait for the others (they may be waiting
    // for the very work it is doing): from a helper they go on in the parent. Either way the
    // pool's lock is held across the fork, so that the child finds it free.
    void AntesDoFork() {
        if (!ehAjudante) Parar();
        fTrava.lock();
    }
    void DepoisDoForkNoPai() { fTrava.unlock(); }
    // The child has only the thread that forked: the helpers listed, and the runs queued for
    // them, are the parent's. It starts helpers of its own when it next needs them. The
    // condition variable still counts the parent's helpers that waited on it (glibc keeps its
    // waiters in it) and would hold the child's signals for them for ever: the child makes a
    // new one in its place, without destroying the old one (that would wait for its waiters).
    void DepoisDoForkNoFilho() {
        new (&fSinal) std::condition_variable;
        fThreads.clear();
        fFila.clear();
        ++fGeracao;
        ehAjudante = false;  // this thread is no helper of the child's pool
        fTrava.unlock();
    }

private:
    struct TInicio {
        TPool* pool;
        unsigned geracao;
    };

    static void* Entrada(void* AInicio) {
        const std::unique_ptr<TInicio> inicio(static_cast<TInicio*>(AInicio));
        ehAjudante = true;
        inicio->pool->Rodar(inicio->geracao);
        return nullptr;
    }

    // Under fTrava.
    void Iniciar() {
        fThreads.reserve(std::size_t(fQuantos));
        for (int i = 0; i < fQuantos; ++i) {
            auto inicio = std::make_unique<TInicio>(TInicio{this, fGeracao});
            pthread_t t{};
            if (const int erro = pthread_create(&t, nullptr, &Entrada, inicio.get()))
                throw std::system_error(erro, std::generic_category(), "pthread_create");
            inicio.release();  // the thread's now
            fThreads.push_back(t);
        }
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
    std::vector<pthread_t> fThreads;
    unsigned fGeracao = 0;
};

// Whether the pool was ever made: stopping a pool that never ran makes nothing.
std::atomic<bool> poolFeito{false};

TPool& Pool() {
    // Destroyed, its threads joined, when the process ends or the library holding it is
    // unloaded (which also takes back the fork handlers).
    static TPool pool(QuantosAjudantes());
    static const int antesDoFork =
        pthread_atfork([] { Pool().AntesDoFork(); }, [] { Pool().DepoisDoForkNoPai(); },
                       [] { Pool().DepoisDoForkNoFilho(); });
    (void)antesDoFork;
    poolFeito.store(true, std::memory_order_release);
    return pool;
}

std::string LeTexto(const std::filesystem::path& caminho) {
    std::ifstream f(caminho);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

namespace detalhe {

std::string CgroupV2(const std::string& AProcSelfCgroup) {
    std::istringstream linhas(AProcSelfCgroup);
    for (std::string linha; std::getline(linhas, linha);)
        if (linha.starts_with("0::")) return linha.substr(3);
    return {};
}

int CpusDaCota(const std::string& AMontagem, const std::string& ACgroup) {
    namespace fs = std::filesystem;
    fs::path raiz = fs::path(AMontagem).lexically_normal();
    if (!raiz.has_filename()) raiz = raiz.parent_path();
    const fs::path relativo = fs::path(ACgroup).relative_path().lexically_normal();
    // A cgroup outside the part of the tree this process sees (shown from "..") is read from the
    // top of what it sees.
    fs::path pasta = raiz;
    if (!relativo.empty() && relativo != "." && *relativo.begin() != "..") pasta /= relativo;
    if (!pasta.has_filename()) pasta = pasta.parent_path();
    int menor = 0;
    // Each cgroup on the way up may set its own quota; the strictest one holds.
    for (;; pasta = pasta.parent_path()) {
        std::istringstream cpuMax(LeTexto(pasta / "cpu.max"));
        std::string cota;
        long long periodo = 0;
        if (cpuMax >> cota >> periodo && cota != "max" && periodo > 0) {
            char* fim = nullptr;
            const long long microssegundos = std::strtoll(cota.c_str(), &fim, 10);
            if (*fim == '\0' && microssegundos > 0) {
                const long long cpus = (microssegundos + periodo - 1) / periodo;
                const int n = int(std::min<long long>(cpus, 1 << 20));
                if (menor == 0 || n < menor) menor = n;
            }
        }
        if (pasta == raiz || pasta.parent_path() == pasta) break;
    }
    return menor;
}

int CpusPermitidas() {
    int cpus = 0;
    // The mask grows with the machine: more than 1024 CPUs need a larger set.
    for (int tamanho = 1024; tamanho <= (1 << 16) && cpus == 0; tamanho *= 2) {
        cpu_set_t* conjunto = CPU_ALLOC(tamanho);
        if (!conjunto) break;
        const std::size_t bytes = CPU_ALLOC_SIZE(tamanho);
        if (sched_getaffinity(0, bytes, conjunto) == 0) cpus = CPU_COUNT_S(bytes, conjunto);
        const bool pequeno = cpus == 0 && errno == EINVAL;
        CPU_FREE(conjunto);
        if (!pequeno) break;
    }
    if (cpus <= 0) cpus = int(std::max(1u, std::thread::hardware_concurrency()));
    const int cota = CpusDaCota("/sys/fs/cgroup", CgroupV2(LeTexto("/proc/self/cgroup")));
    return cota > 0 ? std::min(cpus, cota) : cpus;
}

}  // namespace detalhe

int QuantosAjudantes() {
    static const int quantos = std::clamp(detalhe::CpusPermitidas(), 2, 8);
    return quantos;
}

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
