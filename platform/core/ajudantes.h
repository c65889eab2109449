#pragma once
// Helper threads for work in parallel (the bank files' lines and titles). They are kept between
// uses: each keeps the memory it was given, which the next file reuses instead of new pages.
// They have one owner here: started when first needed, stopped and joined by PararAjudantes
// (the module's LibExit), before the process forks (the child starts its own when it needs
// them) and when the library is unloaded or the process ends.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace orvex {

// How many helpers a task of many parts may use at once.
int QuantosAjudantes();

// The helpers finish what was handed to them, end and are joined; the next use starts them
// again. Not to be called from a helper's run.
void PararAjudantes();

// This thread's own T, made at its first use and destroyed when the thread ends: a cache that
// each helper keeps without a lock.
template <class T>
T& PorThread() {
    thread_local T valor;
    return valor;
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
