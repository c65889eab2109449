// ThreadSanitizer, with the project's suppressions, still reports a race of our own code run
// from Qt's event loop (a slot, a timer): the suppressions name only accesses made inside Qt and
// GLib, never a stack that merely passes through them. The racing program (corrida_qt.cpp) runs
// as a child, whose report is the expected outcome.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct TSaida {
    int codigo = -1;  // the exit status; -1 when it did not exit by itself
    std::string erros;
};

// The racing program with this case, its stderr read whole. Its sanitizer options are the
// tests' own (the suppressions file and the exit code of a report), set here so that the proof
// does not depend on how the test is started.
TSaida Roda(const char* ACaso) {
    TSaida s;
    int tubo[2];
    if (pipe(tubo) != 0) return s;
    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TSAN_OPTIONS=", 0) != 0) ambiente.emplace_back(*e);
    ambiente.push_back("TSAN_OPTIONS=exitcode=" + std::to_string(ORVEX_SANITIZER_EXIT_CODE) +
                       ":suppressions=" ORVEX_TSAN_SUPP);
    std::vector<char*> env;
    for (std::string& e : ambiente) env.push_back(e.data());
    env.push_back(nullptr);
    std::string programa = ORVEX_CORRIDA_QT, caso = ACaso;
    char* argv[] = {programa.data(), caso.data(), nullptr};

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, tubo[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&acoes, tubo[0]);
    posix_spawn_file_actions_addclose(&acoes, tubo[1]);
    pid_t filho = -1;
    const int erro = posix_spawn(&filho, argv[0], &acoes, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&acoes);
    close(tubo[1]);
    if (erro == 0) {
        char buf[4096];
        for (ssize_t n; (n = read(tubo[0], buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            s.erros.append(buf, std::size_t(n));
        }
    }
    close(tubo[0]);
    int estado = 0;
    if (erro == 0 && waitpid(filho, &estado, 0) == filho && WIFEXITED(estado))
        s.codigo = WEXITSTATUS(estado);
    return s;
}

class CorridaQt : public testing::Test {
protected:
    void SetUp() override {
#if !defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "only a ThreadSanitizer build reports races";
#endif
    }
};

TEST_F(CorridaQt, ARaceWithAQTimersSlotIsReported) {
    const TSaida s = Roda("timer");
    EXPECT_EQ(s.codigo, ORVEX_SANITIZER_EXIT_CODE) << s.erros;
    EXPECT_NE(s.erros.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << s.erros;
    EXPECT_NE(s.erros.find("corrida_qt.cpp"), std::string::npos) << s.erros;
}

TEST_F(CorridaQt, ARaceOfTheHelpersStartedFromAQTimersSlotIsReported) {
    const TSaida s = Roda("ajudantes");
    EXPECT_EQ(s.codigo, ORVEX_SANITIZER_EXIT_CODE) << s.erros;
    EXPECT_NE(s.erros.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << s.erros;
    EXPECT_NE(s.erros.find("corrida_qt.cpp"), std::string::npos) << s.erros;
}

// The same program with its writes ordered: the reports above are the races', not Qt's.
TEST_F(CorridaQt, TheSameWritesOrderedByAMutexAreNotReported) {
    const TSaida s = Roda("controle");
    EXPECT_EQ(s.codigo, 0) << s.erros;
    EXPECT_EQ(s.erros.find("ThreadSanitizer"), std::string::npos) << s.erros;
}

}  // namespace
