/*
 * Keeps classes in a process-wide map by upper-case name, with a second list for registration
 * order, both under one shared mutex that also guards every class's method map. Registrations put
 * off until first use wait in a separate queue, which lookups and direct registrations drain
 * before they touch the map. The queue must be drained before the registry lock is taken, because
 * the registrations take that lock themselves. Each change raises a generation number that tells
 * callers when to look things up again.
 */
#include "platform/registry/registry.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace orvex::registry {

namespace {

struct Registry {
    std::shared_mutex lock;
    std::atomic<std::uint64_t> generation{0};
    std::map<QString, std::unique_ptr<TClass>> byName;  // keyed by upper-case name
    std::vector<TClass*> inOrder;
};

// Built on first call, so registrations run by static initialisers find it ready whatever the
// order of the units.
Registry& Instance() {
    static Registry registry;
    return registry;
}

TRegistrosAdiados& Pendentes() {
    static TRegistrosAdiados pendentes;
    return pendentes;
}

}  // namespace

void TRegistrosAdiados::Adia(void (*registro)()) {
    std::lock_guard trava(trava_);
    registros_.push_back(registro);
    algum_.store(true, std::memory_order_release);
}

void TRegistrosAdiados::RodaPendentes() {
    // Lets a registration look classes up without draining the queue from inside itself. Relaxed
    // order is enough: a thread can only match an id that it stored itself.
    if (rodando_.load(std::memory_order_relaxed) == std::this_thread::get_id()) return;
    std::lock_guard trava(trava_);
    if (!algum_.load(std::memory_order_acquire)) return;  // another thread ran them meanwhile
    rodando_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    struct TFim {
        std::atomic<std::thread::id>& rodando;
        // Runs on the error path too, and before the lock is released, since locals are destroyed
        // in reverse order.
        ~TFim() { rodando.store(std::thread::id(), std::memory_order_relaxed); }
    } fim{rodando_};
    // One at a time, in order (those a registration leaves go last); one that fails does not
    // keep the others from running: its error is raised once all have run.
    std::exception_ptr erro;
    while (!registros_.empty()) {
        const auto registro = registros_.front();
        // Removed before it runs, so a registration that raises is not tried again, and one added
        // meanwhile is reached by this same loop.
        registros_.pop_front();
        try {
            registro();
        } catch (...) {
            if (!erro) erro = std::current_exception();
        }
    }
    // Cleared only once the queue is empty: until then, other threads still see it set and wait at
    // the lock instead of looking up too early.
    algum_.store(false, std::memory_order_release);
    if (erro) std::rethrow_exception(erro);
}

void RegisterOnFirstUse(void (*registration)()) { Pendentes().Adia(registration); }

const TPublishedMethod* TClass::MethodAddress(const QString& name) const {
    std::shared_lock guard(Instance().lock);
    auto it = methods_.find(name.toUpper());
    return it == methods_.end() ? nullptr : it->second.get();
}

QStringList TClass::MethodNames() const {
    std::shared_lock guard(Instance().lock);
    QStringList names;
    for (const auto& [key, method] : methods_) names << method->Name();
    return names;
}

void TClass::AddMethod(const QString& name, std::any invoker) {
    std::unique_lock guard(Instance().lock);
    // Replacing a method destroys the old object, so a pointer from MethodAddress holds only until
    // that name is published again.
    methods_[name.toUpper()] = std::make_unique<TPublishedMethod>(name_, name, std::move(invoker));
    Instance().generation.fetch_add(1, std::memory_order_release);
}

namespace detail {

TClass& Register(const QString& name, std::type_index type, TClass::Factory factory) {
    // What was left for the first lookup stands for registrations made at load, before this
    // one: under a name taken by both, theirs is the class that stays.
    Pendentes().Roda();
    Registry& registry = Instance();
    std::unique_lock guard(registry.lock);
    auto& slot = registry.byName[name.toUpper()];
    if (slot) {
        // The same type under the same name, in any case, gets the existing class back; its first
        // spelling and factory stay.
        if (slot->Type() != type)
            throw ERegistryError(QStringLiteral("A class named %1 already exists").arg(name));
        return *slot;
    }
    slot = std::make_unique<TClass>(name, type, std::move(factory));
    registry.inOrder.push_back(slot.get());
    registry.generation.fetch_add(1, std::memory_order_release);
    return *slot;
}

TClass& Class(const QString& name) {
    Pendentes().Roda();
    Registry& registry = Instance();
    {
        // Released before the caller gets the class, so that AddMethod can take the lock
        // exclusively. The reference stays good because nothing here removes a class.
        std::shared_lock guard(registry.lock);
        auto it = registry.byName.find(name.toUpper());
        if (it != registry.byName.end()) return *it->second;
    }
    throw ERegistryError(QStringLiteral("Class %1 not found").arg(name));
}

}  // namespace detail

const TClass* GetClass(const QString& name) {
    Pendentes().Roda();
    Registry& registry = Instance();
    std::shared_lock guard(registry.lock);
    auto it = registry.byName.find(name.toUpper());
    return it == registry.byName.end() ? nullptr : it->second.get();
}

const TClass& FindClass(const QString& name) { return detail::Class(name); }

QStringList RegisteredClassNames() {
    Pendentes().Roda();
    Registry& registry = Instance();
    std::shared_lock guard(registry.lock);
    QStringList names;
    for (const TClass* cls : registry.inOrder) names << cls->ClassName();
    return names;
}

std::uint64_t Generation() { return Instance().generation.load(std::memory_order_acquire); }

}  // namespace orvex::registry
