/*
 * Turns a function index into an address: the library is opened if no handle is held, the name is
 * looked up, and the result goes into the address table shared with the entry points. A mutex
 * guards only the opening; the handle and the addresses are published atomically.
 */
#include "platform/lazyload/carga_tardia.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace orvex::lazyload {

namespace {
std::string UltimoErro() {
    const char* e = dlerror();
    return e ? std::string(e) : std::string("erro desconhecido");
}
}  // namespace

TBibliotecaTardia::~TBibliotecaTardia() {
    void* h = handle_.exchange(nullptr);
    if (!h) return;
    // A call after this opens the library again instead of jumping into an unmapped one.
    for (unsigned i = 0; i < quantos_; ++i)
        __atomic_store_n(&enderecos_[i], nullptr, __ATOMIC_RELEASE);
    dlclose(h);
}

void* TBibliotecaTardia::Abre() {
    if (void* h = handle_.load(std::memory_order_acquire)) return h;
    std::lock_guard<std::mutex> trava(mutex_);
    // Threads that waited for the lock find the handle stored by the first one, so the library is
    // not opened again. A failed open stores nothing, and the next call tries afresh.
    if (void* h = handle_.load(std::memory_order_relaxed)) return h;
    void* h = dlopen(arquivo_, RTLD_NOW | RTLD_LOCAL);
    if (!h)
        throw std::runtime_error(std::string("Não foi possível carregar a biblioteca ") + arquivo_ +
                                 ": " + UltimoErro());
    handle_.store(h, std::memory_order_release);
    return h;
}

void* TBibliotecaTardia::Resolve(unsigned i) {
    if (i >= quantos_) throw std::logic_error("carga tardia: índice de função inválido");
    void* h = Abre();
    // Drops any older error, so the text read after a failed lookup belongs to this one.
    dlerror();
    void* f = dlsym(h, nomes_[i]);
    if (!f)
        throw std::runtime_error(std::string("A função ") + nomes_[i] +
                                 " não foi encontrada na biblioteca " + arquivo_ + ": " +
                                 UltimoErro());
    // Racing first calls store the same address.
    __atomic_store_n(&enderecos_[i], f, __ATOMIC_RELEASE);
    return f;
}

}  // namespace orvex::lazyload

extern "C" void* orvex_lazyload_resolve(orvex::lazyload::TBibliotecaTardia* biblioteca,
                                        unsigned indice) {
    return biblioteca->Resolve(indice);
}
