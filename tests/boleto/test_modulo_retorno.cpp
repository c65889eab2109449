// The helper threads of a loaded library: a large return read on them, LibExit and unloading
// end them, and the library loads and reads again.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <thread>

#include "support/processo.h"

namespace {

constexpr auto Threads = orvex::test::ThreadsDoProcesso;

struct Biblioteca {
    void* h = dlopen(ORVEX_MODULO_RETORNO_PATH, RTLD_NOW | RTLD_LOCAL);
    bool (*FazerRetorno)(const char*, int) = nullptr;
    int (*LerRetorno)(const char*) = nullptr;
    void (*LibExit)() = nullptr;

    Biblioteca() {
        if (!h) return;
        FazerRetorno = reinterpret_cast<decltype(FazerRetorno)>(dlsym(h, "FazerRetorno"));
        LerRetorno = reinterpret_cast<decltype(LerRetorno)>(dlsym(h, "LerRetorno"));
        LibExit = reinterpret_cast<decltype(LibExit)>(dlsym(h, "LibExit"));
    }
    // True when the library left the process.
    bool Descarregar() {
        dlclose(std::exchange(h, nullptr));
        void* ainda = dlopen(ORVEX_MODULO_RETORNO_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (ainda) dlclose(ainda);
        return ainda == nullptr;
    }
    ~Biblioteca() {
        if (h) dlclose(h);
    }
};

// A call on a thread of the host's that then ends, as a window's worker does: what the thread
// kept of the library goes with it.
template <class F>
auto EmThread(F f) {
    decltype(f()) r{};
    std::thread([&] { r = f(); }).join();
    return r;
}

constexpr int kTitulos = 20000;

TEST(ModuloAjudantes, ReadALargeReturnAndEndWithLibExitOrUnloading) {
    QTemporaryDir pasta;
    const QByteArray caminho = pasta.filePath("RETORNO.RET").toUtf8();
    std::thread([] {}).join();  // a sanitizer's own thread, if any, starts with the first one
    const int antes = Threads();
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        Biblioteca b;
        ASSERT_NE(b.h, nullptr) << dlerror();
        if (vez == 0) {
            ASSERT_TRUE(EmThread([&] { return b.FazerRetorno(caminho.constData(), kTitulos); }));
        }
        EXPECT_EQ(EmThread([&] { return b.LerRetorno(caminho.constData()); }), kTitulos);
        EXPECT_GT(Threads(), antes);  // the helpers read it
        if (vez == 0) {
            b.LibExit();
            EXPECT_EQ(Threads(), antes);
        }
        // The second time the library goes without LibExit: unloading ends its helpers.
        EXPECT_TRUE(b.Descarregar());
        EXPECT_EQ(Threads(), antes);
    }
}

// Calls on the host's own thread, which lives on: what the library keeps per thread must not
// hold it in the process after it is unloaded, and a new load starts afresh.
TEST(ModuloAjudantes, CallsOnTheHostsThreadDoNotKeepTheLibraryLoaded) {
    QTemporaryDir pasta;
    const QByteArray caminho = pasta.filePath("RETORNO.RET").toUtf8();
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        Biblioteca b;
        ASSERT_NE(b.h, nullptr) << dlerror();
        ASSERT_TRUE(b.FazerRetorno(caminho.constData(), 3000));
        EXPECT_EQ(b.LerRetorno(caminho.constData()), 3000);
        b.LibExit();
        EXPECT_TRUE(b.Descarregar());
    }
}

}  // namespace
