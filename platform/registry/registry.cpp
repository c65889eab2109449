#include "platform/registry/registry.h"

#include <atomic>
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

Registry& Instance() {
    static Registry registry;
    return registry;
}

struct Pendentes {
    std::mutex lock;
    std::vector<void (*)()> registros;
    std::atomic<bool> algum{false};
};

Pendentes& Pendencias() {
    static Pendentes p;
    return p;
}

// Set while this thread runs the pending registrations, whose own lookups must not wait.
thread_local bool rodandoPendentes = false;

void RodaPendentes() {
    Pendentes& p = Pendencias();
    if (!p.algum.load(std::memory_order_acquire) || rodandoPendentes) return;
    // Other threads wait here until the registrations are done.
    std::lock_guard guard(p.lock);
    rodandoPendentes = true;
    struct Fim {
        ~Fim() { rodandoPendentes = false; }
    } fim;
    while (!p.registros.empty()) {
        void (*registro)() = p.registros.front();
        p.registros.erase(p.registros.begin());
        registro();
    }
    p.algum.store(false, std::memory_order_release);
}

}  // namespace

void RegisterOnFirstUse(void (*registration)()) {
    Pendentes& p = Pendencias();
    std::lock_guard guard(p.lock);
    p.registros.push_back(registration);
    p.algum.store(true, std::memory_order_release);
}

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
    methods_[name.toUpper()] = std::make_unique<TPublishedMethod>(name_, name, std::move(invoker));
    Instance().generation.fetch_add(1, std::memory_order_release);
}

namespace detail {

TClass& Register(const QString& name, std::type_index type, TClass::Factory factory) {
    Registry& registry = Instance();
    std::unique_lock guard(registry.lock);
    auto& slot = registry.byName[name.toUpper()];
    if (slot) {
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
    RodaPendentes();
    Registry& registry = Instance();
    {
        std::shared_lock guard(registry.lock);
        auto it = registry.byName.find(name.toUpper());
        if (it != registry.byName.end()) return *it->second;
    }
    throw ERegistryError(QStringLiteral("Class %1 not found").arg(name));
}

}  // namespace detail

const TClass* GetClass(const QString& name) {
    RodaPendentes();
    Registry& registry = Instance();
    std::shared_lock guard(registry.lock);
    auto it = registry.byName.find(name.toUpper());
    return it == registry.byName.end() ? nullptr : it->second.get();
}

const TClass& FindClass(const QString& name) { return detail::Class(name); }

QStringList RegisteredClassNames() {
    RodaPendentes();
    Registry& registry = Instance();
    std::shared_lock guard(registry.lock);
    QStringList names;
    for (const TClass* cls : registry.inOrder) names << cls->ClassName();
    return names;
}

std::uint64_t Generation() { return Instance().generation.load(std::memory_order_acquire); }

}  // namespace orvex::registry
