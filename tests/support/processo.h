#pragma once
// What a test reads of its own process, and the children it forks.

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace orvex::test {

// Threads of this process now.
inline int ThreadsDoProcesso() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// Whether every thread of this process but the calling one is asleep (blocked on a lock, a
// condition or a call), as the kernel shows it.
inline bool OsOutrosDormem() {
    const std::string eu = std::to_string(gettid());
    bool dormem = true;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.' || e->d_name == eu) continue;
            // "tid (name) S ...": the state follows the name, which may hold spaces.
            std::ifstream f("/proc/self/task/" + std::string(e->d_name) + "/stat");
            const std::string stat((std::istreambuf_iterator<char>(f)), {});
            const auto fim = stat.rfind(") ");
            // A thread that ended meanwhile has no file left.
            if (fim != std::string::npos && stat.size() > fim + 2 && stat[fim + 2] != 'S' &&
                stat[fim + 2] != 'D')
                dormem = false;
        }
        closedir(d);
    }
    return dormem;
}

// Called first in a forked child: the child is killed when the thread that forked it ends (the
// parent killed at its test's time-out among them), so that a child that hangs does not outlive
// its test. APai: the parent's pid, read before the fork.
inline void MorreComOPai(pid_t APai) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != APai) _exit(127);
}

}  // namespace orvex::test
