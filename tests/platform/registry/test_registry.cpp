#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"

using orvex::TPersistent;
using namespace orvex::registry;

namespace {

class TContador : public TPersistent {
public:
    QString Nome() const { return QStringLiteral("contador"); }
    int Somar(int a, int b) { return a + b + base_; }
    void Preencher(QString& texto, int n) { texto = QString(n, QLatin1Char('x')); }

protected:
    int base_ = 100;
};

class TContadorFilho : public TContador {
public:
    bool Filho() { return true; }
};

class TOutro : public TPersistent {};

}  // namespace

TEST(Registry, ClassFoundByNameCreatedAndItsMethodsCalledByName) {
    RegisterClass<TContador>("TContadorA")
        .Publish("Nome", &TContador::Nome)
        .Publish("Somar", &TContador::Somar)
        .Publish("Preencher", &TContador::Preencher);

    const TClass* cls = GetClass("tcontadora");  // names ignore case
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->ClassName(), "TContadorA");
    std::unique_ptr<TPersistent> obj = cls->Create();
    ASSERT_NE(dynamic_cast<TContador*>(obj.get()), nullptr);

    EXPECT_EQ(cls->MethodAddress("NOME")->Invoke<QString()>(*obj), "contador");
    EXPECT_EQ(cls->MethodAddress("Somar")->Invoke<int(int, int)>(*obj, 1, 2), 103);
    QString texto;
    cls->MethodAddress("Preencher")->Invoke<void(QString&, int)>(*obj, texto, 3);
    EXPECT_EQ(texto, "xxx");  // a var parameter comes back filled

    EXPECT_EQ(cls->MethodAddress("Subtrair"), nullptr);
    EXPECT_EQ(cls->MethodNames(), (QStringList{"Nome", "Preencher", "Somar"}));
}

TEST(Registry, UnknownNamesAndMisuseAreRefused) {
    EXPECT_EQ(GetClass("TNaoExiste"), nullptr);
    try {
        FindClass("TNaoExiste");
        FAIL();
    } catch (const ERegistryError& e) {
        EXPECT_EQ(e.Message(), "Class TNaoExiste not found");
    }

    RegisterClass<TContador>("TContadorB").Publish("Somar", &TContador::Somar);
    const TClass& cls = FindClass("TContadorB");
    auto obj = cls.Create();
    const TPublishedMethod* somar = cls.MethodAddress("Somar");
    EXPECT_TRUE(somar->HasSignature<int(int, int)>());
    EXPECT_FALSE(somar->HasSignature<int(int)>());
    // Another signature is never miscast.
    EXPECT_THROW(somar->Invoke<int(int)>(*obj, 1), ERegistryError);
    EXPECT_THROW(somar->Invoke<QString(int, int)>(*obj, 1, 2), ERegistryError);
    // Nor is an object of another class.
    TOutro outro;
    EXPECT_THROW(somar->Invoke<int(int, int)>(outro, 1, 2), ERegistryError);

    // A name already taken by another class.
    EXPECT_THROW(RegisterClass<TOutro>("TContadorB"), ERegistryError);
}

TEST(Registry, RegisteringAgainAddsMethodsAndMethodsCanBePublishedByClassName) {
    RegisterClass<TContadorFilho>("TContadorC").Publish("Somar", &TContador::Somar);
    RegisterClass<TContadorFilho>("TContadorC").Publish("Filho", &TContadorFilho::Filho);
    const TClass& cls = FindClass("TContadorC");
    auto obj = cls.Create();
    EXPECT_TRUE(cls.MethodAddress("Filho")->Invoke<bool()>(*obj));
    EXPECT_EQ(cls.MethodAddress("Somar")->Invoke<int(int, int)>(*obj, 0, 0), 100);

    // A unit that adds behaviour without naming the class type; it may also replace a method.
    PublishMethod<int(int)>("TContadorC", "Dobro", [](TPersistent&, int n) { return 2 * n; });
    PublishMethod<int(int, int)>("TContadorC", "Somar",
                                 [](TPersistent&, int a, int b) { return a * b; });
    EXPECT_EQ(cls.MethodAddress("Dobro")->Invoke<int(int)>(*obj, 21), 42);
    EXPECT_EQ(cls.MethodAddress("Somar")->Invoke<int(int, int)>(*obj, 6, 7), 42);
    EXPECT_THROW(PublishMethod<int()>("TNaoExiste", "X", [](TPersistent&) { return 0; }),
                 ERegistryError);

    const QStringList nomes = RegisteredClassNames();
    EXPECT_LT(nomes.indexOf("TContadorA"), nomes.indexOf("TContadorC"));
    EXPECT_EQ(nomes.count("TContadorC"), 1);
}

namespace {
std::atomic<int> registrosTardios{0};
void RegistraTardios() {
    ++registrosTardios;
    // A registration may look up what it registered without waiting for itself.
    RegisterClass<TContador>("TContadorTardio");
    PublishMethod<int(int, int)>("TContadorTardio", "Dobro",
                                 [](TPersistent&, int a, int b) { return 2 * (a + b); });
}
}  // namespace

// Left for the first lookup: found by name as if registered at load, registered once, and
// threads that look up together all find it.
TEST(Registry, ARegistrationLeftForTheFirstLookupRunsOnceBeforeIt) {
    RegisterOnFirstUse(RegistraTardios);
    EXPECT_EQ(registrosTardios, 0);
    constexpr int kThreads = 6;
    std::latch largada(kThreads);
    std::vector<const TClass*> achadas(kThreads);
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t)
        ts.emplace_back([&, t] {
            largada.arrive_and_wait();
            achadas[t] = GetClass("tcontadortardio");
        });
    for (auto& t : ts) t.join();
    for (const TClass* c : achadas) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c, achadas[0]);
    }
    EXPECT_EQ(registrosTardios, 1);
    auto obj = achadas[0]->Create();
    EXPECT_EQ(achadas[0]->MethodAddress("Dobro")->Invoke<int(int, int)>(*obj, 2, 3), 10);
    EXPECT_EQ(RegisteredClassNames().count("TContadorTardio"), 1);
    EXPECT_EQ(registrosTardios, 1);
}

namespace {
class TBancoDaBiblioteca : public TPersistent {};
class TBancoDeFora : public TPersistent {};
void RegistraBancoDaBiblioteca() { RegisterClass<TBancoDaBiblioteca>("TblBanco999"); }
}  // namespace

// As when every bank registered at load: a class registered under a bank's name before the first
// lookup comes after the library's own, and is refused.
TEST(Registry, ARegistrationLeftForTheFirstLookupComesBeforeOneMadeLater) {
    RegisterOnFirstUse(RegistraBancoDaBiblioteca);
    EXPECT_THROW(RegisterClass<TBancoDeFora>("TblBanco999"), ERegistryError);
    const TClass* cls = GetClass("TblBanco999");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->Type(), std::type_index(typeid(TBancoDaBiblioteca)));
    const QStringList nomes = RegisteredClassNames();
    EXPECT_EQ(nomes.count("TblBanco999"), 1);
}

namespace {
std::vector<int> executados;
TRegistrosAdiados* adiados = nullptr;
template <int N>
void Registro() {
    executados.push_back(N);
    if (N == 1) adiados->Adia(&Registro<5>);  // one left by another runs after those before it
    if (N == 2 || N == 4) throw ERegistryError(QStringLiteral("falhou %1").arg(N));
}
void RegistraAntes() { RegisterClass<TContador>("TAntesDaFalha"); }
void Falha() { throw ERegistryError(QStringLiteral("unidade com defeito")); }
void RegistraDepois() { RegisterClass<TContador>("TDepoisDaFalha"); }
}  // namespace

// A registration that fails loses none of the others: they all run, in order, and the first
// error is raised once; nothing runs twice.
TEST(Registry, AFailingRegistrationLosesNoneOfTheOthers) {
    TRegistrosAdiados local;
    adiados = &local;
    for (auto r : {&Registro<1>, &Registro<2>, &Registro<3>, &Registro<4>}) local.Adia(r);
    try {
        local.Roda();
        FAIL() << "the error was lost";
    } catch (const ERegistryError& e) {
        EXPECT_EQ(e.Message(), "falhou 2");
    }
    EXPECT_EQ(executados, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_NO_THROW(local.Roda());
    local.Adia(&Registro<3>);
    EXPECT_NO_THROW(local.Roda());
    EXPECT_EQ(executados, (std::vector<int>{1, 2, 3, 4, 5, 3}));
    adiados = nullptr;

    // The same through the class registry: the lookup that ran them raises the error; the
    // classes of the others are there.
    RegisterOnFirstUse(RegistraAntes);
    RegisterOnFirstUse(Falha);
    RegisterOnFirstUse(RegistraDepois);
    EXPECT_THROW(GetClass("TDepoisDaFalha"), ERegistryError);
    EXPECT_NE(GetClass("TAntesDaFalha"), nullptr);
    EXPECT_NE(GetClass("TDepoisDaFalha"), nullptr);
    const QStringList nomes = RegisteredClassNames();
    EXPECT_LT(nomes.indexOf("TAntesDaFalha"), nomes.indexOf("TDepoisDaFalha"));
}
