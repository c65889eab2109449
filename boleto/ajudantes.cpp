#include "boleto/ajudantes.h"

#include <QThreadPool>
#include <algorithm>
#include <thread>

namespace boleto {

namespace {

QThreadPool& Pool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;  // never freed: its threads may outlive static objects
        p->setMaxThreadCount(QuantosAjudantes());
        return p;
    }();
    return *pool;
}

}  // namespace

int QuantosAjudantes() { return int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)); }

TAjudantes::TAjudantes(int AQuantos, std::function<void()> ATarefa) : fTarefa(std::move(ATarefa)) {
    for (int i = 0; i < AQuantos; ++i) {
        {
            const std::lock_guard trava(fTrava);
            ++fAtivos;
        }
        Pool().start([this] {
            fTarefa();
            const std::lock_guard trava(fTrava);
            if (--fAtivos == 0) fFim.notify_all();
        });
    }
}

TAjudantes::~TAjudantes() { Esperar(); }

void TAjudantes::Esperar() {
    std::unique_lock trava(fTrava);
    fFim.wait(trava, [this] { return fAtivos == 0; });
}

}  // namespace boleto
