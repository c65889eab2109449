// The helper threads: every stretch done once, the threads stopped and joined on request and
// started again when next needed, a forked child that uses them (also when a helper's run
// forked, the parent's helpers busy or waiting for work), and how many there are.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

// The exit status of a child, or -1 when it did not exit by itself.
int Fim(pid_t filho) {
    int estado = 0;
    if (waitpid(filho, &estado, 0) != filho || !WIFEXITED(estado)) return -1;
    return WEXITSTATUS(estado);
}

// In a forked child: uses the helpers twice (the second time they wait for work) and ends, 0
// when each stretch was done once both times. A child left waiting for helpers that never come
// hangs, and its test ends at its time-out.
[[noreturn]] void FilhoUsaOsAjudantes(pid_t pai) {
    orvex::test::MorreComOPai(pai);
    const bool certo = CadaUmaVez(50000, 100) && CadaUmaVez(50000, 100);
    _exit(certo ? 0 : 1);
}

TEST(Ajudantes, AForkedChildStartsHelpersOfItsOwn) {
    ASSERT_TRUE(CadaUmaVez(50000, 100));  // the parent's helpers are running
    const pid_t pai = getpid();
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) FilhoUsaOsAjudantes(pai);
    EXPECT_EQ(Fim(filho), 0) << "-1: the child was killed";
    EXPECT_TRUE(CadaUmaVez(50000, 100));  // and the parent's start again
}

// A run on a helper forks once every other thread sleeps (so that none holds a lock of the
// allocator's, nor is half way into the pool): the fork waits for no helper, the parent's go
// on, and the child forgets them and their queue and starts helpers of its own. With
// AOcupados the other helpers wait for the forking run and more runs are queued than the child
// would start (were they run there, its own would never start); else the pool ran before and
// its other helpers wait for work on its signal, which the child must not share with them.
// 0 when all went so; the step that failed otherwise.
int ForkDeUmAjudante(bool AOcupados) {
    if (!AOcupados && !CadaUmaVez(50000, 100)) return 2;
    const pid_t pai = getpid();
    std::atomic<int> vez{0};
    std::atomic<bool> bifurcou{false};
    pid_t filho = -1;
    const int runs = AOcupados ? 2 * orvex::QuantosAjudantes() + 1 : 1;
    {
        orvex::TAjudantes ajudantes(runs, [&] {
            if (vez++ != 0) {
                bifurcou.wait(false);
                return;
            }
            while (!orvex::test::OsOutrosDormem()) sched_yield();
            const pid_t p = fork();
            if (p == 0) FilhoUsaOsAjudantes(pai);
            filho = p;
            bifurcou = true;
            bifurcou.notify_all();
        });
    }
    if (filho <= 0) return 3;
    if (Fim(filho) != 0) return 4;
    if (vez != runs) return 5;
    if (!CadaUmaVez(50000, 100)) return 6;
    return 0;
}

// Each in a process of its own, so that the scenario starts with a pool of its own.
TEST(Ajudantes, AForkFromAHelpersRunIsSafeOnBothSides) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer refuses to start threads in a child of a multi-threaded process.
    GTEST_SKIP() << "ThreadSanitizer does not start threads after such a fork";
#endif
    for (const bool ocupados : {true, false}) {
        SCOPED_TRACE(ocupados ? "the other helpers busy" : "the other helpers waiting for work");
        const pid_t pai = getpid();
        const pid_t cenario = fork();
        ASSERT_GE(cenario, 0);
        if (cenario == 0) {
            orvex::test::MorreComOPai(pai);
            _exit(ForkDeUmAjudante(ocupados));
        }
        EXPECT_EQ(Fim(cenario), 0) << "-1: killed; 4: the child failed";
    }
}

TEST(Ajudantes, TheCgroupQuotaIsTheStrictestOnTheWayUp) {
    using orvex::detalhe::CpusDaCota;
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    const auto grava = [&](const QString& pasta, const QByteArray& cpuMax) {
        ASSERT_TRUE(QDir(raiz.path()).mkpath(pasta));
        QFile f(raiz.filePath(pasta + QStringLiteral("/cpu.max")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cpuMax);
    };
    grava(QStringLiteral("livre/filho"), "max 100000\n");
    grava(QStringLiteral("livre"), "max 100000\n");
    grava(QStringLiteral("meia"), "250000 100000\n");  // 2.5 CPUs: 3 threads
    grava(QStringLiteral("meia/estreito"), "50000 100000\n");
    grava(QStringLiteral("meia/largo"), "800000 100000\n");
    grava(QStringLiteral("meia/largo/sem"), "");
    grava(QStringLiteral("torto"), "abc 100000\n");
    grava(QStringLiteral("zero"), "100000 0\n");
    const std::string r = QFile::encodeName(raiz.path()).toStdString();
    struct TCaso {
        const char* cgroup;
        int cpus;
    };
    for (const TCaso& c : std::vector<TCaso>{{"/", 0},
                                             {"", 0},
                                             {"/livre/filho", 0},
                                             {"/meia", 3},
                                             {"/meia/estreito", 1},
                                             {"/meia/largo", 3},
                                             {"/meia/largo/sem", 3},
                                             {"/meia/nao/existe", 3},
                                             {"/torto", 0},
                                             {"/zero", 0},
                                             {"/../../meia", 0}}) {
        SCOPED_TRACE(c.cgroup);
        EXPECT_EQ(CpusDaCota(r, c.cgroup), c.cpus);
        EXPECT_EQ(CpusDaCota(r + "/", c.cgroup), c.cpus);
    }
    grava(QStringLiteral("."), "400000 100000\n");  // the top of the tree a container sees
    EXPECT_EQ(CpusDaCota(r, "/meia/largo"), 3);
    EXPECT_EQ(CpusDaCota(r, "/livre/filho"), 4);

    EXPECT_EQ(orvex::detalhe::CgroupV2("12:cpu,cpuacct:/a\n0::/user.slice/x.scope\n"),
              "/user.slice/x.scope");
    EXPECT_EQ(orvex::detalhe::CgroupV2("0::/\n"), "/");
    EXPECT_EQ(orvex::detalhe::CgroupV2("4:memory:/a\n1:cpu:/\n"), "");
}

// On a thread of its own, narrowed to one CPU and then two: the count follows the mask.
TEST(Ajudantes, CountTheCpusOfTheAffinityMask) {
    std::thread([] {
        cpu_set_t todas;
        CPU_ZERO(&todas);
        ASSERT_EQ(sched_getaffinity(0, sizeof todas, &todas), 0);
        std::vector<int> cpus;
        for (int i = 0; i < CPU_SETSIZE && cpus.size() < 2; ++i)
            if (CPU_ISSET(i, &todas)) cpus.push_back(i);
        const int permitidas = orvex::detalhe::CpusPermitidas();
        EXPECT_GE(permitidas, 1);
        EXPECT_LE(permitidas, CPU_COUNT(&todas));
        for (size_t n = 1; n <= cpus.size(); ++n) {
            cpu_set_t parte;
            CPU_ZERO(&parte);
            for (size_t i = 0; i < n; ++i) CPU_SET(cpus[i], &parte);
            ASSERT_EQ(sched_setaffinity(0, sizeof parte, &parte), 0);
            const int agora = orvex::detalhe::CpusPermitidas();
            EXPECT_GE(agora, 1);
            EXPECT_LE(agora, int(n));
            if (permitidas >= int(n)) {
                EXPECT_EQ(agora, int(n));
            }
        }
    }).join();
    EXPECT_GE(orvex::QuantosAjudantes(), 2);
    EXPECT_LE(orvex::QuantosAjudantes(), 8);
}

}  // namespace
