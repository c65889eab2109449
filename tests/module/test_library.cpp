// The module as the host loads it: dlopen, DBSync on the host's connection, LibExit, unload,
// and loading it again.

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <link.h>

#include <memory>
#include <string>
#include <vector>

#include "support/pg_test_db.h"

namespace {

// Holds the loaded library for the length of a scope: the constructor opens it and looks up the
// entry points, the destructor unloads it. LibExit is left to each test and must be called while
// the object is alive.
struct Modulo {
    void* h = nullptr;
    void (*DBSync)(void*, PGconn*, void*) = nullptr;
    void (*ex_bordero)(void*, unsigned char) = nullptr;
    void (*ex_remessa)(void*) = nullptr;
    void (*LibExit)() = nullptr;

    Modulo() {
        // RTLD_NOW resolves the functions at once, so an undefined one fails here and not at its
        // first call. RTLD_LOCAL keeps the module's symbols out of reach of libraries loaded
        // later.
        h = dlopen(ORVEX_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        // A failed load leaves every pointer null without throwing, so tests assert h before
        // calling anything.
        if (!h) return;
        DBSync = reinterpret_cast<decltype(DBSync)>(dlsym(h, "DBSync"));
        ex_bordero = reinterpret_cast<decltype(ex_bordero)>(dlsym(h, "ex_bordero"));
        ex_remessa =
            reinterpret_cast<decltype(ex_remessa)>(dlsym(h, "ex_remessa_custodia_cheque_bradesco"));
        LibExit = reinterpret_cast<decltype(LibExit)>(dlsym(h, "LibExit"));
    }
    ~Modulo() {
        if (h) dlclose(h);
    }
};

std::string Valor(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    // PQgetvalue points into the result, so the value is copied before PQclear. No rows gives "".
    std::string v = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return v;
}

// The libraries that only a rare feature calls, opened on first use.
const std::vector<std::string> kTardias = {"libcurl", "libxlsxwriter", "libhpdf", "libminizip"};

bool EhTardia(const std::string& arquivo) {
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so a bare name is kept whole. The
    // "." or "-" required after the prefix accepts "libcurl.so.4" and "libcurl-gnutls.so.4" but
    // not "libcurlpp.so".
    const std::string nome = arquivo.substr(arquivo.rfind('/') + 1);
    for (const auto& t : kTardias)
        if (nome.starts_with(t + ".") || nome.starts_with(t + "-")) return true;
    return false;
}

std::vector<std::string> Dependencias(void* h) {
    link_map* lm = nullptr;
    if (dlinfo(h, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return {};
    const char* strtab = nullptr;
    // The string table is found in a pass of its own because the needed entries are offsets into
    // it and may come before it.
    for (const ElfW(Dyn)* d = lm->l_ld; d->d_tag != DT_NULL; ++d)
        if (d->d_tag == DT_STRTAB) strtab = reinterpret_cast<const char*>(d->d_un.d_ptr);
    std::vector<std::string> nomes;
    for (const ElfW(Dyn)* d = lm->l_ld; d->d_tag != DT_NULL; ++d)
        if (d->d_tag == DT_NEEDED && strtab) nomes.emplace_back(strtab + d->d_un.d_val);
    return nomes;
}

// Lists what is mapped in the whole process, so it also catches indirect dependencies, which
// Dependencias does not report.
std::vector<std::string> TardiasNoProcesso() {
    std::vector<std::string> achadas;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* dados) {
            if (info->dlpi_name && EhTardia(info->dlpi_name))
                static_cast<std::vector<std::string>*>(dados)->emplace_back(info->dlpi_name);
            // Zero continues the iteration; another value would stop it at the first library.
            return 0;
        },
        &achadas);
    return achadas;
}

TEST(Biblioteca, ExportsOnlyTheFiveEntryPoints) {
    Modulo m;
    ASSERT_NE(m.h, nullptr) << dlerror();
    for (const char* nome : {"DBSync", "ex_bordero", "ex_remessa_custodia_cheque_bradesco",
                             "ex_retorno_custodia_cheque_bradesco", "LibExit"})
        EXPECT_NE(dlsym(m.h, nome), nullptr) << nome;
    EXPECT_EQ(dlsym(m.h, "_ZN5orvex6module16InicializaModuloEv"), nullptr);
    m.LibExit();
}

TEST(Biblioteca, TheRarelyUsedLibrariesAreNotLoadedWithTheModule) {
    ORVEX_REQUIRE_TEST_SERVER();
    // If the test program had loaded one of them itself, the check after LibExit would say nothing
    // about the module.
    ASSERT_TRUE(TardiasNoProcesso().empty());
    orvex::test::ScopedTestDatabase tdb;
    PGconn* c = tdb.connect();
    {
        Modulo m;
        ASSERT_NE(m.h, nullptr) << dlerror();
        const auto dependencias = Dependencias(m.h);
        // Dependencias returns an empty list on failure, which would let the loop below pass
        // without checking anything.
        ASSERT_FALSE(dependencias.empty());
        for (const auto& d : dependencias) EXPECT_FALSE(EhTardia(d)) << d;
        m.DBSync(nullptr, c, nullptr);
        m.LibExit();
        EXPECT_EQ(TardiasNoProcesso(), std::vector<std::string>{});
    }
    PQfinish(c);
}

TEST(Biblioteca, AttachesToTheHostsConnectionAndLoadsAgainAfterUnloading) {
    ORVEX_REQUIRE_TEST_SERVER();
    orvex::test::ScopedTestDatabase tdb;
    PGconn* c = tdb.connect();
    // The module is unloaded at the end of each round, while the connection and database carry on.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        PQclear(PQexec(c,
                       "INSERT INTO orvex.orvex_session (name, n_value, c_value) "
                       "VALUES ('*BDE*LANGUAGE', 1, '3'), ('DEFAULT', 1, 'x')"));
        Modulo m;
        ASSERT_NE(m.h, nullptr) << dlerror();
        m.DBSync(nullptr, c, nullptr);
        EXPECT_EQ(Valor(c, "SELECT count(*) FROM orvex.orvex_session WHERE name LIKE '*BDE*%'"),
                  "0");
        // DBSync removes the '*BDE*' rows and leaves 'DEFAULT', which each round adds once: 1 row
        // in the first, 2 in the second.
        EXPECT_EQ(Valor(c, "SELECT count(*) FROM orvex.orvex_session"), std::to_string(vez + 1));
        // Errors reach the host as exceptions.
        EXPECT_THROW(m.DBSync(nullptr, nullptr, nullptr), std::exception);
        EXPECT_THROW(m.ex_remessa(nullptr), std::exception);
        m.LibExit();
        // After LibExit even a good connection is refused until the library is loaded again.
        EXPECT_THROW(m.DBSync(nullptr, c, nullptr), std::exception);
        // The connection remains the host's: LibExit leaves it open, and PQfinish is called here.
        EXPECT_EQ(PQstatus(c), CONNECTION_OK);
    }
    PQfinish(c);
}

}  // namespace
