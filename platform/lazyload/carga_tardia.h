#pragma once
// Libraries opened on first use. A shared library that the host loads pays, at every load, for
// mapping and relocating each library it needs, even those only a rare feature calls (HTTP,
// workbooks, PDF). Such a library is left out of the module's dependencies: for each function
// the module calls, a small generated entry point jumps through an address that the first call
// fills. That first call opens the library (dlopen of its soname), finds the function (dlsym)
// and goes on with the caller's arguments untouched; a missing library or function raises
// std::runtime_error to the caller. Threads may make the first call together. Unloading the
// module closes what it opened. The entry points come from orvex_carga_tardia() in CMake.

#include <atomic>
#include <mutex>

namespace orvex::lazyload {

class TBibliotecaTardia {
public:
    // `arquivo`: the soname (or path) to open; `nomes`: the functions, one address each.
    constexpr TBibliotecaTardia(const char* arquivo, const char* const* nomes, void** enderecos,
                                unsigned quantos)
        : arquivo_(arquivo), nomes_(nomes), enderecos_(enderecos), quantos_(quantos) {}
    ~TBibliotecaTardia();
    TBibliotecaTardia(const TBibliotecaTardia&) = delete;
    TBibliotecaTardia& operator=(const TBibliotecaTardia&) = delete;

    // The address of function `i`, opening the library first when needed.
    void* Resolve(unsigned i);
    // Whether the library was opened.
    bool Aberta() const { return handle_.load(std::memory_order_acquire) != nullptr; }

private:
    void* Abre();

    const char* arquivo_;
    const char* const* nomes_;
    void** enderecos_;
    unsigned quantos_;
    std::mutex mutex_;
    std::atomic<void*> handle_{nullptr};
};

}  // namespace orvex::lazyload

// Called by the generated entry points (with the caller's argument registers saved).
extern "C" __attribute__((visibility("hidden"))) void* orvex_lazyload_resolve(
    orvex::lazyload::TBibliotecaTardia* biblioteca, unsigned indice);
