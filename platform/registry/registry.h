#pragma once
// The process-wide registry of classes by name: a class is registered under its name once,
// at load; later code finds it by that name, creates an instance and calls one of its
// published methods by the method's name. Lookups of class and method names ignore case.
//
//   orvex::registry::RegisterClass<TblBanco341>("TblBanco341")
//       .Publish("GetNomeBanco", &TblBanco341::GetNomeBanco);
//   const TClass* cls = orvex::registry::GetClass("TblBanco341");
//   auto obj = cls->Create();
//   if (const TPublishedMethod* m = cls->MethodAddress("GetNomeBanco"))
//       QString nome = m->Invoke<QString()>(*obj);
//
// A published method is called through its signature, written as a function type without the
// object (`QString(TblTitulo&)`, `void(TblTitulo&, QString&)`); calling it through another
// signature is refused, never miscast.

#include <QString>
#include <QStringList>
#include <any>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace orvex {

// Root of the classes that can be registered, created and called by name.
class TPersistent {
public:
    virtual ~TPersistent() = default;
};

namespace registry {

class ERegistryError : public std::runtime_error {
public:
    explicit ERegistryError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

namespace detail {
template <class Sig>
struct Signature;
template <class R, class... A>
struct Signature<R(A...)> {
    using Result = R;
    using Invoker = std::function<R(TPersistent&, A...)>;
};
}  // namespace detail

class TPublishedMethod {
public:
    TPublishedMethod(QString owner, QString name, std::any invoker)
        : owner_(std::move(owner)), name_(std::move(name)), invoker_(std::move(invoker)) {}

    const QString& Name() const { return name_; }

    template <class Sig>
    bool HasSignature() const {
        return std::any_cast<typename detail::Signature<Sig>::Invoker>(&invoker_) != nullptr;
    }

    // Calls the method on `self` (an instance of the class that published it).
    template <class Sig, class... P>
    typename detail::Signature<Sig>::Result Invoke(TPersistent& self, P&&... args) const {
        using Invoker = typename detail::Signature<Sig>::Invoker;
        const Invoker* call = std::any_cast<Invoker>(&invoker_);
        if (!call)
            throw ERegistryError(QStringLiteral("Method %1.%2 was called with another signature")
                                     .arg(owner_, name_));
        return (*call)(self, std::forward<P>(args)...);
    }

private:
    QString owner_;
    QString name_;
    std::any invoker_;
};

class TClass {
public:
    using Factory = std::function<std::unique_ptr<TPersistent>()>;

    TClass(QString name, std::type_index type, Factory factory)
        : name_(std::move(name)), type_(type), factory_(std::move(factory)) {}
    TClass(const TClass&) = delete;
    TClass& operator=(const TClass&) = delete;

    const QString& ClassName() const { return name_; }
    std::type_index Type() const { return type_; }

    // A new instance; the caller owns it.
    std::unique_ptr<TPersistent> Create() const { return factory_(); }

    // The published method of that name, or nullptr when the class has none.
    const TPublishedMethod* MethodAddress(const QString& name) const;

    // Names of the published methods, in name order.
    QStringList MethodNames() const;

    // Publishes (or replaces) a method. Used by the registration builder; publishing is done
    // while the module loads, before any lookup.
    void AddMethod(const QString& name, std::any invoker);

private:
    QString name_;
    std::type_index type_;
    Factory factory_;
    std::map<QString, std::unique_ptr<TPublishedMethod>> methods_;  // keyed by upper-case name
};

namespace detail {
TClass& Register(const QString& name, std::type_index type, TClass::Factory factory);
TClass& Class(const QString& name);

template <class C>
C& Self(TPersistent& obj, const QString& method) {
    C* self = dynamic_cast<C*>(&obj);
    if (!self)
        throw ERegistryError(
            QStringLiteral("Method %1 was called on an object of another class").arg(method));
    return *self;
}
}  // namespace detail

// Builder returned by RegisterClass: publishes the methods of class C.
template <class C>
class TClassRegistration {
public:
    explicit TClassRegistration(TClass& cls) : cls_(cls) {}

    // Publishes a member function of C or of one of its bases.
    template <class B, class R, class... A>
    TClassRegistration& Publish(const QString& name, R (B::*method)(A...)) {
        static_assert(std::is_base_of_v<B, C>);
        return Add<R(A...)>(name, [method, name](TPersistent& obj, A... args) -> R {
            return (detail::Self<C>(obj, name).*method)(std::forward<A>(args)...);
        });
    }
    template <class B, class R, class... A>
    TClassRegistration& Publish(const QString& name, R (B::*method)(A...) const) {
        static_assert(std::is_base_of_v<B, C>);
        return Add<R(A...)>(name, [method, name](TPersistent& obj, A... args) -> R {
            return (detail::Self<C>(obj, name).*method)(std::forward<A>(args)...);
        });
    }
    TClass& Class() const { return cls_; }

private:
    template <class Sig, class F>
    TClassRegistration& Add(const QString& name, F&& invoker) {
        cls_.AddMethod(name, typename detail::Signature<Sig>::Invoker(std::forward<F>(invoker)));
        return *this;
    }

    TClass& cls_;
};

// Registers class C under `name` (once: registering the same class again under the same name
// returns its registration, so more methods can be published; another class under a name
// already taken is refused).
template <class C>
TClassRegistration<C> RegisterClass(const QString& name) {
    static_assert(std::is_base_of_v<TPersistent, C>, "registered classes derive from TPersistent");
    static_assert(std::is_default_constructible_v<C>, "registered classes are created by name");
    return TClassRegistration<C>(
        detail::Register(name, std::type_index(typeid(C)), [] { return std::make_unique<C>(); }));
}

// The class registered under that name, or nullptr.
const TClass* GetClass(const QString& name);

// The class registered under that name; raises "Class %s not found" when there is none.
const TClass& FindClass(const QString& name);

// Publishes (or replaces) a method on a class already registered under `className`, for units
// that add behaviour to a class without naming its type: `function` takes the object as
// TPersistent& followed by the arguments of Sig. Raises "Class %s not found" when there is no
// such class.
template <class Sig, class F>
void PublishMethod(const QString& className, const QString& methodName, F function) {
    detail::Class(className).AddMethod(
        methodName, typename detail::Signature<Sig>::Invoker(std::move(function)));
}

// Names of every registered class, in registration order.
QStringList RegisteredClassNames();

// Registrations left for the first lookup of a registry: Adia keeps one, Roda (called by every
// lookup) runs what is pending once, in the order given. On the thread running them Roda
// passes straight through (a registration may look up, or leave another one); other threads
// wait until all are done. A registration that raises does not keep the others from running;
// Roda raises the first such error once all have run, and none runs again.
class TRegistrosAdiados {
public:
    void Adia(void (*registro)());
    void Roda() {
        if (algum_.load(std::memory_order_acquire)) RodaPendentes();
    }

private:
    void RodaPendentes();

    std::atomic<bool> algum_{false};
    std::atomic<std::thread::id> rodando_{};
    std::recursive_mutex trava_;
    std::deque<void (*)()> registros_;
};

// A unit's registration left for the registry's first lookup (GetClass, FindClass,
// PublishMethod, RegisteredClassNames) instead of the module's load: its classes are found by
// name as if registered at load, and a load that never looks a class up does not pay for them.
// Pending registrations run once, in the order given, before the lookup that needs them, and
// before any class registered directly (RegisterClass), which so comes after them as it would
// after the load.
void RegisterOnFirstUse(void (*registration)());

// A number that changes whenever a class is registered or a method published or replaced, so
// that a caller may keep what it looked up for as long as the number stays the same.
std::uint64_t Generation();

}  // namespace registry
}  // namespace orvex
