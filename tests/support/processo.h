#pragma once
// What a test reads of its own process.

#include <dirent.h>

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

}  // namespace orvex::test
