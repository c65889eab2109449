#pragma once
// Helper threads for work in parallel (the bank files' lines and titles). They are kept between
// uses: each keeps the memory it was given, which the next file reuses instead of new pages.
// They have one owner here: started when first needed, stopped and joined by PararAjudantes
// (the module's LibExit), before the process forks (the child starts its own when it needs
// them) and when the library is unloaded or the process ends. A fork made from a helper's run
// leaves the parent's helpers running; the child, which has only the forking thread, forgets
// them and what was queued for them (such a child should exec or _exit, as after any fork of a
// process with threads; the helpers still work there). There are as many as the CPUs the
// process may use (its affinity mask and cgroup CPU quota), from 2 to 8.

#include <pthread.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

namespace orvex {

// How many helpers a task of many parts may use at once.
int QuantosAjudantes();

// The helpers finish what was handed to them, end and are joined; the next use starts them
// again. Not to be called from a helper's run.
void PararAjudantes();

namespace detalhe {

// The CPUs the calling thread may run on (its affinity mask, which a cgroup's cpuset narrows
// too), capped by the cgroup v2 CPU quota of the process where one is set.
int CpusPermitidas();

// The CPU quota of cgroup `ACgroup` (as /proc/self/cgroup names it) of the cgroup v2 tree
// mounted at `AMontagem`, and of the cgroups above it: the strictest "cpu.max", in whole CPUs
// rounded up; 0 when none sets one.
int CpusDaCota(const std::string& AMontagem, const std::string& ACgroup);

// The cgroup v2 path in the text of /proc/self/cgroup (its "0::" line); empty when none.
std::string CgroupV2(const std::string& AProcSelfCgroup);

// The T of every thread that asked for one, each destroyed when its thread ends or, for the
// threads still living, when the library holding this is unloaded (or the process ends). A
// thread_local with a destructor would instead keep the library loaded for as long as any
// thread that used it lives, the host's own thread included, and a new load would find the old
// one still there.
template <class T>
class TValoresPorThread {
public:
    static TValoresPorThread& Instancia() {
        static TValoresPorThread instancia;
        return instancia;
    }

    T& Valor() {
        if (void* v = pthread_getspecific(chave_)) return *static_cast<T*>(v);
        auto valor = std::make_unique<T>();
        {
            const std::lock_guard trava(trava_);
            vivos_.insert(valor.get());
        }
        if (pthread_setspecific(chave_, valor.get()) != 0) {
            Solta(valor.release());
            throw std::bad_alloc();
        }
        return *valor.release();
    }

    ~TValoresPorThread() {
        // No thread's end reaches this object any more; what is left is freed here.
        pthread_key_delete(chave_);
        for (T* v : vivos_) delete v;
    }

private:
    TValoresPorThread() {
        if (pthread_key_create(&chave_, &FimDaThread) != 0) throw std::bad_alloc();
    }
    static void FimDaThread(void* v) { Instancia().Solta(static_cast<T*>(v)); }
    void Solta(T* v) {
        {
            const std::lock_guard trava(trava_);
            vivos_.erase(v);
        }
        delete v;
    }

    pthread_key_t chave_{};
    std::mutex trava_;
    std::unordered_set<T*> vivos_;
};

}  // namespace detalhe

// This thread's own T, made at its first use and destroyed when the thread ends: a cache that
// each helper keeps without a lock.
template <class T>
T& PorThread() {
    return detalhe::TValoresPorThread<T>::Instancia().Valor();
}

// AFazer(de, ate) for each stretch of APorParte of [0, AQuantidade), on the helpers and this
// thread, each stretch once, in no set order; returns when all are done. Fewer than two
// stretches are done on this thread alone. AFazer must not throw.
void EmPartes(int AQuantidade, int APorParte, const std::function<void(int, int)>& AFazer);

// AQuantos runs of ATarefa on the helper threads, waited for by Esperar and at destruction:
// whatever the runs use must outlive this object. A run that could not start before Esperar
// still runs, and is waited for. When not all can be queued, AParar is called (it must make
// the runs that wait for work end), those queued are waited for and the error is raised.
class TAjudantes {
public:
    TAjudantes(int AQuantos, std::function<void()> ATarefa,
               const std::function<void()>& AParar = {});
    ~TAjudantes();
    TAjudantes(const TAjudantes&) = delete;
    TAjudantes& operator=(const TAjudantes&) = delete;

    void Esperar();

private:
    std::function<void()> fTarefa;
    std::mutex fTrava;
    std::condition_variable fFim;
    int fAtivos = 0;
};

// Helpers that wait for work handed out under fTrava, are woken through fSinal, and end once
// fFim is set and no work is left. A class built on it calls Parar in its destructor: the
// helpers use its members.
class TEquipe {
public:
    TEquipe() = default;
    TEquipe(const TEquipe&) = delete;
    TEquipe& operator=(const TEquipe&) = delete;

protected:
    ~TEquipe() = default;

    // AQuantos helpers running ATarefa.
    void Iniciar(int AQuantos, std::function<void()> ATarefa);
    bool Iniciada() const { return fAjudantes != nullptr; }
    // The helpers finish what they were handed and end; returns when they have.
    void Parar();

    std::mutex fTrava;
    std::condition_variable fSinal;
    bool fFim = false;

private:
    void Sinalizar();

    std::unique_ptr<TAjudantes> fAjudantes;
};

}  // namespace orvex
