// A library opened on first use, through the generated entry points of a library that the test
// loads as the host loads the module: arguments arrive whole (variadic, past the registers),
// threads may make the first call together, unloading closes it, and a missing library or
// function is an exception, not a crash. Compiled with control-flow protection, the entry points
// carry its marking.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <latch>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Carregada(const char* arquivo) {
    void* h = dlopen(arquivo, RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

struct Usuario {
    explicit Usuario(const char* arquivo = ORVEX_USUARIO)
        : h(dlopen(arquivo, RTLD_NOW | RTLD_LOCAL)) {}
    void* h;
    ~Usuario() {
        if (h) dlclose(h);
    }
    template <class F>
    F* Funcao(const char* nome) {
        return reinterpret_cast<F*>(dlsym(h, nome));
    }
};

constexpr double kMuitos = 1 + 2 * 0.5 + 3 * 3 + 4 * 0.25 + 5 * 5 + 6 * 1.5 + 7 * 7 + 8 * 2.5 +
                           9 * 9 + 10 * 3.5 + 11 * 11 + 12 * 4.5 + 13 * 5.5 + 14 * 6.5 + 15 * 7.5 +
                           16 * 17;

TEST(CargaTardia, OpensTheLibraryAtTheFirstCallAndPassesEveryArgument) {
    Usuario u;
    ASSERT_NE(u.h, nullptr) << dlerror();
    EXPECT_FALSE(Carregada(ORVEX_ALVO));
    auto* varia = u.Funcao<double(int)>("usa_varia");
    auto* muitos = u.Funcao<double()>("usa_muitos");
    ASSERT_TRUE(varia && muitos);

    // The first calls come from several threads at once.
    constexpr int kThreads = 8;
    std::latch largada(kThreads);
    std::vector<double> a(kThreads), b(kThreads);
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t)
        ts.emplace_back([&, t] {
            largada.arrive_and_wait();
            a[t] = (t % 2 ? muitos() : varia(2));
            b[t] = (t % 2 ? varia(2) : muitos());
        });
    for (auto& t : ts) t.join();
    const double kVaria = 1 * 1.5 + 2 * 2.25 + 3 * -0.125 + 4 * 1e10 + 5 * 3.0;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(a[t], t % 2 ? kMuitos : kVaria) << t;
        EXPECT_EQ(b[t], t % 2 ? kVaria : kMuitos) << t;
    }
    EXPECT_TRUE(Carregada(ORVEX_ALVO));
    struct Caso {
        int caso;
        double esperado;
    };
    for (const Caso& c : std::vector<Caso>{{0, 0.0}, {1, 1.5}, {2, kVaria}})
        EXPECT_EQ(varia(c.caso), c.esperado) << c.caso;
}

TEST(CargaTardia, UnloadingClosesTheLibraryAndTheNextLoadOpensItAgain) {
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        {
            Usuario u;
            ASSERT_NE(u.h, nullptr) << dlerror();
            auto* contador = u.Funcao<int()>("usa_contador");
            EXPECT_EQ(contador(), 1);
            EXPECT_EQ(contador(), 2);
            EXPECT_EQ(u.Funcao<double()>("usa_muitos")(), kMuitos);
        }
        EXPECT_FALSE(Carregada(ORVEX_ALVO));
    }
}

TEST(CargaTardia, AMissingLibraryOrFunctionIsAnErrorForTheCallerOnly) {
    Usuario u;
    ASSERT_NE(u.h, nullptr) << dlerror();
    auto* ausente = u.Funcao<int()>("usa_ausente");
    auto* inexistente = u.Funcao<int()>("usa_inexistente");
    for (int vez = 0; vez < 2; ++vez) {
        try {
            ausente();
            ADD_FAILURE() << "called";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("liborvex_teste_ausente.so.9"), std::string::npos)
                << e.what();
        }
        try {
            inexistente();
            ADD_FAILURE() << "called";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("alvo_inexistente"), std::string::npos)
                << e.what();
        }
    }
    // The library's other functions still work.
    EXPECT_EQ(u.Funcao<double()>("usa_muitos")(), kMuitos);
}

// Standard output of a command.
std::string Saida(const std::string& comando) {
    std::string saida;
    const std::unique_ptr<FILE, int (*)(FILE*)> p(popen(comando.c_str(), "r"), &pclose);
    if (!p) return saida;
    char bloco[4096];
    for (size_t n; (n = fread(bloco, 1, sizeof bloco, p.get())) > 0;) saida.append(bloco, n);
    return saida;
}

// Built with -fcf-protection=full: each entry point begins with endbr64 (it may be called
// through a pointer), the objects carry the GNU property note of both protections, and the
// calls still arrive whole.
TEST(CargaTardia, EntryPointsCarryTheControlFlowProtectionOfTheirBuild) {
    const std::string desmontado =
        Saida(std::string(ORVEX_OBJDUMP) + " -d --no-show-raw-insn " + ORVEX_USUARIO_CET);
    for (const char* entrada :
         {"alvo_varia", "alvo_muitos", "alvo_contador", "alvo_inexistente", "ausente_funcao"}) {
        SCOPED_TRACE(entrada);
        const size_t em = desmontado.find(std::string("<") + entrada + ">:\n");
        ASSERT_NE(em, std::string::npos);
        std::istringstream linhas(desmontado.substr(em));
        std::string cabeca, primeira;
        std::getline(linhas, cabeca);
        std::getline(linhas, primeira);
        EXPECT_NE(primeira.find("endbr64"), std::string::npos) << primeira;
    }

    std::istringstream objetos(ORVEX_OBJETOS_CET);
    int gerados = 0;  // the entry points of alvo_cet and ausente_cet
    for (std::string objeto; std::getline(objetos, objeto, ':');) {
        SCOPED_TRACE(objeto);
        gerados += objeto.find("carga_tardia_") != std::string::npos;
        EXPECT_NE(
            Saida(std::string(ORVEX_READELF) + " -n " + objeto).find("x86 feature: IBT, SHSTK"),
            std::string::npos);
    }
    EXPECT_EQ(gerados, 2);

    Usuario u(ORVEX_USUARIO_CET);
    ASSERT_NE(u.h, nullptr) << dlerror();
    EXPECT_EQ(u.Funcao<double()>("usa_muitos")(), kMuitos);
    EXPECT_EQ(u.Funcao<double(int)>("usa_varia")(1), 1.5);
}

}  // namespace
