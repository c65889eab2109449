// Races on purpose, in code run from Qt's event loop: under ThreadSanitizer, with the project's
// suppressions, this program must end in a report (test_corrida_qt.cpp runs it). The argument
// says which:
//   timer       a counter written unlocked by a std::thread and by a QTimer's slot;
//   ajudantes   a counter written unlocked by the helpers that a QTimer's slot starts;
//   controle    the timer's two writes ordered by a mutex: no report (the harness's control).
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/core/ajudantes.h"

namespace {

int contador = 0;

// Relaxed: it orders nothing, so each write waits for the other without the sanitizer seeing a
// hand-over between them.
std::atomic<bool> escreveu[2];

void Escreve(int AQuem) {
    ++contador;
    escreveu[AQuem].store(true, std::memory_order_relaxed);
}

// Both writes are done before either side goes on: no later hand-over can order them.
void EsperaOOutro(int AQuem) {
    while (!escreveu[1 - AQuem].load(std::memory_order_relaxed)) std::this_thread::yield();
}

// AFazer runs in a QTimer's slot, from the event loop.
template <class F>
void NoTimer(QCoreApplication& AApp, F AFazer) {
    QTimer::singleShot(0, &AApp, [&] {
        AFazer();
        AApp.quit();
    });
    AApp.exec();
}

void Timer(QCoreApplication& AApp) {
    std::thread outra([] {
        Escreve(0);
        EsperaOOutro(0);
    });
    NoTimer(AApp, [] {
        EsperaOOutro(1);
        Escreve(1);
    });
    outra.join();
}

void Ajudantes(QCoreApplication& AApp) {
    // Two stretches: one on a helper, the other on the slot's thread.
    NoTimer(AApp, [] {
        orvex::EmPartes(2, 1, [](int de, int) {
            Escreve(de);
            EsperaOOutro(de);
        });
    });
    orvex::PararAjudantes();
}

void Controle(QCoreApplication& AApp) {
    std::mutex trava;
    std::thread outra([&] {
        const std::lock_guard t(trava);
        Escreve(0);
    });
    NoTimer(AApp, [&] {
        EsperaOOutro(1);
        const std::lock_guard t(trava);
        Escreve(1);
    });
    outra.join();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* caso = argc > 1 ? argv[1] : "";
    if (std::strcmp(caso, "timer") == 0)
        Timer(app);
    else if (std::strcmp(caso, "ajudantes") == 0)
        Ajudantes(app);
    else if (std::strcmp(caso, "controle") == 0)
        Controle(app);
    else {
        std::fprintf(stderr, "usage: %s timer|ajudantes|controle\n", argv[0]);
        return 2;
    }
    std::printf("%d\n", contador);
    return 0;
}
