// The helper threads: every stretch done once, the threads stopped and joined on request and
// started again when next needed, and a forked child that uses them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/ajudantes.h"
#include "support/processo.h"

namespace {

using orvex::EmPartes;
using orvex::PararAjudantes;

constexpr auto Threads = orvex::test::ThreadsDoProcesso;

// Each index of [0, n) counted once by EmPartes.
bool CadaUmaVez(int n, int porParte) {
    std::vector<std::atomic<int>> vezes(std::size_t(n > 0 ? n : 0));
    EmPartes(n, porParte, [&](int de, int ate) {
        for (int i = de; i < ate; ++i) ++vezes[std::size_t(i)];
    });
    for (const auto& v : vezes)
        if (v.load() != 1) return false;
    return true;
}

TEST(Ajudantes, DoEveryStretchOnce) {
    for (const auto& [n, porParte] :
         std::vector<std::pair<int, int>>{{0, 10}, {1, 10}, {10, 10}, {11, 10}, {100000, 64}}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(CadaUmaVez(n, porParte));
    }
}

TEST(Ajudantes, AreJoinedWhenStoppedAndStartAgainWhenNeeded) {
    std::thread([] {}).join();  // a sanitizer's own thread, if any, starts with the first one
    PararAjudantes();
    const int antes = Threads();
    ASSERT_TRUE(CadaUmaVez(50000, 100));
    EXPECT_GT(Threads(), antes);
    PararAjudantes();
    EXPECT_EQ(Threads(), antes);
    ASSERT_TRUE(CadaUmaVez(50000, 100));
    EXPECT_GT(Threads(), antes);
    PararAjudantes();
    PararAjudantes();  // twice is harmless
    EXPECT_EQ(Threads(), antes);
}

TEST(Ajudantes, AForkedChildStartsHelpersOfItsOwn) {
    ASSERT_TRUE(CadaUmaVez(50000, 100));  // the parent's helpers are running
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        alarm(20);  // a child waiting on threads it does not have would never end
        _exit(CadaUmaVez(50000, 100) ? 0 : 1);
    }
    int estado = 0;
    ASSERT_EQ(waitpid(filho, &estado, 0), filho);
    EXPECT_TRUE(WIFEXITED(estado)) << "the child was killed (" << WTERMSIG(estado) << ")";
    EXPECT_EQ(WEXITSTATUS(estado), 0);
    EXPECT_TRUE(CadaUmaVez(50000, 100));  // and the parent's start again
}

}  // namespace
